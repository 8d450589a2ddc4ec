// SPDX-License-Identifier: MIT

// The response pane: a view drawn straight from the response text's bytes. What the user selects
// and copies must be exactly the bytes that came, and the view must follow what arrives.

#include "app/responseview.h"
#include "core/responsetext.h"
#include "support/testsupport.h"

#include <QAction>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>
#include <memory>

using namespace rz;

namespace {

// Bytes a user may select: a weight line, a lone CR, NUL and 0xFF, and a last line without an end.
//   line 0: "  -12.345 g"  [0, 11)  CR LF at 11, 12
//   line 1: "cd"           [13, 15) CR at 15
//   line 2: "XY" FF 00 "z" [16, 21) CR LF at 21, 22
//   line 3: "end"          [23, 26)
const QByteArray kSample = QByteArrayLiteral("  -12.345 g\r\ncd\rXY\xFF\x00z\r\nend");

const QString kUntouched = QStringLiteral("clipboard untouched");

// Drag targets that are not a byte's cell.
constexpr qsizetype kRightOfLine = -1;
constexpr qsizetype kBelowText = -2;

// The last line is in sight and the view cannot scroll further down.
bool showsTheEnd(const ResponseView &view, const ResponseText &text)
{
    return view.verticalScrollBar()->value() == view.verticalScrollBar()->maximum() &&
           view.firstVisibleLine() + view.linesPerPage() >= text.lineCount();
}

enum class Gesture { Drag, ShiftClick, DoubleClick, TripleClick, Click, CtrlA, Menu };

// A shown view of its own text, in a fixed-pitch font, about ten lines high.
struct ViewFixture
{
    ViewFixture()
    {
        view.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        view.resize(400, 10 * QFontMetrics(view.font()).lineSpacing() + 30);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }

    QWidget *viewport() { return view.viewport(); }

    // A point inside the cell of the byte at offset, on its left edge: the nearest boundary is
    // the offset itself.
    QPoint at(qsizetype offset) { return view.cellRect(offset).topLeft() + QPoint(1, 2); }

    // The mouse moves with the left button held.
    void moveTo(const QPoint &to)
    {
        QMouseEvent move(QEvent::MouseMove, to, viewport()->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &move);
    }

    void drag(const QPoint &from, const QPoint &to)
    {
        QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, from);
        moveTo(to);
        QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, to);
    }

    bool atEnd() const { return showsTheEnd(view, text); }

    ResponseText text;
    ResponseView view{text};
};

QScrollBar *vbar(ResponseView &view)
{
    return view.verticalScrollBar();
}

} // namespace

class TestResponseView : public QObject
{
    Q_OBJECT
private slots:
    void userEditsTheText();
    void copiesExactBytes_data();
    void copiesExactBytes();
    void copiesFarColumnsOfLongLine();
    void followsTheEndOfWhatArrives();
    void dragSelectionHoldsTheView();
    void clearResetsSelectionAndScrolling();
    void keyboardScrolls_data();
    void keyboardScrolls();
    void everyByteIsVisible();
    void printableBytesLookLikeTheirText();
};

void TestResponseView::copiesExactBytes_data()
{
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<qsizetype>("from");
    QTest::addColumn<qsizetype>("to");
    QTest::addColumn<QByteArray>("expected"); // null: nothing is copied

    QTest::newRow("drag across CR LF")
        << Gesture::Drag << qsizetype(9) << qsizetype(14) << QByteArray(" g\r\nc");
    QTest::newRow("drag across lone CR")
        << Gesture::Drag << qsizetype(14) << qsizetype(17) << QByteArray("d\rX");
    QTest::newRow("drag backwards over FF and NUL")
        << Gesture::Drag << qsizetype(21) << qsizetype(17) << QByteArray("Y\xFF\x00z", 4);
    QTest::newRow("drag right of a line stops before its line end")
        << Gesture::Drag << qsizetype(14) << kRightOfLine << QByteArray("d");
    QTest::newRow("drag below the text takes the rest")
        << Gesture::Drag << qsizetype(24) << kBelowText << QByteArray("nd");
    QTest::newRow("shift+click extends")
        << Gesture::ShiftClick << qsizetype(4) << qsizetype(18) << kSample.mid(4, 14);
    QTest::newRow("double-click takes a whole weight")
        << Gesture::DoubleClick << qsizetype(5) << qsizetype(0) << QByteArray("-12.345");
    QTest::newRow("double-click on FF")
        << Gesture::DoubleClick << qsizetype(18) << qsizetype(0) << QByteArray("XY\xFF");
    QTest::newRow("triple-click takes the line and its lone CR")
        << Gesture::TripleClick << qsizetype(14) << qsizetype(0) << QByteArray("cd\r");
    QTest::newRow("Ctrl+A") << Gesture::CtrlA << qsizetype(0) << qsizetype(0) << kSample;
    QTest::newRow("context menu") << Gesture::Menu << qsizetype(0) << qsizetype(0) << kSample;
    QTest::newRow("a click alone copies nothing")
        << Gesture::Click << qsizetype(5) << qsizetype(0) << QByteArray();
}

void TestResponseView::copiesExactBytes()
{
    QFETCH(Gesture, gesture);
    QFETCH(qsizetype, from);
    QFETCH(qsizetype, to);
    QFETCH(QByteArray, expected);

    ViewFixture f;
    f.text.append(kSample);
    QTRY_VERIFY(f.atEnd());
    QGuiApplication::clipboard()->setText(kUntouched);

    switch (gesture) {
    case Gesture::Drag:
        if (to == kRightOfLine)
            f.drag(f.at(from), QPoint(f.viewport()->width() - 5, f.at(from).y()));
        else if (to == kBelowText)
            f.drag(f.at(from), QPoint(5, f.viewport()->height() - 5));
        else
            f.drag(f.at(from), f.at(to));
        break;
    case Gesture::ShiftClick:
        QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, f.at(from));
        QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::ShiftModifier, f.at(to));
        break;
    case Gesture::DoubleClick:
        QTest::mouseDClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, f.at(from));
        break;
    case Gesture::TripleClick:
        QTest::mouseDClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, f.at(from));
        QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, f.at(from));
        break;
    case Gesture::Click:
        QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, f.at(from));
        break;
    case Gesture::CtrlA:
        QTest::keyClick(&f.view, Qt::Key_A, Qt::ControlModifier);
        break;
    case Gesture::Menu: {
        std::unique_ptr<QMenu> before(f.view.createContextMenu(nullptr));
        QVERIFY(!before->findChild<QAction *>(QStringLiteral("copy"))->isEnabled());
        before->findChild<QAction *>(QStringLiteral("selectAll"))->trigger();
        std::unique_ptr<QMenu> after(f.view.createContextMenu(nullptr));
        QAction *copy = after->findChild<QAction *>(QStringLiteral("copy"));
        QVERIFY(copy->isEnabled());
        copy->trigger();
        const QString text = QGuiApplication::clipboard()->text();
        QCOMPARE(text.size(), expected.size());
        QCOMPARE(text.toLatin1(), expected);
        return;
    }
    }

    QCOMPARE(f.view.selectedBytes(), expected);
    QTest::keyClick(&f.view, Qt::Key_C, Qt::ControlModifier);
    const QString copied = QGuiApplication::clipboard()->text();
    if (expected.isNull()) {
        QCOMPARE(copied, kUntouched);
    } else {
        // Byte b is character b: NUL, CR and 0xFF come back as they went in.
        QCOMPARE(copied.size(), expected.size());
        QCOMPARE(copied, QString::fromLatin1(expected));
    }
}

void TestResponseView::copiesFarColumnsOfLongLine()
{
    // A line far wider than the view, scrolled to its end: what is seen there is what is copied.
    ViewFixture f;
    QByteArray line;
    for (int i = 0; i < 100000; ++i)
        line.append(static_cast<char>('0' + i % 10));
    line.append("ABC");
    for (qsizetype i = 0; i < line.size(); i += 4096)
        f.text.append(line.mid(i, 4096));
    QTRY_VERIFY(f.view.horizontalScrollBar()->maximum() > 0);
    QTest::keyClick(&f.view, Qt::Key_End);
    const qsizetype size = f.text.size();
    f.drag(f.at(size - 3), f.at(size));
    QCOMPARE(f.view.selectedBytes(), QByteArray("ABC"));
    f.drag(f.at(size - 4), f.at(size - 2));
    QCOMPARE(f.view.selectedBytes(), QByteArray("9A"));
}

void TestResponseView::followsTheEndOfWhatArrives()
{
    // Weight lines from the simulated balance on a pseudo-terminal, in whatever pieces the
    // receive path gets them.
    auto balance = test::makeBalance();
    test::Rig rig(balance->slavePath());
    rig.openPort();
    ResponseView view(rig.log.response());
    view.resize(300, 120);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QByteArray lines;
    for (int i = 0; i < 200; ++i)
        lines.append(sim::BalanceModel::weightLine(i * 0.125));
    balance->send(lines);
    QTRY_COMPARE(rig.log.response().bytes(), lines);
    QTRY_VERIFY(showsTheEnd(view, rig.log.response()));
    QVERIFY(vbar(view)->maximum() > 0);

    // The user reads back; the next weight brings the view to the end again.
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(vbar(view)->value(), 0);
    balance->send(sim::BalanceModel::weightLine(1.5));
    QTRY_COMPARE(rig.log.response().lineCount(), 202);
    QTRY_VERIFY(showsTheEnd(view, rig.log.response()));
}

void TestResponseView::dragSelectionHoldsTheView()
{
    // While the user drags a selection, arriving text does not pull the lines away under the
    // mouse; when the button is let go, the view goes to the end.
    ViewFixture f;
    for (int i = 0; i < 50; ++i)
        f.text.append(sim::BalanceModel::weightLine(i));
    QTRY_VERIFY(f.atEnd());
    QTest::keyClick(&f.view, Qt::Key_Home, Qt::ControlModifier);
    QTest::mousePress(f.viewport(), Qt::LeftButton, Qt::NoModifier, f.at(2));
    for (int i = 0; i < 5; ++i) {
        f.text.append(sim::BalanceModel::weightLine(i));
        QTest::qWait(40);
    }
    f.moveTo(f.at(6));
    QCOMPARE(vbar(f.view)->value(), 0);
    QTest::mouseRelease(f.viewport(), Qt::LeftButton, Qt::NoModifier, f.at(6));
    QVERIFY(f.atEnd());
    QCOMPARE(f.view.selectedBytes(), f.text.bytes().mid(2, 4));
}

void TestResponseView::clearResetsSelectionAndScrolling()
{
    ViewFixture f;
    // The bars show while there is room to scroll, and only then: here the lines are short, so
    // only the vertical range changes.
    for (int i = 0; i < 30; ++i)
        f.text.append("short\r\n");
    QTRY_VERIFY(f.atEnd());
    QTRY_VERIFY(vbar(f.view)->isVisible());
    QVERIFY(!f.view.horizontalScrollBar()->isVisible());
    f.text.clear();
    QTRY_VERIFY(!vbar(f.view)->isVisible());

    QByteArray text;
    for (int i = 0; i < 100; ++i)
        text.append(QByteArray(i == 50 ? 5000 : 20, 'x') + "\r\n");
    f.text.append(text);
    QTRY_VERIFY(f.atEnd());
    QTRY_VERIFY(vbar(f.view)->isVisible());
    QTRY_VERIFY(f.view.horizontalScrollBar()->isVisible());
    QTest::keyClick(&f.view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&f.view, Qt::Key_End);
    QVERIFY(f.view.horizontalScrollBar()->value() > 0);

    f.text.clear();
    QVERIFY(!f.view.hasSelection());
    QCOMPARE(f.view.selectedBytes(), QByteArray());
    QCOMPARE(vbar(f.view)->maximum(), 0);
    QCOMPARE(f.view.horizontalScrollBar()->maximum(), 0);
    QCOMPARE(f.view.horizontalScrollBar()->value(), 0);
    QTRY_VERIFY(!vbar(f.view)->isVisible());
    QTRY_VERIFY(!f.view.horizontalScrollBar()->isVisible());

    // A new short text: the old selection and widths leave nothing behind.
    f.text.append("new\r\n");
    QTRY_VERIFY(f.atEnd());
    QCOMPARE(f.view.horizontalScrollBar()->maximum(), 0);
    QGuiApplication::clipboard()->setText(kUntouched);
    QTest::keyClick(&f.view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), kUntouched);
    QVERIFY(!f.view.viewport()->grab().isNull());
}

void TestResponseView::keyboardScrolls_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("linesMoved"); // from line 50; page = one page; INT_MIN/MAX = the ends

    QTest::newRow("Up") << int(Qt::Key_Up) << Qt::KeyboardModifiers() << -1;
    QTest::newRow("Down") << int(Qt::Key_Down) << Qt::KeyboardModifiers() << 1;
    QTest::newRow("PageUp") << int(Qt::Key_PageUp) << Qt::KeyboardModifiers() << -1000;
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << Qt::KeyboardModifiers() << 1000;
    QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << Qt::KeyboardModifiers(Qt::ControlModifier)
                               << INT_MIN;
    QTest::newRow("Ctrl+End") << int(Qt::Key_End) << Qt::KeyboardModifiers(Qt::ControlModifier)
                              << INT_MAX;
}

void TestResponseView::keyboardScrolls()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, linesMoved);

    ViewFixture f;
    for (int i = 0; i < 200; ++i)
        f.text.append(sim::BalanceModel::weightLine(i));
    QTRY_VERIFY(f.atEnd());
    vbar(f.view)->setValue(50);
    QTest::keyClick(&f.view, static_cast<Qt::Key>(key), modifiers);
    const int page = f.view.linesPerPage();
    QVERIFY(page > 1);
    int expected = 0; // INT_MIN: to the top
    if (linesMoved == INT_MAX)
        expected = vbar(f.view)->maximum();
    else if (linesMoved == 1000 || linesMoved == -1000)
        expected = 50 + (linesMoved > 0 ? page : -page);
    else if (linesMoved != INT_MIN)
        expected = 50 + linesMoved;
    QCOMPARE(vbar(f.view)->value(), expected);
}

void TestResponseView::everyByteIsVisible()
{
    // Each byte value but the space leaves ink in its cell: control bytes show as symbols, C1
    // controls, the no-break space and the soft hyphen as their hex digits. CR and LF end lines.
    ViewFixture f;
    f.view.resize(16 * QFontMetrics(f.view.font()).horizontalAdvance(QLatin1Char('M')) + 40,
                  17 * QFontMetrics(f.view.font()).lineSpacing() + 30);
    QByteArray text;
    QList<qsizetype> offsets(256, -1);
    for (int row = 0; row < 16; ++row) {
        for (int b = row * 16; b < row * 16 + 16; ++b) {
            if (b == '\r' || b == '\n')
                continue;
            offsets[b] = text.size();
            text.append(static_cast<char>(b));
        }
        text.append("\r\n");
    }
    f.text.append(text);
    QTest::keyClick(&f.view, Qt::Key_Home, Qt::ControlModifier);
    QTRY_VERIFY(f.view.viewport()->height() >= 16 * QFontMetrics(f.view.font()).lineSpacing());
    QTest::keyClick(&f.view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(f.view.firstVisibleLine(), 0);

    const QImage image = f.view.viewport()->grab().toImage();
    const QRgb background = image.pixel(image.width() - 2, image.height() - 2);
    for (int b = 0; b < 256; ++b) {
        if (offsets[b] < 0)
            continue;
        const QRect cell = f.view.cellRect(offsets[b]) & image.rect();
        bool ink = false;
        for (int y = cell.top(); y <= cell.bottom() && !ink; ++y)
            for (int x = cell.left(); x <= cell.right() && !ink; ++x)
                ink = image.pixel(x, y) != background;
        if (b == ' ')
            QVERIFY2(!ink, "the space is blank");
        else
            QVERIFY2(
                ink,
                qPrintable(
                    QStringLiteral("byte 0x%1 shows nothing").arg(b, 2, 16, QLatin1Char('0'))));
    }
}

void TestResponseView::userEditsTheText()
{
    // Two readings, bytes no text box keeps (NUL, 0xFF, a lone CR, a lone LF), and then the
    // user's edits: every byte the user did not touch stays as it came.
    ViewFixture f;
    f.text.append(QByteArray("1.0 g\r\n2.5 g\r\n\x00\xff\r3 g\n", 21));
    f.view.setFocus();
    // The wrong reading goes: click before it, shift+click after it, Backspace.
    QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, f.at(7));
    QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::ShiftModifier, f.at(14));
    QTest::keyClick(&f.view, Qt::Key_Backspace);
    // A note in its place; Enter makes CR LF, Backspace takes the pair as one.
    QTest::keyClicks(&f.view, QStringLiteral("ok\u00b5"));
    QTest::keyClick(&f.view, Qt::Key_Return);
    QTest::keyClick(&f.view, Qt::Key_Backspace);
    QTest::keyClick(&f.view, Qt::Key_Return);
    QCOMPARE(f.text.bytes(), QByteArray("1.0 g\r\nok\xb5\r\n\x00\xff\r3 g\n", 19));
    // Delete at the start; cut a piece and paste it at the end, with a character beyond Latin-1.
    QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, f.at(0));
    QTest::keyClick(&f.view, Qt::Key_Delete);
    f.drag(f.at(0), f.at(4));
    QTest::keyClick(&f.view, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral(".0 g"));
    QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, f.at(f.text.size()));
    QGuiApplication::clipboard()->setText(QStringLiteral("x\u20ac"));
    QTest::keyClick(&f.view, Qt::Key_V, Qt::ControlModifier);
    // Received text still goes to the end; the caret stays where the user left it.
    f.text.append("4 g\r\n");
    QTest::keyClicks(&f.view, QStringLiteral("!"));
    QCOMPARE(f.text.bytes(), QByteArray("\r\nok\xb5\r\n\x00\xff\r3 g\nx?!4 g\r\n", 22));
    // The line index follows the edits: CR LF, the lone CR and the lone LF each end a line.
    QCOMPARE(f.text.lineCount(), 6);
    QCOMPARE(f.text.line(2), QByteArray("\x00\xff", 2));
    QCOMPARE(f.text.line(4), QByteArray("x?!4 g"));
}

void TestResponseView::printableBytesLookLikeTheirText()
{
    // Each printable byte is its glyph on its own cell, however long the line: where the face's
    // advance is a fraction of a pixel off the cell width, text laid out as one string drifts off
    // the cells (and off the selection and the caret, which keep to them).
    ViewFixture f;
    const QFontMetrics metrics(f.view.font());
    const int columns =
        (f.view.viewport()->width() - 8) / metrics.horizontalAdvance(QLatin1Char('M'));
    QByteArray printable;
    for (int b = 0x20; b < 0x7f; ++b)
        printable.append(static_cast<char>(b));
    QList<QByteArray> lines{QByteArrayLiteral("  -12.345 g"), QByteArray(columns, 'M')};
    for (qsizetype from = 0; from < printable.size(); from += columns)
        lines.append(printable.mid(from, columns));
    f.text.append(lines.join("\r\n"));
    QTest::keyClick(&f.view, Qt::Key_Home, Qt::ControlModifier);
    QTRY_COMPARE(f.view.firstVisibleLine(), 0);
    f.view.clearFocus(); // no caret

    const QImage shown = f.view.viewport()->grab().toImage();
    QPixmap expected(f.view.viewport()->size());
    expected.fill(f.view.palette().color(QPalette::Base));
    {
        QPainter painter(&expected);
        painter.setFont(f.view.font());
        painter.setPen(f.view.palette().color(QPalette::Text));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            for (qsizetype column = 0; column < lines[i].size(); ++column) {
                const QRect cell = f.view.cellRect(f.text.lineStart(i) + column);
                painter.drawText(cell.left(), cell.top() + metrics.ascent(),
                                 QString(QLatin1Char(lines[i].at(column))));
            }
        }
    }
    const QImage wanted = expected.toImage().convertToFormat(shown.format());
    const QRect first = f.view.cellRect(0);
    const QRect last = f.view.cellRect(f.text.lineStart(lines.size() - 1));
    const QRect area(0, first.top(), shown.width(), last.bottom() - first.top() + 1);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            QVERIFY2(shown.pixel(x, y) == wanted.pixel(x, y),
                     qPrintable(QStringLiteral("pixel (%1, %2) differs").arg(x).arg(y)));
}

QTEST_MAIN(TestResponseView)
#include "test_responseview.moc"
