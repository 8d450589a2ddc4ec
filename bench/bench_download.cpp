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
//   bench_download [--size BYTES] [--only pty|sim]

#include "benchsupport.h"
#include "download/downloadcommand.h"
#include "serial/portnaming.h"
#include "serial/simulatedportbackend.h"
#include "support/downloadsupport.h"
#include "support/testsupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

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

DownloadOutcome download(test::Rig &rig, const QString &path)
{
    rig.g.saved_settings = kUserLine;
    rig.g.saved_handshaking = 0;
    rig.g.receive_threshold = 1;
    rig.g.program_file = path;
    test::RecordingDownloadStatus c51;
    test::RecordingDownloadStatus c161;
    return DownloadCommand(rig.g, {c51, c161}).run();
}

void measure(const Run &run, test::Rig &rig, const QString &path)
{
    const bench::CpuSample before = bench::sampleCpu();
    QElapsedTimer wall;
    wall.start();
    const DownloadOutcome outcome = download(rig, path);
    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    report(run, seconds, before, bench::sampleCpu(), outcome);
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
    parser.addOption({QStringLiteral("only"), QStringLiteral("Run only one: pty or sim."),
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
    return 0;
}
