// SPDX-License-Identifier: MIT

#include "platform/wayland/portalprintkey.h"

#include "core/clock.h"
#include "platform/wayland/portalrequest.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace rz::wayland {

namespace {
const QString kGlobalShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
// How long the desktop may take to answer a step that asks the user nothing: the portal may have
// to start first. BindShortcuts has no limit: a dialog may ask the user (Plasma 6, GNOME 48).
constexpr std::chrono::milliseconds kAnswerTime{25000};

// Every failure reason ends with this hint: portalPrintKeyFailure appends it to the short cause,
// which is why it opens with "; ". For example, "the desktop did not bind F12" becomes one
// sentence that ends by pointing to the keyboard settings.
const QString kHint =
    QStringLiteral("; put \"rerezer --print\" on F12 in the desktop's keyboard settings instead.");

// One shortcut as the portal takes it: an id and its properties.
struct Shortcut
{
    QString id;
    QVariantMap properties;
};

// Written as a D-Bus structure of a string and a string-to-variant map, so a QList<Shortcut> goes
// out in the list-of-structures form that CreateSession and BindShortcuts take.
QDBusArgument &operator<<(QDBusArgument &argument, const Shortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

// The reverse of operator<<; holdsPrint uses it through qdbus_cast to read the portal's answer.
const QDBusArgument &operator>>(const QDBusArgument &argument, Shortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace
} // namespace rz::wayland

// Lets QVariant::fromValue and qdbus_cast carry the type; the macro must stand at global scope,
// hence the namespaces are closed around it.
Q_DECLARE_METATYPE(rz::wayland::Shortcut)

namespace rz::wayland {

namespace {
// F12 with each modifier combination but Alt: the print key does not look at modifiers. The id
// of each starts with "print".
QList<Shortcut> printShortcuts()
{
    // Every shortcut gets the same description; only the id and the preferred trigger differ.
    const auto shortcut = [](const QString &id, const QString &trigger) {
        return Shortcut{id,
                        {{QStringLiteral("description"), QStringLiteral("Print (Rerezer: the "
                                                                        "balance prints)")},
                         {QStringLiteral("preferred_trigger"), trigger}}};
    };
    // onActivated accepts any id with the "print" prefix, so all four fire the handler.
    // holdsPrint, though, counts only the plain "print" id as bound.
    return {shortcut(QStringLiteral("print"), QStringLiteral("F12")),
            shortcut(QStringLiteral("print-shift"), QStringLiteral("SHIFT+F12")),
            shortcut(QStringLiteral("print-ctrl"), QStringLiteral("CTRL+F12")),
            shortcut(QStringLiteral("print-ctrl-shift"), QStringLiteral("CTRL+SHIFT+F12"))};
}

QVariant shortcutsArgument()
{
    // Marshalling depends on the metatypes that the constructor registers.
    return QVariant::fromValue(printShortcuts());
}

bool holdsPrint(const QVariantMap &results)
{
    // A missing "shortcuts" entry counts as not bound, so onListed goes on to ask BindShortcuts.
    const QVariant value = results.value(QStringLiteral("shortcuts"));
    if (!value.isValid())
        return false;
    // The map value arrives as a raw QDBusArgument and is decoded with operator>>.
    const auto list = qdbus_cast<QList<Shortcut>>(value.value<QDBusArgument>());
    for (const Shortcut &s : list) {
        if (s.id == QLatin1String("print"))
            return true;
    }
    return false;
}
} // namespace

QString portalPrintKeyFailure(const QString &what)
{
    return what + kHint;
}

PortalPrintKeyCatcher::PortalPrintKeyCatcher(Clock &clock, QObject *parent)
    : QObject(parent), m_clock(clock), m_bus(QDBusConnection::sessionBus())
{
    // Registered before install() can first marshal shortcutsArgument().
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
}

PortalPrintKeyCatcher::~PortalPrintKeyCatcher()
{
    dropRequest();
    closeSession();
}

PrintKeyCatcher::Result PortalPrintKeyCatcher::install(std::function<void()> onKeyDown)
{
    // A second install starts over. closeSession also clears m_onKeyDown, which is why the new
    // handler is stored only after it.
    dropRequest();
    closeSession();
    // This failure returns at once, and the settled handler is not called.
    if (!m_bus.isConnected()) {
        m_step = Step::Failed;
        m_reason = portalPrintKeyFailure(
            QStringLiteral("there is no D-Bus session bus to reach the desktop portal on"));
        return Result::Failed;
    }
    m_onKeyDown = std::move(onKeyDown);
    m_reason.clear();
    // KDE Plasma 5 registers the shortcuts passed here, and without a dialog.
    ask(Step::CreatingSession, QStringLiteral("CreateSession"), {},
        {{QStringLiteral("session_handle_token"), QString::fromLatin1(kSessionToken)},
         {QStringLiteral("shortcuts"), shortcutsArgument()}});
    return Result::Pending;
}

void PortalPrintKeyCatcher::ask(Step step, const QString &method, const QVariantList &arguments,
                                const QVariantMap &options)
{
    // Set before the request exists, because the answer's callback compares m_step with the step
    // it was asked for.
    m_step = step;
    auto *request = new PortalRequest(
        m_bus, kGlobalShortcuts, method, arguments, options,
        [this, step](PortalRequest::Outcome outcome, const QVariantMap &results,
                     const QString &why) {
            // The callback runs inside the request's own answer, so the request is deleted later
            // and not now.
            if (m_request) {
                m_request->deleteLater();
                m_request = nullptr;
            }
            // An answer for a step given up meanwhile (removed, or installed anew) is dropped.
            if (m_step != step)
                return;
            // Any step without a grant fails. The default case is BindingShortcuts, where
            // Cancelled means the user declined the dialog.
            if (outcome != PortalRequest::Outcome::Granted) {
                switch (step) {
                case Step::CreatingSession:
                    failWith(
                        QStringLiteral("the desktop offers no global shortcuts (%1)").arg(why));
                    return;
                case Step::ListingShortcuts:
                    failWith(QStringLiteral("the desktop did not list its global shortcuts (%1)")
                                 .arg(why));
                    return;
                default:
                    failWith(outcome == PortalRequest::Outcome::Cancelled
                                 ? QStringLiteral("the desktop's shortcut for F12 was declined")
                                 : QStringLiteral("the desktop did not bind F12 (%1)").arg(why));
                    return;
                }
            }
            switch (step) {
            case Step::CreatingSession:
                onSessionCreated(results);
                return;
            case Step::ListingShortcuts:
                onListed(results);
                return;
            default:
                onBound(results);
                return;
            }
        },
        this);
    // Only BindShortcuts may show a dialog; the other steps give up after kAnswerTime.
    if (step != Step::BindingShortcuts)
        request->limitTime(m_clock, kAnswerTime);
    // A QPointer, so it reads null once the request object is gone.
    m_request = request;
}

void PortalPrintKeyCatcher::onSessionCreated(const QVariantMap &results)
{
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    // The handle is taken either as an object path or as a plain string.
    m_session = handle.userType() == qMetaTypeId<QDBusObjectPath>()
                    ? handle.value<QDBusObjectPath>().path()
                    : handle.toString();
    if (m_session.isEmpty()) {
        failWith(QStringLiteral("the desktop opened no global-shortcuts session"));
        return;
    }
    // Activated is matched on the shared portal path for every session; onActivated filters by
    // m_session.
    m_bus.connect(kPortalService, m_session, kPortalSessionInterface, QStringLiteral("Closed"),
                  this, SLOT(onSessionClosed(QDBusMessage)));
    m_bus.connect(kPortalService, kPortalPath, kGlobalShortcuts, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusMessage)));
    // Bound already (by CreateSession, or in an earlier run)? Then BindShortcuts is not needed,
    // and KDE Plasma 5 would open its shortcut settings for it.
    ask(Step::ListingShortcuts, QStringLiteral("ListShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(m_session))}, {});
}

void PortalPrintKeyCatcher::onListed(const QVariantMap &results)
{
    // Already bound, for example from an earlier run under the same token, so no BindShortcuts is
    // asked.
    if (holdsPrint(results)) {
        succeed();
        return;
    }
    // Arguments: the session, the shortcuts, and an empty parent-window string.
    ask(Step::BindingShortcuts, QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(m_session)), shortcutsArgument(), QString()}, {});
}

void PortalPrintKeyCatcher::onBound(const QVariantMap &results)
{
    if (!holdsPrint(results)) {
        failWith(QStringLiteral("the desktop did not bind F12"));
        return;
    }
    succeed();
}

void PortalPrintKeyCatcher::succeed()
{
    m_step = Step::Installed;
    m_reason.clear();
    settle(Result::Installed);
}

void PortalPrintKeyCatcher::failWith(const QString &what)
{
    // The session is closed first, which also drops the key handler, so a failed install never
    // calls it.
    closeSession();
    m_step = Step::Failed;
    m_reason = portalPrintKeyFailure(what);
    settle(Result::Failed);
}

void PortalPrintKeyCatcher::settle(Result result)
{
    // The handler may remove or install anew: it runs from a copy.
    const auto handler = m_onSettled;
    if (handler)
        handler(result);
}

void PortalPrintKeyCatcher::dropRequest()
{
    if (!m_request)
        return;
    // Closed at the portal (a dialog still open goes away); deleted later, since this may run
    // inside the request's own answer.
    m_request->cancel();
    m_request->deleteLater();
    m_request = nullptr;
}

void PortalPrintKeyCatcher::remove()
{
    dropRequest();
    closeSession();
    m_step = Step::Idle;
}

void PortalPrintKeyCatcher::closeSession()
{
    // Cleared even when there is no session, so remove() always stops key callbacks.
    m_onKeyDown = nullptr;
    if (m_session.isEmpty())
        return;
    m_bus.disconnect(kPortalService, kPortalPath, kGlobalShortcuts, QStringLiteral("Activated"),
                     this, SLOT(onActivated(QDBusMessage)));
    m_bus.disconnect(kPortalService, m_session, kPortalSessionInterface, QStringLiteral("Closed"),
                     this, SLOT(onSessionClosed(QDBusMessage)));
    // Sent without waiting for a reply; the session path is forgotten at once.
    m_bus.send(QDBusMessage::createMethodCall(kPortalService, m_session, kPortalSessionInterface,
                                              QStringLiteral("Close")));
    m_session.clear();
}

void PortalPrintKeyCatcher::onActivated(const QDBusMessage &message)
{
    // Activated(o session, s shortcut id, t timestamp, a{sv} options)
    const QVariantList args = message.arguments();
    // Activations before installation, after removal, or without a handler are ignored.
    if (args.size() < 2 || m_step != Step::Installed || m_session.isEmpty() || !m_onKeyDown)
        return;
    // Only activations for this catcher's own session count.
    if (args.at(0).value<QDBusObjectPath>().path() != m_session)
        return;
    if (!args.at(1).toString().startsWith(QLatin1String("print")))
        return;
    // The handler may remove this grab: it runs from a copy.
    const auto handler = m_onKeyDown;
    handler();
}

void PortalPrintKeyCatcher::onSessionClosed(const QDBusMessage &message)
{
    if (message.path() != m_session || m_session.isEmpty())
        return;
    // Closed during setup fails the pending install, so the settled handler hears of it.
    if (m_step != Step::Installed) {
        // Ended while still being set up: the installation fails.
        dropRequest();
        failWith(QStringLiteral("the desktop ended the global-shortcuts session"));
        return;
    }
    // The desktop has already ended the session, so no Close is sent. The settled handler is not
    // called here; only reason() and step() show the loss.
    m_bus.disconnect(kPortalService, kPortalPath, kGlobalShortcuts, QStringLiteral("Activated"),
                     this, SLOT(onActivated(QDBusMessage)));
    m_bus.disconnect(kPortalService, m_session, kPortalSessionInterface, QStringLiteral("Closed"),
                     this, SLOT(onSessionClosed(QDBusMessage)));
    m_session.clear();
    m_onKeyDown = nullptr;
    m_step = Step::Failed;
    m_reason = QStringLiteral("the desktop ended the global-shortcuts session; switch F12 for "
                              "Print off and on again");
}

} // namespace rz::wayland
