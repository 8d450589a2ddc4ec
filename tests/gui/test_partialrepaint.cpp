// SPDX-License-Identifier: MIT

// Widgets that repaint only part of themselves when their state changes (the response pane's
// caption, its scroll bars following the end, its text moving up as lines arrive): what the
// screen shows afterwards must be what a full repaint shows. The screen is the window's backing
// store, read back from the platform.

#include "app/quietscrollbar.h"
#include "app/responseframe.h"
#include "app/responseview.h"
#include "core/responsetext.h"
#include "sim/balancemodel.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace rz;

namespace {

// What the platform shows of the window now, and what a full repaint of it draws.
bool screenMatchesFullRepaint(QWidget &window, bool explain = false)
{
    const QImage shown =
        window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage full = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != full.size()) {
        qWarning("sizes differ: %dx%d shown, %dx%d drawn", shown.width(), shown.height(),
                 full.width(), full.height());
        return false;
    }
    if (shown == full)
        return true;
    if (!explain)
        return false;
    if (!qEnvironmentVariableIsEmpty("RZ_SAVE_REPAINT_DIFF")) {
        shown.save(qEnvironmentVariable("RZ_SAVE_REPAINT_DIFF") + QStringLiteral("-shown.png"));
        full.save(qEnvironmentVariable("RZ_SAVE_REPAINT_DIFF") + QStringLiteral("-full.png"));
    }
    QRect differ;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != full.pixel(x, y))
                differ |= QRect(x, y, 1, 1);
    qInfo("the screen differs from a full repaint in (%d,%d) %dx%d", differ.x(), differ.y(),
          differ.width(), differ.height());
    return false;
}

// Appends close together are shown at the next refresh, and a paint comes a moment after a
// change: the screen catches up within a while. A picture that stays wrong fails.
constexpr int kCatchUpMs = 10000;

bool screenCatchesUp(QWidget &window)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kCatchUpMs) {
        if (screenMatchesFullRepaint(window))
            return true;
        QTest::qWait(20);
    }
    return screenMatchesFullRepaint(window, true);
}

// The view shows the end of all the text appended: its last refresh has been.
bool showsTheEnd(const ResponseView &view, const ResponseText &text)
{
    const QScrollBar *bar = view.verticalScrollBar();
    return bar->maximum() == std::max<qsizetype>(0, text.lineCount() - view.linesPerPage()) &&
           bar->value() == bar->maximum();
}

// Lets the window paint what is pending.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QTest::qWait(10);
}

// A weight line with some bytes of every kind the view draws differently: control pictures,
// hex cells (C1 controls, no-break space), Latin-1 letters and a line end of each kind.
QByteArray mixedLine(int i)
{
    constexpr const char *kEnds[] = {"\r\n", "\n", "\r"};
    QByteArray line = sim::BalanceModel::weightLine(i * 0.25).trimmed();
    if (i % 3 == 0)
        line += QByteArray("\x02\x7f\x85\xa0\xe9\xff", 6);
    if (i % 4 == 1)
        line.prepend(QByteArray(60 + i, 'w')); // wider than the view
    return line + kEnds[i % 3];
}

// Records the area of each paint of a widget.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(QWidget *widget) { widget->installEventFilter(this); }
    QList<QRegion> painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted.append(static_cast<QPaintEvent *>(event)->region());
        return false;
    }
};

// The response pane in a window of its own, in the font the program gives it.
struct PaneWindow
{
    QWidget window;
    ResponseText text;
    ResponseView *view = new ResponseView(text, &window);

    explicit PaneWindow(QSize size = QSize(320, 210))
    {
        view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        view->setGeometry(QRect(QPoint(0, 0), size));
        window.resize(size);
    }
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};

} // namespace

class TestPartialRepaint : public QObject
{
    Q_OBJECT
private slots:
    void captionChangesShowAsAFullRepaintWould_data();
    void captionChangesShowAsAFullRepaintWould();
    void followingTheEndShowsAsAFullRepaintWould();
    void arrivingLinesShowAsAFullRepaintWould_data();
    void arrivingLinesShowAsAFullRepaintWould();
    void scrollingShowsAsAFullRepaintWould_data();
    void scrollingShowsAsAFullRepaintWould();
    void editsAndResizesBetweenArrivingLines();
    void aLineArrivingRepaintsOnlyWhatChanged();
    void captionAndLinesTogetherShowAsAFullRepaintWould();
};

void TestPartialRepaint::captionChangesShowAsAFullRepaintWould_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("growing count") << QStringList{"Response: 9", "Response: 10", "Response: 100"};
    QTest::newRow("shorter caption") << QStringList{
        "Response ( C:\\A LONG FOLDER\\RECEIVED.TXT): 123456, ExitTimer: 60000, True",
        "Response: 0"};
    QTest::newRow("empty and back") << QStringList{"", "Response: 1"};
    QTest::newRow("counts of every length")
        << QStringList{"Response: 0", "Response: 1234567890, ExitTimer: 60000, True",
                       "Response: 99999, ExitTimer: 0, False", "Response: 1"};
    // Captions drawn by the style itself: a mnemonic sign, scripts written right to left or
    // joined, characters outside the basic plane.
    QTest::newRow("file names") << QStringList{
        "Response ( C:\\Данные\\весы.txt): 12, ExitTimer: 5, True",
        "Response ( C:\\R&D\\A.TXT): 13",
        "Response ( C:\\נתונים.txt): 14",
        "Response ( C:\\بيانات.txt): 15",
        QStringLiteral("Response ( C:\\\U0001F600.txt): 16"),
        "Response: 17"};
    // More runs of words than are kept: the oldest are laid out again.
    QStringList changingWords;
    for (int i = 0; i < 80; ++i)
        changingWords
            << QStringLiteral("Response ( FILE%1.TXT): %2").arg(QChar(u'A' + i % 26)).arg(i * 7);
    QTest::newRow("changing words") << changingWords;
}

void TestPartialRepaint::captionChangesShowAsAFullRepaintWould()
{
    QFETCH(QStringList, captions);
    QWidget window;
    auto *frame = new ResponseFrame(QStringLiteral("Response"), &window);
    frame->setGeometry(10, 10, 380, 200);
    ResponseText text;
    auto *view = new ResponseView(text, frame);
    view->setGeometry(8, 30, 364, 160);
    window.resize(400, 220);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    settle();
    for (const QString &caption : captions) {
        frame->setTitle(caption);
        QCOMPARE(frame->title(), caption);
        settle();
        QVERIFY2(screenMatchesFullRepaint(window), qPrintable(caption));
    }
}

void TestPartialRepaint::followingTheEndShowsAsAFullRepaintWould()
{
    // From a few lines (a long slider) to many (the slider at its shortest), and a scroll away
    // from the end and back.
    QWidget window;
    ResponseText text;
    auto *view = new ResponseView(text, &window);
    view->setGeometry(0, 0, 300, 200);
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(dynamic_cast<QuietScrollBar *>(view->verticalScrollBar()));
    for (int i = 0; i < 120; ++i) {
        text.append(sim::BalanceModel::weightLine(i) + QByteArray(i % 7, 'x'));
        settle();
        // The slider may follow a moment later (its moves are shown a few times a second).
        QVERIFY2(screenCatchesUp(window), qPrintable(QString::number(i)));
    }
    view->verticalScrollBar()->setValue(0);
    settle();
    QVERIFY(screenMatchesFullRepaint(window));
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    settle();
    QVERIFY(screenMatchesFullRepaint(window));
}

void TestPartialRepaint::arrivingLinesShowAsAFullRepaintWould_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<int>("perRefresh"); // pieces appended before the view may paint
    QTest::addColumn<bool>("select");    // a selection over lines that scroll away is held
    QTest::addColumn<bool>("caret");     // the view has the focus: the caret is drawn
    QTest::addColumn<bool>("sideways");  // the view is scrolled to the right

    QByteArrayList weights;
    QByteArrayList mixed;
    QByteArrayList split;
    for (int i = 0; i < 60; ++i) {
        weights << sim::BalanceModel::weightLine(i);
        mixed << mixedLine(i);
        // A line in two pieces, cut anywhere, a CR LF between its CR and its LF included.
        const QByteArray line = mixedLine(i);
        const qsizetype cut = i % 2 ? line.size() - 1 : (i * 7) % line.size();
        split << line.left(cut) << line.mid(cut);
    }
    QTest::newRow("one line at a time") << weights << 1 << false << false << false;
    QTest::newRow("lines in bursts") << weights << 4 << false << false << false;
    QTest::newRow("a burst longer than the view") << weights << 30 << false << false << false;
    QTest::newRow("controls, hex cells, each line end") << mixed << 1 << false << false << false;
    QTest::newRow("lines cut into pieces") << split << 1 << false << false << false;
    QTest::newRow("pieces in bursts") << split << 3 << false << false << false;
    QTest::newRow("selection held") << mixed << 1 << true << false << false;
    QTest::newRow("caret shown") << mixed << 2 << false << true << false;
    QTest::newRow("scrolled to the right") << mixed << 1 << true << false << true;
    // Capitals with accents reach above the rows of their line in common fixed fonts: lines
    // beside theirs are drawn again while one is in sight.
    QByteArrayList accents;
    for (int i = 0; i < 60; ++i) {
        QByteArray line = sim::BalanceModel::weightLine(i);
        if (i % 9 == 4)
            line.prepend("\xc9\xc5\xd1 ");
        accents << line;
    }
    QTest::newRow("accented capitals now and then") << accents << 1 << false << false << false;
    QTest::newRow("accented capitals in bursts") << accents << 2 << false << true << false;
}

void TestPartialRepaint::arrivingLinesShowAsAFullRepaintWould()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(int, perRefresh);
    QFETCH(bool, select);
    QFETCH(bool, caret);
    QFETCH(bool, sideways);
    PaneWindow pane;
    QVERIFY(pane.show());
    if (caret) {
        pane.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&pane.window));
        pane.view->setFocus();
        QVERIFY(pane.view->hasFocus());
    }
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        pane.text.append(pieces[i]);
        if (select && i == 8)
            pane.view->setSelection(pane.text.size() / 3, pane.text.size() - 2);
        if (sideways && i == 8) {
            pane.view->horizontalScrollBar()->setValue(12);
            QCOMPARE(pane.view->horizontalScrollBar()->value(), 12);
        }
        if ((i + 1) % perRefresh != 0 && i + 1 < pieces.size())
            continue;
        QTRY_VERIFY_WITH_TIMEOUT(showsTheEnd(*pane.view, pane.text), kCatchUpMs);
        QVERIFY2(screenCatchesUp(pane.window), qPrintable(QStringLiteral("after piece %1").arg(i)));
    }
    QCOMPARE(pane.view->verticalScrollBar()->value(), pane.view->verticalScrollBar()->maximum());
    if (sideways)
        QCOMPARE(pane.view->horizontalScrollBar()->value(), 12);
}

void TestPartialRepaint::scrollingShowsAsAFullRepaintWould_data()
{
    // The user's scrolling moves the pixels in sight as the lines arriving do.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("accents"); // some lines hold capitals that reach above their rows
    const QList<int> lineSteps{Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Up};
    const QList<int> pages{Qt::Key_PageUp, Qt::Key_Up, Qt::Key_PageUp, Qt::Key_PageDown,
                           Qt::Key_Down};
    const QList<int> downs{Qt::Key_PageUp, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down};
    QTest::newRow("line by line") << lineSteps << false << false;
    QTest::newRow("line by line, selected") << lineSteps << true << false;
    QTest::newRow("page by page") << pages << false << false;
    QTest::newRow("page by page, selected") << pages << true << false;
    QTest::newRow("line by line, accented capitals") << lineSteps << false << true;
    QTest::newRow("down line by line, accented capitals") << downs << false << true;
}

void TestPartialRepaint::scrollingShowsAsAFullRepaintWould()
{
    QFETCH(QList<int>, keys);
    QFETCH(bool, select);
    QFETCH(bool, accents);
    PaneWindow pane;
    QVERIFY(pane.show());
    if (accents) {
        // Lines end just at the foot of the view: a line scrolled into sight there has no part
        // of it in sight before, and what reaches above it falls on the line above.
        const int lineHeight = QFontMetrics(pane.view->font()).lineSpacing();
        const int foot = (pane.view->viewport()->height() - 3) % lineHeight;
        pane.view->resize(pane.view->width(), pane.view->height() - foot);
        QTRY_COMPARE((pane.view->viewport()->height() - 3) % lineHeight, 0);
    }
    for (int i = 0; i < 80; ++i)
        pane.text.append((accents && i % 2 ? QByteArray("\xc9\xc5 ") : QByteArray()) + mixedLine(i));
    QTRY_VERIFY_WITH_TIMEOUT(showsTheEnd(*pane.view, pane.text), kCatchUpMs);
    if (select)
        pane.view->setSelection(pane.text.size() / 2 + 3, pane.text.size() - 40);
    QVERIFY(screenCatchesUp(pane.window));
    for (const int key : keys) {
        const int before = pane.view->verticalScrollBar()->value();
        QTest::keyClick(pane.view, static_cast<Qt::Key>(key));
        QVERIFY(pane.view->verticalScrollBar()->value() != before);
        QVERIFY2(screenCatchesUp(pane.window), qPrintable(QKeySequence(key).toString()));
    }
    // And a line arriving brings the view back to the end.
    pane.text.append(mixedLine(80));
    QTRY_VERIFY_WITH_TIMEOUT(showsTheEnd(*pane.view, pane.text), kCatchUpMs);
    QVERIFY(screenCatchesUp(pane.window));
}

void TestPartialRepaint::editsAndResizesBetweenArrivingLines()
{
    PaneWindow pane;
    QVERIFY(pane.show());
    pane.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&pane.window));
    pane.view->setFocus();
    const auto arrive = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            pane.text.append(mixedLine(i));
            if (!QTest::qWaitFor([&] { return showsTheEnd(*pane.view, pane.text); }, kCatchUpMs) ||
                !screenCatchesUp(pane.window)) {
                qWarning("line %d", i);
                return false;
            }
        }
        return true;
    };
    QVERIFY(arrive(0, 30));

    // A note typed at the end, a character taken back, and a reading that goes on.
    pane.view->setSelection(pane.text.size(), pane.text.size());
    QTest::keyClicks(pane.view, QStringLiteral("note"));
    QTest::keyClick(pane.view, Qt::Key_Return);
    QTest::keyClick(pane.view, Qt::Key_Backspace);
    QVERIFY(screenCatchesUp(pane.window));
    QVERIFY(arrive(30, 40));

    // A line deleted in the middle of the view, then more lines.
    pane.view->setSelection(pane.text.lineStart(pane.text.lineCount() - 6),
                            pane.text.lineStart(pane.text.lineCount() - 5));
    QTest::keyClick(pane.view, Qt::Key_Delete);
    QVERIFY(screenCatchesUp(pane.window));
    QVERIFY(arrive(40, 44));

    // Taller, shorter, narrower, each with lines arriving.
    int next = 44;
    for (const QSize size : {QSize(320, 300), QSize(320, 130), QSize(200, 130)}) {
        pane.window.resize(size);
        pane.view->resize(size);
        QVERIFY2(arrive(next, next + 3),
                 qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
        next += 3;
    }
}

void TestPartialRepaint::aLineArrivingRepaintsOnlyWhatChanged()
{
    // The view follows the end by moving what it shows: a line arriving is drawn alone (with the
    // margin above, which the line leaving passes through), not the whole view. Digits and
    // letters of the fixed font keep to the rows of their line, so the lines beside it stay.
    PaneWindow pane(QSize(320, 400));
    QVERIFY(pane.show());
    for (int i = 0; i < 100; ++i)
        pane.text.append(sim::BalanceModel::weightLine(i));
    QTRY_VERIFY_WITH_TIMEOUT(showsTheEnd(*pane.view, pane.text), kCatchUpMs);
    QVERIFY(screenCatchesUp(pane.window));
    PaintRecorder recorder(pane.view->viewport());
    const int height = pane.view->viewport()->height();
    const int lineHeight = QFontMetrics(pane.view->font()).lineSpacing();
    QVERIFY(height > 12 * lineHeight);
    for (int i = 0; i < 5; ++i) {
        recorder.painted.clear();
        const int before = pane.view->verticalScrollBar()->value();
        pane.text.append(sim::BalanceModel::weightLine(100 + i));
        QTRY_VERIFY_WITH_TIMEOUT(showsTheEnd(*pane.view, pane.text), kCatchUpMs);
        QCOMPARE(pane.view->verticalScrollBar()->value(), before + 1);
        // What the window painted of itself (a grab of it paints the whole view).
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.painted.isEmpty(), kCatchUpMs);
        settle();
        int rows = 0;
        for (const QRegion &region : std::as_const(recorder.painted))
            for (const QRect &rect : region)
                rows += rect.height();
        QVERIFY2(rows <= 3 * lineHeight,
                 qPrintable(QStringLiteral("%1 of %2 rows painted").arg(rows).arg(height)));
        QVERIFY(screenCatchesUp(pane.window));
    }
}

void TestPartialRepaint::captionAndLinesTogetherShowAsAFullRepaintWould()
{
    // As in the main window: each line also changes the caption, whose band reaches into the
    // top of the pane, so that one paint covers a strip at either end of the pane.
    QWidget window;
    auto *frame = new ResponseFrame(QStringLiteral("Response"), &window);
    frame->setGeometry(0, 0, 340, 240);
    ResponseText text;
    auto *view = new ResponseView(text, frame);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->setGeometry(8, 8, 324, 224);
    window.resize(340, 240);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    view->setSelection(0, 0);
    for (int i = 0; i < 40; ++i) {
        text.append(mixedLine(i));
        frame->setTitle(QStringLiteral("Response: %1, ExitTimer: 0, False").arg(text.size()));
        if (i == 20)
            view->setSelection(text.size() - 200, text.size() - 3);
        QTRY_VERIFY_WITH_TIMEOUT(showsTheEnd(*view, text), kCatchUpMs);
        QVERIFY2(screenCatchesUp(window), qPrintable(QString::number(i)));
    }
}

QTEST_MAIN(TestPartialRepaint)
#include "test_partialrepaint.moc"
