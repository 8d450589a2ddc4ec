// SPDX-License-Identifier: MIT

// What the command line sets up in the start-up sequence: response file, automatic logging,
// forwarding and the exit timer, in the order the sequence applies them.

#include "core/storedvalues.h"
#include "core/switches.h"
#include "support/windowrig.h"

#include <QGroupBox>
#include <QTest>
#include <QTimer>

using namespace rz;

// Each test builds a test::WindowRig with a command line, calls load() to run the start-up
// sequence, and then reads back what that sequence left in the log, the exit timer and the stored
// values.
class TestStartSwitches : public QObject
{
    Q_OBJECT
private slots:
    void startUpState_data();
    void startUpState();
    void forwardForThisRunOnly();
    void storedDecimalPointHoldsDuringStartUpWait();
};

void TestStartSwitches::startUpState_data()
{
    // clang-format off
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("responseFile");
    QTest::addColumn<QString>("autologPrefix"); // empty: no automatic logging
    // The last three columns are the exit timer's expected state: whether line ends restart it,
    // its interval, and whether it is enabled.
    QTest::addColumn<bool>("restartedByLineEnds");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("enabled");

    // An empty command line leaves every expectation at its default: no files, interval 0, timer
    // disabled.
    QTest::newRow("nothing") << "" << "" << "" << false << 0 << false;
    // Upper case only where file names ignore case.
    const auto asTaken = [](const char *value) {
        // The expected value follows kUpperCaseSwitchValues; for example, "/home/Lab/out.txt" is
        // expected as "/HOME/LAB/OUT.TXT" when the constant is true and unchanged otherwise.
        return kUpperCaseSwitchValues ? QString::fromLatin1(value).toUpper()
                                      : QString::fromLatin1(value);
    };
    QTest::newRow("response file, case as the system takes it")
        << "r</home/Lab/out.txt" << asTaken("/home/Lab/out.txt") << "" << false << 0 << false;
    // "R<" with no name still sets a response file, the literal name "empty" in the system's case.
    QTest::newRow("response file without a name")
        << "R<" << asTaken("empty") << "" << false << 0 << false;
    // A< on its own makes line ends restart the timer at 2000 and leaves the timer disabled.
    QTest::newRow("automatic logging") << "A<log_" << "" << asTaken("log_") << true << 2000 << false;
    QTest::newRow("automatic logging without a prefix")
        << "A<" << "" << asTaken("empty") << true << 2000 << false;
    QTest::newRow("both files") << "R<A.TXT A<LOG_" << "A.TXT" << "LOG_" << true << 2000 << false;
    // E<R sets the interval and restarting by line ends; when the value is not a number, the
    // interval stays 0 but restarting still holds.
    QTest::newRow("idle exit") << "E<R5000" << "" << "" << true << 5000 << false;
    QTest::newRow("idle exit sets the first log's interval")
        << "A<LOG_ E<R300" << "" << "LOG_" << true << 300 << false;
    QTest::newRow("idle exit without a value keeps 2000")
        << "A<LOG_ E<R" << "" << "LOG_" << true << 2000 << false;
    QTest::newRow("idle exit, not a number") << "E<RSOON" << "" << "" << true << 0 << false;
    // E< without R enables the timer; a missing, non-numeric or refused value leaves the interval
    // at 0.
    QTest::newRow("exit after start") << "E<5000" << "" << "" << false << 5000 << true;
    QTest::newRow("exit after start, no value: never fires")
        << "E<" << "" << "" << false << 0 << true;
    QTest::newRow("exit after start, not a number") << "E<SOON" << "" << "" << false << 0 << true;
    QTest::newRow("exit after start, refused interval") << "E<-5" << "" << "" << false << 0 << true;
    // "E<" also matches inside "E<R", whatever the order; "E<R" wins.
    QTest::newRow("E< after E<R") << "E<R5000 E<100" << "" << "" << true << 5000 << false;
    QTest::newRow("E< before E<R") << "E<100 E<R5000" << "" << "" << true << 5000 << false;
    // Here E<100 leaves A<'s 2000 interval in place, and the timer stays disabled.
    QTest::newRow("E< with A<") << "A<LOG_ E<100" << "" << "LOG_" << true << 2000 << false;
    // clang-format on
}

void TestStartSwitches::startUpState()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, responseFile);
    QFETCH(QString, autologPrefix);
    QFETCH(bool, restartedByLineEnds);
    QFETCH(int, interval);
    QFETCH(bool, enabled);

    // A device path that does not exist, so no balance is attached to this run.
    test::WindowRig rig(QStringLiteral("/dev/does-not-exist"), commandLine);
    frmMain &w = rig.load();
    QCOMPARE(rig.log.responseFile(), responseFile);
    // The title names the response file when one is set, e.g. "Response ( A.TXT): 0".
    QCOMPARE(w.responseFrame->title(), responseFile.isEmpty()
                                           ? QStringLiteral("Response: 0")
                                           : QStringLiteral("Response ( %1): 0").arg(responseFile));
    QCOMPARE(rig.log.autologActive(), !autologPrefix.isEmpty());
    QCOMPARE(rig.log.autologPrefix(), autologPrefix);
    const ExitTimer &timer = rig.receiveHandler.Exit_Timer;
    QCOMPARE(timer.restartedByLineEnds(), restartedByLineEnds);
    QCOMPARE(timer.Interval(), interval);
    QCOMPARE(timer.Enabled(), enabled);
    // For every row, start-up shows no message box, even for refused values.
    QVERIFY(rig.boxes.shown.isEmpty());
}

void TestStartSwitches::forwardForThisRunOnly()
{
    // F< and f<yes both turn forwarding on for the run, while the stored "Forward" stays "False".
    for (const QString &commandLine : {QStringLiteral("F<"), QStringLiteral("E<100 f<yes")}) {
        test::WindowRig rig(QStringLiteral("/dev/does-not-exist"), commandLine);
        // The stored value is written before load(), so start-up sees false before the switch
        // overrides it.
        rig.store.write(kSectionProperties, QStringLiteral("Forward"), stored::fromBool(false));
        rig.load();
        QVERIFY(rig.options.forward.isChecked());
        QCOMPARE(rig.store.read(kSectionProperties, QStringLiteral("Forward"), QString()),
                 QStringLiteral("False"));
    }
    // Without a forward switch, the stored false applies.
    test::WindowRig rig(QStringLiteral("/dev/does-not-exist"), QStringLiteral("E<100"));
    rig.store.write(kSectionProperties, QStringLiteral("Forward"), stored::fromBool(false));
    rig.load();
    QVERIFY(!rig.options.forward.isChecked());
}

void TestStartSwitches::storedDecimalPointHoldsDuringStartUpWait()
{
    // Weights arrive while start-up waits to send its command: the user's comma applies to them.
    const auto balance = test::makeBalance();
    test::WindowRig rig(balance->slavePath(), QStringLiteral("D<1500 C<HELLO"));
    // The settings are stored before load() so that start-up reads them; "Dezimalpunkt" false is
    // the user's comma choice.
    rig.store.write(kSectionProperties, QStringLiteral("Settings"), QStringLiteral("9600,N,8,1"));
    rig.store.write(kSectionProperties, QStringLiteral("Dezimalpunkt"), stored::fromBool(false));
    QTimer sender;
    QObject::connect(&sender, &QTimer::timeout, [&] { balance->send("12.345 g\r\n"); });
    // Weights are sent every 100 while load() waits; the checks below expect them to reach the log
    // during that wait.
    sender.start(100);
    rig.load();
    sender.stop();
    // Each received reading shows a comma, and no dot is left anywhere in the log.
    QVERIFY(rig.log.response().bytes().contains("12,345 g\r\n"));
    QVERIFY(!rig.log.response().bytes().contains('.'));
}

QTEST_MAIN(TestStartSwitches)
#include "test_startswitches.moc"
