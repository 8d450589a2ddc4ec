// SPDX-License-Identifier: MIT

// Unattended runs of the real program, driven by its command line, with the simulated balance on a
// pseudo-terminal and the offscreen window system. Files are named relative to the program's
// working directory.

#include "sim/balancemodel.h"
#include "support/testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>

using namespace rz;

namespace {

// Long enough for the program to start and do its part on a busy machine; no test waits this long
// when the program behaves.
constexpr int kPatienceMs = 20000;
// The print command as the program sends it.
const QByteArray kPrintCommand = "PRT\r\n";
// A command the simulated balance ignores: its arrival says that start-up got to the "C<" step.
const QByteArray kHello = "HELLO\r\n";

// The weight line the simulated balance answers the first print command with.
QByteArray firstWeightLine()
{
    sim::BalanceModel model(test::quietOptions());
    return sim::BalanceModel::weightLine(model.nextWeight());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// The program started with arguments, its settings in a fresh store: port 1 on the balance's
// pseudo-terminal at 9600,N,8,1, nothing typed, no print key. Dates are German (day.month.year).
struct Program
{
    // forward: weights are to be typed, on a machine where nothing can be typed (no display).
    // display: false for a machine with no window system at all (cron, a service).
    explicit Program(const QStringList &arguments, bool forward = false, bool display = true)
    {
        QDir(config.path()).mkpath(QStringLiteral("Rerezer"));
        QFile conf(config.filePath(QStringLiteral("Rerezer/Rerezer.conf")));
        if (!conf.open(QIODevice::WriteOnly))
            qFatal("cannot write the settings");
        conf.write("[Ports]\nCom1=" + balance->slavePath().toUtf8() +
                   "\n[Properties]\nSettings=\"9600,N,8,1\"\nF12forPrint=False\nForward=" +
                   (forward ? "True" : "False") + "\n");
        conf.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        if (forward || !display) {
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        }
        if (!display)
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(work.path());
        QObject::connect(&process, &QProcess::readyReadStandardError,
                         [this] { errors += process.readAllStandardError(); });
        process.start(QStringLiteral(REREZER_PROGRAM), arguments);
    }

    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    bool running() const { return process.state() != QProcess::NotRunning; }
    bool finishes(int timeoutMs = kPatienceMs)
    {
        return test::waitUntil([this] { return !running(); }, timeoutMs);
    }
    bool endedCleanly() const { return endedWith(0); }
    bool endedWith(int status) const
    {
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == status;
    }
    // Waits until the balance has been sent exactly these bytes.
    bool balanceGets(const QByteArray &bytes)
    {
        test::waitUntil([&] { return balance->received().size() >= bytes.size(); }, kPatienceMs);
        return balance->received() == bytes;
    }
    // Lets the program run for a while (to show that something does not happen).
    void runFor(int ms)
    {
        test::waitUntil([] { return false; }, ms);
    }

    QString path(const QString &name) const { return work.filePath(name); }
    // Files in a folder of the working directory whose names start with a prefix, oldest first.
    QStringList files(const QString &prefix, const QString &folder = QString()) const
    {
        QDir dir(work.filePath(folder));
        QStringList names;
        for (const QFileInfo &info : dir.entryInfoList({prefix + '*'}, QDir::Files, QDir::Time))
            names.prepend(info.fileName());
        return names;
    }
    bool filesAppear(const QString &prefix, qsizetype count, const QString &folder = QString())
    {
        return test::waitUntil([&] { return files(prefix, folder).size() >= count; }, kPatienceMs);
    }

    std::unique_ptr<sim::PtyBalance> balance = test::makeBalance();
    QTemporaryDir config;
    QTemporaryDir data;
    QTemporaryDir work;
    QProcess process;
    QByteArray errors;
};

} // namespace

class TestUnattended : public QObject
{
    Q_OBJECT
private slots:
    void commandAtStart_data();
    void commandAtStart();
    void commandWaitsForDelay();
    void exitAfterStartKeepsResponse_data();
    void exitAfterStartKeepsResponse();
    void exitAfterIdleHeldByPieceWithoutLineEnd();
    void exitTickDuringStartUpEndsAfterIt();
    void autologWritesOneFilePerBurst();
    void autologFirstIntervalFromExitAfterIdle();
    void unwritableLogFolderLosesNothing();
    void unwritableResponseFileKeepsProgramRunning();
    void failedWriteKeepsTheIdleInterval();
    void dueExitGoesToRescueFile();
    void commandTheLineDoesNotTakeHoldsStartUpForLimitedTime();
    void helpVersionAndMistakes();
    void withoutDisplay();
    void valuesThatSwitchNothingOn_data();
    void valuesThatSwitchNothingOn();
    void stopSignalRunsTheClosingSteps_data();
    void stopSignalRunsTheClosingSteps();
    void stopSignalDuringADownload_data();
    void stopSignalDuringADownload();
    void typingOffDoesNotHoldTheRun_data();
    void typingOffDoesNotHoldTheRun();
};

void TestUnattended::commandAtStart_data()
{
    // clang-format off
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("sent");
    // Every run ends a second after start-up, by "E<".
    QTest::newRow("print command") << QStringList{"C<PRT", "E<1000"} << kPrintCommand;
    QTest::newRow("backslash r: two commands")
        << QStringList{"C<SIR\\rPRT", "E<1000"} << QByteArray("SIR\r\nPRT\r\n");
    QTest::newRow("lower case: found, not upper-cased")
        << QStringList{"c<prt", "E<1000"} << QByteArray("prt\r\n");
    QTest::newRow("no value: the word empty")
        << QStringList{"C<", "E<1000"} << QByteArray("empty\r\n");
    QTest::newRow("with a delay") << QStringList{"D<300", "C<PRT", "E<1000"} << kPrintCommand;
    QTest::newRow("delay alone sends nothing") << QStringList{"D<300", "E<1000"} << QByteArray();
    QTest::newRow("long options")
        << QStringList{"--delay=300", "--command", "PRT", "--exit-after=1000"} << kPrintCommand;
    // clang-format on
}

void TestUnattended::commandAtStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, sent);
    Program program(arguments);
    QVERIFY2(program.finishes(), program.errors.constData());
    QVERIFY2(program.endedCleanly(), program.errors.constData());
    QVERIFY(program.balanceGets(sent));
}

void TestUnattended::commandWaitsForDelay()
{
    // A delay far longer than the test: while it runs, the program handles what the balance sends
    // (a burst gets logged) and has sent nothing yet.
    Program program({"A<LOG_", "E<R100", "D<600000", "C<PRT"});
    // The port opens at some moment during start-up; lines sent before may be dropped with it.
    QTimer sender;
    QObject::connect(&sender, &QTimer::timeout, [&] { program.balance->send("1\r\n"); });
    sender.start(300);
    QVERIFY2(program.filesAppear(QStringLiteral("LOG_"), 1), program.errors.constData());
    QVERIFY(program.running());
    QVERIFY(program.balance->received().isEmpty());
}

void TestUnattended::exitAfterStartKeepsResponse_data()
{
    // clang-format off
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("folder"); // made before the run; empty: none
    QTest::newRow("switches") << QStringList{"R<OUT.TXT", "C<PRT", "E<2000"} << "OUT.TXT" << "";
    // File names tell upper from lower case here: the name is taken as it is given.
    QTest::newRow("long options, lower case")
        << QStringList{"--response-file=out.txt", "--command=PRT", "--exit-after=2000"}
        << "out.txt" << "";
    QTest::newRow("switch, lower-case folder")
        << QStringList{"r<lab/Log.txt", "C<PRT", "E<2000"} << "lab/Log.txt" << "lab";
    // clang-format on
}

void TestUnattended::exitAfterStartKeepsResponse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(QString, folder);
    Program program(arguments);
    if (!folder.isEmpty())
        QVERIFY(QDir(program.work.path()).mkdir(folder));
    QVERIFY(program.balanceGets(kPrintCommand));
    QVERIFY2(program.finishes(), program.errors.constData());
    QVERIFY2(program.endedCleanly(), program.errors.constData());
    // The answer to PRT, then one more line end.
    QCOMPARE(readFile(program.path(file)), firstWeightLine() + "\r\n");
}

void TestUnattended::exitAfterIdleHeldByPieceWithoutLineEnd()
{
    Program program({"R<OUT.TXT", "E<R3000", "C<HELLO"});
    QVERIFY(program.balanceGets(kHello));
    program.balance->send("1\r\n");
    // A separate piece, well within the interval that the line end started.
    program.runFor(700);
    program.balance->send("2");
    // Without a line end the timer stays stopped, beyond the interval the first line started.
    program.runFor(4500);
    QVERIFY2(program.running(), program.errors.constData());
    program.balance->send("\r\n");
    QVERIFY(program.finishes());
    QVERIFY2(program.endedCleanly(), program.errors.constData());
    QCOMPARE(readFile(program.path(QStringLiteral("OUT.TXT"))), QByteArray("1\r\n2\r\n\r\n"));
}

void TestUnattended::exitTickDuringStartUpEndsAfterIt()
{
    // Lines arrive during the start-up delay and the idle interval runs out inside it: the
    // program finishes start-up (the command goes out), writes what it received and ends,
    // without a question about unsaved text.
    Program program({"R<OUT.TXT", "E<R100", "D<2000", "C<HELLO"});
    QTimer sender;
    QObject::connect(&sender, &QTimer::timeout, [&] { program.balance->send("1\r\n"); });
    sender.start(200);
    QVERIFY2(program.finishes(), program.errors.constData());
    QVERIFY2(program.endedCleanly(), program.errors.constData());
    QVERIFY(program.balanceGets(kHello));
    const QByteArray kept = readFile(program.path(QStringLiteral("OUT.TXT")));
    QVERIFY2(kept.size() >= 5 && kept == QByteArray("1\r\n").repeated(kept.size() / 3) + "\r\n",
             kept.constData());
}

void TestUnattended::autologWritesOneFilePerBurst()
{
    Program program({"A<LOG_", "C<HELLO"});
    QVERIFY(program.balanceGets(kHello));
    const QDateTime before = QDateTime::currentDateTime();
    program.balance->send("1\r\n");
    program.runFor(200);
    program.balance->send("2\r\n");
    QVERIFY2(program.filesAppear(QStringLiteral("LOG_"), 1), program.errors.constData());
    const QDateTime after = QDateTime::currentDateTime();

    // Named by the prefix and the German date and time, "." and ":" made "-".
    const QString name = program.files(QStringLiteral("LOG_")).value(0);
    QStringList possible;
    for (QDateTime t = before.addSecs(-1); t <= after.addSecs(1); t = t.addSecs(1))
        possible << t.toString(QStringLiteral("'LOG_'dd-MM-yy HH-mm-ss'.txt'"));
    QVERIFY2(possible.contains(name), qPrintable(name));
    QCOMPARE(readFile(program.path(name)), QByteArray("1\r\n2\r\n\r\n"));

    // The next burst goes to a file of its own; the program keeps running.
    program.balance->send("3\r\n");
    QVERIFY(program.filesAppear(QStringLiteral("LOG_"), 2));
    QCOMPARE(readFile(program.path(program.files(QStringLiteral("LOG_")).value(1))),
             QByteArray("3\r\n\r\n"));
    QVERIFY(program.running());
}

void TestUnattended::autologFirstIntervalFromExitAfterIdle()
{
    // The first log comes 100 ms after its line, so a line a second later is a burst of its own;
    // later logs wait 2000 ms, so two lines half a second apart share one.
    Program program({"A<LOG_", "E<R100", "C<HELLO"});
    QVERIFY(program.balanceGets(kHello));
    program.balance->send("1\r\n");
    program.runFor(1200);
    program.balance->send("2\r\n");
    program.runFor(500);
    program.balance->send("3\r\n");
    QVERIFY2(program.filesAppear(QStringLiteral("LOG_"), 2), program.errors.constData());
    program.runFor(300);
    QStringList contents;
    for (const QString &name : program.files(QStringLiteral("LOG_")))
        contents << QString::fromLatin1(readFile(program.path(name)));
    QCOMPARE(contents, (QStringList{"1\r\n\r\n", "2\r\n3\r\n\r\n"}));
}

void TestUnattended::unwritableLogFolderLosesNothing()
{
    // The folder of the logs is missing at first (a folder without write permission behaves the
    // same, but not for the root user that may run the tests).
    Program program({"A<MISSING/LOG_", "C<HELLO"});
    QVERIFY(program.balanceGets(kHello));
    program.balance->send("1\r\n");
    QVERIFY(test::waitUntil([&] { return program.errors.contains("cannot write"); }, kPatienceMs));
    program.balance->send("2\r\n");
    QVERIFY(QDir(program.work.path()).mkdir(QStringLiteral("MISSING")));
    QVERIFY(program.filesAppear(QStringLiteral("LOG_"), 1, QStringLiteral("MISSING")));
    const QString name = program.files(QStringLiteral("LOG_"), QStringLiteral("MISSING")).value(0);
    QCOMPARE(readFile(program.path(QStringLiteral("MISSING/") + name)),
             QByteArray("1\r\n2\r\n\r\n"));
    QVERIFY(program.running());
}

void TestUnattended::unwritableResponseFileKeepsProgramRunning()
{
    // Ending would lose the text: the program waits until the file can be written.
    Program program({"R<MISSING/OUT.TXT", "C<PRT", "E<1000"});
    QVERIFY(program.balanceGets(kPrintCommand));
    QVERIFY(test::waitUntil([&] { return program.errors.contains("cannot write"); }, kPatienceMs));
    QVERIFY(program.running());
    QVERIFY(QDir(program.work.path()).mkdir(QStringLiteral("MISSING")));
    QVERIFY(program.finishes());
    QVERIFY2(program.endedCleanly(), program.errors.constData());
    QCOMPARE(readFile(program.path(QStringLiteral("MISSING/OUT.TXT"))), firstWeightLine() + "\r\n");
}

void TestUnattended::failedWriteKeepsTheIdleInterval()
{
    // A write fails once; the run still ends its whole interval after the last line end, not
    // after the two seconds of a retry.
    Program program({"R<MISSING/OUT.TXT", "E<R5000", "C<HELLO"});
    QVERIFY(program.balanceGets(kHello));
    program.balance->send("1\r\n");
    QVERIFY(test::waitUntil([&] { return program.errors.contains("cannot write"); }, kPatienceMs));
    program.balance->send("2\r\n");
    program.runFor(500);
    QVERIFY(QDir(program.work.path()).mkdir(QStringLiteral("MISSING")));
    program.runFor(3000);
    QVERIFY2(program.running(), program.errors.constData());
    program.balance->send("3\r\n");
    QVERIFY(program.finishes());
    QVERIFY2(program.endedCleanly(), program.errors.constData());
    QCOMPARE(readFile(program.path(QStringLiteral("MISSING/OUT.TXT"))),
             QByteArray("1\r\n2\r\n3\r\n\r\n"));
}

void TestUnattended::dueExitGoesToRescueFile()
{
    // The response file can never be written: after half a minute of tries the text goes to a
    // rescue file, the error channel names it, and the run ends with a failure.
    Program program({"R<MISSING/OUT.TXT", "C<PRT", "E<1000"});
    QVERIFY(program.balanceGets(kPrintCommand));
    QVERIFY2(program.finishes(3 * kPatienceMs), program.errors.constData());
    QVERIFY2(program.endedWith(3), program.errors.constData());
    const QDir rescues(program.data.filePath(QStringLiteral("Rerezer")));
    const QStringList names = rescues.entryList({QStringLiteral("rescued_*")}, QDir::Files);
    QCOMPARE(names.size(), 1);
    QVERIFY2(program.errors.contains(rescues.filePath(names.first()).toLocal8Bit()),
             program.errors.constData());
    QCOMPARE(readFile(rescues.filePath(names.first())), firstWeightLine() + "\r\n");
}

void TestUnattended::commandTheLineDoesNotTakeHoldsStartUpForLimitedTime()
{
    // The line takes nothing: start-up gives the command up after a while, says so, and the run
    // goes on to its end.
    Program program({"R<OUT.TXT", "C<PRT", "E<1000"});
    program.balance->holdProgramOutput(true);
    QVERIFY2(program.finishes(3 * kPatienceMs), program.errors.constData());
    QVERIFY2(program.endedCleanly(), program.errors.constData());
    QVERIFY2(program.errors.contains("could not be sent"), program.errors.constData());
    QVERIFY(QFile::exists(program.path(QStringLiteral("OUT.TXT"))));
}

void TestUnattended::helpVersionAndMistakes()
{
    QProcess process;
    process.start(QStringLiteral(REREZER_PROGRAM), {"C<PRT", "--help"});
    QVERIFY(process.waitForFinished(kPatienceMs));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray help = process.readAllStandardOutput();
    QVERIFY(help.contains("--exit-after-idle=MS    E<RMS"));

    process.start(QStringLiteral(REREZER_PROGRAM), {"--version"});
    QVERIFY(process.waitForFinished(kPatienceMs));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(process.readAllStandardOutput().startsWith("Rerezer 1."));

    // Help that cannot be written is a failure, not a success.
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(QStringLiteral(REREZER_PROGRAM), {"--help"});
        QVERIFY(process.waitForFinished(kPatienceMs));
        QCOMPARE(process.exitCode(), 1);
        process.setStandardOutputFile(QString());
    }

    // A mistyped option ends the program at once instead of running without it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(REREZER_PROGRAM), {"--exit-after-idel=5000"});
    QVERIFY(process.waitForFinished(kPatienceMs));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().contains("unknown option --exit-after-idel"));
}

void TestUnattended::withoutDisplay()
{
    // No window system at all: the command line is still answered as the README says.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(REREZER_PROGRAM), {"--exit-after-idel=5000"});
    QVERIFY(process.waitForFinished(kPatienceMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().contains("unknown option --exit-after-idel"));

    // Without switches there is nothing to do without a window.
    process.start(QStringLiteral(REREZER_PROGRAM), {});
    QVERIFY(process.waitForFinished(kPatienceMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(process.readAllStandardError().contains("needs a display"));

    // With switches the run does everything, without a window, and says so once.
    Program program({"--response-file=out.txt", "--command=PRT", "--exit-after=1000"}, false,
                    false);
    QVERIFY(program.balanceGets(kPrintCommand));
    QVERIFY2(program.finishes(), program.errors.constData());
    QVERIFY2(program.endedCleanly(), program.errors.constData());
    QCOMPARE(program.errors.count("running without a window"), 1);
    QCOMPARE(readFile(program.path(QStringLiteral("out.txt"))), firstWeightLine() + "\r\n");
}

void TestUnattended::valuesThatSwitchNothingOn_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("said");
    // Whether the run ends by itself within a few seconds.
    QTest::addColumn<bool>("ends");
    // clang-format off
    QTest::newRow("E< not a number")
        << QStringList{"C<HELLO", "E<abc"}
        << QByteArray("Rerezer: E<abc: not a number of milliseconds; the run does not end by itself")
        << false;
    QTest::newRow("long option, the same")
        << QStringList{"--command=HELLO", "--exit-after=abc"}
        << QByteArray("Rerezer: E<abc: not a number of milliseconds; the run does not end by itself")
        << false;
    QTest::newRow("E<R below 0")
        << QStringList{"C<HELLO", "E<R-5"}
        << QByteArray("Rerezer: E<R-5: not a number of milliseconds; the run does not end by itself")
        << false;
    QTest::newRow("D< not a number: no delay")
        << QStringList{"D<abc", "C<HELLO", "E<1000"}
        << QByteArray("Rerezer: D<abc: not a number of milliseconds; the command is sent without a delay")
        << true;
    // clang-format on
}

void TestUnattended::valuesThatSwitchNothingOn()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, said);
    QFETCH(bool, ends);
    Program program(arguments);
    // Said at start; the run goes on as it always has.
    QVERIFY2(test::waitUntil([&] { return program.errors.contains(said + "\n"); }, kPatienceMs),
             program.errors.constData());
    QVERIFY(program.balanceGets(kHello));
    if (ends) {
        QVERIFY2(program.finishes(), program.errors.constData());
        QVERIFY2(program.endedCleanly(), program.errors.constData());
        return;
    }
    // As before: nothing ends the run.
    program.runFor(2000);
    QVERIFY(program.running());
    QCOMPARE(program.errors.count(said), 1);
}

void TestUnattended::stopSignalRunsTheClosingSteps_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("autolog");
    QTest::newRow("SIGTERM, response file") << int(SIGTERM) << false;
    QTest::newRow("SIGINT, response file") << int(SIGINT) << false;
    QTest::newRow("SIGHUP, response file") << int(SIGHUP) << false;
    QTest::newRow("SIGTERM, automatic logging") << int(SIGTERM) << true;
}

void TestUnattended::stopSignalRunsTheClosingSteps()
{
    QFETCH(int, signal);
    QFETCH(bool, autolog);
    // Neither run would end or write by itself for ten minutes.
    Program program(autolog ? QStringList{"A<LOG_", "E<R600000", "C<HELLO"}
                            : QStringList{"R<OUT.TXT", "E<R600000", "C<HELLO"});
    QVERIFY(program.balanceGets(kHello));
    // Lines keep coming until the signal; a slow program may miss the first ones, not all.
    QTimer sender;
    QObject::connect(&sender, &QTimer::timeout, [&] { program.balance->send("1\r\n"); });
    sender.start(200);
    program.runFor(1500);
    QCOMPARE(::kill(static_cast<pid_t>(program.process.processId()), signal), 0);
    QVERIFY2(program.finishes(), program.errors.constData());
    sender.stop();
    QVERIFY2(program.endedWith(128 + signal), program.errors.constData());
    QByteArray kept;
    if (autolog) {
        const QStringList logs = program.files(QStringLiteral("LOG_"));
        QCOMPARE(logs.size(), 1);
        kept = readFile(program.path(logs.first()));
    } else {
        kept = readFile(program.path(QStringLiteral("OUT.TXT")));
    }
    QVERIFY2(kept.size() >= 5 && kept == QByteArray("1\r\n").repeated(kept.size() / 3) + "\r\n",
             kept.constData());
}

void TestUnattended::stopSignalDuringADownload_data()
{
    QTest::addColumn<int>("firmwareSize");
    QTest::addColumn<bool>("signalAgain");
    // One signal: the download goes on to its end, then the program ends.
    QTest::newRow("once") << 4000 << false;
    // The signal again: the download stops where it is (long enough not to be over by then).
    QTest::newRow("twice") << 60000 << true;
}

void TestUnattended::stopSignalDuringADownload()
{
    QFETCH(int, firmwareSize);
    QFETCH(bool, signalAgain);
    QTemporaryDir files;
    QByteArray firmware(firmwareSize, Qt::Uninitialized);
    for (int i = 0; i < firmware.size(); ++i)
        firmware[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    const QString firmwarePath = files.filePath(QStringLiteral("N1234567.P01"));
    QFile file(firmwarePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(firmware);
    file.close();

    Program program({QStringLiteral("P<") + firmwarePath});
    const sim::BalanceModel &balance = program.balance->model();
    // The signal comes while the blocks go over: the balance is in download mode.
    QVERIFY2(test::waitUntil([&] { return !balance.c51Data().isEmpty(); }, 60000),
             program.errors.constData());
    const auto pid = static_cast<pid_t>(program.process.processId());
    QCOMPARE(::kill(pid, SIGTERM), 0);
    QVERIFY(test::waitUntil([&] { return program.errors.contains("firmware download is running"); },
                            kPatienceMs));
    QVERIFY(program.running());
    if (signalAgain) {
        QCOMPARE(::kill(pid, SIGTERM), 0);
        QVERIFY2(program.finishes(), program.errors.constData());
        // A download that did not succeed says so in the exit status, also when a signal
        // stopped it.
        QVERIFY2(program.endedWith(RunState::kExitDownloadFailed), program.errors.constData());
        // Stopped half-way, as asked: the balance waits in download mode for a new download.
        QVERIFY(balance.c51Data().size() < firmware.size());
        QCOMPARE(balance.mode(), sim::BalanceModel::Mode::C51Main);
        return;
    }
    QVERIFY2(program.finishes(60000), program.errors.constData());
    QVERIFY2(program.endedWith(128 + SIGTERM), program.errors.constData());
    QVERIFY2(program.errors.contains("Download successful"), program.errors.constData());
    QVERIFY(balance.c51Data().startsWith(firmware));
    QCOMPARE(balance.mode(), sim::BalanceModel::Mode::Normal);
}

void TestUnattended::typingOffDoesNotHoldTheRun_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("lineDuringStartUp");
    // The weight that answers PRT cannot be typed: the run still writes it and ends.
    QTest::newRow("after start-up") << QStringList{"R<OUT.TXT", "E<R500", "C<PRT"} << false;
    // A line comes while start-up waits to send its command, and the idle time runs out there:
    // the run ends once start-up is done, with the line kept.
    QTest::newRow("during start-up")
        << QStringList{"R<OUT.TXT", "E<R500", "D<4000", "C<PRT"} << true;
}

void TestUnattended::typingOffDoesNotHoldTheRun()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, lineDuringStartUp);
    Program program(arguments, true);
    // Lines while start-up waits; those before the port opened are not seen (and a slow start
    // may miss some), each restarts the idle time, and the last leaves it to run out in the wait.
    if (lineDuringStartUp)
        for (const int atMs : {1500, 2000, 2500, 3000})
            QTimer::singleShot(atMs, [&] { program.balance->send("1\r\n"); });
    QVERIFY(program.balanceGets(kPrintCommand));
    QVERIFY2(program.finishes(), program.errors.constData());
    QVERIFY2(program.endedCleanly(), program.errors.constData());
    const QByteArray kept = readFile(program.path(QStringLiteral("OUT.TXT")));
    if (lineDuringStartUp) {
        QVERIFY2(kept.startsWith("1\r\n"), kept.constData());
    } else {
        QCOMPARE(kept, firstWeightLine() + "\r\n");
        QVERIFY(program.errors.contains("cannot be typed"));
    }
}

QTEST_MAIN(TestUnattended)
#include "test_unattended.moc"
