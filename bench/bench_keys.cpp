// SPDX-License-Identifier: MIT

// Keystroke latency: from a weight line arriving at the pseudo-terminal to its last keystroke
// (the Enter) accepted by the X server; first as plain typing, then with the focus guard (a look
// at the X input focus at each line's start and before its Enter) and the typing log on, typing
// into a named window of the bench's own that has the focus.
//
// With --wayland the same on a headless sway of the bench's own (run by the tests' user when the
// bench runs as root): the virtual-keyboard output types into the tests' observer window, and an
// Enter counts as accepted when the compositor has answered the sync after it.
//
// The program's parts run as in production: the serial component on the pseudo-terminal with the
// simulated balance, the receive handler, the forwarding filter and the X11 keystroke output,
// typing into an X server of the bench's own (Xvfb). Time runs from just before the balance side
// writes the line(s) to just after the Enter keystroke's wait returns (the server has handled the
// keystrokes then).
//
//   bench_keys [--lines N] [--bursts N] [--wayland]
//     --lines   single lines measured, one at a time (default 500)
//     --bursts  bursts of 100 lines, each written at once (default 20)
//     --wayland the virtual keyboard on headless sway instead of XTEST on Xvfb

#include "benchsupport.h"
#include "core/keystring.h"
#include "core/keystrokeoutput.h"
#include "e2e/xserver.h"
#include "logfiles/typinglog.h"
#include "platform/backends.h"
#include "serial/systemclock.h"
#include "support/testsupport.h"
#include "wayland/swaysession.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <unistd.h>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace rz;

namespace {

constexpr int kDefaultLines = 500;
constexpr int kDefaultBursts = 20;
constexpr int kBurstLines = 100;
// Lines measured before the figures count: the layout is read, the pty settles.
constexpr int kWarmUpLines = 20;
const QByteArray kWeightLine = "  -12.345 g\r\n";

// The keystroke output of the platform, noting when each Enter has been accepted.
class TimedKeystrokes : public KeystrokeOutput
{
public:
    TimedKeystrokes(std::unique_ptr<KeystrokeOutput> inner, const QElapsedTimer &clock)
        : m_inner(std::move(inner)), m_clock(clock)
    {
    }
    void sendKeys(const QString &keys, bool wait) override
    {
        m_inner->sendKeys(keys, wait);
        if (KeyString::isEnter(keys))
            enterAtNs.push_back(m_clock.nsecsElapsed());
    }
    bool available() const override { return m_inner->available(); }
    QString reason() const override { return m_inner->reason(); }

    std::vector<qint64> enterAtNs;

private:
    std::unique_ptr<KeystrokeOutput> m_inner;
    const QElapsedTimer &m_clock;
};

// A window of another application, as the weights' target: named, with its process and machine,
// and given the keyboard focus.
class TargetWindow
{
public:
    TargetWindow() : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        const Window root = DefaultRootWindow(m_display);
        m_window = XCreateSimpleWindow(m_display, root, 0, 0, 300, 200, 0, 0, 0);
        const char title[] = "Book1 - Sheet, \"weights\"";
        XStoreName(m_display, m_window, title);
        XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_NAME", False),
                        XInternAtom(m_display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(title), int(sizeof title - 1));
        const long pid = ::getpid();
        XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_PID", False),
                        XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&pid), 1);
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        XTextProperty machine{};
        char *hostList[] = {host};
        if (XStringListToTextProperty(hostList, 1, &machine)) {
            XSetWMClientMachine(m_display, m_window, &machine);
            XFree(machine.value);
        }
        XMapWindow(m_display, m_window);
        XSync(m_display, False);
    }
    ~TargetWindow()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    TargetWindow(const TargetWindow &) = delete;
    TargetWindow &operator=(const TargetWindow &) = delete;

    void focus()
    {
        if (!m_display)
            return;
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        XSync(m_display, False);
    }

private:
    Display *m_display;
    Window m_window = 0;
};

void printStats(const QString &what, const std::vector<double> &ms, const QString &goal)
{
    bench::printFigure(what + QStringLiteral(", median"), bench::percentile(ms, 0.5),
                       QStringLiteral("ms"), goal);
    bench::printFigure(what + QStringLiteral(", 90th percentile"), bench::percentile(ms, 0.9),
                       QStringLiteral("ms"));
    bench::printFigure(what + QStringLiteral(", 99th percentile"), bench::percentile(ms, 0.99),
                       QStringLiteral("ms"));
}

} // namespace

int main(int argc, char *argv[])
{
    bool wayland = false;
    for (int i = 1; i < argc; ++i)
        wayland = wayland || QByteArray(argv[i]) == "--wayland";
    e2e::XServer server;
    QString error;
    if (!wayland) {
        if (!server.start(&error)) {
            bench::printNote(QStringLiteral("no X server: ") + error);
            return 1;
        }
        qputenv("DISPLAY", server.display().toLocal8Bit());
        qunsetenv("WAYLAND_DISPLAY");
    }
    QCoreApplication app(argc, argv);
    // Wayland: sway and the target window, which has the focus; the bench itself connects to
    // the compositor's socket by its path.
    std::unique_ptr<wl::SwaySession> session;
    std::unique_ptr<QProcess> observer;
    if (wayland) {
        const QString missing = wl::SwaySession::missingTool();
        if (!missing.isEmpty()) {
            bench::printNote(missing);
            return 1;
        }
        session = std::make_unique<wl::SwaySession>();
        if (!session->start({}, &error)) {
            bench::printNote(QStringLiteral("no sway: ") + error);
            return 1;
        }
        QProcessEnvironment env;
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        observer =
            session->launch(QStringLiteral(REREZER_OBSERVER), {QStringLiteral("target")}, env);
        observer->setStandardOutputFile(QProcess::nullDevice());
        if (session->waitForWindow(observer->processId()).isEmpty() ||
            !session->focusProcess(observer->processId())) {
            bench::printNote(QStringLiteral("the target window did not show"));
            return 1;
        }
        qunsetenv("DISPLAY");
        qputenv("WAYLAND_DISPLAY", QFile::encodeName(session->waylandSocket()));
    }
    QCommandLineParser parser;
    parser.addOption(
        {QStringLiteral("lines"), QStringLiteral("Single lines."), QStringLiteral("N")});
    parser.addOption(
        {QStringLiteral("bursts"), QStringLiteral("Bursts of 100."), QStringLiteral("N")});
    parser.addOption(
        {QStringLiteral("wayland"), QStringLiteral("Headless sway, virtual keyboard.")});
    parser.process(app);
    const int lines =
        static_cast<int>(bench::numberOption(parser, QStringLiteral("lines"), kDefaultLines));
    const int bursts =
        static_cast<int>(bench::numberOption(parser, QStringLiteral("bursts"), kDefaultBursts));

    QElapsedTimer clock;
    clock.start();
    SystemClock programClock;
    TimedKeystrokes keys(makeKeystrokeOutput(programClock), clock);
    if (!keys.available()) {
        bench::printNote(QStringLiteral("typing is off: ") + keys.reason());
        return 1;
    }
    // The program's parts on a pseudo-terminal with the simulated balance, typing for real.
    test::BalanceLine line(nullptr, &keys);
    auto &balance = line.balance;
    test::RecordingMessageBoxes &boxes = line.rig.boxes;

    // Sends the bytes and handles events until `enters` more Enter keystrokes were accepted;
    // the moment of sending.
    const auto deliver = [&](const QByteArray &bytes, std::size_t enters) {
        const std::size_t target = keys.enterAtNs.size() + enters;
        const qint64 sentAt = clock.nsecsElapsed();
        balance->send(bytes);
        while (keys.enterAtNs.size() < target)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return sentAt;
    };

    const QString into = wayland ? QStringLiteral("headless sway's virtual keyboard")
                                 : QStringLiteral("Xvfb ") + server.display();
    bench::printNote(QStringLiteral("weight line \"%1\" at 9600 baud on a pseudo-terminal, typed "
                                    "into %2; %3 single lines, %4 bursts of %5")
                         .arg(QString::fromLatin1(kWeightLine.trimmed()), into)
                         .arg(lines)
                         .arg(bursts)
                         .arg(kBurstLines));
    const auto measure = [&](const QString &what) {
        for (int i = 0; i < kWarmUpLines; ++i)
            deliver(kWeightLine, 1);

        std::vector<double> single;
        for (int i = 0; i < lines; ++i) {
            const qint64 sentAt = deliver(kWeightLine, 1);
            single.push_back(static_cast<double>(keys.enterAtNs.back() - sentAt) / 1e6);
        }

        std::vector<double> perLine;
        std::vector<double> wholeBurst;
        const QByteArray burst = kWeightLine.repeated(kBurstLines);
        for (int b = 0; b < bursts; ++b) {
            const qint64 sentAt = deliver(burst, kBurstLines);
            for (auto it = keys.enterAtNs.end() - kBurstLines; it != keys.enterAtNs.end(); ++it)
                perLine.push_back(static_cast<double>(*it - sentAt) / 1e6);
            wholeBurst.push_back(static_cast<double>(keys.enterAtNs.back() - sentAt) / 1e6);
        }

        printStats(what + QStringLiteral(": single line, arrival to Enter accepted"), single,
                   QStringLiteral("< 2 ms"));
        printStats(what + QStringLiteral(": burst of 100, arrival to each line's Enter accepted"),
                   perLine, QString());
        bench::printFigure(what +
                               QStringLiteral(": burst of 100, arrival to the last Enter, median"),
                           bench::percentile(wholeBurst, 0.5), QStringLiteral("ms"));
        bench::printFigure(
            what + QStringLiteral(": burst of 100, arrival to the last Enter, 99th percentile"),
            bench::percentile(wholeBurst, 0.99), QStringLiteral("ms"));
    };

    std::unique_ptr<TargetWindow> target;
    if (!wayland) {
        target = std::make_unique<TargetWindow>();
        target->focus();
    }
    measure(QStringLiteral("plain typing"));

    // The focus guard with the window system's answer, our own window ids listed as the program
    // lists them (a handful), and every line logged to a file.
    const auto focusProbe = makeFocusProbe([] { return QList<quintptr>{1, 2, 3, 4}; });
    line.rig.focus.answering = focusProbe.get();
    QTemporaryDir logDir;
    line.rig.run.setTypingLogFile(logDir.filePath(QStringLiteral("typing-log.csv")));
    line.rig.options.typingLog.setChecked(true);
    TypingLog log(line.rig.run, line.rig.receiveHandler, line.rig.store);
    measure(QStringLiteral("focus guard and typing log"));
    QFile written(line.rig.run.typingLogFile());
    if (written.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> rows = written.readAll().split('\n');
        bench::printNote(QStringLiteral("typing log: %1 lines; the last: %2")
                             .arg(rows.size() - 2)
                             .arg(QString::fromUtf8(rows.value(rows.size() - 2).trimmed())));
    }
    if (!boxes.shown.isEmpty())
        bench::printNote(QStringLiteral("a box was shown: ") + boxes.shown.first().text);
    if (observer)
        e2e::endProcess(*observer);
    return 0;
}
