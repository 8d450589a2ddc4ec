// SPDX-License-Identifier: MIT

#include "platform/wayland/portalkeyqueue.h"

#include "platform/wayland/portalrequest.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>
#include <chrono>
#include <memory>

namespace rz::wayland {

namespace {
// The portal interface that NotifyKeyboardKeysym belongs to.
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
// How long a key held down when the session ends may take to be released.
constexpr std::chrono::milliseconds kReleaseWait{250};
} // namespace

PortalKeyQueue::PortalKeyQueue(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
}

void PortalKeyQueue::setSession(const QString &session)
{
    // A non-empty session starts sending keys pushed while there was none. An empty one makes new
    // keys wait.
    m_session = session;
    sendNext();
}

QDBusMessage PortalKeyQueue::keysymMessage(const QString &session, quint32 keysym, bool pressed)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kRemoteDesktop,
                                                       QStringLiteral("NotifyKeyboardKeysym"));
    // Arguments in order: session path, empty options, key symbol as int, and state as uint (1
    // pressed, 0 released).
    call.setArguments({QVariant::fromValue(QDBusObjectPath(session)), QVariantMap(),
                       QVariant::fromValue(int(keysym)),
                       QVariant::fromValue(uint(pressed ? 1 : 0))});
    return call;
}

void PortalKeyQueue::push(quint32 keysym, bool pressed)
{
    m_queue.push_back({keysym, pressed});
    sendNext();
}

QList<quint32> PortalKeyQueue::endSession()
{
    // m_inFlight is left as it is: the answer still awaited clears it. Because m_session is
    // emptied, that answer is taken as one from an ended session.
    m_queue.clear();
    const QList<quint32> down = m_down.values();
    m_down.clear();
    m_session.clear();
    return down;
}

void PortalKeyQueue::sendNext()
{
    // Only one call at a time, and none without a session.
    if (m_inFlight || m_session.isEmpty() || m_queue.empty())
        return;
    const KeyEvent event = m_queue.front();
    m_queue.pop_front();
    // m_down changes when an event is sent, not when it is answered, so a press on its way already
    // counts as a key that is down.
    if (event.pressed)
        m_down.insert(event.keysym);
    else
        m_down.remove(event.keysym);
    m_inFlight = true;
    auto *watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(keysymMessage(m_session, event.keysym, event.pressed)), this);
    // Copied so the answer can be checked against the session current at answer time.
    const QString session = m_session;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, session](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                m_inFlight = false;
                // A stale answer neither reports a refusal nor stops the queue. It only lets the
                // next session's keys go on.
                if (session != m_session) {
                    // An answer from a session that ended: the queue belongs to the next one.
                    sendNext();
                    return;
                }
                // After a refusal nothing more is sent until the next push() or setSession().
                if (w->isError()) {
                    emit refused(w->error().message());
                    return;
                }
                sendNext();
            });
}

void releaseAndClose(const QDBusConnection &bus, const QString &session, const QList<quint32> &down)
{
    // Takes copies of the connection and path, so it still works once the output that started it
    // is gone.
    const auto close = [bus, session] {
        bus.send(QDBusMessage::createMethodCall(kPortalService, session, kPortalSessionInterface,
                                                QStringLiteral("Close")));
    };
    if (down.isEmpty()) {
        close();
        return;
    }
    // Every release goes out now; the last answer (or time limit) closes the session. The
    // watchers have no parent: they outlive the output, and each deletes itself.
    auto waiting = std::make_shared<int>(int(down.size()));
    QDBusConnection connection = bus;
    for (const quint32 keysym : down) {
        auto *watcher = new QDBusPendingCallWatcher(connection.asyncCall(
            PortalKeyQueue::keysymMessage(session, keysym, false), int(kReleaseWait.count())));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                         [waiting, close](QDBusPendingCallWatcher *w) {
                             w->deleteLater();
                             if (--*waiting == 0)
                                 close();
                         });
    }
}

} // namespace rz::wayland
