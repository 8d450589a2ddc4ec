// SPDX-License-Identifier: MIT

#include "platform/wayland/portalrequest.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRandomGenerator>

namespace rz::wayland {

namespace {
const QString kRequestPathPrefix = QStringLiteral("/org/freedesktop/portal/desktop/request/");
} // namespace

QString newHandleToken()
{
    return QStringLiteral("rerezer_%1")
        .arg(QRandomGenerator::global()->generate64() & 0xffffffffffffULL, 12, 16,
             QLatin1Char('0'));
}

PortalRequest::PortalRequest(const QDBusConnection &bus, const QString &interface,
                             const QString &method, const QVariantList &arguments,
                             QVariantMap options, Done onDone, QObject *parent)
    : QObject(parent), m_bus(bus), m_method(method), m_onDone(std::move(onDone))
{
    const QString token = newHandleToken();
    options.insert(QStringLiteral("handle_token"), token);
    // Subscribed before calling: a portal may answer before its reply reaches us.
    watchPath(predictedPath(m_bus, token));
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, interface, method);
    QVariantList args = arguments;
    args.append(options);
    call.setArguments(args);
    // The call itself answers at once with the Request's handle; the dialog's time is in the
    // Response, so the call's own timeout is the bus's usual one.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *w) { onCallFinished(w); });
}

PortalRequest::~PortalRequest()
{
    cancel();
}

void PortalRequest::cancel()
{
    if (m_finished)
        return;
    m_finished = true;
    m_onDone = nullptr;
    unwatch();
    stopClock();
    // Ends the request at the portal: a dialog still open for it goes away.
    m_bus.send(QDBusMessage::createMethodCall(kPortalService, m_path, kPortalRequestInterface,
                                              QStringLiteral("Close")));
}

QString PortalRequest::predictedPath(const QDBusConnection &bus, const QString &token)
{
    // ":1.42" → "1_42"
    QString sender = bus.baseService();
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kRequestPathPrefix + sender + QLatin1Char('/') + token;
}

void PortalRequest::watchPath(const QString &path)
{
    m_path = path;
    // Any sender: the path lies under our own unique name, and the portal's own name may not
    // have an owner yet (it starts on the first call).
    m_bus.connect(QString(), m_path, kPortalRequestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(QDBusMessage)));
}

void PortalRequest::unwatch()
{
    if (m_path.isEmpty())
        return;
    m_bus.disconnect(QString(), m_path, kPortalRequestInterface, QStringLiteral("Response"), this,
                     SLOT(onResponse(QDBusMessage)));
}

void PortalRequest::onCallFinished(QDBusPendingCallWatcher *watcher)
{
    watcher->deleteLater();
    if (m_finished)
        return;
    const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    if (reply.isError()) {
        finish(Outcome::Failed, {},
               QStringLiteral("%1 failed: %2").arg(m_method, reply.error().message()));
        return;
    }
    const QString handle = reply.value().path();
    if (handle != m_path) {
        // An older portal that does not follow the handle_token: listen where it says.
        unwatch();
        watchPath(handle);
    }
}

void PortalRequest::onResponse(const QDBusMessage &message)
{
    if (m_finished || message.path() != m_path)
        return;
    const QVariantList args = message.arguments();
    if (args.size() < 2) {
        finish(Outcome::Failed, {},
               QStringLiteral("%1 gave an answer of the wrong form").arg(m_method));
        return;
    }
    const uint code = args.at(0).toUInt();
    const auto results = qdbus_cast<QVariantMap>(args.at(1));
    const Outcome outcome = code == 0   ? Outcome::Granted
                            : code == 1 ? Outcome::Cancelled
                                        : Outcome::Failed;
    finish(outcome, results,
           outcome == Outcome::Granted ? QString() : describeOutcome(outcome, m_method));
}

void PortalRequest::finish(Outcome outcome, const QVariantMap &results, const QString &reason)
{
    m_finished = true;
    unwatch();
    stopClock();
    // The callback may delete this request: nothing of it is used after the call.
    const Done done = std::move(m_onDone);
    if (done)
        done(outcome, results, reason);
}

void PortalRequest::limitTime(Clock &clock, std::chrono::milliseconds limit)
{
    if (m_finished)
        return;
    stopClock();
    m_clock = &clock;
    m_timeLimit = clock.wakeUpAt(clock.elapsedMs() + limit.count(), [this, limit] {
        m_timeLimit = 0;
        onTimeUp(limit);
    });
}

void PortalRequest::stopClock()
{
    if (m_clock && m_timeLimit != 0)
        m_clock->cancelWakeUp(m_timeLimit);
    m_clock = nullptr;
    m_timeLimit = 0;
}

void PortalRequest::onTimeUp(std::chrono::milliseconds limit)
{
    if (m_finished)
        return;
    // Closed at the portal: an answer that comes after all finds nobody asking.
    m_bus.send(QDBusMessage::createMethodCall(kPortalService, m_path, kPortalRequestInterface,
                                              QStringLiteral("Close")));
    finish(Outcome::Failed, {},
           QStringLiteral("the desktop did not answer %1 within %2 s")
               .arg(m_method)
               .arg(std::chrono::duration_cast<std::chrono::seconds>(limit).count()));
}

QString describeOutcome(PortalRequest::Outcome outcome, const QString &what)
{
    switch (outcome) {
    case PortalRequest::Outcome::Granted:
        return QString();
    case PortalRequest::Outcome::Cancelled:
        return QStringLiteral("%1 was cancelled").arg(what);
    case PortalRequest::Outcome::Failed:
        break;
    }
    return QStringLiteral("the desktop refused %1").arg(what);
}

} // namespace rz::wayland
