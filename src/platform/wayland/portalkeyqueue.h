// SPDX-License-Identifier: MIT

#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <deque>

class QDBusMessage;

namespace rz::wayland {

// The key events of a portal session, sent one at a time: the portal handles the calls it has in
// threads of its own, so two calls under way may reach the desktop the other way round (seen:
// "-12.45" then "3"). Each goes out when the answer to the one before has come, from the event
// loop. It knows which keys are down, so that a session that ends lets go of them.
class PortalKeyQueue : public QObject
{
    Q_OBJECT
public:
    explicit PortalKeyQueue(const QDBusConnection &bus, QObject *parent = nullptr);

    // The session the keys go to; empty while there is none (keys wait then).
    void setSession(const QString &session);
    QString session() const { return m_session; }

    void push(quint32 keysym, bool pressed);
    // Every key event pushed has been taken by the portal.
    bool drained() const { return m_queue.empty() && !m_inFlight; }
    // Drops the keys not yet sent (they were meant for this session's moment, not a later one)
    // and forgets the session; gives the keys that are down.
    QList<quint32> endSession();

    // The portal's call that presses or releases one key symbol in a session.
    static QDBusMessage keysymMessage(const QString &session, quint32 keysym, bool pressed);

signals:
    // The portal refused a key event of the current session.
    void refused(const QString &why);

private:
    void sendNext();

    struct KeyEvent
    {
        quint32 keysym;
        bool pressed;
    };
    QDBusConnection m_bus;
    QString m_session;
    std::deque<KeyEvent> m_queue; // not yet sent
    bool m_inFlight = false;      // one sent, its answer awaited
    QSet<quint32> m_down;         // keys pressed and not yet released
};

// Ends a session at the portal without waiting for it: the keys still down are let go of, and
// the session is closed once the portal has answered each release (or its time is up), since it
// may handle calls out of order. It goes on from the event loop and outlives whatever started
// it; the releases are on their way at once.
void releaseAndClose(const QDBusConnection &bus, const QString &session,
                     const QList<quint32> &down);

} // namespace rz::wayland
