// SPDX-License-Identifier: MIT

// A main-board firmware download of 64 KiB, timed against the protocol's floor, with the CPU it
// used: once against the simulated balance on a pseudo-terminal (which adds no line time) and once
// against the in-process simulated balance in real time (whose line takes 67 ms per 128-byte
// block at 19200 baud).
//
// The floor is what the protocol itself takes: the 4.1 s identity wait, the set-up's pauses and
// waits (6.7 s), the closing commands' pauses (2.5 s), the 1.1 s the success stays shown, and per
// block its 20 ms pause, or on a line with line time the block's own time on the line, which the
// pause runs within.
//
// Then a C161 upload of 1 MiB through the bootstrap loader on a pseudo-terminal, whose loader
// answers at once (so neither the restart nor its pauses come in): its floor is the identity wait,
// the 1.1 s after the switch to the loader's line, the 0.1 s read-away before each of the two
// uploads and the 1.1 s the success stays shown; every other wait ends when its answer comes,
// and the simulated loader answers without delay.
//
//   bench_download [--size BYTES] [--c161-size BYTES] [--only pty|sim|c161]

#include "benchsupport.h"
#include "download/downloadcommand.h"
#include "serial/line.h"
#include "serial/portnaming.h"
#include "serial/simulatedportbackend.h"
#include "support/downloadsupport.h"
#include "support/testsupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <unistd.h>

using namespace rz;

namespace {

constexpr double kDefaultSize = 65536;
// The protocol's own time, in seconds: the identity wait, the main board's set-up pauses and
// waits, the closing pauses and the success shown.
constexpr double kIdentityWait = 4.1;
constexpr double kSetUp = 1.1 + 0.3 + 0.3 + 1.1 + 2.0 + 0.3 + 1.0 + 0.3 + 0.3;
constexpr double kClosing = 2.0 + 5 * 0.1;
constexpr double kSuccessShown = 1.1;
constexpr double kBlockPause = 0.02;
constexpr int kBlock = 128;
const QString kUserLine = QStringLiteral("9600,N,8,1");

struct Run
{
    QString name;
    double floorSeconds;
};

void report(const Run &run, double wallSeconds, const bench::CpuSample &before,
            const bench::CpuSample &after, const DownloadOutcome &outcome)
{
    const double thread = after.threadSeconds - before.threadSeconds;
    const double process = after.processSeconds - before.processSeconds;
    bench::printNote(QStringLiteral("%1: %2").arg(run.name, outcome.text));
    bench::printFigure(QStringLiteral("total time"), wallSeconds, QStringLiteral("s"));
    bench::printFigure(QStringLiteral("protocol floor"), run.floorSeconds, QStringLiteral("s"));
    bench::printFigure(QStringLiteral("over the floor"),
                       100.0 * (wallSeconds - run.floorSeconds) / run.floorSeconds,
                       QStringLiteral("%"), QStringLiteral("within 2 %"));
    bench::printFigure(QStringLiteral("CPU time (UI thread)"), thread, QStringLiteral("s"));
    bench::printFigure(QStringLiteral("CPU time (process, balance included)"), process,
                       QStringLiteral("s"));
    bench::printFigure(QStringLiteral("share of one core (UI thread)"),
                       100.0 * thread / wallSeconds, QStringLiteral("%"),
                       QStringLiteral("under 2 %"));
    bench::printFigure(QStringLiteral("wake-ups (voluntary switches)"),
                       static_cast<double>(after.threadSwitches - before.threadSwitches),
                       QString());
}

DownloadOutcome download(test::Rig &rig, const QString &path, const BootcodePlaces &bootcode)
{
    test::RecordingDownloadStatus c51;
    test::RecordingDownloadStatus c161;
    return test::runDownloadCommand(rig, {c51, c161},
                                    {path, bootcode, {kUserLine, Handshaking::None, 1}});
}

void measure(const Run &run, test::Rig &rig, const QString &path,
             const BootcodePlaces &bootcode = {})
{
    const bench::CpuSample before = bench::sampleCpu();
    QElapsedTimer wall;
    wall.start();
    const DownloadOutcome outcome = download(rig, path, bootcode);
    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    report(run, seconds, before, bench::sampleCpu(), outcome);
}

// The C161 upload's own time, in seconds: after the switch to the loader's line, the read-away
// before each upload, the success shown.
constexpr double kC161Fixed = kIdentityWait + 1.1 + 0.1 + 0.1 + kSuccessShown;
constexpr double kDefaultC161Size = 1024 * 1024;

void measureC161(int size)
{
    QTemporaryDir dir;
    QByteArray program(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        program[i] = static_cast<char>((i * 13 + 5) & 0xFF);
    const QString path = dir.filePath(QStringLiteral("X1234567.P01"));
    const QString bootcode = dir.filePath(QStringLiteral("Bootcode.cod"));
    for (const auto &[name, bytes] :
         {std::pair{path, program}, std::pair{bootcode, QByteArray(32, '\x5A')}}) {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(name));
    }
    bench::printNote(QStringLiteral("bench_download: %1 bytes, %2 blocks of 512, C161 loader")
                         .arg(size)
                         .arg((size + 511) / 512));

    // The loader in a process of its own, so that the CPU figures are the program's alone.
    QProcess balance;
    balance.start(QStringLiteral(BALANCE_SIM),
                  {QStringLiteral("--c161"), QStringLiteral("loader"), QStringLiteral("--silent"),
                   QStringLiteral("--answer-delay"), QStringLiteral("0"), QStringLiteral("--line"),
                   kUserLine, QStringLiteral("--identity"), QStringLiteral("X12")});
    if (!balance.waitForStarted() || !balance.waitForReadyRead(30000))
        qFatal("balance-sim did not start: %s", qPrintable(balance.errorString()));
    while (!balance.canReadLine() && balance.waitForReadyRead(30000)) {
    }
    const QString device = QString::fromLocal8Bit(balance.readLine()).trimmed();
    test::Rig rig(device);
    rig.openPort(kUserLine);
    // The waiting loader cannot tell its identity: the mismatch is answered Yes.
    rig.boxes.answers.push_back(MessageBoxes::Answer::Yes);
    measure({QStringLiteral("C161 on a pseudo-terminal (no line time)"), kC161Fixed}, rig, path,
            {bootcode, {}});
    // The loader's own CPU, to tell its share of the time over the floor from the program's.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(balance.processId()));
    if (stat.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = stat.readAll().split(')').value(1).split(' ');
        const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
        if (fields.size() > 13 && ticks > 0)
            bench::printFigure(QStringLiteral("CPU time of the simulated loader"),
                               (fields[12].toDouble() + fields[13].toDouble()) / ticks,
                               QStringLiteral("s"));
    }
    rig.port.setPortOpen(false);
    balance.terminate();
    balance.waitForFinished();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Time and CPU of a main-board download"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("size"), QStringLiteral("Bytes of firmware."),
                      QStringLiteral("BYTES"), QString::number(kDefaultSize)});
    parser.addOption({QStringLiteral("c161-size"), QStringLiteral("Bytes of the C161 program."),
                      QStringLiteral("BYTES"), QString::number(kDefaultC161Size)});
    parser.addOption({QStringLiteral("only"), QStringLiteral("Run only one: pty, sim or c161."),
                      QStringLiteral("which")});
    parser.process(app);
    const int size =
        static_cast<int>(bench::numberOption(parser, QStringLiteral("size"), kDefaultSize));
    const QString only = parser.value(QStringLiteral("only"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("N1234567.P01"));
    QFile file(path);
    QByteArray firmware(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        firmware[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    if (!file.open(QIODevice::WriteOnly) || file.write(firmware) != size)
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    const int blocks = (size + kBlock - 1) / kBlock;
    const double fixed = kIdentityWait + kSetUp + kClosing + kSuccessShown;
    bench::printNote(
        QStringLiteral("bench_download: %1 bytes, %2 blocks, main board").arg(size).arg(blocks));

    sim::BalanceModel::Options options = test::quietOptions();
    options.line = PortSettings::parse(kUserLine);

    if (only.isEmpty() || only == QLatin1String("pty")) {
        auto balance = test::makeBalance(options);
        test::Rig rig(balance->slavePath());
        rig.openPort(kUserLine);
        measure({QStringLiteral("pseudo-terminal (no line time)"), fixed + blocks * kBlockPause},
                rig, path);
    }
    if (only.isEmpty() || only == QLatin1String("sim")) {
        test::Rig rig(kSimulatedDevice);
        rig.simOptions = options;
        rig.openPort(kUserLine);
        const double blockOnLine =
            kBlock *
            SimulatedPortBackend::characterMs(*PortSettings::parse(QStringLiteral("19200,N,8,1"))) /
            1000.0;
        measure({QStringLiteral("in-process simulated balance in real time (%1 ms per block on "
                                "the line)")
                     .arg(blockOnLine * 1000.0, 0, 'f', 1),
                 fixed + blocks * std::max(kBlockPause, blockOnLine)},
                rig, path);
    }
    if (only.isEmpty() || only == QLatin1String("c161"))
        measureC161(static_cast<int>(
            bench::numberOption(parser, QStringLiteral("c161-size"), kDefaultC161Size)));
    return 0;
}
