// SPDX-License-Identifier: MIT

// What the waits cost while nothing arrives: CPU against wall time, and how late each ends.
// A wait that spins on the clock uses a whole core; one that sleeps in the event loop (or in the
// port) uses next to nothing and wakes at its deadline.
//
//   bench_waits [--seconds N]      (default 10)

#include "benchsupport.h"
#include "support/testsupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cmath>
#include <functional>

using namespace rz;
using namespace std::chrono_literals;

namespace {

constexpr double kDefaultSeconds = 10;
// Text the silent balance never sends.
const QByteArray kNeverSent = QByteArrayLiteral("text that never comes");

void measure(const QString &name, double seconds, const std::function<void()> &wait)
{
    const bench::CpuSample before = bench::sampleCpu();
    QElapsedTimer wall;
    wall.start();
    wait();
    const double wallMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    const bench::CpuSample after = bench::sampleCpu();
    const double cpu = after.threadSeconds - before.threadSeconds;
    bench::printNote(QStringLiteral("%1 for %2 s, nothing arriving:").arg(name).arg(seconds));
    bench::printFigure(QStringLiteral("wall time"), wallMs / 1000.0, QStringLiteral("s"));
    bench::printFigure(QStringLiteral("CPU time (UI thread)"), cpu * 1000.0, QStringLiteral("ms"));
    bench::printFigure(QStringLiteral("CPU time (process)"),
                       (after.processSeconds - before.processSeconds) * 1000.0,
                       QStringLiteral("ms"));
    bench::printFigure(QStringLiteral("share of one core"), 100.0 * cpu / (wallMs / 1000.0),
                       QStringLiteral("%"), QStringLiteral("under 1 %"));
    bench::printFigure(QStringLiteral("ended after its deadline by"), wallMs - seconds * 1000.0,
                       QStringLiteral("ms"), QStringLiteral("0 to 10 ms"));
    bench::printFigure(QStringLiteral("wake-ups (voluntary switches)"),
                       static_cast<double>(after.threadSwitches - before.threadSwitches),
                       QString());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("CPU and lateness of the waits when idle"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Length of each wait."),
                      QStringLiteral("N"), QString::number(kDefaultSeconds)});
    parser.process(app);
    const double seconds = bench::numberOption(parser, QStringLiteral("seconds"), kDefaultSeconds);

    // The program's shared state and its receive handler, on a port whose device is a
    // pseudo-terminal with a silent simulated balance on the other side.
    auto balance = test::makeBalance();
    test::Rig rig(balance->slavePath());
    rig.openPort();
    rig.line.pauseHandlingEvents(100ms);
    bench::printNote(QStringLiteral("bench_waits: port on %1 (silent simulated balance)")
                         .arg(balance->slavePath()));

    const auto s = std::chrono::milliseconds(std::llround(seconds * 1000.0));
    measure(QStringLiteral("pauseHandlingEvents"), seconds,
            [&] { rig.line.pauseHandlingEvents(s); });
    measure(QStringLiteral("waitForText"), seconds,
            [&] { rig.line.waitForText(s, kNeverSent, true); });
    measure(QStringLiteral("collectInput"), seconds, [&] { rig.line.collectInput(s, true); });
    return 0;
}
