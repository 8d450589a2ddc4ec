// SPDX-License-Identifier: MIT

#include "core/responselayout.h"

#include "core/responsetext.h"
#include "core/responsetextops.h"

#include <climits>

namespace rz {

// Calling reset here measures any text the layout is built over, so a layout made for a text that
// already holds lines starts with the right widest line.
ResponseLayout::ResponseLayout(ResponseText &text) : m_text(text)
{
    reset();
}

void ResponseLayout::setCell(int width, int height)
{
    // Clamping to 1 keeps linesPerPage, columnsPerPage and hitTest from dividing by zero when the
    // view reports an empty cell.
    m_cellWidth = std::max(1, width);
    m_lineHeight = std::max(1, height);
}

// --- Lines --------------------------------------------------------------------------------------

void ResponseLayout::measureLines(qsizetype fromLine)
{
    const qsizetype count = m_text.lineCount();
    // Lines before fromLine are not measured again, and the widest line only grows here; only
    // reset brings it back down.
    for (qsizetype i = std::max<qsizetype>(0, fromLine); i < count; ++i)
        m_longestLine = std::max(m_longestLine, lineEnd(i) - m_text.lineStart(i));
    m_measuredLines = count;
}

void ResponseLayout::appended()
{
    // The last measured line may have grown; the rest is new. This costs what the piece costs.
    measureLines(m_measuredLines - 1);
}

void ResponseLayout::reset()
{
    // The widest line is zeroed first because the new text may be narrower than the old one.
    m_longestLine = 0;
    m_measuredLines = 0;
    measureLines(0);
    m_anchor = m_position = 0;
    m_unitStart = m_unitEnd = 0;
    m_selectBy = SelectBy::Byte;
}

// The edit's offset is capped at the text size before lineOf, since the text may now be shorter.
// The caret ends are clamped so they never point past the text.
void ResponseLayout::edited(qsizetype from)
{
    // The longest line may have grown; lines before the edit are as they were.
    measureLines(lineOf(std::min(from, m_text.size())));
    m_anchor = std::min(m_anchor, m_text.size());
    m_position = std::min(m_position, m_text.size());
}

int ResponseLayout::linesPerPage(int viewportHeight) const
{
    // Only whole lines count. Example: height 100, margin 3 and line height 16 give (100 - 6) / 16
    // = 5.
    return std::max(1, (viewportHeight - 2 * kMargin) / m_lineHeight);
}

int ResponseLayout::columnsPerPage(int viewportWidth) const
{
    return std::max(1, (viewportWidth - 2 * kMargin) / m_cellWidth);
}

int ResponseLayout::lastFirstLine(int viewportHeight) const
{
    // The first line is scrolled no further than a full last page. Example: 50 lines and 20 per
    // page give 30. A text shorter than a page gives 0.
    return static_cast<int>(
        std::clamp<qsizetype>(m_text.lineCount() - linesPerPage(viewportHeight), 0, INT_MAX));
}

int ResponseLayout::lastFirstColumn(int viewportWidth) const
{
    return static_cast<int>(
        std::clamp<qsizetype>(m_longestLine + 1 - columnsPerPage(viewportWidth), 0, INT_MAX));
}

qsizetype ResponseLayout::lineOf(qsizetype offset) const
{
    return lineOfOffset(m_text, offset);
}

qsizetype ResponseLayout::lineEnd(qsizetype line) const
{
    return lineContentEnd(m_text, line);
}

qsizetype ResponseLayout::lineLimit(qsizetype line) const
{
    return rz::lineLimit(m_text, line);
}

qsizetype ResponseLayout::wordStart(qsizetype offset) const
{
    return rz::wordStart(m_text.bytes(), offset);
}

qsizetype ResponseLayout::wordEnd(qsizetype offset) const
{
    return rz::wordEnd(m_text.bytes(), offset);
}

// --- Positions ----------------------------------------------------------------------------------

qsizetype ResponseLayout::hitTest(const QPoint &pos, const Place &place, bool nearest) const
{
    const int row = pos.y() - kMargin;
    // Rows above the margin round down rather than toward zero. Row -1 to -lineHeight give
    // firstLine - 1, not firstLine, so a point just above the cells belongs to the line above
    // them.
    const qsizetype line =
        place.firstLine + (row < 0 ? -1 - (-row - 1) / m_lineHeight : row / m_lineHeight);
    if (line < 0)
        return 0;
    if (line >= m_text.lineCount())
        return lineEnd(m_text.lineCount() - 1);
    // With nearest, half a cell is added so a point in a cell's right half goes to the boundary
    // after it. Example: cell width 8 and x 13 give 17 / 8 = 2, not 1.
    const int x = pos.x() - kMargin + (nearest ? m_cellWidth / 2 : 0);
    const qsizetype column =
        place.firstColumn + (x < 0 ? 0 : static_cast<qsizetype>(x / m_cellWidth));
    const qsizetype start = m_text.lineStart(line);
    // The column is capped at the end of the line's content, so a point right of a short line
    // lands before its line end and never inside a CR LF.
    return start + std::min(column, lineEnd(line) - start);
}

QRect ResponseLayout::cellRect(qsizetype offset, const Place &place) const
{
    offset = std::clamp<qsizetype>(offset, 0, m_text.size());
    const qsizetype line = lineOf(offset);
    // An offset inside a line end, such as the LF of a CR LF, is drawn in the cell just after the
    // line's content.
    const qsizetype column = std::min(offset, lineEnd(line)) - m_text.lineStart(line);
    const qsizetype x = kMargin + (column - place.firstColumn) * m_cellWidth;
    const qsizetype y = kMargin + (line - place.firstLine) * m_lineHeight;
    // Clamping to half the int range keeps QRect's right and bottom, which add width and height,
    // from overflowing for offsets far out of sight.
    return QRect(static_cast<int>(std::clamp<qsizetype>(x, INT_MIN / 2, INT_MAX / 2)),
                 static_cast<int>(std::clamp<qsizetype>(y, INT_MIN / 2, INT_MAX / 2)),
                 m_cellWidth, m_lineHeight);
}

// --- Selection ----------------------------------------------------------------------------------

QByteArray ResponseLayout::selectedBytes() const
{
    const qsizetype start = std::min(selectionStart(), m_text.size());
    const qsizetype end = std::min(selectionEnd(), m_text.size());
    return m_text.bytes().mid(start, end - start);
}

void ResponseLayout::setSelection(qsizetype anchor, qsizetype position)
{
    m_anchor = std::clamp<qsizetype>(anchor, 0, m_text.size());
    m_position = std::clamp<qsizetype>(position, 0, m_text.size());
}

void ResponseLayout::click(qsizetype offset, bool extend)
{
    // A plain click sets dragging back to bytes. With extend, the anchor stays and only the
    // position moves.
    m_selectBy = SelectBy::Byte;
    setSelection(extend ? m_anchor : offset, offset);
}

void ResponseLayout::selectWordAt(qsizetype at)
{
    m_selectBy = SelectBy::Word;
    // The first word is kept in m_unitStart and m_unitEnd, so that dragTo can keep it selected
    // whichever way the drag goes.
    m_unitStart = wordStart(at);
    m_unitEnd = wordEnd(at);
    setSelection(m_unitStart, m_unitEnd);
}

void ResponseLayout::selectLineAt(qsizetype offset)
{
    const qsizetype line = lineOf(offset);
    m_selectBy = SelectBy::Line;
    m_unitStart = m_text.lineStart(line);
    // lineLimit reaches past the line end, so the selection takes the CR LF too.
    m_unitEnd = lineLimit(line);
    setSelection(m_unitStart, m_unitEnd);
}

void ResponseLayout::selectAll()
{
    m_selectBy = SelectBy::Byte;
    setSelection(0, m_text.size());
}

void ResponseLayout::dragTo(qsizetype nearest, qsizetype at)
{
    switch (m_selectBy) {
    case SelectBy::Byte:
        setSelection(m_anchor, nearest);
        break;
    case SelectBy::Word:
        // Dragging before the first word swaps the ends: the anchor goes to that word's end, so
        // the word stays selected. Example: first word 10..15 and a drag into the word 3..7 give
        // 15 back to 3.
        if (at < m_unitStart)
            setSelection(m_unitEnd, wordStart(at));
        else
            setSelection(m_unitStart, std::max(m_unitEnd, wordEnd(at)));
        break;
    case SelectBy::Line: {
        // The line comes from the nearest boundary, not from the cell under the pointer.
        const qsizetype line = lineOf(nearest);
        if (m_text.lineStart(line) < m_unitStart)
            setSelection(m_unitEnd, m_text.lineStart(line));
        else
            setSelection(m_unitStart, std::max(m_unitEnd, lineLimit(line)));
        break;
    }
    }
}

// --- Editing ------------------------------------------------------------------------------------

void ResponseLayout::insertBytes(const QByteArray &bytes)
{
    const qsizetype start = std::min(selectionStart(), m_text.size());
    const qsizetype end = std::min(selectionEnd(), m_text.size());
    // The caret is set to the end of the inserted bytes. With no bytes it lands at the selection
    // start, which is how deleteAtCaret removes a selection.
    m_anchor = m_position = start + bytes.size();
    m_text.replace(start, end - start, bytes);
}

void ResponseLayout::deleteAtCaret(bool backward)
{
    if (hasSelection()) {
        insertBytes(QByteArray());
        return;
    }
    const QByteArray &bytes = m_text.bytes();
    const qsizetype at = std::min(m_position, m_text.size());
    qsizetype from = at;
    qsizetype to = at;
    // Both steps treat CR LF as one character, so one delete never leaves a lone CR or LF. At the
    // text's start or end, from equals to and nothing changes.
    if (backward)
        from = previousCharStart(bytes, at);
    else
        to = nextCharEnd(bytes, at);
    if (from == to)
        return;
    m_anchor = m_position = from;
    m_text.replace(from, to - from, QByteArray());
}

} // namespace rz
