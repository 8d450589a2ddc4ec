// SPDX-License-Identifier: MIT

// The in-process simulated balance on its simulated line, on a virtual clock: the line takes its
// time per character at the settings in force, garbles bytes sent at other settings than the
// balance's, and every wait (the blocking one of collectInput too) moves the clock only as far
// as the next thing that happens.

#include "serial/portnaming.h"
#include "support/testsupport.h"
#include "support/virtualclock.h"

#include <QElapsedTimer>
#include <QTest>

using namespace rz;
using namespace std::chrono_literals;

namespace {

PortSettings settings(const char *text)
{
    return *PortSettings::parse(QString::fromLatin1(text));
}

// The program's side on the simulated balance, on a virtual clock.
struct SimLine
{
    explicit SimLine(const char *balanceLine = nullptr, const char *programLine = "9600,E,7,1")
    {
        rig.simOptions.silent = true;
        if (balanceLine)
            rig.simOptions.line = settings(balanceLine);
        rig.openPort(QString::fromLatin1(programLine));
        rig.receiveHandler.Clear_Received();
    }
    sim::BalanceModel &model() { return *rig.simulated->model(); }

    VirtualClock clock;
    test::Rig rig{kSimulatedDevice, &clock};
};

} // namespace

class TestSimulatedLine : public QObject
{
    Q_OBJECT
private slots:
    void characterTime_data();
    void characterTime();
    void outputDrainsAtTheLineRate();
    void bytesAtOtherSettingsArriveGarbled_data();
    void bytesAtOtherSettingsArriveGarbled();
    void answersAtOtherSettingsArriveGarbled();
    void followsTheProgramWhenItHasNoLineOfItsOwn();
    void collectInputWaitsOnTheVirtualClock();
    void waitForTextEndsWhenTheAnswerIsThrough();
    void pumpDelayRunsTheBalance();
    void deviceValueAsksForTheBalance_data();
    void deviceValueAsksForTheBalance();
    void weightsWhenAskedOrAtTheIntervalAskedFor_data();
    void weightsWhenAskedOrAtTheIntervalAskedFor();
    void receiveEventsComeOnTheVirtualClock();
};

void TestSimulatedLine::characterTime_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<double>("ms");
    QTest::newRow("9600,N,8,1: 10 bits") << "9600,N,8,1" << 10.0 / 9.6;
    QTest::newRow("9600,E,7,1: 10 bits") << "9600,E,7,1" << 10.0 / 9.6;
    QTest::newRow("19200,N,8,1") << "19200,N,8,1" << 10.0 / 19.2;
    QTest::newRow("1200,E,8,2: 12 bits") << "1200,E,8,2" << 12.0 / 1.2;
    QTest::newRow("2400,N,7,1.5: 9.5 bits") << "2400,N,7,1.5" << 9.5 / 2.4;
}

void TestSimulatedLine::characterTime()
{
    QFETCH(QString, line);
    QFETCH(double, ms);
    QVERIFY(qFuzzyCompare(SimulatedPortBackend::characterMs(*PortSettings::parse(line)), ms));
}

void TestSimulatedLine::outputDrainsAtTheLineRate()
{
    // A 128-byte block at 19200 baud takes 66.7 ms on the line; the output buffer count says
    // what has not yet gone.
    SimLine line(nullptr, "19200,N,8,1");
    CommPort &port = line.rig.port;
    port.output(QByteArray(128, 'A'));
    QCOMPARE(port.outBufferCount(), 128);
    line.clock.advance(33);
    QCOMPARE(port.outBufferCount(), 128 - 63); // 63 complete characters of 0.52 ms
    line.clock.advance(33);
    QCOMPARE(port.outBufferCount(), 2);
    line.clock.advance(1);
    QCOMPARE(port.outBufferCount(), 0);
    QCOMPARE(line.rig.simulated->arrivals().back().lastMs, 67);

    // collectInput(0) returns once the buffer has emptied, at the line's pace.
    const qint64 start = line.clock.elapsedMs();
    port.output(QByteArray(128, 'B'));
    line.rig.line.collectInput(0ms, false);
    QCOMPARE(port.outBufferCount(), 0);
    QVERIFY(line.clock.elapsedMs() - start >= 66);
    QVERIFY(line.clock.elapsedMs() - start <= 68);
}

void TestSimulatedLine::bytesAtOtherSettingsArriveGarbled_data()
{
    QTest::addColumn<QString>("programLine");
    QTest::addColumn<bool>("understood");
    QTest::newRow("same settings") << "9600,E,7,1" << true;
    QTest::newRow("other speed") << "19200,E,7,1" << false;
    QTest::newRow("other parity") << "9600,N,7,1" << false;
    QTest::newRow("other data bits") << "9600,E,8,1" << false;
    QTest::newRow("other stop bits") << "9600,E,7,2" << false;
}

void TestSimulatedLine::bytesAtOtherSettingsArriveGarbled()
{
    QFETCH(QString, programLine);
    QFETCH(bool, understood);
    SimLine line("9600,E,7,1", qPrintable(programLine));
    line.rig.receiveHandler.SendText("PRT\\r");
    line.rig.line.pauseHandlingEvents(500ms);
    QCOMPARE(line.model().commandsReceived(), understood ? 1 : 0);
    QCOMPARE(line.rig.log.receivedCount(), understood ? 13 : 0);
    const auto &arrivals = line.rig.simulated->arrivals();
    QCOMPARE(arrivals.size(), size_t(1));
    QCOMPARE(arrivals.front().bytes, QByteArray("PRT\r\n"));
    QCOMPARE(arrivals.front().garbled, !understood);
    QCOMPARE(arrivals.front().settings, *PortSettings::parse(programLine));
}

void TestSimulatedLine::answersAtOtherSettingsArriveGarbled()
{
    // The balance goes into its download mode at 19200 baud; a program still at 9600 hears
    // only noise from it, and is not heard.
    SimLine line("9600,E,7,1");
    test::Rig &g = line.rig;
    g.port.output("DOWNLOAD\r\n");
    g.line.pauseHandlingEvents(100ms);
    QCOMPARE(line.model().mode(), sim::BalanceModel::Mode::C51Main);
    g.port.output("WFADDR 0 80\r\n");
    QCOMPARE(g.line.waitForText(500ms, "WRITE OK", false), QByteArray());
    QCOMPARE(line.model().c51Announced(), -1);

    // The noise it heard stands in front of the next command: a line end clears it first, as
    // the downloads do after every switch.
    g.port.setSettings(QStringLiteral("19200,N,8,1"));
    g.port.output("\r\nWFADDR 0 80\r\n");
    // The wait ends once the expected text is in, before the line end behind it.
    QVERIFY(g.line.waitForText(500ms, "WRITE OK", false).startsWith("WRITE OK"));
    QCOMPARE(line.model().c51Announced(), 0x80);
}

void TestSimulatedLine::followsTheProgramWhenItHasNoLineOfItsOwn()
{
    // As a balance set to whatever the user chose: any setting is understood in normal use.
    SimLine line(nullptr, "4800,O,7,2");
    line.rig.receiveHandler.SendText("PRT\\r");
    line.rig.port.setSettings(QStringLiteral("1200,N,8,1"));
    line.rig.receiveHandler.SendText("PRT\\r");
    line.rig.line.pauseHandlingEvents(500ms);
    QCOMPARE(line.rig.log.receivedCount(), 26);
}

void TestSimulatedLine::collectInputWaitsOnTheVirtualClock()
{
    SimLine line;
    test::Rig &g = line.rig;
    QElapsedTimer real;
    real.start();
    g.port.output("PRT\r\n");
    const qint64 start = line.clock.elapsedMs();
    const QByteArray got = g.line.collectInput(30000ms, true);
    QCOMPARE(got.size(), 13);
    QVERIFY(got.endsWith(" g\r\n"));
    QCOMPARE(line.clock.elapsedMs() - start, 30000);
    QVERIFY2(real.elapsed() < 10000, "thirty virtual seconds took real time");
    QCOMPARE(g.log.response().bytes(), got);
}

void TestSimulatedLine::waitForTextEndsWhenTheAnswerIsThrough()
{
    // At 9600 baud each character takes 1.04 ms. The balance takes the command with its CR, the
    // fourth character, at 4.2 ms (counted as 5: it counts whole milliseconds), answers 5 ms
    // later, and the 13 characters of the answer are through at 5 + 5 + 13.5 = 23.5 ms.
    SimLine line;
    test::Rig &g = line.rig;
    const qint64 start = line.clock.elapsedMs();
    g.port.output("PRT\r\n");
    const QByteArray got = g.line.waitForText(2000ms, " g\r\n", false);
    QVERIFY(got.endsWith(" g\r\n"));
    QCOMPARE(line.clock.elapsedMs() - start, 24);
}

void TestSimulatedLine::pumpDelayRunsTheBalance()
{
    // Weights every 2 s: a pause of 10 s on the virtual clock brings four of them through (the
    // fifth is still on the line at 10 s).
    VirtualClock clock;
    test::Rig rig(kSimulatedDevice, &clock);
    rig.simOptions.weightIntervalMs = 2000;
    rig.openPort(QStringLiteral("9600,E,7,1"));
    rig.receiveHandler.Clear_Received();
    rig.line.pauseHandlingEvents(10000ms);
    QCOMPARE(rig.log.receivedCount(), 4 * 13);
    QCOMPARE(clock.elapsedMs(), 10000);
}

void TestSimulatedLine::receiveEventsComeOnTheVirtualClock()
{
    // The receive handler gets the answer while a pause handles events, not during a blocking
    // read; what came during the read is handled afterwards.
    SimLine line;
    test::Rig &g = line.rig;
    line.rig.receiveHandler.SendText("PRT\\r");
    g.line.pauseHandlingEvents(100ms);
    QCOMPARE(g.log.receivedCount(), 13);
}

void TestSimulatedLine::deviceValueAsksForTheBalance_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("intervalMs"); // -1: not the simulated balance

    QTest::newRow("plain") << "simulated" << 0;
    QTest::newRow("any case, blanks around") << " Simulated " << 0;
    QTest::newRow("interval") << "simulated:interval=2000" << 2000;
    QTest::newRow("interval, any case, blanks") << "SIMULATED: Interval= 250 " << 250;
    QTest::newRow("interval 0") << "simulated:interval=0" << 0;
    QTest::newRow("negative interval") << "simulated:interval=-5" << -1;
    QTest::newRow("no number") << "simulated:interval=" << -1;
    QTest::newRow("not a number") << "simulated:interval=2s" << -1;
    QTest::newRow("unknown option") << "simulated:intervall=2000" << -1;
    QTest::newRow("nothing after the colon") << "simulated:" << -1;
    QTest::newRow("longer word") << "simulatedx" << -1;
    QTest::newRow("device path") << "/dev/ttyUSB0" << -1;
}

void TestSimulatedLine::deviceValueAsksForTheBalance()
{
    QFETCH(QString, device);
    QFETCH(int, intervalMs);
    const auto options = PortNaming::simulatedOptions(device);
    QCOMPARE(options.has_value(), intervalMs >= 0);
    QCOMPARE(PortNaming::isSimulated(device), intervalMs >= 0);
    if (options)
        QCOMPARE(options->weightIntervalMs, intervalMs);
}

void TestSimulatedLine::weightsWhenAskedOrAtTheIntervalAskedFor_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("unasked"); // weight lines in the first 9 s

    // Out of the box the balance is quiet until asked, as a real one is.
    QTest::newRow("simulated") << "simulated" << 0;
    // At 2, 4, 6 and 8 s.
    QTest::newRow("every 2 s") << "simulated:interval=2000" << 4;
}

void TestSimulatedLine::weightsWhenAskedOrAtTheIntervalAskedFor()
{
    QFETCH(QString, device);
    QFETCH(int, unasked);
    constexpr int kLine = 13; // "  -12.345 g" CR LF

    // The program's own way from the stored device value to the balance.
    test::MemorySettingsStore store;
    PortNaming(store).setDevice(1, device);
    VirtualClock clock;
    CommPort port(PortNaming(store).backendFactory(clock));
    port.setCommPort(1);
    port.setSettings(QStringLiteral("9600,E,7,1"));
    port.setPortOpen(true);
    QVERIFY(port.portOpen());

    clock.advance(9000);
    QCOMPARE(port.inBufferCount(), unasked * kLine);
    port.output("PRT\r\n");
    clock.advance(100);
    QCOMPARE(port.inBufferCount(), (unasked + 1) * kLine);
    QVERIFY(port.input().endsWith(" g\r\n"));
}

QTEST_GUILESS_MAIN(TestSimulatedLine)
#include "test_simulatedline.moc"
