#include "app/responseview.h"

#include "core/responsetext.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace rz {

namespace {
constexpr int kMargin = 3;
constexpr char16_t kControlPictures = 0x2400; // U+2400..U+241F show C0 control codes
constexpr char16_t kDeletePicture = 0x2421;
} // namespace

ResponseView::ResponseView(ResponseText &text, QWidget *parent)
    : QAbstractScrollArea(parent), m_text(text)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    connect(&m_text, &ResponseText::appended, this, &ResponseView::onAppended);
    connect(&m_text, &ResponseText::reset, this, &ResponseView::onReset);
    onReset();
}

QChar ResponseView::displayChar(unsigned char byte)
{
    if (byte < 0x20)
        return QChar(static_cast<char16_t>(kControlPictures + byte));
    if (byte == 0x7F)
        return QChar(kDeletePicture);
    return QChar(static_cast<char16_t>(byte));
}

void ResponseView::measureLines(qsizetype fromLine)
{
    const qsizetype count = m_text.lineCount();
    const QByteArray &bytes = m_text.bytes();
    for (qsizetype i = std::max<qsizetype>(0, fromLine); i < count; ++i) {
        const qsizetype end = i + 1 < count ? m_text.lineStart(i + 1) : bytes.size();
        m_longestLine = std::max(m_longestLine, end - m_text.lineStart(i));
    }
    m_measuredLines = count;
}

void ResponseView::onAppended(qsizetype)
{
    // The last measured line may have grown.
    measureLines(m_measuredLines - 1);
    updateScrollBars();
    scrollToEnd();
    viewport()->update();
}

void ResponseView::onReset()
{
    m_longestLine = 0;
    m_measuredLines = 0;
    measureLines(0);
    updateScrollBars();
    scrollToEnd();
    viewport()->update();
}

void ResponseView::updateScrollBars()
{
    const QFontMetrics fm(font());
    const int lineHeight = std::max(1, fm.lineSpacing());
    const int page = std::max(1, (viewport()->height() - 2 * kMargin) / lineHeight);
    const qsizetype lines = m_text.lineCount();
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setRange(0, static_cast<int>(std::max<qsizetype>(0, lines - page)));
    const int charWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('M')));
    const qint64 width = static_cast<qint64>(m_longestLine) * charWidth + 2 * kMargin;
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(charWidth);
    horizontalScrollBar()->setRange(
        0, static_cast<int>(std::clamp<qint64>(width - viewport()->width(), 0, INT_MAX)));
}

void ResponseView::scrollToEnd()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ResponseView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void ResponseView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateScrollBars();
}

void ResponseView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const QFontMetrics fm(font());
    const int lineHeight = std::max(1, fm.lineSpacing());
    const int charWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('M')));
    const int hOffset = horizontalScrollBar()->value();
    const qsizetype firstColumn = hOffset / charWidth;
    const qsizetype columns = viewport()->width() / charWidth + 2;
    const qsizetype first = verticalScrollBar()->value();
    const qsizetype last = std::min(m_text.lineCount(),
                                    first + viewport()->height() / lineHeight + 2);
    const QByteArray &bytes = m_text.bytes();
    QString visible;
    for (qsizetype i = first; i < last; ++i) {
        qsizetype start = m_text.lineStart(i);
        qsizetype end = i + 1 < m_text.lineCount() ? m_text.lineStart(i + 1) : bytes.size();
        while (end > start && (bytes[end - 1] == '\n' || bytes[end - 1] == '\r'))
            --end;
        start = std::min(end, start + firstColumn);
        end = std::min(end, start + columns);
        visible.resize(end - start);
        for (qsizetype k = start; k < end; ++k)
            visible[k - start] = displayChar(static_cast<unsigned char>(bytes[k]));
        const int y = kMargin + static_cast<int>(i - first) * lineHeight + fm.ascent();
        painter.drawText(kMargin + static_cast<int>(firstColumn) * charWidth - hOffset, y,
                         visible);
    }
}

} // namespace rz
