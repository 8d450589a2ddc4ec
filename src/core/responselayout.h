// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QtGlobal>
#include <algorithm>

namespace rz {

class ResponseText;

// Where the response text stands in a view of equal cells, one byte per cell and one line per
// row, and what the user has selected in it. It knows nothing of fonts or widgets: the view tells
// it the size of a cell and which line and column are first in sight, and paints and scrolls by
// what it answers. The width of the widest line is kept as the text grows, at the cost of what
// each piece brings, so that a pane of a million lines costs no more per append than an empty one.
//
// The selection runs from an anchor that stays to a position that moves (the caret when nothing
// is selected); a double-click selects by words and a triple-click by lines, and a drag then
// extends the selection by whole words or lines. The user's edits go to the text through it, the
// caret following them.
class ResponseLayout
{
public:
    // The margin round the cells, in pixels.
    static constexpr int kMargin = 3;
    enum class SelectBy { Byte, Word, Line };
    // The line and column first in sight.
    struct Place
    {
        qsizetype firstLine = 0;
        qsizetype firstColumn = 0;
    };

    explicit ResponseLayout(ResponseText &text);

    // The size of one cell, in pixels (at least 1 each).
    void setCell(int width, int height);
    int cellWidth() const { return m_cellWidth; }
    int lineHeight() const { return m_lineHeight; }

    // What the text's changes mean here: an append may have lengthened the last line and adds
    // lines after it; a reset starts anew (the selection too); an edit from an offset on leaves
    // the lines before it as they were and keeps the selection within the text.
    void appended();
    void reset();
    void edited(qsizetype from);

    // The longest line's length in bytes, without its line end.
    qsizetype longestLine() const { return m_longestLine; }
    // How many whole lines and columns a viewport of that size shows (at least 1).
    int linesPerPage(int viewportHeight) const;
    int columnsPerPage(int viewportWidth) const;
    // The last first line and the last first column: the scroll bars' maximum (a column more for
    // the line end of a selection).
    int lastFirstLine(int viewportHeight) const;
    int lastFirstColumn(int viewportWidth) const;
    // Lines and words of the text.
    qsizetype lineOf(qsizetype offset) const;
    qsizetype lineEnd(qsizetype line) const;   // after the line's content, before its line end
    qsizetype lineLimit(qsizetype line) const; // after its line end
    qsizetype wordStart(qsizetype offset) const;
    qsizetype wordEnd(qsizetype offset) const;

    // The byte offset at a point of the viewport: the nearest boundary between cells, or the
    // cell the point is in. Above the text, its start; below, the end of its last line.
    qsizetype hitTest(const QPoint &pos, const Place &place, bool nearest) const;
    // The cell of the byte at an offset, in viewport coordinates (the cell after the last byte of
    // a line for a line end).
    QRect cellRect(qsizetype offset, const Place &place) const;

    // The selection as byte offsets into the text; start == end when nothing is selected.
    qsizetype anchor() const { return m_anchor; }
    qsizetype position() const { return m_position; }
    qsizetype selectionStart() const { return std::min(m_anchor, m_position); }
    qsizetype selectionEnd() const { return std::max(m_anchor, m_position); }
    bool hasSelection() const { return m_anchor != m_position; }
    QByteArray selectedBytes() const;
    // Both ends kept within the text; the unit of selecting stays.
    void setSelection(qsizetype anchor, qsizetype position);
    // A click: the caret at the offset; with shift, the selection from the anchor to it.
    void click(qsizetype offset, bool extend);
    // A double-click: the word (or run of other bytes) at the offset; a drag goes by words.
    void selectWordAt(qsizetype at);
    // A triple-click: the line at the offset with its line end; a drag goes by lines.
    void selectLineAt(qsizetype offset);
    void selectAll();
    // A drag to the offset nearest the pointer (`at`: the one of the cell beneath it), by the
    // unit of the click that started it.
    void dragTo(qsizetype nearest, qsizetype at);

    // Puts bytes in place of the selection (at the caret when nothing is selected); the caret
    // follows them.
    void insertBytes(const QByteArray &bytes);
    // Deletes the selection, or the character before (backward) or after the caret.
    void deleteAtCaret(bool backward);

private:
    void measureLines(qsizetype fromLine);

    ResponseText &m_text;
    int m_cellWidth = 1;
    int m_lineHeight = 1;
    qsizetype m_longestLine = 0;
    qsizetype m_measuredLines = 0;

    qsizetype m_anchor = 0;
    qsizetype m_position = 0;
    SelectBy m_selectBy = SelectBy::Byte;
    qsizetype m_unitStart = 0; // the word or line first picked, kept while dragging by units
    qsizetype m_unitEnd = 0;
};

} // namespace rz
