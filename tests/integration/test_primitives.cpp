// SPDX-License-Identifier: MIT

// The port primitives and the trace, over a real pseudo-terminal with the simulated balance on
// the other side.

#include "core/hex.h"
#include "support/testsupport.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <thread>

using namespace rz;
using namespace std::chrono_literals;

namespace {

using PtyLine = test::BalanceLine;

// The system clock, except that the time of day starts just before midnight.
class MidnightClock : public SystemClock
{
public:
    QDateTime currentDateTime() const override { return m_start.addMSecs(elapsedMs()); }

private:
    QDateTime m_start{QDate::currentDate(), QTime(23, 59, 59, 800)};
};

} // namespace

class TestPrimitives : public QObject
{
    Q_OBJECT
private slots:
    void pumpDelayZeroPumpsOnce();
    void collectInputZeroReadsWhatIsThere();
    void collectInputZeroWaitsForHeldOutput();
    void waitForTextFindsTextSplitOverReads_data();
    void waitForTextFindsTextSplitOverReads();
    void waitForTextTakesTheFullTimeWhenTextNeverComes();
    void sendText_data();
    void sendText();
    void sendTextOfNothingChangesNothing();
    void sendTextOpensThePort();
    void sendTextToAPortThatCannotOpen();
    void sendTextWhileOutputIsHeld();
    void sendTextGivesUpWaiting_data();
    void sendTextGivesUpWaiting();
    void traceOffTouchesNothing();
    void trace_data();
    void trace();
    void waitsSpanningMidnightEnd();
};

void TestPrimitives::pumpDelayZeroPumpsOnce()
{
    test::Rig rig;
    rig.options.watchReceive.setChecked(true);
    QSignalSpy traced(&rig.watch, &rz::WatchTrace::timeTextChanged);
    bool handled = false;
    QMetaObject::invokeMethod(
        &rig.line, [&] { handled = true; }, Qt::QueuedConnection);
    rig.line.pauseHandlingEvents(0ms);
    QVERIFY(handled);
    QCOMPARE(traced.count(), 1);
}

void TestPrimitives::collectInputZeroReadsWhatIsThere()
{
    PtyLine line;
    test::Rig &g = line.rig;
    g.options.decimalPoint.setChecked(false);
    // Held at 0 by the test, so the bytes wait in the port.
    line.rig.port.setRThreshold(0);
    line.balance->send("1.5\r\n");
    QVERIFY(test::waitUntil([&] { return line.rig.port.inBufferCount() == 5; }));

    bool pumped = false;
    QMetaObject::invokeMethod(
        &g.line, [&] { pumped = true; }, Qt::QueuedConnection);
    QCOMPARE(g.line.collectInput(0ms, true), QByteArray("1.5\r\n"));
    QVERIFY(pumped); // once, after the pass
    // Appended as it came: no counting, no decimal-point rule, no typing.
    QCOMPARE(g.log.response().bytes(), QByteArray("1.5\r\n"));
    QCOMPARE(g.log.receivedCount(), 0);
    QVERIFY(line.rig.keystrokes.keys.isEmpty());
    QCOMPARE(line.rig.port.rThreshold(), 0); // put back as found
}

void TestPrimitives::collectInputZeroWaitsForHeldOutput()
{
    // The balance holds the line for a while, as a device does with flow control: the bytes
    // wait past the deadline, and the call returns once they have left, not when input comes.
    PtyLine line;
    line.rig.port.setRThreshold(0);
    line.balance->holdProgramOutput(true);
    line.rig.port.output("ABC");
    QCOMPARE(line.rig.port.outBufferCount(), 3);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        line.balance->holdProgramOutput(false);
    });
    const QByteArray got = line.rig.line.collectInput(0ms, true);
    release.join();
    QCOMPARE(got, QByteArray());
    QCOMPARE(line.rig.port.outBufferCount(), 0);
    QVERIFY(test::waitUntil([&] { return line.balance->received() == "ABC"; }));
}

void TestPrimitives::waitForTextFindsTextSplitOverReads_data()
{
    QTest::addColumn<bool>("append");
    QTest::newRow("appended") << true;
    QTest::newRow("not appended") << false;
}

void TestPrimitives::waitForTextFindsTextSplitOverReads()
{
    QFETCH(bool, append);
    PtyLine line;
    test::Rig &g = line.rig;

    // The answer comes in two reads; what comes long after it is not waited for.
    line.balance->send("ready o");
    QTimer second;
    second.setSingleShot(true);
    QObject::connect(&second, &QTimer::timeout, [&] { line.balance->send("K\r\n"); });
    second.start(100);
    QTimer late;
    late.setSingleShot(true);
    QObject::connect(&late, &QTimer::timeout, [&] { line.balance->send("late"); });
    late.start(5000);

    const QByteArray got = g.line.waitForText(20000ms, "ok", append);
    late.stop();
    QCOMPARE(got, QByteArray("ready oK\r\n"));
    QCOMPARE(g.log.response().bytes(), append ? got : QByteArray());
    QCOMPARE(g.log.receivedCount(), 0);
    QCOMPARE(line.rig.port.rThreshold(), 1);
}

void TestPrimitives::waitForTextTakesTheFullTimeWhenTextNeverComes()
{
    PtyLine line;
    line.balance->send("abc");
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, [&] { line.balance->send("def"); });
    later.start(200);
    QCOMPARE(line.rig.line.waitForText(1000ms, "never", false), QByteArray("abcdef"));
    QCOMPARE(line.rig.log.receivedCount(), 0);
}

void TestPrimitives::sendText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("onTheLine");
    QTest::newRow("backslash r") << QByteArray("ABC\\r") << QByteArray("ABC\r\n");
    QTest::newRow("real CR unchanged") << QByteArray("A\rB") << QByteArray("A\rB");
    QTest::newRow("twice") << QByteArray("\\r\\r") << QByteArray("\r\n\r\n");
    QTest::newRow("other escapes stay") << QByteArray("a\\nb\\") << QByteArray("a\\nb\\");
    QTest::newRow("every byte value") <<
        [] {
            QByteArray all;
            for (int b = 0; b < 256; ++b)
                all.append(char(b));
            return all;
        }()
                                      << [] {
                                             QByteArray all;
                                             for (int b = 0; b < 256; ++b)
                                                 all.append(char(b));
                                             return all;
                                         }();
}

void TestPrimitives::sendText()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, onTheLine);
    PtyLine line;
    test::Rig &g = line.rig;
    g.line.setTimes({g.line.times().sent, 7});
    line.rig.receiveHandler.SendText(text);
    QVERIFY(test::waitUntil([&] { return line.balance->received().size() >= onTheLine.size(); }));
    QCOMPARE(line.balance->received(), onTheLine);
    QVERIFY(g.line.times().sent > 0);
    QVERIFY(g.line.times().sent <= g.line.now());
    QCOMPARE(g.line.times().response, 0.0f);
}

void TestPrimitives::sendTextOfNothingChangesNothing()
{
    auto balance = test::makeBalance();
    test::Rig rig(balance->slavePath());
    rig.line.setTimes({1.5f, 2.5f});
    rig.receiveHandler.SendText(QByteArray());
    QCOMPARE(rig.line.times().sent, 1.5f);
    QCOMPARE(rig.line.times().response, 2.5f);
    QVERIFY(!rig.port.portOpen()); // not even opened
    rig.line.pauseHandlingEvents(50ms);
    QVERIFY(balance->received().isEmpty());
}

void TestPrimitives::sendTextOpensThePort()
{
    auto balance = test::makeBalance();
    test::Rig rig(balance->slavePath());
    rig.port.setSettings(QStringLiteral("9600,N,8,1"));
    rig.port.setOutBufferSize(1);
    QVERIFY(!rig.port.portOpen());
    rig.receiveHandler.SendText("PRT\\r");
    QVERIFY(rig.port.portOpen());
    QVERIFY(test::waitUntil([&] { return balance->received() == "PRT\r\n"; }));
}

void TestPrimitives::sendTextToAPortThatCannotOpen()
{
    test::Rig rig(QStringLiteral("/dev/rerezer-test-no-such-device"));
    rig.line.setTimes({1.5f, rig.line.times().response});
    rig.receiveHandler.SendText("PRT\\r");
    QVERIFY(!rig.port.portOpen());
    QVERIFY(rig.boxes.shown.isEmpty());
    QCOMPARE(rig.line.times().sent, 1.5f);
}

void TestPrimitives::sendTextWhileOutputIsHeld()
{
    PtyLine line;
    test::Rig &rig = line.rig;
    line.balance->holdProgramOutput(true);

    // While the text waits for the line, a weight arrives and is handled; then the line is let go.
    QByteArray onTheLineAtRelease = "(not released)";
    qint64 countAtRelease = -1;
    QTimer weight;
    weight.setSingleShot(true);
    QObject::connect(&weight, &QTimer::timeout, [&] { line.balance->send("1\r\n"); });
    weight.start(50);
    QTimer release;
    release.setSingleShot(true);
    QObject::connect(&release, &QTimer::timeout, [&] {
        if (rig.log.receivedCount() < 3)
            return release.start(20); // the weight is not in yet
        onTheLineAtRelease = line.balance->received();
        countAtRelease = rig.log.receivedCount();
        line.balance->holdProgramOutput(false);
    });
    release.start(150);

    rig.receiveHandler.SendText("PRT\\r");
    QVERIFY(onTheLineAtRelease.isEmpty());
    QCOMPARE(countAtRelease, 3);
    QVERIFY(rig.port.portOpen());
    QVERIFY(rig.line.times().sent > 0);
    QVERIFY(test::waitUntil([&] { return line.balance->received() == "PRT\r\n"; }));
    QVERIFY(rig.boxes.shown.isEmpty());
}

void TestPrimitives::sendTextGivesUpWaiting_data()
{
    QTest::addColumn<bool>("byEnding");
    QTest::newRow("the program ends") << true;
    QTest::newRow("its time limit") << false;
}

void TestPrimitives::sendTextGivesUpWaiting()
{
    QFETCH(bool, byEnding);
    constexpr std::chrono::milliseconds kLimit{300};
    PtyLine line;
    test::Rig &rig = line.rig;
    rig.line.setTimes({1.5f, 2.5f});
    line.balance->holdProgramOutput(true);
    // While the text waits for a line that takes nothing, the program ends, or the limit passes.
    if (byEnding)
        QTimer::singleShot(100, &rig.line, [&] { rig.line.setEnding(true); });
    // Should the send not give up, the line is released, and the test fails instead of hanging.
    QTimer::singleShot(10000, &rig.line, [&] { line.balance->holdProgramOutput(false); });
    const bool sent =
        rig.receiveHandler.SendText("PRT\\r", byEnding ? std::nullopt : std::optional(kLimit));

    // Neither a failed port nor a finished send: it gave up waiting.
    QVERIFY(!sent);
    QCOMPARE(rig.line.times().sent, 1.5f);
    QCOMPARE(rig.line.times().response, 2.5f);
    QVERIFY(rig.port.portOpen());
    QVERIFY(rig.boxes.shown.isEmpty());

    // Only what had gone out to the port before the send gave up reaches the balance.
    line.balance->holdProgramOutput(false);
    QVERIFY(test::waitUntil([&] { return rig.port.outBufferCount() == 0; }));
    rig.line.setEnding(false);
    rig.line.pauseHandlingEvents(100ms);
    const QByteArray received = line.balance->received();
    QVERIFY2(QByteArray("PRT\r\n").startsWith(received) && received.size() < 5,
             received.constData());
}

void TestPrimitives::traceOffTouchesNothing()
{
    PtyLine line;
    test::Rig &g = line.rig;
    QSignalSpy traced(&line.rig.watch, &rz::WatchTrace::timeTextChanged);
    line.balance->send("1\r\n");
    QVERIFY(test::waitUntil([&] { return g.log.receivedCount() == 3; }));
    g.line.pauseHandlingEvents(0ms);
    g.line.sendCommand("PRT\r\n");
    g.line.collectInput(0ms, false);
    g.line.waitForText(0ms, "x", false);
    line.rig.receiveHandler.SendText("PRT\\r");
    QVERIFY(g.log.watch().isEmpty());
    QVERIFY(line.rig.watch.timeText().isEmpty());
    QCOMPARE(traced.count(), 0);
}

void TestPrimitives::trace_data()
{
    QTest::addColumn<bool>("binary");
    QTest::addColumn<QByteArray>("watch");
    const QByteArray sent = "\r\nSend-Cmd:>12\r\n<\r\n";
    QTest::newRow("hex") << false << traceHex(sent);
    QTest::newRow("binary") << true << sent;
}

void TestPrimitives::trace()
{
    QFETCH(bool, binary);
    QFETCH(QByteArray, watch);
    PtyLine line;
    test::Rig &g = line.rig;
    g.options.watchReceive.setChecked(true);
    g.options.binaryMode.setChecked(binary);
    g.line.sendCommand("12\r\n");
    QCOMPARE(g.log.watch().bytes(), watch);
    if (!binary)
        QVERIFY(g.log.watch().bytes().startsWith("0x0D,0x0A,\r\n0x53,0x65,"));
    static const QRegularExpression timing(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d / \\d+[.,]\\d\\d / \\d+[.,]\\d\\d$"));
    QVERIFY2(timing.match(line.rig.watch.timeText()).hasMatch(),
             qPrintable(line.rig.watch.timeText()));
    QVERIFY(test::waitUntil([&] { return line.balance->received() == "12\r\n"; }));
}

void TestPrimitives::waitsSpanningMidnightEnd()
{
    MidnightClock clock;
    test::BalanceLine line(&clock);
    auto &balance = line.balance;
    test::Rig &g = line.rig;
    ReceiveHandler &receiveHandler = line.rig.receiveHandler;
    g.options.watchReceive.setChecked(true);

    // A command goes out just before midnight; every wait crosses it and ends.
    receiveHandler.SendText("X\\r"); // a command the balance does not answer
    const float sent = g.line.times().sent;
    QVERIFY(sent > 86399.0f);
    g.line.pauseHandlingEvents(100ms);
    QCOMPARE(g.line.waitForText(100ms, "never", false), QByteArray());
    QCOMPARE(g.line.collectInput(100ms, false), QByteArray());
    QVERIFY(g.line.now() < 10.0f);

    // The answer comes after midnight: its response time is the short time it took.
    balance->send("  -12.345 g\r\n");
    QVERIFY(test::waitUntil([&] { return g.log.receivedCount() == 13; }));
    QVERIFY(g.line.times().response > 0);
    QVERIFY(g.line.times().response < 60);
    QVERIFY(line.rig.watch.timeText().startsWith(QStringLiteral("00:00:")));
}

QTEST_GUILESS_MAIN(TestPrimitives)
#include "test_primitives.moc"
