// SPDX-License-Identifier: MIT

// Keystroke latency through the desktop portal (GNOME, KDE): from a weight line arriving at the
// pseudo-terminal, and from its first key sent to the portal, to its Enter accepted by the
// target window (a native Wayland window of another program, which reports each line entered).
//
// The program's parts run as in production: the serial component on the pseudo-terminal with the
// simulated balance, the receive handler, the forwarding filter and the portal's keystroke output.
// The desktop is headless and of the bench's own (tests/portal/portal-session.sh); on GNOME the
// bench allows the desktop's dialog as the tests do.
//
//   bench_keys_portal [--desktop kde|gnome] [--lines N]
//     --desktop  the desktop to start (default kde)
//     --lines    lines measured, one at a time (default 200)

#include "benchsupport.h"
#include "core/keystring.h"
#include "core/keystrokeoutput.h"
#include "platform/wayland/portalbackends.h"
#include "platform/wayland/portalkeystrokes.h"
#include "portal/portalrig.h"
#include "serial/systemclock.h"
#include "support/testsupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <vector>

using namespace rz;
using State = wayland::PortalKeystrokeOutput::SessionState;

namespace {

constexpr int kDefaultLines = 200;
// Lines typed before the figures count.
constexpr int kWarmUpLines = 10;
const QByteArray kWeightLine = "  -12.345 g\r\n";

// The portal's output, noting when each line's first key went out.
class TimedKeystrokes : public KeystrokeOutput
{
public:
    TimedKeystrokes(KeystrokeOutput &inner, const QElapsedTimer &clock)
        : m_inner(inner), m_clock(clock)
    {
    }
    void sendKeys(const QString &keys, bool wait) override
    {
        if (!m_lineOpen)
            firstKeyAtNs.push_back(m_clock.nsecsElapsed());
        m_lineOpen = !KeyString::isEnter(keys);
        m_inner.sendKeys(keys, wait);
    }
    bool available() const override { return m_inner.available(); }
    QString reason() const override { return m_inner.reason(); }

    std::vector<qint64> firstKeyAtNs;

private:
    KeystrokeOutput &m_inner;
    const QElapsedTimer &m_clock;
    bool m_lineOpen = false;
};

} // namespace

int main(int argc, char *argv[])
{
    // Outside a desktop session: start one of the bench's own and run in it.
    if (qEnvironmentVariableIsEmpty("RZ_DESKTOP") &&
        qEnvironmentVariableIsEmpty("RZ_SESSION_ERROR")) {
        QByteArray desktop = "kde";
        for (int i = 1; i + 1 < argc; ++i) {
            if (qstrcmp(argv[i], "--desktop") == 0)
                desktop = argv[i + 1];
        }
        std::vector<char *> args{const_cast<char *>(PORTAL_SESSION), desktop.data()};
        args.insert(args.end(), argv, argv + argc);
        args.push_back(nullptr);
        // The target window by its path, which the session script makes reachable for its user.
        ::setenv("RZ_WLOBSERVER", WLOBSERVER, 0);
        ::execv(PORTAL_SESSION, args.data());
        std::perror("bench_keys_portal: " PORTAL_SESSION);
        return 1;
    }

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption(
        {QStringLiteral("desktop"), QStringLiteral("kde or gnome."), QStringLiteral("name")});
    parser.addOption({QStringLiteral("lines"), QStringLiteral("Lines."), QStringLiteral("N")});
    parser.process(app);
    const int lines =
        static_cast<int>(bench::numberOption(parser, QStringLiteral("lines"), kDefaultLines));
    const QString sessionError = qEnvironmentVariable("RZ_SESSION_ERROR");
    if (!sessionError.isEmpty()) {
        bench::printNote(QStringLiteral("no desktop: ") + sessionError);
        return 1;
    }
    const QString desktop = qEnvironmentVariable("RZ_DESKTOP");

    test::MutterKeyboard mutter;
    QString error;
    if (desktop == QLatin1String("gnome") && !mutter.start(&error)) {
        bench::printNote(QStringLiteral("no keyboard on the GNOME seat: ") + error);
        return 1;
    }
    test::Observer observer;
    if (!observer.start(QStringLiteral(WLOBSERVER))) {
        bench::printNote(QStringLiteral("the target window did not get the focus"));
        return 1;
    }

    SystemClock programClock;
    wayland::PortalKeystrokeOutput portal(wayland::PortalTokenStore{}, programClock);
    if (desktop == QLatin1String("gnome")) {
        test::waitUntil([&] { return observer.lastState() == QLatin1String("STATE:2"); },
                        test::kDesktopMs);
        QTest::qWait(500);
        mutter.acceptDialog();
    }
    test::waitUntil(
        [&] {
            return portal.state() == State::Open || portal.state() == State::Failed ||
                   portal.state() == State::Refused;
        },
        test::kDesktopMs);
    test::waitUntil([&] { return observer.focused(); }, test::kDesktopMs);
    if (!portal.available()) {
        bench::printNote(QStringLiteral("typing is off: ") + portal.reason());
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    TimedKeystrokes keys(portal, clock);
    test::BalanceLine line(nullptr, &keys);
    std::vector<qint64> enteredAtNs;
    QObject::connect(&observer.process(), &QProcess::readyReadStandardOutput, [&] {
        // The observer's reader runs first (connected first) and collects the lines.
        const qsizetype entered = observer.entered().size();
        while (qsizetype(enteredAtNs.size()) < entered)
            enteredAtNs.push_back(clock.nsecsElapsed());
    });

    bench::printNote(QStringLiteral("weight line \"%1\" at 9600 baud on a pseudo-terminal, typed "
                                    "through the desktop portal (%2, headless) into a Wayland "
                                    "window; %3 lines, one at a time")
                         .arg(QString::fromLatin1(kWeightLine.trimmed()), desktop)
                         .arg(lines));
    std::vector<double> fromArrival;
    std::vector<double> fromFirstKey;
    for (int i = 0; i < kWarmUpLines + lines; ++i) {
        const std::size_t target = enteredAtNs.size() + 1;
        const qint64 sentAt = clock.nsecsElapsed();
        line.balance->send(kWeightLine);
        if (!test::waitUntil([&] { return enteredAtNs.size() >= target; }, 10000)) {
            bench::printNote(QStringLiteral("a line did not arrive: ") + portal.reason());
            return 1;
        }
        if (i < kWarmUpLines)
            continue;
        fromArrival.push_back(static_cast<double>(enteredAtNs.back() - sentAt) / 1e6);
        fromFirstKey.push_back(static_cast<double>(enteredAtNs.back() - keys.firstKeyAtNs.back()) /
                               1e6);
    }
    const QStringList entered = observer.entered();
    const QString expected = entered.isEmpty() ? QString() : entered.first();
    const auto wrong = std::count_if(entered.begin(), entered.end(),
                                     [&](const QString &e) { return e != expected; });
    bench::printNote(QStringLiteral("lines entered: %1, as \"%2\"; different from it: %3")
                         .arg(entered.size())
                         .arg(expected)
                         .arg(wrong));
    const QString what = QStringLiteral("portal (%1)").arg(desktop);
    bench::printFigure(what + QStringLiteral(": first key sent to Enter accepted, median"),
                       bench::percentile(fromFirstKey, 0.5), QStringLiteral("ms"));
    bench::printFigure(what + QStringLiteral(": first key sent to Enter accepted, 90th percentile"),
                       bench::percentile(fromFirstKey, 0.9), QStringLiteral("ms"));
    bench::printFigure(what + QStringLiteral(": line arrival to Enter accepted, median"),
                       bench::percentile(fromArrival, 0.5), QStringLiteral("ms"));
    bench::printFigure(what + QStringLiteral(": line arrival to Enter accepted, 90th percentile"),
                       bench::percentile(fromArrival, 0.9), QStringLiteral("ms"));
    return 0;
}
