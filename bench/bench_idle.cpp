// SPDX-License-Identifier: MIT

// What the program costs while the port is open and nothing arrives.
//
//   bench_idle [--seconds N] [--main-window]
//     --seconds      how long to stay idle (default 10)
//     --main-window  the whole main window after its start-up, instead of the receive handler
//                    with the response pane alone

#include "app/frmmain.h"
#include "app/responseview.h"
#include "benchsupport.h"
#include "support/windowrig.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>

using namespace rz;
using namespace std::chrono_literals;

namespace {
constexpr double kDefaultSeconds = 10;
// Pseudo-terminals take no parity and no 7 data bits.
const QString kPtySettings = QStringLiteral("9600,n,8,1");
} // namespace

int main(int argc, char *argv[])
{
    // Runs before QApplication exists, because Qt picks its platform plugin when the application
    // object is constructed.
    bench::preferOffscreenPlatform();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("CPU used while idle with the port open"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("How long to stay idle."),
                      QStringLiteral("N"), QString::number(kDefaultSeconds)});
    parser.addOption({QStringLiteral("main-window"),
                      QStringLiteral("Run the whole main window after its start-up.")});
    parser.process(app);
    const double seconds = bench::numberOption(parser, QStringLiteral("seconds"), kDefaultSeconds);
    const bool mainWindow = parser.isSet(QStringLiteral("main-window"));

    // The balance must outlive the rig and the measurement, since both reach the port through its
    // slave path.
    auto balance = test::makeBalance();
    // Either branch below leaves a rig here; the view is filled only when the response pane is
    // shown on its own.
    std::unique_ptr<test::Rig> rig;
    std::unique_ptr<ResponseView> view;
    if (mainWindow) {
        auto windowRig = std::make_unique<test::WindowRig>(balance->slavePath());
        // The settings go into the store before load(), so the window opens the port at start-up
        // with settings the pseudo-terminal accepts.
        windowRig->store.write(kSectionProperties, QStringLiteral("Settings"), kPtySettings);
        windowRig->load().show();
        // A WindowRig moves into a Rig pointer, so the code below reaches both kinds through the
        // same line and port.
        rig = std::move(windowRig);
    } else {
        rig = std::make_unique<test::Rig>(balance->slavePath());
        rig->openPort(kPtySettings);
        view = std::make_unique<ResponseView>(rig->log.response());
        view->resize(600, 400);
        view->show();
    }
    // Let start-up settle before measuring.
    rig->line.pauseHandlingEvents(500ms);
    // Checked after the settle pause, so a port that failed to open at start-up ends the bench
    // with 1 and no figures.
    if (!rig->port.portOpen()) {
        bench::printNote(QStringLiteral("bench_idle: the port did not open"));
        return 1;
    }
    bench::printNote(QStringLiteral("bench_idle: %1, port open on %2 (silent simulated balance), "
                                    "idle for %3 s")
                         .arg(mainWindow ? QStringLiteral("whole main window")
                                         : QStringLiteral("receive handler and response pane"),
                              balance->slavePath())
                         .arg(seconds));

    // Sampled only after all set-up and the settle pause, so start-up work stays out of the
    // figures.
    const bench::CpuSample before = bench::sampleCpu();
    QElapsedTimer wall;
    wall.start();
    // The timer takes whole milliseconds, so 2.5 s becomes 2500 ms; a fractional millisecond is
    // dropped.
    QTimer::singleShot(static_cast<int>(seconds * 1000), &app, &QCoreApplication::quit);
    app.exec();
    // Wall time is measured rather than taken from the option, because the loop may return later
    // than the timer fired.
    const double wallSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    const bench::CpuSample after = bench::sampleCpu();

    // The process figure covers every thread of this process, not only the UI thread.
    const double cpu = after.processSeconds - before.processSeconds;
    bench::printFigure(QStringLiteral("wall time"), wallSeconds, QStringLiteral("s"));
    bench::printFigure(QStringLiteral("CPU time (UI thread)"),
                       (after.threadSeconds - before.threadSeconds) * 1000.0, QStringLiteral("ms"));
    bench::printFigure(QStringLiteral("CPU time (process)"), cpu * 1000.0, QStringLiteral("ms"));
    // For example, 0.05 s of CPU over 10 s of wall time gives 0.5 %.
    bench::printFigure(QStringLiteral("share of one core"), 100.0 * cpu / wallSeconds,
                       QStringLiteral("%"), QStringLiteral("not measurable"));
    // Voluntary context switches of the UI thread, divided by the measured wall time rather than
    // the requested seconds.
    bench::printFigure(
        QStringLiteral("wake-ups of the UI thread per second"),
        static_cast<double>(after.threadSwitches - before.threadSwitches) / wallSeconds, QString());
    return 0;
}
