// SPDX-License-Identifier: MIT

#include "platform/wayland/portalprintkey.h"

#include "platform/wayland/portalrequest.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QPointer>

namespace rz::wayland {

namespace {
const QString kGlobalShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
// How long the desktop may take to answer: the portal may have to start first, and a dialog may
// ask the user (Plasma 6 binds through one).
constexpr std::chrono::milliseconds kAnswerTime{25000};
constexpr std::chrono::milliseconds kDialogTime{120000};

const QString kHint =
    QStringLiteral("; put \"rerezer --print\" on F12 in the desktop's keyboard settings instead");

// One shortcut as the portal takes it: an id and its properties.
struct Shortcut
{
    QString id;
    QVariantMap properties;
};

QDBusArgument &operator<<(QDBusArgument &argument, const Shortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Shortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace
} // namespace rz::wayland

Q_DECLARE_METATYPE(rz::wayland::Shortcut)

namespace rz::wayland {

namespace {
// F12 with each modifier combination but Alt: the print key does not look at modifiers. The id
// of each starts with "print".
QList<Shortcut> printShortcuts()
{
    const auto shortcut = [](const QString &id, const QString &trigger) {
        return Shortcut{id,
                        {{QStringLiteral("description"), QStringLiteral("Print (Rerezer: the "
                                                                        "balance prints)")},
                         {QStringLiteral("preferred_trigger"), trigger}}};
    };
    return {shortcut(QStringLiteral("print"), QStringLiteral("F12")),
            shortcut(QStringLiteral("print-shift"), QStringLiteral("SHIFT+F12")),
            shortcut(QStringLiteral("print-ctrl"), QStringLiteral("CTRL+F12")),
            shortcut(QStringLiteral("print-ctrl-shift"), QStringLiteral("CTRL+SHIFT+F12"))};
}

QVariant shortcutsArgument()
{
    return QVariant::fromValue(printShortcuts());
}

bool holdsPrint(const QVariantMap &results)
{
    const QVariant value = results.value(QStringLiteral("shortcuts"));
    if (!value.isValid())
        return false;
    const auto list = qdbus_cast<QList<Shortcut>>(value.value<QDBusArgument>());
    for (const Shortcut &s : list) {
        if (s.id == QLatin1String("print"))
            return true;
    }
    return false;
}
} // namespace

PortalPrintKeyGrab::PortalPrintKeyGrab(QObject *parent)
    : QObject(parent), m_bus(QDBusConnection::sessionBus())
{
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
}

PortalPrintKeyGrab::~PortalPrintKeyGrab()
{
    closeSession();
}

PrintKeyGrab::Result PortalPrintKeyGrab::failWith(const QString &reason)
{
    closeSession();
    m_reason = reason;
    return Result::Failed;
}

PrintKeyGrab::Result PortalPrintKeyGrab::install(std::function<void()> onKeyDown)
{
    closeSession();
    if (!m_bus.isConnected())
        return failWith(QStringLiteral("there is no D-Bus session bus to reach the desktop "
                                       "portal on") +
                        kHint);
    // Each step waits for its answer with the event loop running; this object may be asked to
    // remove meanwhile, which the steps notice by the session they find.
    const QPointer<PortalPrintKeyGrab> self(this);
    PortalRequest::Outcome outcome = PortalRequest::Outcome::Failed;
    QVariantMap results;
    QString why;
    const auto ask = [&](const QString &method, const QVariantList &args,
                         const QVariantMap &options, std::chrono::milliseconds limit) {
        outcome = PortalRequest::Outcome::Failed;
        results.clear();
        why.clear();
        PortalRequest request(
            m_bus, kGlobalShortcuts, method, args, options,
            [&](PortalRequest::Outcome o, const QVariantMap &r, const QString &w) {
                outcome = o;
                results = r;
                why = w;
            });
        request.waitPumping(limit);
        return outcome == PortalRequest::Outcome::Granted;
    };

    // KDE Plasma 5 registers the shortcuts passed here, and without a dialog.
    const QVariantMap createOptions{
        {QStringLiteral("session_handle_token"), QString::fromLatin1(kSessionToken)},
        {QStringLiteral("shortcuts"), shortcutsArgument()}};
    if (!ask(QStringLiteral("CreateSession"), {}, createOptions, kAnswerTime)) {
        if (!self)
            return Result::Failed;
        return failWith(QStringLiteral("the desktop offers no global shortcuts (%1)").arg(why) +
                        kHint);
    }
    if (!self)
        return Result::Failed;
    QVariant handle = results.value(QStringLiteral("session_handle"));
    m_session = handle.userType() == qMetaTypeId<QDBusObjectPath>()
                    ? handle.value<QDBusObjectPath>().path()
                    : handle.toString();
    if (m_session.isEmpty())
        return failWith(QStringLiteral("the desktop opened no global-shortcuts session") + kHint);
    m_bus.connect(kPortalService, m_session, kPortalSessionInterface, QStringLiteral("Closed"),
                  this, SLOT(onSessionClosed(QDBusMessage)));
    m_bus.connect(kPortalService, kPortalPath, kGlobalShortcuts, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusMessage)));
    const QString session = m_session;
    const QVariant sessionArg = QVariant::fromValue(QDBusObjectPath(session));

    // Bound already (by CreateSession, or in an earlier run)? Then BindShortcuts is not needed,
    // and KDE Plasma 5 would open its shortcut settings for it.
    if (!ask(QStringLiteral("ListShortcuts"), {sessionArg}, {}, kAnswerTime)) {
        if (!self || m_session != session)
            return Result::Failed;
        return failWith(
            QStringLiteral("the desktop did not list its global shortcuts (%1)").arg(why) + kHint);
    }
    if (!self || m_session != session)
        return Result::Failed;
    if (!holdsPrint(results)) {
        if (!ask(QStringLiteral("BindShortcuts"), {sessionArg, shortcutsArgument(), QString()}, {},
                 kDialogTime)) {
            if (!self || m_session != session)
                return Result::Failed;
            if (outcome == PortalRequest::Outcome::Cancelled)
                return failWith(QStringLiteral("the desktop's shortcut for F12 was declined") +
                                kHint);
            return failWith(QStringLiteral("the desktop did not bind F12 (%1)").arg(why) + kHint);
        }
        if (!self || m_session != session)
            return Result::Failed;
        if (!holdsPrint(results))
            return failWith(QStringLiteral("the desktop did not bind F12") + kHint);
    }
    m_onKeyDown = std::move(onKeyDown);
    m_reason.clear();
    return Result::Installed;
}

void PortalPrintKeyGrab::remove()
{
    closeSession();
}

void PortalPrintKeyGrab::closeSession()
{
    m_onKeyDown = nullptr;
    if (m_session.isEmpty())
        return;
    m_bus.disconnect(kPortalService, kPortalPath, kGlobalShortcuts, QStringLiteral("Activated"),
                     this, SLOT(onActivated(QDBusMessage)));
    m_bus.disconnect(kPortalService, m_session, kPortalSessionInterface, QStringLiteral("Closed"),
                     this, SLOT(onSessionClosed(QDBusMessage)));
    m_bus.send(QDBusMessage::createMethodCall(kPortalService, m_session, kPortalSessionInterface,
                                              QStringLiteral("Close")));
    m_session.clear();
}

void PortalPrintKeyGrab::onActivated(const QDBusMessage &message)
{
    // Activated(o session, s shortcut id, t timestamp, a{sv} options)
    const QVariantList args = message.arguments();
    if (args.size() < 2 || m_session.isEmpty() || !m_onKeyDown)
        return;
    if (args.at(0).value<QDBusObjectPath>().path() != m_session)
        return;
    if (!args.at(1).toString().startsWith(QLatin1String("print")))
        return;
    // The handler may remove this grab: it runs from a copy.
    const auto handler = m_onKeyDown;
    handler();
}

void PortalPrintKeyGrab::onSessionClosed(const QDBusMessage &message)
{
    if (message.path() != m_session)
        return;
    m_bus.disconnect(kPortalService, kPortalPath, kGlobalShortcuts, QStringLiteral("Activated"),
                     this, SLOT(onActivated(QDBusMessage)));
    m_session.clear();
    m_onKeyDown = nullptr;
    m_reason = QStringLiteral("the desktop ended the global-shortcuts session; switch F12 for "
                              "Print off and on again");
}

} // namespace rz::wayland
