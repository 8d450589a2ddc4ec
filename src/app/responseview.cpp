// SPDX-License-Identifier: MIT

#include "app/responseview.h"

#include "app/quietscrollbar.h"
#include "core/responsetext.h"
#include "core/responsetextops.h"

#include <QApplication>
#include <QBackingStore>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QtMath>
#include <algorithm>
#include <climits>
#include <cstdlib>

namespace rz {

namespace {
constexpr int kMargin = ResponseLayout::kMargin;
constexpr char16_t kControlPictures = 0x2400; // U+2400..U+241F show the C0 control codes
constexpr char16_t kDeletePicture = 0x2421;   // U+2421 shows DEL
// Appends closer together than this are shown with one repaint (about one display frame).
constexpr int kRefreshMs = 50;
// While a drag selection is held outside the view, it scrolls one step this often.
constexpr int kAutoScrollMs = 50;
constexpr int kMinHexPixelSize = 5;
} // namespace

ResponseView::ResponseView(ResponseText &text, QWidget *parent)
    : QAbstractScrollArea(parent), m_text(text), m_layout(text)
{
    // Following the end moves the slider with each line: only the slider is repainted then.
    setVerticalScrollBar(new QuietScrollBar(Qt::Vertical));
    setHorizontalScrollBar(new QuietScrollBar(Qt::Horizontal));
    // A new range of a bar makes the area lay itself out again, an event later: with every line
    // while the pane follows arriving lines. Only a bar that may show or hide needs it, when its
    // range starts or stops having room to scroll; the view asks for it then itself.
    m_layoutOnRange = disconnect(verticalScrollBar(), SIGNAL(rangeChanged(int,int)), this,
                                 SLOT(_q_showOrHideScrollBars()));
    setFocusPolicy(Qt::StrongFocus);
    // Opaque, frame and all: what lies behind it (the caption of the frame around it, which
    // changes with every piece) is never drawn again for it.
    setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);

    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &ResponseView::refresh);
    m_autoScrollTimer.setInterval(kAutoScrollMs);
    connect(&m_autoScrollTimer, &QTimer::timeout, this, &ResponseView::autoScrollStep);
    m_tripleClickTimer.setSingleShot(true);

    connect(&m_text, &ResponseText::appended, this, &ResponseView::onAppended);
    connect(&m_text, &ResponseText::reset, this, &ResponseView::onReset);
    connect(&m_text, &ResponseText::edited, this, &ResponseView::onEdited);
    updateMetrics();
    onReset();
}

QChar ResponseView::displayChar(unsigned char byte)
{
    if (byte < 0x20)
        return QChar(static_cast<char16_t>(kControlPictures + byte));
    if (byte == 0x7F)
        return QChar(kDeletePicture);
    // C1 controls, the no-break space and the soft hyphen have no visible glyph of their own.
    if ((byte >= 0x80 && byte <= 0xA0) || byte == 0xAD)
        return QChar();
    return QChar(static_cast<char16_t>(byte));
}

// --- Layout -------------------------------------------------------------------------------------

void ResponseView::updateMetrics()
{
    const QFontMetrics fm(font());
    m_lineHeight = std::max(1, fm.lineSpacing());
    m_charWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('M')));
    m_ascent = fm.ascent();
    m_layout.setCell(m_charWidth, m_lineHeight);
    for (int b = 0; b < 256; ++b) {
        QChar glyph = displayChar(static_cast<unsigned char>(b));
        // Control pictures are missing from many fonts, where they would all show as the same
        // box: then the byte's hex digits stand in for them.
        if (!glyph.isNull() && glyph.unicode() >= kControlPictures && !fm.inFont(glyph))
            glyph = QChar();
        m_glyphs[static_cast<size_t>(b)] = glyph;
        m_fitsCell[static_cast<size_t>(b)] =
            !glyph.isNull() && fm.inFont(glyph) && fm.horizontalAdvance(glyph) == m_charWidth;
    }
    // Cells need no text layout: a run of them is its glyphs one cell apart, each on its cell
    // even where the face's advance is a fraction of a pixel more or less than the cell. Lines
    // through the text (underline, strike-out) come with the layout, so such a font is drawn as
    // text.
    m_glyphIndex.fill(0);
    const QFont &f = font();
    m_rawFont = QRawFont::fromFont(f);
    if (m_rawFont.isValid() && !f.underline() && !f.strikeOut() && !f.overline() &&
        f.letterSpacing() == 0 && f.wordSpacing() == 0) {
        for (int b = 0; b < 256; ++b) {
            if (!m_fitsCell[static_cast<size_t>(b)])
                continue;
            const QList<quint32> index =
                m_rawFont.glyphIndexesForString(QString(m_glyphs[static_cast<size_t>(b)]));
            if (index.size() != 1 || index.front() == 0)
                continue; // from a fallback face: its glyph comes through the text layout
            const QList<QPointF> advance = m_rawFont.advancesForGlyphIndexes(index);
            if (advance.size() == 1 && qRound(advance.front().x()) == m_charWidth)
                m_glyphIndex[static_cast<size_t>(b)] = index.front();
        }
    }
    m_glyphRun = QGlyphRun();
    m_glyphRun.setRawFont(m_rawFont);
    m_rowBoundsRatio = 0; // measured again at the next paint, which draws all in sight
    m_strayInSight = true;
    // Hex digits drawn one above the other in a cell.
    m_hexFont = font();
    int pixels = std::max(kMinHexPixelSize, m_lineHeight / 2);
    for (;; --pixels) {
        m_hexFont.setPixelSize(pixels);
        const QFontMetrics hex(m_hexFont);
        if (pixels <= kMinHexPixelSize ||
            (hex.horizontalAdvance(QLatin1Char('D')) < m_charWidth &&
             hex.boundingRect(QLatin1Char('D')).height() <= m_lineHeight / 2 - 1))
            break;
    }
}

int ResponseView::linesPerPage() const
{
    return m_layout.linesPerPage(viewport()->height());
}

qsizetype ResponseView::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

void ResponseView::updateScrollBars()
{
    const int page = linesPerPage();
    QScrollBar *bar = verticalScrollBar();
    const bool hadRoom = bar->maximum() > bar->minimum();
    bar->setSingleStep(1);
    bar->setPageStep(page);
    bar->setRange(0, m_layout.lastFirstLine(viewport()->height()));
    if (m_layoutOnRange && hadRoom != (bar->maximum() > bar->minimum()) &&
        verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded)
        QMetaObject::invokeMethod(this, "_q_showOrHideScrollBars", Qt::QueuedConnection);
    // Horizontally the unit is one column; one more for the line end of a selection.
    horizontalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setPageStep(m_layout.columnsPerPage(viewport()->width()));
    horizontalScrollBar()->setRange(0, m_layout.lastFirstColumn(viewport()->width()));
}

void ResponseView::scrollToEnd()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ResponseView::onAppended(qsizetype)
{
    // This costs what the piece costs; the scroll bars and the picture catch up at the next
    // refresh.
    m_layout.appended();
    m_followPending = true;
    // The first append after a quiet spell is shown at once, in the same repaint as whatever
    // else its event changed (the caption); appends closer than the interval to the last refresh
    // are shown together when it has passed.
    if (m_refreshTimer.isActive())
        return;
    const qint64 sinceLast = m_lastRefresh.isValid() ? m_lastRefresh.elapsed() : kRefreshMs;
    if (sinceLast >= kRefreshMs)
        refresh();
    else
        m_refreshTimer.start(static_cast<int>(kRefreshMs - sinceLast));
}

void ResponseView::refresh()
{
    m_refreshTimer.stop();
    m_lastRefresh.start();
    // Appends since the last refresh changed the line that was last then and added the lines
    // after it (the LF of a CR LF split between two pieces moves the start of the empty line
    // after the CR). The line before it is drawn again too when a glyph may reach into it.
    const qsizetype changedFrom = m_refreshedLines - (m_strayInSight ? 2 : 1);
    m_refreshedLines = m_text.lineCount();
    const QuietScrollBar::CoalescedMoves slider(verticalScrollBar());
    updateScrollBars();
    // A drag selection in progress keeps its place; the view follows the end when it is let go.
    // Following the end moves the pixels of the lines that stay in sight (scrollContentsBy).
    if (m_followPending && !m_dragging) {
        scrollToEnd();
        m_followPending = false;
    }
    updateLinesFrom(changedFrom);
}

void ResponseView::updateLinesFrom(qsizetype line)
{
    const qsizetype first = firstVisibleLine();
    const int height = viewport()->height();
    if (line > first + height / m_lineHeight + 1)
        return; // below sight
    const int y = line <= first ? 0 : kMargin + static_cast<int>(line - first) * m_lineHeight;
    viewport()->update(0, y, viewport()->width(), height - y);
}

void ResponseView::scrollContentsBy(int dx, int dy)
{
    // Whole lines up or down: the pixels of the lines that stay in sight move beneath the top
    // margin, and only what comes into sight is drawn (QWidget::scroll marks it). The margin keeps
    // its pixels, so that what is left to draw is one rectangle: a paint of several pieces clips
    // each glyph through a mask as tall as the window. Where a glyph in sight may reach a little
    // past its line's rows, into the margin or the next line, the margin and the line at each
    // seam are drawn again as well.
    const int width = viewport()->width();
    const int height = viewport()->height();
    const qint64 shift = static_cast<qint64>(dy) * m_lineHeight;
    const int seam = kMargin + (m_strayInSight ? m_lineHeight : 0);
    if (dx != 0 || std::abs(shift) + 2 * seam >= height) {
        viewport()->update();
        return;
    }
    viewport()->scroll(0, static_cast<int>(shift), QRect(0, kMargin, width, height - kMargin));
    if (!m_strayInSight)
        return;
    if (shift < 0) {
        viewport()->update(0, 0, width, seam);
        viewport()->update(0, height + static_cast<int>(shift) - seam, width, seam);
    } else {
        viewport()->update(0, 0, width, static_cast<int>(shift) + seam);
    }
}

void ResponseView::onReset()
{
    m_refreshTimer.stop();
    m_followPending = false;
    m_layout.reset();
    m_refreshedLines = m_text.lineCount();
    updateScrollBars();
    horizontalScrollBar()->setValue(0);
    scrollToEnd();
    viewport()->update();
}

void ResponseView::onEdited(qsizetype from)
{
    m_layout.edited(from);
    m_refreshedLines = m_text.lineCount();
    updateScrollBars();
    viewport()->update();
}

void ResponseView::insertBytes(const QByteArray &bytes)
{
    m_layout.insertBytes(bytes);
}

void ResponseView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    const bool atEnd = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    updateScrollBars();
    if (atEnd)
        scrollToEnd();
}

void ResponseView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateMetrics();
        updateScrollBars();
        viewport()->update();
    }
}

// --- Painting -----------------------------------------------------------------------------------

void ResponseView::drawBytes(QPainter &painter, int x, int baseline, const char *data,
                             qsizetype count)
{
    qsizetype i = 0;
    while (i < count) {
        const auto b = static_cast<unsigned char>(data[i]);
        const int cellX = x + static_cast<int>(i) * m_charWidth;
        m_drewStray = m_drewStray || !m_keepsToRows[b];
        if (m_glyphIndex[b] != 0) {
            // A run of glyphs of the view's own face, one per cell.
            m_runGlyphs.resize(0);
            m_runPositions.resize(0);
            qsizetype j = i;
            for (; j < count; ++j) {
                const auto byte = static_cast<unsigned char>(data[j]);
                const quint32 glyph = m_glyphIndex[byte];
                if (glyph == 0)
                    break;
                m_drewStray = m_drewStray || !m_keepsToRows[byte];
                m_runGlyphs.append(glyph);
                m_runPositions.append(QPointF(qreal(j - i) * m_charWidth, 0));
            }
            m_glyphRun.setGlyphIndexes(m_runGlyphs);
            m_glyphRun.setPositions(m_runPositions);
            painter.drawGlyphRun(QPointF(cellX, baseline), m_glyphRun);
            i = j;
            continue;
        }
        if (m_fitsCell[b]) {
            // A one-cell glyph from another face: on its own, so that it keeps to its cell.
            painter.drawText(cellX, baseline, QString(m_glyphs[b]));
            ++i;
            continue;
        }
        const QRect cell(cellX, baseline - m_ascent, m_charWidth, m_lineHeight);
        if (m_glyphs[b].isNull()) {
            // The byte's two hex digits, high above low, in a faint frame.
            const QFont font = painter.font();
            const QPen pen = painter.pen();
            QColor frame = pen.color();
            frame.setAlphaF(0.35f);
            painter.setPen(frame);
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
            painter.setPen(pen);
            painter.setFont(m_hexFont);
            const QRect top(cell.left(), cell.top(), cell.width(), cell.height() / 2);
            const QRect bottom(cell.left(), top.bottom() + 1, cell.width(),
                               cell.height() - top.height());
            const HexDigitPair hex = hexDigitsOf(b);
            painter.drawText(top, Qt::AlignCenter, QString(QLatin1Char(hex.high)));
            painter.drawText(bottom, Qt::AlignCenter, QString(QLatin1Char(hex.low)));
            painter.setFont(font);
        } else {
            // A glyph from another font, or of another width: centred in its cell.
            painter.drawText(cell, Qt::AlignHCenter | Qt::AlignTop, QString(m_glyphs[b]));
        }
        ++i;
    }
}

void ResponseView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const qreal ratio = painter.device()->devicePixelRatio();
    if (ratio != m_rowBoundsRatio)
        measureRowBounds(ratio);
    const QPalette &pal = palette();
    const QByteArray &bytes = m_text.bytes();
    const qsizetype firstColumn = horizontalScrollBar()->value();
    const qsizetype columns = viewport()->width() / m_charWidth + 2;
    const qsizetype first = verticalScrollBar()->value();
    // Only the lines that meet the region to paint (often the margin above and the new line
    // below), with a line on either side while a glyph in sight may reach past its rows. A paint
    // of it all finds out afresh whether one does.
    const QRegion &region = event->region();
    const bool whole = QRegion(viewport()->rect()).subtracted(region).isEmpty();
    // Only what the screen shows counts: a picture taken of the view (grab, render) leaves it.
    QBackingStore *store = viewport()->backingStore();
    const bool onScreen = store && painter.paintEngine()->paintDevice() == store->paintDevice();
    if (whole && onScreen)
        m_strayInSight = false;
    const bool alone = !m_strayInSight;
    m_drewStray = false;
    const int width = viewport()->width();
    const qsizetype last =
        std::min(m_text.lineCount(), first + viewport()->height() / m_lineHeight + 2);
    const qsizetype selStart = std::min(selectionStart(), m_text.size());
    const qsizetype selEnd = std::min(selectionEnd(), m_text.size());
    const auto columnX = [&](qsizetype column) {
        // Columns far out of sight are drawn just outside it.
        return kMargin +
               static_cast<int>(std::clamp<qsizetype>(column - firstColumn, -1, columns + 1)) *
                   m_charWidth;
    };

    for (qsizetype i = first; i < last; ++i) {
        const int y = kMargin + static_cast<int>(i - first) * m_lineHeight;
        if (!region.intersects(alone ? QRect(0, y, width, m_lineHeight)
                                     : QRect(0, y - m_lineHeight, width, 3 * m_lineHeight)))
            continue;
        const qsizetype start = m_text.lineStart(i);
        const qsizetype end = m_layout.lineEnd(i);
        const qsizetype limit = m_layout.lineLimit(i);
        const int baseline = y + m_ascent;

        // The selected part of the line, its line end as one cell more.
        const qsizetype a = std::max(selStart, start);
        const qsizetype b = std::min(selEnd, limit);
        if (a < b) {
            const qsizetype toColumn = b > end ? end - start + 1 : b - start;
            const int x0 = columnX(a - start);
            painter.fillRect(x0, y, columnX(toColumn) - x0, m_lineHeight, pal.highlight());
        }

        // The bytes in sight: before, inside and after the selection.
        const qsizetype from = std::min(end, start + firstColumn);
        const qsizetype to = std::min(end, start + firstColumn + columns);
        if (from >= to)
            continue;
        const qsizetype cut[] = {from, std::clamp(selStart, from, to), std::clamp(selEnd, from, to),
                                 to};
        for (int part = 0; part < 3; ++part) {
            if (cut[part] >= cut[part + 1])
                continue;
            painter.setPen(pal.color(part == 1 ? QPalette::HighlightedText : QPalette::Text));
            drawBytes(painter, columnX(cut[part] - start), baseline, bytes.constData() + cut[part],
                      cut[part + 1] - cut[part]);
        }
    }
    // The caret, where typing goes: below the top margin, which shows nothing of a line above
    // the view.
    if (hasFocus() && !hasSelection()) {
        const QRect caret = cellRect(m_layout.position()) & QRect(0, kMargin, width, viewport()->height());
        if (!caret.isEmpty())
            painter.fillRect(caret.left(), caret.top(), 1, caret.height(), pal.text());
    }
    if (m_drewStray && onScreen) {
        // A glyph that reaches past its rows came into sight in a paint of its line alone: what
        // it reaches into is drawn too.
        if (alone && !whole)
            viewport()->update();
        m_strayInSight = true;
    }
}

void ResponseView::measureRowBounds(qreal pixelRatio)
{
    // Each byte drawn as a line would draw it, on a cell with a cell's room all round: it keeps
    // to its rows when nothing shows above or below them.
    const int rows = m_lineHeight;
    QImage image(qCeil(3 * m_charWidth * pixelRatio), qCeil(3 * rows * pixelRatio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    // At a fractional ratio a pixel row may be shared with the line beside: only rows wholly
    // within the cell count as its own.
    const int top = qCeil(rows * pixelRatio);
    const int bottom = qFloor(2 * rows * pixelRatio);
    for (int b = 0; b < 256; ++b) {
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setFont(font());
            painter.setPen(Qt::black);
            const char byte = static_cast<char>(b);
            drawBytes(painter, m_charWidth, rows + m_ascent, &byte, 1);
        }
        bool keeps = true;
        for (int y = 0; y < image.height() && keeps; ++y) {
            if (y >= top && y < bottom)
                continue;
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            keeps = std::all_of(line, line + image.width(),
                                [](QRgb pixel) { return pixel == 0xffffffffu; });
        }
        m_keepsToRows[static_cast<size_t>(b)] = keeps;
    }
    m_rowBoundsRatio = pixelRatio;
    m_drewStray = false;
}

// --- Positions ----------------------------------------------------------------------------------

ResponseLayout::Place ResponseView::place() const
{
    return {verticalScrollBar()->value(), horizontalScrollBar()->value()};
}

qsizetype ResponseView::hitTest(const QPoint &pos, bool nearest) const
{
    return m_layout.hitTest(pos, place(), nearest);
}

qsizetype ResponseView::offsetAt(const QPoint &viewportPos) const
{
    return hitTest(viewportPos, true);
}

QRect ResponseView::cellRect(qsizetype offset) const
{
    return m_layout.cellRect(offset, place());
}

// --- Selection and clipboard --------------------------------------------------------------------

void ResponseView::setSelection(qsizetype anchor, qsizetype position)
{
    m_layout.setSelection(anchor, position);
    viewport()->update();
}

void ResponseView::selectAll()
{
    m_layout.selectAll();
    viewport()->update();
    copyTo(QClipboard::Selection);
}

void ResponseView::copy()
{
    copyTo(QClipboard::Clipboard);
}

void ResponseView::cut()
{
    if (!hasSelection())
        return;
    copyTo(QClipboard::Clipboard);
    insertBytes(QByteArray());
}

void ResponseView::paste()
{
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (!text.isEmpty())
        insertBytes(text.toLatin1());
}

void ResponseView::copyTo(QClipboard::Mode mode) const
{
    if (!hasSelection())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (mode == QClipboard::Selection && !clipboard->supportsSelection())
        return;
    clipboard->setText(QString::fromLatin1(selectedBytes()), mode);
}

void ResponseView::extendSelectionTo(const QPoint &pos)
{
    m_layout.dragTo(offsetAt(pos), hitTest(pos, false));
    viewport()->update();
}

// --- Input --------------------------------------------------------------------------------------

bool ResponseView::event(QEvent *event)
{
    // Copy and Select All belong to the view while it has the focus, even where a window's menu
    // has the same keys.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll) ||
            key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Paste)) {
            event->accept();
            return true;
        }
    }
    // A box that opens during a drag takes the button's release for itself: the drag ends here.
    if (m_dragging && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide ||
                       event->type() == QEvent::WindowDeactivate))
        endDrag();
    return QAbstractScrollArea::event(event);
}

void ResponseView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        cut();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
        m_layout.deleteAtCaret(true);
        return;
    case Qt::Key_Delete:
        m_layout.deleteAtCaret(false);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        insertBytes(QByteArrayLiteral("\r\n"));
        return;
    default:
        break;
    }
    // Characters typed: what a key writes, without Ctrl or Alt (those are commands).
    const QString typed = event->text();
    if (!typed.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        std::all_of(typed.cbegin(), typed.cend(), [](QChar c) { return c.isPrint(); })) {
        insertBytes(typed.toLatin1());
        return;
    }
    QScrollBar *v = verticalScrollBar();
    QScrollBar *h = horizontalScrollBar();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Up:
        v->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Left:
        h->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        v->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        v->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Home:
        h->triggerAction(QAbstractSlider::SliderToMinimum);
        if (ctrl)
            v->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case Qt::Key_End:
        if (ctrl) {
            v->triggerAction(QAbstractSlider::SliderToMaximum);
            h->triggerAction(QAbstractSlider::SliderToMinimum);
        } else {
            h->triggerAction(QAbstractSlider::SliderToMaximum);
        }
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ResponseView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const bool triple =
        m_tripleClickTimer.isActive() &&
        (pos - m_lastDoubleClickPos).manhattanLength() < QApplication::startDragDistance();
    m_tripleClickTimer.stop();
    m_dragging = true;
    m_dragPos = pos;
    if (triple)
        m_layout.selectLineAt(offsetAt(pos));
    else
        m_layout.click(offsetAt(pos), event->modifiers().testFlag(Qt::ShiftModifier));
    viewport()->update();
    event->accept();
}

void ResponseView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    m_layout.selectWordAt(hitTest(pos, false));
    viewport()->update();
    m_dragging = true;
    m_dragPos = pos;
    m_lastDoubleClickPos = pos;
    m_tripleClickTimer.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    event->accept();
}

void ResponseView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && !(event->buttons() & Qt::LeftButton))
        endDrag(); // the release went elsewhere
    if (!m_dragging) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    m_dragPos = event->position().toPoint();
    extendSelectionTo(m_dragPos);
    if (viewport()->rect().contains(m_dragPos))
        m_autoScrollTimer.stop();
    else if (!m_autoScrollTimer.isActive())
        m_autoScrollTimer.start();
    event->accept();
}

void ResponseView::autoScrollStep()
{
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        endDrag();
        return;
    }
    const QRect area = viewport()->rect();
    if (m_dragPos.y() < area.top())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (m_dragPos.y() > area.bottom())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (m_dragPos.x() < area.left())
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (m_dragPos.x() > area.right())
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    extendSelectionTo(m_dragPos);
}

void ResponseView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_dragging) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    endDrag();
    copyTo(QClipboard::Selection);
    event->accept();
}

void ResponseView::endDrag()
{
    m_dragging = false;
    m_autoScrollTimer.stop();
    // Appends held back while the user selected: the view follows the end again.
    if (m_followPending)
        refresh();
}

QMenu *ResponseView::createContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QAction *copyAction = menu->addAction(tr("&Copy"), this, &ResponseView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    copyAction->setObjectName(QStringLiteral("copy"));
    QAction *cutAction = menu->addAction(tr("Cu&t"), this, &ResponseView::cut);
    cutAction->setShortcut(QKeySequence::Cut);
    cutAction->setEnabled(hasSelection());
    cutAction->setObjectName(QStringLiteral("cut"));
    QAction *pasteAction = menu->addAction(tr("&Paste"), this, &ResponseView::paste);
    pasteAction->setShortcut(QKeySequence::Paste);
    pasteAction->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    pasteAction->setObjectName(QStringLiteral("paste"));
    menu->addSeparator();
    QAction *allAction = menu->addAction(tr("Select &All"), this, &ResponseView::selectAll);
    allAction->setShortcut(QKeySequence::SelectAll);
    allAction->setEnabled(!m_text.isEmpty());
    allAction->setObjectName(QStringLiteral("selectAll"));
    return menu;
}

void ResponseView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

} // namespace rz
