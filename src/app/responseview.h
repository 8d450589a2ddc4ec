// SPDX-License-Identifier: MIT

#pragma once

#include "core/responselayout.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGlyphRun>
#include <QPoint>
#include <QRawFont>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <array>

class QMenu;

namespace rz {

class ResponseText;

// A view of the response text that the user can edit: the widget that paints what its layout
// (ResponseLayout: cells, lines, selection) says and turns the user's input into changes of it.
// It draws only the lines and columns in sight,
// straight from the text's bytes, so that a million received lines, or a line of a megabyte, cost
// no more to show than ten. Every append moves the view to the end, as the caret of a text box
// would; appends that come close together are shown with one repaint.
//
// The user selects with the mouse (click, drag, shift+click, double-click for a word, triple-click
// for a line) or Ctrl+A, and copies with Ctrl+C or the context menu: the copied text holds exactly
// the selected bytes, byte b as Latin-1 character b, line ends included as they came.
//
// As in a text box, the user may delete a wrong reading or add a note before saving: a click puts
// the caret, typed characters replace the selection (Enter makes CR LF), Backspace and Delete take
// the selection or one character (a CR LF pair as one), Ctrl+X cuts and Ctrl+V pastes (characters
// beyond Latin-1 as "?"). Every other byte stays exactly as received, and received text still goes
// to the end.
class ResponseView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit ResponseView(ResponseText &text, QWidget *parent = nullptr);

    // How a byte is drawn: printable Latin-1 as itself, C0 controls and DEL as their control
    // pictures. A null QChar: the byte (a C1 control, for one) is drawn as its two hex digits,
    // one above the other; so are control bytes in a font without control pictures.
    static QChar displayChar(unsigned char byte);

    // The selection as byte offsets into the text; start == end when nothing is selected.
    qsizetype selectionStart() const { return m_layout.selectionStart(); }
    qsizetype selectionEnd() const { return m_layout.selectionEnd(); }
    bool hasSelection() const { return m_layout.hasSelection(); }
    QByteArray selectedBytes() const { return m_layout.selectedBytes(); }
    void setSelection(qsizetype anchor, qsizetype position);

    // The byte offset nearest to a point of the viewport, and the cell of the byte at an offset
    // (in viewport coordinates; the cell after the last byte of a line for a line end).
    qsizetype offsetAt(const QPoint &viewportPos) const;
    QRect cellRect(qsizetype offset) const;

    // The first line in sight and how many lines fit.
    qsizetype firstVisibleLine() const;
    int linesPerPage() const;

    // The context menu's content: Copy and Select All. The caller owns the menu.
    QMenu *createContextMenu(QWidget *parent);

    // Puts bytes in place of the selection (at the caret when nothing is selected); the caret
    // follows them.
    void insertBytes(const QByteArray &bytes);

public slots:
    void copy();
    void selectAll();
    void cut();
    void paste();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void endDrag();

    void onAppended(qsizetype from);
    void onReset();
    void onEdited(qsizetype from);
    void refresh();
    // Marks the lines from `line` to the end of the view for repainting.
    void updateLinesFrom(qsizetype line);
    void updateMetrics();
    void updateScrollBars();
    void scrollToEnd();
    void extendSelectionTo(const QPoint &viewportPos);
    void autoScrollStep();
    void copyTo(QClipboard::Mode mode) const;

    // The line and column first in sight, as the scroll bars stand.
    ResponseLayout::Place place() const;
    qsizetype hitTest(const QPoint &viewportPos, bool nearest) const;

    void drawBytes(QPainter &painter, int x, int baseline, const char *data, qsizetype count);
    void measureRowBounds(qreal pixelRatio);

    ResponseText &m_text;
    ResponseLayout m_layout;

    // The font's cell (also the layout's) and how each byte value is drawn.
    int m_lineHeight = 1;
    int m_charWidth = 1;
    int m_ascent = 0;
    std::array<QChar, 256> m_glyphs{};
    std::array<bool, 256> m_fitsCell{}; // the glyph is one cell wide in the view's own font
    // The glyph of the view's own font face for a byte whose glyph fits its cell, 0 for one that
    // is drawn as text (from another face, or in a font with lines through it): runs of them are
    // drawn cell by cell without laying the text out again for every paint.
    std::array<quint32, 256> m_glyphIndex{};
    QRawFont m_rawFont;
    QFont m_hexFont;
    QList<quint32> m_runGlyphs;
    QList<QPointF> m_runPositions;
    QGlyphRun m_glyphRun;
    // Whether all that a byte draws stays within the rows of its line, found by drawing it at a
    // device pixel ratio (0: not yet for this font). While every byte in sight keeps to its
    // rows, a line is redrawn alone; otherwise with the lines on either side and the margin.
    std::array<bool, 256> m_keepsToRows{};
    qreal m_rowBoundsRatio = 0;
    bool m_strayInSight = true; // a byte in sight may reach into another line or the margin
    bool m_drewStray = false;   // drawBytes drew such a byte
    bool m_layoutOnRange = false; // the view lays itself out when the vertical range needs it

    // Appends close together wait for the next refresh, which shows them all at once.
    QTimer m_refreshTimer;
    bool m_followPending = false;
    QElapsedTimer m_lastRefresh;
    // Lines the text had at the last refresh: appends since then changed only the last of them
    // and what follows.
    qsizetype m_refreshedLines = 1;

    // A drag selection in progress.
    bool m_dragging = false;
    QPoint m_dragPos;
    QTimer m_autoScrollTimer;
    QPoint m_lastDoubleClickPos;
    QTimer m_tripleClickTimer;
};

} // namespace rz
