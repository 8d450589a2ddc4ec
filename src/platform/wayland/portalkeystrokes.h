// SPDX-License-Identifier: MIT

#pragma once

#include "core/clock.h"
#include "core/keystrokeoutput.h"
#include "platform/wayland/portalbackends.h"
#include "platform/wayland/portalsessionstate.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QDBusMessage;
class QDBusServiceWatcher;

namespace rz::wayland {

class PlasmaLayoutWatch;
class PortalKeyQueue;
class PortalRequest;

// Types through the desktop portal's RemoteDesktop interface (GNOME, KDE): a session with a
// keyboard, and each character sent as a key symbol, which the desktop maps through the user's
// own layout.
//
// The session is asked for when the output is made (on the event loop: the desktop may show a
// dialog then), kept open, and asked for again at the next weight after the desktop ended it.
// Weights that arrive while it is not open are not typed, and never later: available() is false
// meanwhile, with the reason. A user who declines the desktop's dialog is not asked again until
// retry(). Nothing waits for the desktop: the steps follow one another as it answers, on the
// event loop; those that show nothing have a time limit on the program's clock, Start (which may
// open a dialog) has none. Only an Enter that waits waits, on the program's clock, for the portal
// to take its keys. The session's state changes only along portalSessionMayGo(); every way a
// session ends goes through one teardown, which lets go of held keys without waiting.
class PortalKeystrokeOutput : public QObject, public KeystrokeOutput
{
    Q_OBJECT
public:
    using SessionState = PortalSessionState;

    // With askNow the desktop is asked once the event loop runs; otherwise at the first retry().
    PortalKeystrokeOutput(PortalTokenStore tokens, Clock &clock, bool askNow = true,
                          QObject *parent = nullptr);
    ~PortalKeystrokeOutput() override;

    void sendKeys(const QString &keys, bool wait) override;
    bool available() const override;
    QString reason() const override;
    void retry() override;
    // Settling while the desktop is being asked (Opening).
    bool settling() const override { return m_state == SessionState::Opening; }
    void setSettledHandler(std::function<void()> onSettled) override
    {
        m_onSettled = std::move(onSettled);
    }

    SessionState state() const { return m_state; }
    // Presses and releases one key symbol in the open session (tests use it for keys that
    // weights never hold, F12 for one); false when no session is open.
    bool pressAndRelease(quint32 keysym, bool wait);
    // Presses or releases one key symbol (Shift held around a key, for one).
    bool sendKeyEvent(quint32 keysym, bool pressed, bool wait);

signals:
    void stateChanged(rz::wayland::PortalSessionState state);

private slots:
    void onSessionClosed(const QDBusMessage &message);

private:
    // How a session ends: closed by us at the portal, or ended by the desktop (its Closed
    // signal, or the portal gone), which needs nothing more from us.
    enum class Ending { CloseAtPortal, EndedByDesktop };

    void open();
    void createSession();
    void selectDevices();
    void start();
    void onStarted(const QVariantMap &results);
    // Moves to state if portalSessionMayGo allows it (a reason, when given, replaces the
    // current one); false, with a warning, otherwise.
    bool setState(SessionState state, const QString &reason = QString());
    // The one teardown: the request under way, the settling pause, the keys not yet sent and
    // the session go; keys still down are let go of at the portal first (without waiting).
    void endSession(Ending ending);
    void fail(const QString &reason);
    void refuse();
    void dropRequest();
    void stopSettling();
    void onPortalGone();
    // Waits on the program's clock, events handled meanwhile, until every queued key event has
    // been taken by the portal (or the time is up, or the session ended); true when they all
    // were.
    bool waitDrained();

    PortalTokenStore m_tokens;
    Clock &m_clock;
    std::function<void()> m_onSettled;
    QDBusConnection m_bus;
    SessionState m_state = SessionState::Closed;
    QString m_reason;
    QString m_session;     // the session's object path while one exists
    uint m_version = 0;    // of the RemoteDesktop interface
    quint64 m_attempt = 0; // each open() is one
    QPointer<PortalRequest> m_request;
    QDBusServiceWatcher *m_portalWatcher = nullptr;
    PortalKeyQueue *m_keys = nullptr;
    // available() is asked at each weight: a session the desktop ended is asked for again then.
    mutable QTimer m_reopen;
    Clock::WakeUpId m_settle = 0; // the end of the harmless first key's time to take effect
    // On KDE Plasma only.
    PlasmaLayoutWatch *m_layouts = nullptr;
};

} // namespace rz::wayland
