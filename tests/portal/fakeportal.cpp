// SPDX-License-Identifier: MIT

#include "portal/fakeportal.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace rz::test {

namespace {
// Stands in for the desktop portal on a session bus. start registers a virtual object at the
// portal's path and then takes the portal's name. handleMessage records each call whose options
// carry a handle_token as a pending Question and replies at once with that Request's path. The
// test later calls answer, which emits the Request's Response signal and drops the question.
// Properties Get calls get version 1, whatever property is asked for.
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
// RemoteDesktop's version: 1 keeps no permission between runs.
constexpr uint kRemoteDesktopVersion = 1;

// The Request path the portal gives a caller's handle_token.
QString requestPath(const QString &sender, const QString &token)
{
    // The sender is the caller's unique name: ":1.42" with token "t1" gives ".../request/1_42/t1".
    QString name = sender;
    if (name.startsWith(QLatin1Char(':')))
        name.remove(0, 1);
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPath + QStringLiteral("/request/") + name + QLatin1Char('/') + token;
}
} // namespace

FakePortal::FakePortal(QDBusConnection bus) : m_bus(std::move(bus)) {}

FakePortal::~FakePortal()
{
    m_bus.unregisterObject(kPath, QDBusConnection::UnregisterTree);
    m_bus.unregisterService(kService);
}

bool FakePortal::start(QString *error)
{
    if (!m_bus.isConnected()) {
        *error = QStringLiteral("no session bus");
        return false;
    }
    // The object is registered before the name is taken, so a call that arrives once the name is
    // owned finds a handler.
    if (!m_bus.registerVirtualObject(kPath, this, QDBusConnection::SubPath)) {
        *error = m_bus.lastError().message();
        return false;
    }
    if (!m_bus.registerService(kService)) {
        *error = m_bus.lastError().message();
        return false;
    }
    return true;
}

bool FakePortal::has(const QString &interface, const QString &method) const
{
    for (const Question &question : m_questions)
        if (question.interface == interface && question.method == method)
            return true;
    return false;
}

bool FakePortal::answer(const QString &interface, const QString &method, uint code,
                        const QVariantMap &results)
{
    for (qsizetype i = 0; i < m_questions.size(); ++i) {
        // Copied by value, because removeAt below would leave a reference dangling.
        const Question question = m_questions.at(i);
        // Only the oldest matching question is answered; repeated calls to the same method are
        // answered one per call, in arrival order.
        if (question.interface != interface || question.method != method)
            continue;
        m_questions.removeAt(i);
        QDBusMessage response =
            QDBusMessage::createSignal(question.requestPath, kRequest, QStringLiteral("Response"));
        response.setArguments({code, results});
        // The question is already removed, so it is gone even when send fails.
        return m_bus.send(response);
    }
    return false;
}

QString FakePortal::sessionPath(const QString &token) const
{
    return kPath + QStringLiteral("/session/") + token;
}

bool FakePortal::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    // SubPath registration also routes request and session paths here; returning false leaves them
    // unhandled.
    if (message.path() != kPath)
        return false; // a request's or session's Close: nothing is kept for them
    if (message.interface() == kProperties && message.member() == QLatin1String("Get")) {
        connection.send(
            message.createReply(QVariant::fromValue(QDBusVariant(kRemoteDesktopVersion))));
        return true;
    }
    // Every method we are asked here takes its options last, with the handle_token in them.
    const QVariantList arguments = message.arguments();
    if (arguments.isEmpty())
        return false;
    // Options usually arrive as a QDBusArgument; a last argument that is not a map yields no
    // token, so the call is refused.
    const auto options = qdbus_cast<QVariantMap>(arguments.last());
    const QString token = options.value(QStringLiteral("handle_token")).toString();
    if (token.isEmpty())
        return false;
    const QString path = requestPath(message.service(), token);
    // Duplicate calls each add their own question, even with the same token.
    m_questions.append({message.interface(), message.member(), path});
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
    return true;
}

QString FakePortal::introspect(const QString &) const
{
    return QString();
}

} // namespace rz::test
