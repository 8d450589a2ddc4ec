// SPDX-License-Identifier: MIT

// The receive path under load, and the response text at a million lines.
//
// 1. A steady stream of weight lines at the line rate of 115200 baud (11,520 bytes/s) comes from
//    the simulated balance on a pseudo-terminal (paced in a thread of its own) through the serial
//    component and the receive handler into the response text, with the response pane shown.
//    Figures: CPU of the UI thread, and how late a 10 ms timer of the UI thread fires.
// 2. The response text filled to a million lines, then: the time to append one more piece, the
//    time to repaint the pane, and the memory above the empty program against the text's size.
//
//   bench_receive [--seconds N] [--lines N] [--long-line BYTES] [--no-forward] [--hidden]
//     --seconds    length of the stream (default 10)
//     --lines      lines in the text for part 2 (default 1000000)
//     --long-line  length of the line without a line end for part 3 (default 1048576)
//     --no-forward forwarding off (the program starts with it on)
//     --hidden     the response pane not shown

#include "app/responseframe.h"
#include "app/responseview.h"
#include "benchsupport.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <vector>

using namespace rz;

namespace {

constexpr double kDefaultSeconds = 10;
constexpr int kDefaultLines = 1000000;
constexpr int kDefaultLongLine = 1 << 20;
// 115200 baud, 10 bits per byte on the line (start, 8 data, stop).
constexpr double kLineBytesPerSecond = 11520.0;
// The balance side hands bytes to the pseudo-terminal this often.
constexpr int kPaceMs = 5;
// The UI thread's probe timer.
constexpr int kProbeMs = 10;
const QString kSettings = QStringLiteral("115200,n,8,1");

// Milliseconds, with the fraction.
double msSince(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Handles events until the condition holds or the time is up, sleeping between events (the
// figures of the UI thread are the program's, not this loop's).
bool pumpUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(timeoutMs);
    while (!condition() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return condition();
}

// Weight lines with values that drift, as one endless byte stream.
class WeightStream
{
public:
    QByteArray take(qsizetype count)
    {
        while (m_pending.size() < count) {
            m_weight += 0.001 * static_cast<double>((m_lines * 7919) % 13) - 0.006;
            m_pending.append(sim::BalanceModel::weightLine(m_weight));
            ++m_lines;
        }
        const QByteArray out = m_pending.left(count);
        m_pending.remove(0, count);
        return out;
    }

private:
    QByteArray m_pending;
    double m_weight = -12.345;
    qint64 m_lines = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    bench::preferOffscreenPlatform();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The receive path under load"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Length of the stream."),
                      QStringLiteral("N"), QString::number(kDefaultSeconds)});
    parser.addOption({QStringLiteral("lines"), QStringLiteral("Lines in the text for part 2."),
                      QStringLiteral("N"), QString::number(kDefaultLines)});
    parser.addOption({QStringLiteral("long-line"),
                      QStringLiteral("Bytes of the line without a line end for part 3."),
                      QStringLiteral("BYTES"), QString::number(kDefaultLongLine)});
    parser.addOption({QStringLiteral("no-forward"),
                      QStringLiteral("Forwarding off (on by default, as the program starts).")});
    parser.addOption({QStringLiteral("hidden"), QStringLiteral("Do not show the response pane.")});
    parser.process(app);
    const bool forward = !parser.isSet(QStringLiteral("no-forward"));
    const bool shown = !parser.isSet(QStringLiteral("hidden"));
    const double seconds = bench::numberOption(parser, QStringLiteral("seconds"), kDefaultSeconds);
    const auto lines =
        static_cast<qint64>(bench::numberOption(parser, QStringLiteral("lines"), kDefaultLines));
    const auto longLine = static_cast<qint64>(
        bench::numberOption(parser, QStringLiteral("long-line"), kDefaultLongLine));

    // The balance and its pacing live in a thread of their own, so that the UI thread's figures
    // are the program's alone.
    QThread balanceThread;
    balanceThread.start();
    QObject balanceSide;
    balanceSide.moveToThread(&balanceThread);
    std::unique_ptr<sim::PtyBalance> balance;
    QMetaObject::invokeMethod(
        &balanceSide, [&] { balance = test::makeBalance(); }, Qt::BlockingQueuedConnection);

    // The program's side: shared state, receive handler, the response frame and pane.
    test::Rig rig(balance->slavePath());
    QWidget window;
    auto *frame = new ResponseFrame(QStringLiteral("Response"), &window);
    auto *view = new ResponseView(rig.log.response(), frame);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    (new QVBoxLayout(frame))->addWidget(view);
    (new QVBoxLayout(&window))->addWidget(frame);
    QObject::connect(&rig.captions, &FrameCaptions::captionsChanged, frame,
                     [&] { frame->setTitle(rig.captions.frameInputCaption()); });
    window.resize(800, 500);
    if (shown)
        window.show();
    rig.options.forward.setChecked(forward);
    rig.openPort(kSettings);
    pumpUntil([] { return false; }, 300);
    const qint64 emptyRss = bench::residentBytes();

    // Handler time per event: timestamps around the receive handler, which gets each event,
    // a receive event's bytes with it, as one notification. A receive event that leaves its
    // bytes to a later one is not counted.
    QObject::disconnect(&rig.port, nullptr, &rig.receiveHandler, nullptr);
    QElapsedTimer handlerTimer;
    std::vector<double> handlerMs;
    QObject::connect(&rig.port, &CommPort::portEvent, [&] { handlerTimer.start(); });
    rig.receiveHandler.connectPort();
    QObject::connect(&rig.port, &CommPort::portEvent, [&](const PortEvent &event) {
        if (event.commEvent != CommPort::comEvReceive || event.input != PortEvent::Input::Kept)
            handlerMs.push_back(msSince(handlerTimer));
    });

    // --- 1. The stream --------------------------------------------------------------------------
    bench::printNote(
        QStringLiteral("bench_receive 1: %1 s of weight lines at %2 bytes/s through %3 "
                       "(%4), response pane %5, forwarding %6")
            .arg(seconds)
            .arg(kLineBytesPerSecond)
            .arg(balance->slavePath(), kSettings,
                 shown ? QStringLiteral("shown") : QStringLiteral("hidden"),
                 forward ? QStringLiteral("on (keystrokes recorded)") : QStringLiteral("off")));
    WeightStream stream;
    QByteArray sent;
    QTimer *pace = nullptr;
    QElapsedTimer streamClock;
    QMetaObject::invokeMethod(
        &balanceSide,
        [&] {
            pace = new QTimer;
            pace->setTimerType(Qt::PreciseTimer);
            pace->setInterval(kPaceMs);
            QObject::connect(pace, &QTimer::timeout, [&] {
                const auto due = static_cast<qsizetype>(static_cast<double>(streamClock.elapsed()) *
                                                        kLineBytesPerSecond / 1000.0);
                if (due > sent.size()) {
                    const QByteArray bytes = stream.take(due - sent.size());
                    sent.append(bytes);
                    balance->send(bytes);
                }
            });
            streamClock.start();
            pace->start();
        },
        Qt::BlockingQueuedConnection);

    std::vector<double> probeDelays;
    QElapsedTimer probeClock;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        probeDelays.push_back(std::max(0.0, msSince(probeClock) - kProbeMs));
        probeClock.start();
    });
    handlerMs.clear();
    const bench::CpuSample before = bench::sampleCpu();
    QElapsedTimer wall;
    wall.start();
    probeClock.start();
    probe.start(kProbeMs);
    pumpUntil([&] { return wall.elapsed() >= static_cast<qint64>(seconds * 1000); },
              static_cast<int>(seconds * 1000) + 1000);
    probe.stop();
    const double wallSeconds = msSince(wall) / 1000.0;
    const bench::CpuSample after = bench::sampleCpu();
    qsizetype sentBytes = 0;
    QMetaObject::invokeMethod(
        &balanceSide,
        [&] {
            pace->stop();
            delete pace;
            sentBytes = sent.size();
        },
        Qt::BlockingQueuedConnection);
    const bool complete = pumpUntil([&] { return rig.log.response().size() >= sentBytes; }, 5000);

    bench::printFigure(QStringLiteral("bytes sent"), static_cast<double>(sentBytes), QString());
    bench::printFigure(QStringLiteral("bytes in the response text"),
                       static_cast<double>(rig.log.response().size()), QString(),
                       QStringLiteral("all of them"));
    bench::printNote(QStringLiteral("  response text identical to what was sent: %1")
                         .arg(complete && rig.log.response().bytes() == sent ? "yes" : "NO"));
    bench::printFigure(QStringLiteral("receive events handled"),
                       static_cast<double>(handlerMs.size()), QString());
    bench::printFigure(QStringLiteral("CPU, UI thread"),
                       100.0 * (after.threadSeconds - before.threadSeconds) / wallSeconds,
                       QStringLiteral("% core"));
    bench::printFigure(QStringLiteral("CPU, process (with the balance's thread)"),
                       100.0 * (after.processSeconds - before.processSeconds) / wallSeconds,
                       QStringLiteral("% core"));
    bench::printFigure(QStringLiteral("receive handler per event, median"),
                       bench::percentile(handlerMs, 0.5), QStringLiteral("ms"));
    bench::printFigure(QStringLiteral("receive handler per event, worst"),
                       bench::percentile(handlerMs, 1.0), QStringLiteral("ms"));
    bench::printFigure(QStringLiteral("10 ms timer late by, 99th percentile"),
                       bench::percentile(probeDelays, 0.99), QStringLiteral("ms"));
    bench::printFigure(QStringLiteral("10 ms timer late by, worst"),
                       bench::percentile(probeDelays, 1.0), QStringLiteral("ms"),
                       QStringLiteral("window responsive"));

    // --- 2. A million lines
    // -----------------------------------------------------------------------
    rig.receiveHandler.Clear_Received();
    rig.keystrokes.keys.clear();
    rig.keystrokes.waits.clear();
    bench::printNote(QStringLiteral("bench_receive 2: %1 weight lines appended straight to the "
                                    "response text (1000 lines a piece, not through the port), "
                                    "then one more piece")
                         .arg(lines));
    QByteArray chunk;
    for (int i = 0; i < 1000; ++i)
        chunk.append(sim::BalanceModel::weightLine(-12.345 + 0.001 * i));
    QElapsedTimer fill;
    fill.start();
    for (qint64 n = 0; n < lines; n += 1000) {
        rig.log.response().append(
            n + 1000 <= lines ? chunk : chunk.left((lines - n) * chunk.size() / 1000));
        rig.log.countReceived(chunk.size());
        if (n % 100000 == 0)
            QCoreApplication::processEvents();
    }
    const double fillMs = msSince(fill);
    pumpUntil([] { return false; }, 100);
    const qint64 fullRss = bench::residentBytes();
    bench::printFigure(QStringLiteral("lines in the text"),
                       static_cast<double>(rig.log.response().lineCount() - 1), QString());
    bench::printFigure(QStringLiteral("filling rate"),
                       static_cast<double>(rig.log.response().size()) / 1e6 / (fillMs / 1000.0),
                       QStringLiteral("MB/s"));

    // One more piece, straight into the text (the text's index and the pane's bookkeeping).
    std::vector<double> appendMs;
    for (int i = 0; i < 1000; ++i) {
        const QByteArray piece = sim::BalanceModel::weightLine(1.0 + 0.001 * i);
        QElapsedTimer t;
        t.start();
        rig.log.response().append(piece);
        appendMs.push_back(msSince(t));
        if (i % 50 == 0)
            QCoreApplication::processEvents();
    }
    bench::printFigure(QStringLiteral("append one line to the text, median"),
                       bench::percentile(appendMs, 0.5), QStringLiteral("ms"));
    bench::printFigure(QStringLiteral("append one line to the text, worst of 1000"),
                       bench::percentile(appendMs, 1.0), QStringLiteral("ms"),
                       QStringLiteral("under 1 ms"));

    // One more piece through the port and the receive handler.
    handlerMs.clear();
    for (int i = 0; i < 100; ++i) {
        const QByteArray line = sim::BalanceModel::weightLine(2.0 + 0.001 * i);
        QMetaObject::invokeMethod(&balanceSide, [&, line] { balance->send(line); });
        const qsizetype want = rig.log.response().size() + line.size();
        pumpUntil([&] { return rig.log.response().size() >= want; }, 2000);
    }
    bench::printFigure(QStringLiteral("receive handler for one line, median"),
                       bench::percentile(handlerMs, 0.5), QStringLiteral("ms"));
    bench::printFigure(QStringLiteral("receive handler for one line, worst"),
                       bench::percentile(handlerMs, 1.0), QStringLiteral("ms"),
                       QStringLiteral("under 1 ms"));

    // The pane shows the end of a million lines.
    pumpUntil([] { return false; }, 100);
    std::vector<double> paintMs;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer t;
        t.start();
        view->viewport()->repaint();
        paintMs.push_back(msSince(t));
    }
    bench::printFigure(QStringLiteral("repaint of the pane at the end, median"),
                       bench::percentile(paintMs, 0.5), QStringLiteral("ms"));

    const double textBytes = static_cast<double>(rig.log.response().size());
    const double above = static_cast<double>(fullRss - emptyRss);
    bench::printFigure(QStringLiteral("response text size"), textBytes / 1e6, QStringLiteral("MB"));
    bench::printFigure(QStringLiteral("resident memory of the empty program"),
                       static_cast<double>(emptyRss) / 1e6, QStringLiteral("MB"));
    bench::printFigure(QStringLiteral("resident memory above it, full"), above / 1e6,
                       QStringLiteral("MB"));
    bench::printFigure(QStringLiteral("memory above the empty program / text size"),
                       above / textBytes, QStringLiteral("x"), QStringLiteral("within 3 x"));

    // --- 3. A long line without a line end
    // --------------------------------------------------------
    bench::printNote(QStringLiteral("bench_receive 3: a line of %1 bytes without a line end, "
                                    "appended in 4 KB pieces straight to the response text")
                         .arg(longLine));
    rig.receiveHandler.Clear_Received();
    constexpr qsizetype kPiece = 4096;
    QByteArray piece(kPiece, Qt::Uninitialized);
    for (qsizetype i = 0; i < kPiece; ++i)
        piece[i] = static_cast<char>(0x20 + i % 0x5F);
    appendMs.clear();
    for (qint64 n = 0; n < longLine; n += kPiece) {
        QElapsedTimer t;
        t.start();
        rig.log.response().append(piece);
        appendMs.push_back(msSince(t));
        QCoreApplication::processEvents();
    }
    pumpUntil([] { return false; }, 100);
    bench::printFigure(QStringLiteral("append a 4 KB piece, worst"),
                       bench::percentile(appendMs, 1.0), QStringLiteral("ms"));
    const auto paintMedian = [&] {
        std::vector<double> ms;
        for (int i = 0; i < 30; ++i) {
            QElapsedTimer t;
            t.start();
            view->viewport()->repaint();
            ms.push_back(msSince(t));
        }
        return bench::percentile(ms, 0.5);
    };
    bench::printFigure(QStringLiteral("repaint, at the line's start"), paintMedian(),
                       QStringLiteral("ms"));
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    bench::printFigure(QStringLiteral("repaint, at the line's end"), paintMedian(),
                       QStringLiteral("ms"));
    view->selectAll();
    bench::printFigure(QStringLiteral("repaint, all selected"), paintMedian(),
                       QStringLiteral("ms"));

    // The balance goes in its own thread, where its notifiers live.
    QMetaObject::invokeMethod(
        &balanceSide, [&] { balance.reset(); }, Qt::BlockingQueuedConnection);
    balanceThread.quit();
    balanceThread.wait();
    return 0;
}
