// Widgets that repaint only part of themselves when their state changes (the response pane's
// caption, its scroll bars following the end): what the screen shows afterwards must be what a
// full repaint shows. The screen is the window's backing store, read back from the platform.

#include "app/quietscrollbar.h"
#include "app/responseframe.h"
#include "app/responseview.h"
#include "core/responsetext.h"
#include "sim/balancemodel.h"

#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace rz;

namespace {

// What the platform shows of the window now, and what a full repaint of it draws.
bool screenMatchesFullRepaint(QWidget &window)
{
    const QImage shown =
        window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage full = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != full.size())
        qWarning("sizes differ: %dx%d shown, %dx%d drawn", shown.width(), shown.height(),
                 full.width(), full.height());
    return shown == full;
}

// Lets the window paint what is pending.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QTest::qWait(10);
}

} // namespace

class TestPartialRepaint : public QObject
{
    Q_OBJECT
private slots:
    void captionChangesShowAsAFullRepaintWould_data();
    void captionChangesShowAsAFullRepaintWould();
    void followingTheEndShowsAsAFullRepaintWould();
};

void TestPartialRepaint::captionChangesShowAsAFullRepaintWould_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("growing count") << QStringList{"Response: 9", "Response: 10", "Response: 100"};
    QTest::newRow("shorter caption") << QStringList{
        "Response ( C:\\A LONG FOLDER\\RECEIVED.TXT): 123456, ExitTimer: 60000, True",
        "Response: 0"};
    QTest::newRow("empty and back") << QStringList{"", "Response: 1"};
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
        QVERIFY2(screenMatchesFullRepaint(window), qPrintable(QString::number(i)));
    }
    view->verticalScrollBar()->setValue(0);
    settle();
    QVERIFY(screenMatchesFullRepaint(window));
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    settle();
    QVERIFY(screenMatchesFullRepaint(window));
}

QTEST_MAIN(TestPartialRepaint)
#include "test_partialrepaint.moc"
