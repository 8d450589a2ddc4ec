// SPDX-License-Identifier: MIT

// The desktop portal's backends on real desktops, headless: GNOME (mutter with the GNOME portal)
// and KDE (kwin_wayland with the KDE portal). Run by portal-session.sh inside a session of its
// own (RZ_DESKTOP names it); the weights come from the simulated balance on a pseudo-terminal
// through the program's receive handler and forwarding, and are typed through the portal into a
// native Wayland window of another program (wlobserver), which reports what it receives.
#include "core/keystrokeoutput.h"
#include "platform/printkeycatcher.h"
#include "platform/wayland/portalbackends.h"
#include "platform/wayland/portalkeystrokes.h"
#include "portal/portalrig.h"
#include "serial/systemclock.h"
#include "serial/weighttyping.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QTest>
#include <csignal>

using namespace rz;
using rz::test::MutterKeyboard;
using rz::test::Observer;
using wayland::PortalKeystrokeOutput;
using State = PortalKeystrokeOutput::SessionState;

namespace {

// Qt's key codes as the observer prints them.
const QString kObservedF10 = QStringLiteral("KEY:1000039:");
const QString kObservedF12 = QStringLiteral("KEY:100003b:");
constexpr quint32 kKeysymF10 = 0xffc7;
// How long the desktop's dialog may take from taking the focus to taking keys.
constexpr int kDialogReadyMs = 1000;
// How long an F12 pressed after the print key's session was closed is given to reach the window
// before it is pressed again.
constexpr int kPressAgainMs = 1000;
constexpr quint32 kKeysymF12 = 0xffc9;
constexpr quint32 kKeysymShiftL = 0xffe1;
constexpr quint32 kKeysymControlL = 0xffe3;

const QString kRefused = QStringLiteral(
    "the desktop did not allow remote interaction; turn Forward on again to be asked again");

} // namespace

// Each test runs on one desktop; the others skip it.
#define NEED_DESKTOP(name)                                                                         \
    if (m_desktop != QLatin1String(name))                                                          \
    QSKIP("for another desktop")

class TestPortal : public QObject
{
    Q_OBJECT

private:
    QString m_desktop = qEnvironmentVariable("RZ_DESKTOP");
    SystemClock m_clock;
    Observer m_observer;
    MutterKeyboard m_mutter;
    QList<TypedLine> m_records;

    // token: where the desktop's restore token is kept, as the program keeps it in its settings
    // between runs; without, none is kept.
    std::unique_ptr<PortalKeystrokeOutput> makeOutput(QString *token = nullptr)
    {
        wayland::PortalTokenStore tokens;
        tokens.load = [token] { return token ? *token : QString(); };
        tokens.save = [token](const QString &t) {
            if (token)
                *token = t;
        };
        std::unique_ptr<KeystrokeOutput> made = wayland::makePortalKeystrokeOutput(tokens, m_clock);
        auto *output = dynamic_cast<PortalKeystrokeOutput *>(made.get());
        if (!output)
            return nullptr;
        made.release();
        return std::unique_ptr<PortalKeystrokeOutput>(output);
    }

    // The program's side on a pseudo-terminal, typing through output, its typing log recorded.
    std::unique_ptr<test::BalanceLine> makeLine(KeystrokeOutput &output)
    {
        auto line = std::make_unique<test::BalanceLine>(nullptr, &output);
        line->rig.options.typingLog.setChecked(true);
        m_records.clear();
        QObject::connect(&line->rig.receiveHandler.typing, &WeightTyping::lineDone,
                         [this](const TypedLine &l) { m_records.append(l); });
        return line;
    }

    // Waits until the desktop's dialog has taken the focus from the observer.
    bool waitForDialog()
    {
        return test::waitUntil([this] { return m_observer.lastState() == "STATE:2"; },
                               test::kDesktopMs);
    }

    // Waits until the desktop's dialog has the focus, then gives it the moment it takes from
    // having the focus to taking keys (a key pressed at once may be lost). Nothing outside the
    // dialog tells that moment: the compositor lists no windows to the test session, nothing but
    // the dialog sees its widgets, and its keys change nothing the test can see until Share or
    // Escape answers it. So this pause stays, and only once the dialog is seen to have the focus.
    bool waitForDialogKeys()
    {
        if (!waitForDialog())
            return false;
        QTest::qWait(kDialogReadyMs);
        return true;
    }

    // Declines the desktop's dialog as a user would: Escape, and Escape again where the dialog
    // was not ready for the one before; done when the session has left Opening.
    void declineWhenAsked(PortalKeystrokeOutput &output)
    {
        const auto answered = [&] { return output.state() != State::Opening; };
        for (int i = 0; i < 5 && !answered(); ++i) {
            // The dialog has the focus, or the desktop has answered meanwhile.
            test::waitUntil([&] { return answered() || m_observer.lastState() == "STATE:2"; },
                            test::kDesktopMs);
            if (answered() || !waitForDialogKeys())
                return;
            m_mutter.cancelDialog();
            test::waitUntil(answered, 3000);
        }
    }

    // Presses F10, a key no weight holds, through the session after whatever it was given to
    // type, and waits until it reaches the window. The program sends its key events to the
    // portal one at a time, in order, and the desktop hands them to the window in that order:
    // once the marker has come, every key typed before it has too, and a line that was to come
    // has come.
    bool markerArrives(PortalKeystrokeOutput &output)
    {
        const qsizetype seen = m_observer.keyCount(kObservedF10);
        return output.pressAndRelease(kKeysymF10, true) &&
               test::waitUntil([&] { return m_observer.keyCount(kObservedF10) > seen; },
                               test::kDesktopMs);
    }

    // The same without a session (none open, or the desktop's side gone): F10 pressed on the
    // compositor's own keyboard once the observer has the focus. Whatever the compositor was
    // given before to hand to the window, it hands over first.
    bool compositorMarkerArrives()
    {
        if (!test::waitUntil([this] { return m_observer.focused(); }, test::kDesktopMs))
            return false;
        const qsizetype seen = m_observer.keyCount(kObservedF10);
        m_mutter.tapF10();
        return test::waitUntil([&] { return m_observer.keyCount(kObservedF10) > seen; },
                               test::kDesktopMs);
    }

    // A round trip to the portal on the program's own bus connection, its answer handled on the
    // event loop: what the program had begun on the event loop before it (asking the desktop
    // begins there), and the portal's answers to what it had sent before, have been handled.
    static bool portalRoundTrip()
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"),
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get.setArguments(
            {QStringLiteral("org.freedesktop.portal.RemoteDesktop"), QStringLiteral("version")});
        QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(get));
        bool answered = false;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished,
                         [&answered] { answered = true; });
        return test::waitUntil([&answered] { return answered; }, test::kDesktopMs) &&
               !watcher.isError();
    }

    bool waitForState(PortalKeystrokeOutput &output, State state)
    {
        // A session that failed or was declined stays so: no need to wait for the time.
        const auto settled = [&] {
            return output.state() == state || output.state() == State::Failed ||
                   output.state() == State::Refused;
        };
        if (test::waitUntil(settled, test::kDesktopMs) && output.state() == state)
            return true;
        qWarning().noquote() << "state" << int(output.state()) << "reason:" << output.reason()
                             << "observer:" << m_observer.lines.join(QLatin1Char(' '));
        return false;
    }

    // Ends the process that owns a name on the session's bus (one this session's bus started).
    static bool killService(const QString &name)
    {
        QDBusInterface bus(QStringLiteral("org.freedesktop.DBus"),
                           QStringLiteral("/org/freedesktop/DBus"),
                           QStringLiteral("org.freedesktop.DBus"));
        const QDBusReply<uint> pid = bus.call(QStringLiteral("GetConnectionUnixProcessID"), name);
        return pid.isValid() && ::kill(pid_t(pid.value()), SIGKILL) == 0;
    }

    // How often a window (the desktop's dialog) took the focus from the observer.
    qsizetype focusTaken() const { return m_observer.lines.count(QStringLiteral("STATE:2")); }

    // Answers the desktop's dialog as a user would, once it has come up and taken the focus.
    bool allowWhenAsked(PortalKeystrokeOutput &output, bool remember = false)
    {
        if (!waitForDialogKeys())
            return false;
        m_mutter.acceptDialog(remember);
        return waitForState(output, State::Open) &&
               test::waitUntil([this] { return m_observer.focused(); }, test::kDesktopMs);
    }

private slots:
    void initTestCase()
    {
        const QString error = qEnvironmentVariable("RZ_SESSION_ERROR");
        if (!error.isEmpty())
            QSKIP(qPrintable(error));
        if (m_desktop.isEmpty())
            QSKIP(qPrintable(test::missingTool(
                QStringLiteral("run by portal-session.sh, inside a desktop session"))));
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        // Without a desktop: no window to type into.
        if (m_desktop == QLatin1String("none"))
            return;
        if (m_desktop == QLatin1String("gnome")) {
            QString why;
            QVERIFY2(m_mutter.start(&why), qPrintable(why));
        }
        QVERIFY2(m_observer.start(QStringLiteral(WLOBSERVER)),
                 qPrintable(m_observer.lines.join(QLatin1Char('\n'))));
        QCOMPARE(m_observer.lines.first(), QStringLiteral("PLATFORM:wayland"));
    }

    // A session bus without the portal (a desktop that has none installed): typing and the
    // print key are off, each with a reason that says what to install or do; weights are not
    // typed, with that reason.
    void noPortal()
    {
        NEED_DESKTOP("none");
        auto output = makeOutput();
        QVERIFY(output);
        auto line = makeLine(*output);
        QVERIFY(waitForState(*output, State::Failed));
        QVERIFY(!output->available());
        QVERIFY2(output->reason().contains(QLatin1String("install xdg-desktop-portal")),
                 qPrintable(output->reason()));
        QVERIFY(line->deliver("  1.5 g\r\n"));
        QCOMPARE(m_records.size(), 1);
        QCOMPARE(m_records.at(0).status, TypedLine::Status::NotTyped);
        QVERIFY(m_records.at(0).note.contains(output->reason()));
        // Turning Forward on again tries again, and says the same.
        output->retry();
        QVERIFY(waitForState(*output, State::Failed));

        const auto grab = wayland::makePortalPrintKeyCatcher(m_clock);
        QCOMPARE(test::installPrintKey(*grab, [] {}), PrintKeyCatcher::Result::Failed);
        QVERIFY2(grab->reason().contains(QLatin1String("rerezer --print")),
                 qPrintable(grab->reason()));
    }

    // GNOME asks at the start: a weight that comes while its dialog is open is not typed, then
    // or later; once the user allows it, weights arrive exactly.
    void gnomeAskedThenTyped()
    {
        NEED_DESKTOP("gnome");
        auto output = makeOutput();
        QVERIFY(output);
        auto line = makeLine(*output);
        QVERIFY(waitForDialog());
        QCOMPARE(output->state(), State::Opening);
        QVERIFY(line->deliver("  1.111 g\r\n"));
        QCOMPARE(m_records.size(), 1);
        QCOMPARE(m_records.at(0).status, TypedLine::Status::NotTyped);
        QVERIFY2(m_records.at(0).note.contains(QLatin1String("being asked")),
                 qPrintable(m_records.at(0).note));

        QVERIFY(waitForDialogKeys());
        m_mutter.acceptDialog();
        QVERIFY(waitForState(*output, State::Open));
        QVERIFY(output->available());
        QVERIFY(test::waitUntil([this] { return m_observer.focused(); }, test::kDesktopMs));
        QVERIFY(line->deliver("  -12.345 g\r\n"));
        QVERIFY(line->deliver("0.5 g\r\n"));
        QVERIFY(m_observer.waitForEntered(2));
        QVERIFY(markerArrives(*output));
        QCOMPARE(m_observer.entered(), (QStringList{m_records.at(1).text, m_records.at(2).text}));
        QCOMPARE(m_records.at(1).status, TypedLine::Status::Typed);
        QCOMPARE(m_records.at(2).status, TypedLine::Status::Typed);
        QVERIFY(m_records.at(1).text.endsWith(QLatin1String("12,345")) ||
                m_records.at(1).text.endsWith(QLatin1String("12.345")));
        QVERIFY(m_records.at(1).text.startsWith(QLatin1Char('-')));
    }

    // The user declines: typing is off with the reason, nothing reaches the window, nothing
    // crashes; turning Forward on again asks again.
    void gnomeDeclinedThenAskedAgain()
    {
        NEED_DESKTOP("gnome");
        auto output = makeOutput();
        QVERIFY(output);
        auto line = makeLine(*output);
        const qsizetype before = m_observer.entered().size();
        QVERIFY(waitForDialog());
        declineWhenAsked(*output);
        QVERIFY(waitForState(*output, State::Refused));
        QVERIFY(!output->available());
        QCOMPARE(output->reason(), kRefused);
        QVERIFY(test::waitUntil([this] { return m_observer.focused(); }, test::kDesktopMs));
        QVERIFY(line->deliver("  2.5 g\r\n"));
        QCOMPARE(m_records.size(), 1);
        QCOMPARE(m_records.at(0).status, TypedLine::Status::NotTyped);
        QVERIFY2(m_records.at(0).note.contains(kRefused), qPrintable(m_records.at(0).note));
        // Still declined at the next weight: not asked again behind the user's back.
        QVERIFY(line->deliver("  2.6 g\r\n"));
        QVERIFY(portalRoundTrip());
        QCOMPARE(output->state(), State::Refused);

        output->retry();
        QVERIFY(allowWhenAsked(*output));
        QVERIFY(line->deliver("7.25 g\r\n"));
        QVERIFY(m_observer.waitForEntered(before + 1));
        QVERIFY(markerArrives(*output));
        QCOMPARE(m_observer.entered().mid(before), QStringList{m_records.last().text});
        QCOMPARE(m_records.last().status, TypedLine::Status::Typed);
    }

    // The answer remembered (the portal's persistent sessions, interface version 2): the first
    // start asks, and the user allows it and asks to have it remembered. The desktop gives a
    // token, which is kept; the next start types without asking, and keeps the token the desktop
    // gives then; a kept token the desktop no longer knows (the user took the permission back)
    // leads to one question, not to silence, and a new token.
    void gnomeRemembered()
    {
        NEED_DESKTOP("gnome");
        if (!m_mutter.dialogRemembers())
            QSKIP("this desktop's dialog does not offer to remember the answer (GNOME 43)");
        QString token;
        // A start that asks once: allowed and remembered, a weight typed, no second question.
        const auto askedOnce = [&](const QByteArray &weight) {
            const qsizetype asked = focusTaken();
            auto output = makeOutput(&token);
            auto line = makeLine(*output);
            return allowWhenAsked(*output, true) && focusTaken() == asked + 1 &&
                   typesOne(*line, weight) && focusTaken() == asked + 1;
        };
        QVERIFY(askedOnce("  8.25 g\r\n"));
        QVERIFY2(!token.isEmpty(), "the desktop gave no restore token for the remembered answer");
        // The second start: no dialog takes the focus, the session opens, weights are typed.
        {
            const qsizetype asked = focusTaken();
            auto output = makeOutput(&token);
            QVERIFY(output);
            auto line = makeLine(*output);
            // A dialog would keep Start from being answered, and the state from Open.
            QVERIFY(waitForState(*output, State::Open));
            QCOMPARE(focusTaken(), asked);
            QVERIFY(m_observer.focused());
            QVERIFY(typesOne(*line, "  9.25 g\r\n"));
            QVERIFY(!token.isEmpty());
        }
        // The user takes the permission back: the desktop forgets the token the program kept
        // (xdg-desktop-portal 1.20 gives a restored session's token back unchanged; deleting it
        // below fails unless the desktop holds it).
        const QString revoked = token;
        QDBusInterface store(QStringLiteral("org.freedesktop.impl.portal.PermissionStore"),
                             QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"),
                             QStringLiteral("org.freedesktop.impl.portal.PermissionStore"));
        const QDBusMessage deleted =
            store.call(QStringLiteral("Delete"), QStringLiteral("remote-desktop"), revoked);
        QVERIFY2(deleted.type() == QDBusMessage::ReplyMessage, qPrintable(deleted.errorMessage()));
        // The next start asks once, and once allowed types and keeps a new token.
        QVERIFY(askedOnce("  10.25 g\r\n"));
        QVERIFY(!token.isEmpty() && token != revoked);
    }

    // The portal goes away while typing is on: typing ends with a reason, the program goes on,
    // and the next weight asks the desktop again.
    void gnomePortalGoneThenAskedAgain()
    {
        NEED_DESKTOP("gnome");
        auto output = makeOutput();
        QVERIFY(output);
        auto line = makeLine(*output);
        QVERIFY(allowWhenAsked(*output));

        QVERIFY(killService(QStringLiteral("org.freedesktop.portal.Desktop")));
        QVERIFY(waitForState(*output, State::Closed));
        QVERIFY(output->reason().contains(QLatin1String("portal went away")));

        // The weight that finds it gone is not typed, and asks again.
        const qsizetype before = m_observer.entered().size();
        QVERIFY(line->deliver("  3.5 g\r\n"));
        QCOMPARE(m_records.last().status, TypedLine::Status::NotTyped);
        QVERIFY(allowWhenAsked(*output));
        QVERIFY(line->deliver("  4.5 g\r\n"));
        QVERIFY(m_observer.waitForEntered(before + 1));
        QVERIFY(markerArrives(*output));
        QCOMPARE(m_observer.entered().mid(before), QStringList{m_records.last().text});
    }

    // The desktop's side of the portal goes away (its GNOME backend, and with it the compositor's
    // remote-desktop session), which the portal does not tell: typing ends with a reason all the
    // same (the portal would take the keys and drop them). The portal cannot reach a backend
    // started anew, so asking again fails, with a reason, and nothing is typed.
    void gnomeBackendGone()
    {
        NEED_DESKTOP("gnome");
        auto output = makeOutput();
        QVERIFY(output);
        auto line = makeLine(*output);
        QVERIFY(allowWhenAsked(*output));
        const qsizetype before = m_observer.entered().size();
        QVERIFY(killService(QStringLiteral("org.freedesktop.impl.portal.desktop.gnome")));
        QVERIFY(waitForState(*output, State::Closed));
        QVERIFY(output->reason().contains(QLatin1String("portal went away")));
        // The weight that finds it gone is not typed, and asks again. What the desktop answers
        // depends on whether its bus has started the backend again by then: either the session
        // cannot be made (the reason names the step), or the user is asked once more.
        QVERIFY(line->deliver("  5.5 g\r\n"));
        QCOMPARE(m_records.last().status, TypedLine::Status::NotTyped);
        QVERIFY(test::waitUntil(
            [&] { return output->state() == State::Failed || m_observer.lastState() == "STATE:2"; },
            test::kDesktopMs));
        const bool askedAgain = output->state() != State::Failed;
        if (askedAgain)
            QCOMPARE(output->state(), State::Opening);
        else
            QVERIFY2(output->reason().contains(QLatin1String("CreateSession")),
                     qPrintable(output->reason()));
        QVERIFY(line->deliver("  6.5 g\r\n"));
        QCOMPARE(m_records.last().status, TypedLine::Status::NotTyped);
        // Asked again: the user declines, and nothing has been typed meanwhile.
        if (askedAgain) {
            declineWhenAsked(*output);
            QVERIFY(waitForState(*output, State::Refused));
        }
        QVERIFY(compositorMarkerArrives());
        QCOMPARE(m_observer.entered().size(), before);
    }

    // GNOME 43 has no global shortcuts: the print key says so, without a crash.
    void gnomePrintKeyFails()
    {
        NEED_DESKTOP("gnome");
        const auto grab = wayland::makePortalPrintKeyCatcher(m_clock);
        QCOMPARE(test::installPrintKey(*grab, [] {}), PrintKeyCatcher::Result::Failed);
        QVERIFY2(grab->reason().contains(QLatin1String("rerezer --print")),
                 qPrintable(grab->reason()));
    }

    // KDE asks nothing (Plasma 5 shows a notification). With a German layout first, a weight
    // that begins with '-' comes out right from the first key.
    void kdeTyped()
    {
        NEED_DESKTOP("kde");
        auto output = makeOutput();
        QVERIFY(output);
        auto line = makeLine(*output);
        QVERIFY(waitForState(*output, State::Open));
        QVERIFY(test::waitUntil([&] { return output->available(); }, test::kDesktopMs));
        const qsizetype before = m_observer.entered().size();
        QVERIFY(line->deliver("  -12.345 g\r\n"));
        QVERIFY(line->deliver("0.5 g\r\n"));
        QVERIFY(m_observer.waitForEntered(before + 2));
        QVERIFY(markerArrives(*output));
        QCOMPARE(m_records.size(), 2);
        QCOMPARE(m_observer.entered().mid(before),
                 (QStringList{m_records.at(0).text, m_records.at(1).text}));
        QVERIFY(m_records.at(0).text.startsWith(QLatin1Char('-')));
    }

    // With the second layout active, Plasma's portal would type in the first (Plasma 5, and
    // Plasma 6.3 too): the weight is not typed, and the reason says so; back on the first layout,
    // typing goes on.
    void kdeSecondLayoutSaysSo()
    {
        NEED_DESKTOP("kde");
        auto output = makeOutput();
        QVERIFY(output);
        auto line = makeLine(*output);
        QVERIFY(waitForState(*output, State::Open));
        QVERIFY(test::waitUntil([&] { return output->available(); }, test::kDesktopMs));
        QDBusInterface layouts(QStringLiteral("org.kde.keyboard"), QStringLiteral("/Layouts"),
                               QStringLiteral("org.kde.KeyboardLayouts"));
        QVERIFY(layouts.call(QStringLiteral("setLayout"), 1u).type() == QDBusMessage::ReplyMessage);
        QVERIFY(test::waitUntil([&] { return !output->available(); }, 10000));
        QVERIFY2(output->reason().contains(QLatin1String("first")), qPrintable(output->reason()));
        const qsizetype before = m_observer.entered().size();
        QVERIFY(line->deliver("  -1.5 g\r\n"));
        QCOMPARE(m_records.last().status, TypedLine::Status::NotTyped);
        QVERIFY(m_records.last().note.contains(QLatin1String("first")));

        QVERIFY(layouts.call(QStringLiteral("setLayout"), 0u).type() == QDBusMessage::ReplyMessage);
        QVERIFY(test::waitUntil([&] { return output->available(); }, 10000));
        QVERIFY(line->deliver("  -2.5 g\r\n"));
        QVERIFY(m_observer.waitForEntered(before + 1));
        QVERIFY(markerArrives(*output));
        QCOMPARE(m_observer.entered().mid(before), QStringList{m_records.last().text});
    }

    // F12 through GlobalShortcuts calls the handler, with Shift or Ctrl too, and does not reach
    // the focused window, while F10 does; once removed, F12 reaches the window again.
    void kdePrintKey()
    {
        NEED_DESKTOP("kde");
        auto output = makeOutput();
        QVERIFY(output);
        QVERIFY(waitForState(*output, State::Open));
        const auto grab = wayland::makePortalPrintKeyCatcher(m_clock);
        int pressed = 0;
        QCOMPARE(test::installPrintKey(*grab, [&pressed] { ++pressed; }),
                 PrintKeyCatcher::Result::Installed);
        QVERIFY(output->pressAndRelease(kKeysymF12, true));
        QVERIFY(test::waitUntil([&] { return pressed == 1; }, 10000));
        QVERIFY(output->pressAndRelease(kKeysymF10, true));
        QVERIFY(test::waitUntil([this] { return m_observer.sawKey(kObservedF10); }, 10000));
        QVERIFY(!m_observer.sawKey(kObservedF12));
        QCOMPARE(pressed, 1);
        // Modifiers are not looked at (Alt aside).
        for (const quint32 modifier : {kKeysymShiftL, kKeysymControlL}) {
            QVERIFY(output->sendKeyEvent(modifier, true, false));
            QVERIFY(output->pressAndRelease(kKeysymF12, false));
            QVERIFY(output->sendKeyEvent(modifier, false, true));
        }
        QVERIFY(test::waitUntil([&] { return pressed == 3; }, 10000));
        QVERIFY(!m_observer.sawKey(kObservedF12));
        // Removed: F12 reaches the window again.
        grab->remove();
        // The desktop lets the shortcut go when it has handled the session's Close, which the
        // program sends without waiting and after which nothing comes to tell: an F12 pressed
        // before then is still the desktop's, and goes nowhere. So F12 is pressed again until one
        // reaches the window; none of them reaches the handler.
        QDeadlineTimer deadline(test::kDesktopMs);
        bool reached = false;
        while (!reached && !deadline.hasExpired()) {
            QVERIFY(output->pressAndRelease(kKeysymF12, true));
            reached =
                test::waitUntil([this] { return m_observer.sawKey(kObservedF12); }, kPressAgainMs);
        }
        QVERIFY(reached);
        QCOMPARE(pressed, 3);
    }

    // Plasma 6 asks ("Remote control requested") where the user has not allowed it beforehand: a
    // weight that comes while it asks is not typed; once the user allows it (Return: "Share"),
    // weights arrive exactly.
    void kdeAskedThenTyped()
    {
        NEED_DESKTOP("kde");
        KdeQuestion question(*this);
        if (!question.asks())
            QSKIP(qPrintable(question.why()));
        auto output = makeOutput();
        QVERIFY(output);
        auto line = makeLine(*output);
        QVERIFY(waitForDialog());
        QCOMPARE(output->state(), State::Opening);
        QVERIFY(line->deliver("  1.111 g\r\n"));
        QCOMPARE(m_records.size(), 1);
        QCOMPARE(m_records.at(0).status, TypedLine::Status::NotTyped);
        QVERIFY2(m_records.at(0).note.contains(QLatin1String("being asked")),
                 qPrintable(m_records.at(0).note));

        QVERIFY(question.answer(*output, kKeysymReturn));
        QVERIFY(waitForState(*output, State::Open));
        QVERIFY(test::waitUntil([this] { return m_observer.focused(); }, test::kDesktopMs));
        QVERIFY(test::waitUntil([&] { return output->available(); }, test::kDesktopMs));
        const qsizetype before = m_observer.entered().size();
        QVERIFY(line->deliver("  -12.345 g\r\n"));
        QVERIFY(line->deliver("0.5 g\r\n"));
        QVERIFY(m_observer.waitForEntered(before + 2));
        QVERIFY(question.allArrived());
        QCOMPARE(m_observer.entered().mid(before),
                 (QStringList{m_records.at(1).text, m_records.at(2).text}));
        QCOMPARE(m_records.at(1).status, TypedLine::Status::Typed);
        QCOMPARE(m_records.at(2).status, TypedLine::Status::Typed);
        QVERIFY(m_records.at(1).text.startsWith(QLatin1Char('-')));
    }

    // The user cancels Plasma 6's question (Escape): typing is off with the reason, nothing
    // reaches the window; turning Forward on again asks again.
    void kdeDeclinedThenAskedAgain()
    {
        NEED_DESKTOP("kde");
        KdeQuestion question(*this);
        if (!question.asks())
            QSKIP(qPrintable(question.why()));
        auto output = makeOutput();
        QVERIFY(output);
        auto line = makeLine(*output);
        const qsizetype before = m_observer.entered().size();
        QVERIFY(waitForDialog());
        QVERIFY(question.answer(*output, kKeysymEscape));
        QVERIFY(waitForState(*output, State::Refused));
        QVERIFY(!output->available());
        QCOMPARE(output->reason(), kRefused);
        QVERIFY(test::waitUntil([this] { return m_observer.focused(); }, test::kDesktopMs));
        QVERIFY(line->deliver("  2.5 g\r\n"));
        QCOMPARE(m_records.size(), 1);
        QCOMPARE(m_records.at(0).status, TypedLine::Status::NotTyped);
        QVERIFY2(m_records.at(0).note.contains(kRefused), qPrintable(m_records.at(0).note));
        QCOMPARE(output->state(), State::Refused);

        output->retry();
        QVERIFY(waitForDialog());
        QVERIFY(question.answer(*output, kKeysymReturn));
        QVERIFY(waitForState(*output, State::Open));
        QVERIFY(test::waitUntil([this] { return m_observer.focused(); }, test::kDesktopMs));
        QVERIFY(test::waitUntil([&] { return output->available(); }, test::kDesktopMs));
        QVERIFY(line->deliver("7.25 g\r\n"));
        QVERIFY(m_observer.waitForEntered(before + 1));
        QVERIFY(question.allArrived());
        QCOMPARE(m_observer.entered().mid(before), QStringList{m_records.last().text});
        QCOMPARE(m_records.last().status, TypedLine::Status::Typed);
    }

    // The answer remembered on Plasma 6: its question comes with "Allow restoring on future
    // sessions" checked, so allowing it gives a token, which is kept; the next start types
    // without asking; a kept token the desktop no longer knows leads to one question and a new
    // token.
    void kdeRemembered()
    {
        NEED_DESKTOP("kde");
        KdeQuestion question(*this);
        if (!question.asks())
            QSKIP(qPrintable(question.why()));
        QString token;
        // A start that asks once: allowed, a weight typed, no second question.
        const auto askedOnce = [&](const QByteArray &weight) {
            const qsizetype asked = focusTaken();
            auto output = makeOutput(&token);
            auto line = makeLine(*output);
            return waitForDialog() && question.answer(*output, kKeysymReturn) &&
                   waitForState(*output, State::Open) &&
                   test::waitUntil([this] { return m_observer.focused(); }, test::kDesktopMs) &&
                   test::waitUntil([&] { return output->available(); }, test::kDesktopMs) &&
                   focusTaken() == asked + 1 && typesOne(*line, weight) &&
                   focusTaken() == asked + 1;
        };
        QVERIFY(askedOnce("  8.25 g\r\n"));
        QVERIFY2(!token.isEmpty(), "the desktop gave no restore token for the remembered answer");
        {
            const qsizetype asked = focusTaken();
            auto output = makeOutput(&token);
            QVERIFY(output);
            auto line = makeLine(*output);
            // A question would keep Start from being answered, and the state from Open.
            QVERIFY(waitForState(*output, State::Open));
            QVERIFY(test::waitUntil([&] { return output->available(); }, test::kDesktopMs));
            QCOMPARE(focusTaken(), asked);
            QVERIFY(m_observer.focused());
            QVERIFY(typesOne(*line, "  9.25 g\r\n"));
            QVERIFY(!token.isEmpty());
        }
        const QString revoked = token;
        const QDBusMessage deleted = KdeQuestion::store(
            QStringLiteral("Delete"), {QStringLiteral("remote-desktop"), revoked});
        QVERIFY2(deleted.type() == QDBusMessage::ReplyMessage, qPrintable(deleted.errorMessage()));
        QVERIFY(askedOnce("  10.25 g\r\n"));
        QVERIFY(!token.isEmpty() && token != revoked);
    }

private:
    // A weight delivered is typed as exactly one line, the one the typing log records.
    bool typesOne(test::BalanceLine &line, const QByteArray &weight)
    {
        const qsizetype before = m_observer.entered().size();
        return line.deliver(weight) && m_observer.waitForEntered(before + 1) &&
               m_observer.entered().mid(before) == QStringList{m_records.last().text};
    }

    static constexpr quint32 kKeysymReturn = 0xff0d;
    static constexpr quint32 kKeysymEscape = 0xff1b;

    // Plasma 6's question, for the length of one test. portal-session.sh has allowed programs of
    // the host (the empty application id) to type unasked, in the permission store's
    // "kde-authorized" table, as a user who allowed it once would have. Here the user's hands (a
    // remote-desktop session of the test's own, opened while that holds) come first, then the
    // permission is taken away, so that Rerezer's session is asked about; it is given back at
    // the end. Plasma 5 asks nothing (it shows a notification).
    class KdeQuestion
    {
    public:
        explicit KdeQuestion(TestPortal &test) : m_test(test)
        {
            if (qEnvironmentVariableIntValue("KDE_SESSION_VERSION") < 6) {
                m_why = QStringLiteral("Plasma 5 asks nothing before a program types");
                return;
            }
            m_hands = test.makeOutput();
            if (!m_hands || !test.waitForState(*m_hands, State::Open)) {
                m_why = QStringLiteral("the hands' session did not open");
                return;
            }
            const QDBusMessage taken = store(
                QStringLiteral("DeletePermission"),
                {QStringLiteral("kde-authorized"), QStringLiteral("remote-desktop"), QString()});
            if (taken.type() != QDBusMessage::ReplyMessage) {
                m_why = QStringLiteral("the permission could not be taken back: ") +
                        taken.errorMessage();
                return;
            }
            m_taken = true;
        }
        ~KdeQuestion()
        {
            if (m_taken) {
                store(QStringLiteral("SetPermission"),
                      {QStringLiteral("kde-authorized"), true, QStringLiteral("remote-desktop"),
                       QString(), QStringList{QStringLiteral("yes")}});
            }
        }
        KdeQuestion(const KdeQuestion &) = delete;
        KdeQuestion &operator=(const KdeQuestion &) = delete;

        bool asks() const { return m_taken; }
        QString why() const { return m_why; }

        // Presses a key into the question, once it has taken the focus, until it has gone and the
        // session it asked about has its answer: the question takes the focus before it takes
        // keys, and a key it did not take leaves it there (no key goes to the window behind it).
        bool answer(PortalKeystrokeOutput &asked, quint32 keysym)
        {
            const auto answered = [&] {
                return asked.state() != State::Opening || m_test.m_observer.focused();
            };
            for (int i = 0; i < 5 && !answered(); ++i) {
                QTest::qWait(kDialogReadyMs);
                if (!m_hands->pressAndRelease(keysym, true))
                    return false;
                test::waitUntil(answered, 3000);
            }
            return test::waitUntil([&] { return asked.state() != State::Opening; },
                                   test::kDesktopMs);
        }

        // Every key the portal took before has reached the window once one the user presses now
        // has: F10, which the window reports.
        bool allArrived()
        {
            const auto f10s = [this] {
                const QStringList &lines = m_test.m_observer.lines;
                return std::count_if(lines.begin(), lines.end(),
                                     [](const QString &l) { return l.startsWith(kObservedF10); });
            };
            const auto before = f10s();
            return m_hands->pressAndRelease(kKeysymF10, true) &&
                   test::waitUntil([&] { return f10s() > before; }, 10000);
        }

        // A call to the desktop's permission store.
        static QDBusMessage store(const QString &method, const QVariantList &arguments)
        {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.impl.portal.PermissionStore"),
                QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"),
                QStringLiteral("org.freedesktop.impl.portal.PermissionStore"), method);
            call.setArguments(arguments);
            return QDBusConnection::sessionBus().call(call);
        }

    private:
        TestPortal &m_test;
        std::unique_ptr<PortalKeystrokeOutput> m_hands;
        QString m_why;
        bool m_taken = false;
    };
};

int main(int argc, char *argv[])
{
    return test::execInFreshConfigHome<QCoreApplication>(
        argc, argv, [](const QString &) { return TestPortal(); });
}

#include "test_portal.moc"
