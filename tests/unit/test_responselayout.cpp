// SPDX-License-Identifier: MIT

// The response pane's layout without a widget: cells of a fixed size (10 by 20 pixels here, as a
// fixed-pitch font would give), where a point of the view falls in the text and where a byte is
// drawn, the scroll ranges as the text grows, and selecting and editing as the mouse and keys do.

#include "core/responselayout.h"
#include "core/responsetext.h"

#include <QTest>
#include <algorithm>
#include <cstdlib>

using namespace rz;

// Lets Place be the type of a data column.
Q_DECLARE_METATYPE(rz::ResponseLayout::Place)

namespace {
// A fixed cell size lets a point map to a byte by plain division; the margin is the layout's own.
constexpr int kCellWidth = 10;
constexpr int kLineHeight = 20;
constexpr int kMargin = ResponseLayout::kMargin;

// Lines: "ab" (0-2, CR LF to 4), "cdef" (4-8, LF to 9), "x" (9-10).
const QByteArray kText = QByteArrayLiteral("ab\r\ncdef\nx");

// The point at a column and line of the view, plus a few pixels into the cell.
QPoint at(int column, int line, int dx = 1, int dy = 1)
{
    // The default one-pixel offset lands in a cell's left half; with cells 10 wide, dx 6 reaches
    // the right half.
    return {kMargin + column * kCellWidth + dx, kMargin + line * kLineHeight + dy};
}

// text is declared before layout, so the ResponseText exists when the layout is built on it.
struct Pane
{
    explicit Pane(const QByteArray &bytes = kText)
    {
        layout.setCell(kCellWidth, kLineHeight);
        text.setText(bytes);
        layout.reset();
    }
    // appended tells the layout that the text grew; rangesFollowTheText relies on this for
    // longestLine to follow the pieces.
    void append(const QByteArray &piece)
    {
        text.append(piece);
        layout.appended();
    }

    ResponseText text;
    ResponseLayout layout{text};
};
} // namespace

class TestResponseLayout : public QObject
{
    Q_OBJECT
private slots:
    void hitTest_data();
    void hitTest();
    void cellRect_data();
    void cellRect();
    void rangesFollowTheText();
    void drag_data();
    void drag();
    void clicksAndSelectAll();
    void editsMoveTheCaret_data();
    void editsMoveTheCaret();
    void editsAndResetsKeepTheSelectionInTheText();
};

void TestResponseLayout::hitTest_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<ResponseLayout::Place>("place");
    QTest::addColumn<qsizetype>("nearest");
    QTest::addColumn<qsizetype>("cell");
    const ResponseLayout::Place top;
    QTest::newRow("first cell") << at(0, 0) << top << qsizetype(0) << qsizetype(0);
    QTest::newRow("right half of a cell") << at(0, 0, 6) << top << qsizetype(1) << qsizetype(0);
    QTest::newRow("second line") << at(2, 1) << top << qsizetype(6) << qsizetype(6);
    // Column 30 on "ab" lands at 2, before the CR LF, at the line's end.
    QTest::newRow("past a line's end") << at(30, 0) << top << qsizetype(2) << qsizetype(2);
    QTest::newRow("left margin") << QPoint(0, kMargin + 1) << top << qsizetype(0) << qsizetype(0);
    // Points above or left of the text clamp to its start, and points below clamp to its end, 10.
    QTest::newRow("above the text") << QPoint(5, -50) << top << qsizetype(0) << qsizetype(0);
    QTest::newRow("below the text") << at(0, 7) << top << qsizetype(10) << qsizetype(10);
    QTest::newRow("top margin, scrolled: the line above")
        << QPoint(kMargin + 1, 0) << ResponseLayout::Place{1, 0} << qsizetype(0) << qsizetype(0);
    QTest::newRow("scrolled down and right")
        << at(1, 0) << ResponseLayout::Place{1, 2} << qsizetype(7) << qsizetype(7);
}

void TestResponseLayout::hitTest()
{
    QFETCH(QPoint, pos);
    QFETCH(ResponseLayout::Place, place);
    QFETCH(qsizetype, nearest);
    QFETCH(qsizetype, cell);
    Pane pane;
    QCOMPARE(pane.layout.hitTest(pos, place, true), nearest);
    QCOMPARE(pane.layout.hitTest(pos, place, false), cell);
}

void TestResponseLayout::cellRect_data()
{
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<ResponseLayout::Place>("place");
    QTest::addColumn<QRect>("rect");
    const ResponseLayout::Place top;
    const auto cell = [](int column, int line) {
        return QRect(kMargin + column * kCellWidth, kMargin + line * kLineHeight, kCellWidth,
                     kLineHeight);
    };
    QTest::newRow("start") << qsizetype(0) << top << cell(0, 0);
    QTest::newRow("in the second line") << qsizetype(6) << top << cell(2, 1);
    QTest::newRow("a CR LF: the cell after the line") << qsizetype(3) << top << cell(2, 0);
    QTest::newRow("the end") << qsizetype(10) << top << cell(1, 2);
    QTest::newRow("past the end") << qsizetype(99) << top << cell(1, 2);
    QTest::newRow("scrolled") << qsizetype(6) << ResponseLayout::Place{2, 1} << cell(1, -1);
}

void TestResponseLayout::cellRect()
{
    QFETCH(qsizetype, offset);
    QFETCH(ResponseLayout::Place, place);
    QFETCH(QRect, rect);
    Pane pane;
    QCOMPARE(pane.layout.cellRect(offset, place), rect);
}

// The height is 4.5 lines inside the margins and gives 4, so a partial line is not counted; the
// width works the same way with 5.5 columns.
void TestResponseLayout::rangesFollowTheText()
{
    Pane pane("");
    QCOMPARE(pane.layout.longestLine(), qsizetype(0));
    // A viewport of 4 lines and 5 columns within its margins.
    const int height = 2 * kMargin + 4 * kLineHeight + kLineHeight / 2;
    const int width = 2 * kMargin + 5 * kCellWidth + kCellWidth / 2;
    QCOMPARE(pane.layout.linesPerPage(height), 4);
    QCOMPARE(pane.layout.columnsPerPage(width), 5);
    QCOMPARE(pane.layout.lastFirstLine(height), 0);
    QCOMPARE(pane.layout.lastFirstColumn(width), 0);

    // A line that comes in pieces is measured as it grows.
    pane.append("12.3");
    pane.append("4 g\r");
    // "12.34 g" has 7 bytes: the CR is not counted, and the line is measured across both pieces.
    QCOMPARE(pane.layout.longestLine(), qsizetype(7));
    // One column more than the longest line is allowed: 7 + 1 - 5 = 3.
    QCOMPARE(pane.layout.lastFirstColumn(width), 7 + 1 - 5);
    pane.append("\n1\r\n2\r\n3\r\n4\r\n");
    QCOMPARE(pane.layout.longestLine(), qsizetype(7));
    // There are now six lines, the last one empty after the final CR LF, so the first line shown
    // can go up to 6 - 4 = 2.
    QCOMPARE(pane.layout.lastFirstLine(height), 6 - 4);
    // A shorter last line leaves the longest as it is.
    pane.append("5");
    QCOMPARE(pane.layout.longestLine(), qsizetype(7));

    // At least one line and one column, however small the viewport.
    QCOMPARE(pane.layout.linesPerPage(0), 1);
    QCOMPARE(pane.layout.columnsPerPage(0), 1);

    pane.text.clear();
    pane.layout.reset();
    QCOMPARE(pane.layout.longestLine(), qsizetype(0));
}

// In words, the word at 4 is "+12.345", from 2 to 9, so the sign and the point belong to the word.
// The first line, with its CR LF, runs from 0 to 13 and the second from 13 to 24.
void TestResponseLayout::drag_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("unit"); // what the click picked: byte, word or line
    QTest::addColumn<qsizetype>("clickAt");
    QTest::addColumn<qsizetype>("dragTo");
    QTest::addColumn<qsizetype>("anchor");
    QTest::addColumn<qsizetype>("position");
    const QByteArray words = "N +12.345 g\r\nS -0.5 kg\r\n";
    // clang-format off
    QTest::newRow("bytes, forward") << words << "byte" << qsizetype(2) << qsizetype(7)
                                    << qsizetype(2) << qsizetype(7);
    QTest::newRow("bytes, backward") << words << "byte" << qsizetype(7) << qsizetype(2)
                                     << qsizetype(7) << qsizetype(2);
    // Dragging by words or lines keeps the whole clicked unit. The anchor is the unit's end away
    // from the drag, and the position is the far end of the unit reached: "g" at 10 gives 2 to 11,
    // and "N" at 0 gives 9 to 0.
    QTest::newRow("word, to a later word") << words << "word" << qsizetype(4) << qsizetype(10)
                                           << qsizetype(2) << qsizetype(11);
    QTest::newRow("word, to an earlier word") << words << "word" << qsizetype(4) << qsizetype(0)
                                              << qsizetype(9) << qsizetype(0);
    QTest::newRow("word, within it") << words << "word" << qsizetype(4) << qsizetype(5)
                                     << qsizetype(2) << qsizetype(9);
    QTest::newRow("line, to the next") << words << "line" << qsizetype(3) << qsizetype(15)
                                       << qsizetype(0) << qsizetype(24);
    QTest::newRow("line, from the next back") << words << "line" << qsizetype(15) << qsizetype(3)
                                              << qsizetype(24) << qsizetype(0);
    // clang-format on
}

void TestResponseLayout::drag()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, unit);
    QFETCH(qsizetype, clickAt);
    QFETCH(qsizetype, dragTo);
    QFETCH(qsizetype, anchor);
    QFETCH(qsizetype, position);
    Pane pane(text);
    if (unit == QLatin1String("word"))
        pane.layout.selectWordAt(clickAt);
    else if (unit == QLatin1String("line"))
        pane.layout.selectLineAt(clickAt);
    else
        pane.layout.click(clickAt, false);
    pane.layout.dragTo(dragTo, dragTo);
    QCOMPARE(pane.layout.anchor(), anchor);
    QCOMPARE(pane.layout.position(), position);
    // The selection is the bytes between anchor and position, in either order.
    QCOMPARE(pane.layout.selectedBytes(),
             text.mid(std::min(anchor, position), std::abs(position - anchor)));
}

void TestResponseLayout::clicksAndSelectAll()
{
    Pane pane;
    pane.layout.click(5, false);
    QVERIFY(!pane.layout.hasSelection());
    QCOMPARE(pane.layout.position(), qsizetype(5));
    // Shift+click: from the anchor that stays.
    pane.layout.click(1, true);
    QCOMPARE(pane.layout.selectionStart(), qsizetype(1));
    QCOMPARE(pane.layout.selectionEnd(), qsizetype(5));
    QCOMPARE(pane.layout.selectedBytes(), QByteArray("b\r\nc"));
    // A click after a double-click selects by bytes again.
    pane.layout.selectWordAt(5);
    // A plain click resets the unit, so the drag from 2 to 7 picks bytes, not words.
    pane.layout.click(2, false);
    pane.layout.dragTo(7, 7);
    QCOMPARE(pane.layout.selectedBytes(), QByteArray("\r\ncde"));

    pane.layout.selectAll();
    QCOMPARE(pane.layout.selectedBytes(), kText);
    // Ends are kept within the text.
    pane.layout.setSelection(-4, 99);
    QCOMPARE(pane.layout.anchor(), qsizetype(0));
    QCOMPARE(pane.layout.position(), qsizetype(10));
}

// An edit takes the selection, or else one step from the caret, and leaves the caret where the
// change ended: ZZZ over 5 to 7 leaves it at 5 + 3 = 8. A CR LF goes as one two-byte step, and a
// reversed selection from 7 to 1 is removed from 1.
void TestResponseLayout::editsMoveTheCaret_data()
{
    QTest::addColumn<qsizetype>("anchor");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<QString>("edit"); // "insert BYTES", "backspace" or "delete"
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<qsizetype>("caret");
    // clang-format off
    QTest::newRow("type at the caret") << qsizetype(1) << qsizetype(1) << "insert Z"
                                       << QByteArray("aZb\r\ncdef\nx") << qsizetype(2);
    QTest::newRow("type over a selection") << qsizetype(5) << qsizetype(7) << "insert ZZZ"
                                           << QByteArray("ab\r\ncZZZf\nx") << qsizetype(8);
    QTest::newRow("backspace after a CR LF") << qsizetype(4) << qsizetype(4) << "backspace"
                                             << QByteArray("abcdef\nx") << qsizetype(2);
    QTest::newRow("delete before a CR LF") << qsizetype(2) << qsizetype(2) << "delete"
                                           << QByteArray("abcdef\nx") << qsizetype(2);
    QTest::newRow("delete a selection") << qsizetype(7) << qsizetype(1) << "delete"
                                        << QByteArray("af\nx") << qsizetype(1);
    QTest::newRow("backspace at the start") << qsizetype(0) << qsizetype(0) << "backspace"
                                            << kText << qsizetype(0);
    QTest::newRow("delete at the end") << qsizetype(10) << qsizetype(10) << "delete"
                                       << kText << qsizetype(10);
    // clang-format on
}

void TestResponseLayout::editsMoveTheCaret()
{
    QFETCH(qsizetype, anchor);
    QFETCH(qsizetype, position);
    QFETCH(QString, edit);
    QFETCH(QByteArray, result);
    QFETCH(qsizetype, caret);
    Pane pane;
    // The layout is told of each edit through the text's edited signal, with the offset where the
    // edit began.
    QObject::connect(&pane.text, &ResponseText::edited,
                     [&](qsizetype from) { pane.layout.edited(from); });
    pane.layout.setSelection(anchor, position);
    if (edit.startsWith(QLatin1String("insert ")))
        pane.layout.insertBytes(edit.mid(7).toLatin1());
    else
        pane.layout.deleteAtCaret(edit == QLatin1String("backspace"));
    QCOMPARE(pane.text.bytes(), result);
    QCOMPARE(pane.layout.anchor(), caret);
    QCOMPARE(pane.layout.position(), caret);
}

// Removing "ab\r\ncd" leaves "ef\nx", 4 bytes; edited then clamps position 10 to 4 while anchor 2
// stays.
void TestResponseLayout::editsAndResetsKeepTheSelectionInTheText()
{
    Pane pane;
    pane.layout.setSelection(2, 10);
    // The text shortened behind the layout's back (another edit): the ends follow at the next
    // look.
    pane.text.replace(0, 6, QByteArray());
    pane.layout.edited(0);
    QCOMPARE(pane.layout.anchor(), qsizetype(2));
    QCOMPARE(pane.layout.position(), qsizetype(4));
    // An edit that makes a longer line lengthens the longest.
    pane.text.replace(0, 0, "0123456789");
    pane.layout.edited(0);
    // "0123456789" before "ef" makes a 12-byte first line.
    QCOMPARE(pane.layout.longestLine(), qsizetype(12));

    pane.layout.selectLineAt(0);
    pane.text.clear();
    pane.layout.reset();
    // After clear and reset, no selection is left and the caret is at 0.
    QVERIFY(!pane.layout.hasSelection());
    QCOMPARE(pane.layout.position(), qsizetype(0));
    // A drag after a reset goes by bytes again.
    pane.text.setText("abc def");
    pane.layout.reset();
    pane.layout.dragTo(5, 5);
    // The drag from 0 to 5 goes by bytes, so the line unit chosen before the reset is gone.
    QCOMPARE(pane.layout.selectedBytes(), QByteArray("abc d"));
}

QTEST_APPLESS_MAIN(TestResponseLayout)
#include "test_responselayout.moc"
