// SPDX-License-Identifier: MIT

#include "platform/wayland/portalkeystrokes.h"

#include "core/deadline.h"
#include "core/keystring.h"
#include "platform/wayland/plasmalayoutwatch.h"
#include "platform/wayland/portalkeyqueue.h"
#include "platform/wayland/portalrequest.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace rz::wayland {

namespace {
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// SelectDevices' device types: 1 is the keyboard.
constexpr uint kDeviceKeyboard = 1;
// persist_mode 2: the session may be restored until the user revokes it (interface version 2).
constexpr uint kPersistUntilRevoked = 2;
constexpr uint kFirstPersistingVersion = 2;
constexpr quint32 kKeysymReturn = 0xff0d;
constexpr quint32 kKeysymShiftL = 0xffe1;
// Key symbols of characters outside Latin-1 lie at this offset.
constexpr quint32 kUnicodeKeysymBase = 0x01000000;
// After Start, a harmless key and this pause go first: KDE Plasma 5's portal maps its first key
// in a default layout, before it has read the compositor's keymap.
constexpr std::chrono::milliseconds kSettleTime{100};
// How long CreateSession and SelectDevices, which show nothing, may take to be answered (the
// portal may have to start first). Start may show a dialog and has no limit.
constexpr std::chrono::milliseconds kAnswerTime{25000};
// How long an Enter that waits waits for the portal to take its keys.
constexpr std::chrono::milliseconds kKeyWait{2000};

const QString kAskingReason =
    QStringLiteral("the desktop is being asked to allow remote interaction; a weight that arrives "
                   "before it answers is not typed");
// Before typing was first switched on: the desktop is asked only while typing is wanted.
const QString kNotAskedReason =
    QStringLiteral("the desktop is asked to allow remote interaction when Forward is on");
const QString kRefusedReason = QStringLiteral(
    "the desktop did not allow remote interaction; turn Forward on again to be asked again");
const QString kClosedReason =
    QStringLiteral("the desktop ended the remote-interaction session; it is asked for again at "
                   "the next weight");
const QString kPortalGoneReason =
    QStringLiteral("the desktop portal went away; it is asked for again at the next weight");
const QString kNoPortalHint = QStringLiteral(
    " (install xdg-desktop-portal and the desktop's portal backend, xdg-desktop-portal-gnome or "
    "xdg-desktop-portal-kde; turn Forward on again to try again)");

quint32 keysymFor(QChar c)
{
    const char16_t u = c.unicode();
    if (u == '\r' || u == '\n')
        return kKeysymReturn;
    // Latin-1 key symbols are the characters' codes.
    if ((u >= 0x20 && u <= 0x7e) || (u >= 0xa0 && u <= 0xff))
        return u;
    return kUnicodeKeysymBase | u;
}

QString sessionPathOf(const QVariant &value)
{
    // A string in the portal's documentation, an object path in some versions.
    if (value.canConvert<QDBusObjectPath>() && value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

// The bus names of the portal backends of the desktop we run in ("GNOME" has
// org.freedesktop.impl.portal.desktop.gnome).
QStringList desktopBackends()
{
    QStringList names;
    const QString desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower();
    for (const QString &desktop : desktops.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        names.append(QStringLiteral("org.freedesktop.impl.portal.desktop.") + desktop);
    return names;
}
} // namespace

PortalKeystrokeOutput::PortalKeystrokeOutput(PortalTokenStore tokens, Clock &clock, bool askNow,
                                             QObject *parent)
    : QObject(parent), m_tokens(std::move(tokens)), m_clock(clock),
      m_bus(QDBusConnection::sessionBus()), m_keys(new PortalKeyQueue(m_bus, this))
{
    m_reason = kAskingReason;
    connect(m_keys, &PortalKeyQueue::refused, this, [this](const QString &why) {
        fail(QStringLiteral("the desktop portal refused a keystroke (%1); turn Forward on again "
                            "to try again")
                 .arg(why));
    });
    m_reopen.setSingleShot(true);
    m_reopen.setInterval(0);
    connect(&m_reopen, &QTimer::timeout, this, [this] {
        if (m_state == SessionState::Closed)
            open();
    });
    if (m_bus.isConnected()) {
        m_portalWatcher = new QDBusServiceWatcher(
            kPortalService, m_bus, QDBusServiceWatcher::WatchForUnregistration, this);
        // The desktop's own side of the portal too: without it the portal takes keys and drops
        // them, and says nothing (seen with GNOME's).
        for (const QString &backend : desktopBackends())
            m_portalWatcher->addWatchedService(backend);
        connect(m_portalWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
                [this] { onPortalGone(); });
        if (PlasmaLayoutWatch::onPlasma())
            m_layouts = new PlasmaLayoutWatch(m_bus, this);
    }
    // Asked for when the event loop runs: the desktop's dialog comes while the user is at
    // Rerezer, not at the first weight.
    if (askNow)
        m_reopen.start();
    else
        m_reason = kNotAskedReason;
}

PortalKeystrokeOutput::~PortalKeystrokeOutput()
{
    m_onSettled = nullptr;
    endSession(Ending::CloseAtPortal);
}

bool PortalKeystrokeOutput::setState(SessionState state, const QString &reason)
{
    if (!portalSessionMayGo(m_state, state)) {
        qWarning("Rerezer: the portal session cannot go from %s to %s",
                 qPrintable(portalSessionStateName(m_state)),
                 qPrintable(portalSessionStateName(state)));
        return false;
    }
    const bool wasSettling = m_state == SessionState::Opening;
    m_state = state;
    if (!reason.isEmpty() || state == SessionState::Open)
        m_reason = reason;
    emit stateChanged(state);
    if (wasSettling && state != SessionState::Opening) {
        // The handler may ask again: it runs from a copy.
        const auto handler = m_onSettled;
        if (handler)
            handler();
    }
    return true;
}

void PortalKeystrokeOutput::stopSettling()
{
    if (m_settle != 0)
        m_clock.cancelWakeUp(m_settle);
    m_settle = 0;
}

void PortalKeystrokeOutput::open()
{
    if (m_state == SessionState::Opening || m_state == SessionState::Open)
        return;
    if (!m_bus.isConnected()) {
        setState(SessionState::Failed,
                 QStringLiteral("there is no D-Bus session bus to reach the desktop portal on") +
                     kNoPortalHint);
        return;
    }
    setState(SessionState::Opening, kAskingReason);
    const quint64 attempt = ++m_attempt;
    // The interface's version first: it says whether a session may persist. An error here
    // means no portal, or one without remote desktop.
    QDBusMessage get = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kProperties,
                                                      QStringLiteral("Get"));
    get.setArguments({kRemoteDesktop, QStringLiteral("version")});
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, attempt](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                // An answer to an earlier attempt is dropped.
                if (attempt != m_attempt || m_state != SessionState::Opening)
                    return;
                const QDBusPendingReply<QDBusVariant> reply = *w;
                if (reply.isError()) {
                    fail(QStringLiteral("the desktop portal offers no remote desktop (%1)")
                             .arg(reply.error().message()) +
                         kNoPortalHint);
                    return;
                }
                m_version = reply.value().variant().toUInt();
                createSession();
            });
}

void PortalKeystrokeOutput::createSession()
{
    QVariantMap options{{QStringLiteral("session_handle_token"), newHandleToken()}};
    m_request = new PortalRequest(
        m_bus, kRemoteDesktop, QStringLiteral("CreateSession"), {}, options,
        [this](PortalRequest::Outcome outcome, const QVariantMap &results, const QString &why) {
            m_request->deleteLater();
            if (outcome == PortalRequest::Outcome::Cancelled) {
                refuse();
                return;
            }
            const QString session = sessionPathOf(results.value(QStringLiteral("session_handle")));
            if (outcome != PortalRequest::Outcome::Granted || session.isEmpty()) {
                fail(QStringLiteral("the desktop portal could not open a remote-desktop session "
                                    "(%1); turn Forward on again to try again, or log in again "
                                    "if it goes on")
                         .arg(why.isEmpty() ? QStringLiteral("no session in its answer") : why));
                return;
            }
            m_session = session;
            m_bus.connect(kPortalService, m_session, kPortalSessionInterface,
                          QStringLiteral("Closed"), this, SLOT(onSessionClosed(QDBusMessage)));
            selectDevices();
        },
        this);
    m_request->limitTime(m_clock, kAnswerTime);
}

void PortalKeystrokeOutput::selectDevices()
{
    QVariantMap options{{QStringLiteral("types"), QVariant::fromValue(kDeviceKeyboard)}};
    if (m_version >= kFirstPersistingVersion) {
        // Asked once, not at every session: the desktop gives a token that restores it.
        options.insert(QStringLiteral("persist_mode"), QVariant::fromValue(kPersistUntilRevoked));
        const QString token = m_tokens.load ? m_tokens.load() : QString();
        if (!token.isEmpty())
            options.insert(QStringLiteral("restore_token"), token);
    }
    m_request = new PortalRequest(
        m_bus, kRemoteDesktop, QStringLiteral("SelectDevices"),
        {QVariant::fromValue(QDBusObjectPath(m_session))}, options,
        [this](PortalRequest::Outcome outcome, const QVariantMap &, const QString &why) {
            m_request->deleteLater();
            if (outcome == PortalRequest::Outcome::Cancelled) {
                refuse();
            } else if (outcome != PortalRequest::Outcome::Granted) {
                fail(
                    QStringLiteral("the desktop portal did not offer a keyboard (%1); turn Forward "
                                   "on again to try again")
                        .arg(why));
            } else {
                start();
            }
        },
        this);
    m_request->limitTime(m_clock, kAnswerTime);
}

void PortalKeystrokeOutput::start()
{
    // No parent window: Rerezer's window is not the one the keys are for.
    m_request = new PortalRequest(
        m_bus, kRemoteDesktop, QStringLiteral("Start"),
        {QVariant::fromValue(QDBusObjectPath(m_session)), QString()}, {},
        [this](PortalRequest::Outcome outcome, const QVariantMap &results, const QString &why) {
            m_request->deleteLater();
            if (outcome == PortalRequest::Outcome::Cancelled) {
                refuse();
            } else if (outcome != PortalRequest::Outcome::Granted) {
                fail(QStringLiteral("the desktop did not start remote interaction (%1); turn "
                                    "Forward on again to try again")
                         .arg(why));
            } else {
                onStarted(results);
            }
        },
        this);
}

void PortalKeystrokeOutput::onStarted(const QVariantMap &results)
{
    const uint devices = results.value(QStringLiteral("devices")).toUInt();
    if (!(devices & kDeviceKeyboard)) {
        fail(QStringLiteral("the desktop allowed remote interaction without a keyboard; turn "
                            "Forward on again to be asked again"));
        return;
    }
    const QString token = results.value(QStringLiteral("restore_token")).toString();
    if (!token.isEmpty() && m_tokens.save)
        m_tokens.save(token);
    // A harmless key and a pause go first (see kSettleTime); weights wait for the pause's end.
    m_keys->setSession(m_session);
    m_keys->push(kKeysymShiftL, true);
    m_keys->push(kKeysymShiftL, false);
    stopSettling();
    m_settle = m_clock.wakeUpAt(m_clock.elapsedMs() + kSettleTime.count(), [this] {
        m_settle = 0;
        if (m_state == SessionState::Opening && !m_session.isEmpty())
            setState(SessionState::Open);
    });
}

void PortalKeystrokeOutput::onSessionClosed(const QDBusMessage &message)
{
    if (message.path() != m_session || m_session.isEmpty())
        return;
    endSession(Ending::EndedByDesktop);
    if (m_state == SessionState::Opening || m_state == SessionState::Open)
        setState(SessionState::Closed, kClosedReason);
}

void PortalKeystrokeOutput::onPortalGone()
{
    if (m_state != SessionState::Opening && m_state != SessionState::Open)
        return;
    // Its sessions and requests went with it.
    endSession(Ending::EndedByDesktop);
    setState(SessionState::Closed, kPortalGoneReason);
}

void PortalKeystrokeOutput::dropRequest()
{
    if (!m_request)
        return;
    // Later, not now: this may run inside the request's own answer.
    m_request->cancel();
    m_request->deleteLater();
    m_request = nullptr;
}

void PortalKeystrokeOutput::fail(const QString &reason)
{
    endSession(Ending::CloseAtPortal);
    setState(SessionState::Failed, reason);
}

void PortalKeystrokeOutput::refuse()
{
    endSession(Ending::CloseAtPortal);
    setState(SessionState::Refused, kRefusedReason);
}

void PortalKeystrokeOutput::endSession(Ending ending)
{
    stopSettling();
    // A request still waiting is closed with it (its dialog goes away).
    dropRequest();
    const QList<quint32> down = m_keys->endSession();
    if (m_session.isEmpty())
        return;
    m_bus.disconnect(kPortalService, m_session, kPortalSessionInterface, QStringLiteral("Closed"),
                     this, SLOT(onSessionClosed(QDBusMessage)));
    // Keys let go of before the session ends, so none stays down in the desktop.
    if (ending == Ending::CloseAtPortal)
        releaseAndClose(m_bus, m_session, down);
    m_session.clear();
}

bool PortalKeystrokeOutput::sendKeyEvent(quint32 keysym, bool pressed, bool wait)
{
    if (m_state != SessionState::Open)
        return false;
    m_keys->push(keysym, pressed);
    return !wait || waitDrained();
}

bool PortalKeystrokeOutput::pressAndRelease(quint32 keysym, bool wait)
{
    if (m_state != SessionState::Open)
        return false;
    m_keys->push(keysym, true);
    m_keys->push(keysym, false);
    return !wait || waitDrained();
}

bool PortalKeystrokeOutput::waitDrained()
{
    const auto drained = [this] { return m_keys->drained(); };
    // The program's one way to wait (as the line's waits): each pass sleeps on the clock until
    // the next event, here the portal's answer to a key, or the deadline. The caller asked to
    // have the keys taken before it goes on (an Enter that waits, the keys of the last weight
    // before the program ends).
    const Deadline deadline = Deadline::after(m_clock, kKeyWait);
    const QPointer<PortalKeystrokeOutput> self(this);
    while (!drained() && m_state == SessionState::Open && !deadline.expired()) {
        m_clock.pumpEventsUntil(deadline.atMs());
        if (!self)
            return false;
    }
    return drained() && m_state == SessionState::Open;
}

void PortalKeystrokeOutput::sendKeys(const QString &keys, bool wait)
{
    if (!available())
        throw KeystrokeError(reason().toStdString());
    const KeyString parsed = KeyString::toType(keys);
    QList<quint32> keysyms;
    if (parsed.kind == KeyString::Kind::Enter) {
        keysyms.append(kKeysymReturn);
    } else {
        for (const QChar c : parsed.characters)
            keysyms.append(keysymFor(c));
    }
    for (const quint32 keysym : keysyms) {
        m_keys->push(keysym, true);
        m_keys->push(keysym, false);
    }
    if (wait && !waitDrained()) {
        throw KeystrokeError(
            (m_state == SessionState::Open
                 ? QStringLiteral("the desktop portal did not take the keystrokes in time")
                 : reason())
                .toStdString());
    }
}

bool PortalKeystrokeOutput::available() const
{
    if (m_state == SessionState::Closed)
        m_reopen.start();
    if (m_state != SessionState::Open)
        return false;
    return !m_layouts || m_layouts->mismatch().isEmpty();
}

QString PortalKeystrokeOutput::reason() const
{
    if (m_state == SessionState::Open && m_layouts && !m_layouts->mismatch().isEmpty())
        return m_layouts->mismatch();
    return m_reason;
}

void PortalKeystrokeOutput::retry()
{
    if (m_state == SessionState::Opening || m_state == SessionState::Open)
        return;
    setState(SessionState::Closed);
    open();
}

} // namespace rz::wayland
