// SPDX-License-Identifier: MIT

#pragma once

#include "platform/printkeycatcher.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class QDBusMessage;

namespace rz {
class Clock;
} // namespace rz

namespace rz::wayland {

class PortalRequest;

// Catches F12 through the desktop portal's GlobalShortcuts interface (KDE Plasma, GNOME 48 and
// later, Hyprland): a session under a stable token (KDE names the shortcut's component after
// it), the shortcuts passed both in CreateSession's options (which KDE Plasma 5 reads) and, where
// they are not bound by that, through BindShortcuts (Plasma 6 and the rest). The desktop keeps
// the key from every application while the session lasts.
//
// install() asks and returns Pending at once; the steps follow one another as the desktop
// answers, on the event loop, and the result goes to the settled handler. The steps that show
// nothing have a time limit on the program's clock; BindShortcuts, which may open a dialog, has
// none: the user may keep it open as long as they like.
class PortalPrintKeyCatcher : public QObject, public PrintKeyCatcher
{
    Q_OBJECT
public:
    // The session token: the same in every run, so the desktop finds its earlier binding.
    static constexpr const char *kSessionToken = "rerezer";

    enum class Step {
        Idle,             // not installed, nothing asked
        CreatingSession,  // CreateSession asked
        ListingShortcuts, // ListShortcuts asked: bound already?
        BindingShortcuts, // BindShortcuts asked (a dialog may be open)
        Installed,        // F12 is ours
        Failed,           // reason() says why
    };

    explicit PortalPrintKeyCatcher(Clock &clock, QObject *parent = nullptr);
    ~PortalPrintKeyCatcher() override;

    Result install(std::function<void()> onKeyDown) override;
    void remove() override;
    QString reason() const override { return m_reason; }
    void setSettledHandler(std::function<void(Result)> onSettled) override
    {
        m_onSettled = std::move(onSettled);
    }

    Step step() const { return m_step; }

private slots:
    void onActivated(const QDBusMessage &message);
    void onSessionClosed(const QDBusMessage &message);

private:
    // Each answer moves on from the step that asked, and only from it.
    void onSessionCreated(const QVariantMap &results);
    void onListed(const QVariantMap &results);
    void onBound(const QVariantMap &results);
    void ask(Step step, const QString &method, const QVariantList &arguments,
             const QVariantMap &options);
    void succeed();
    // Ends a pending installation with the reason, the hint on what to do instead added once.
    void failWith(const QString &what);
    void settle(Result result);
    void closeSession();
    void dropRequest();

    Clock &m_clock;
    QDBusConnection m_bus;
    Step m_step = Step::Idle;
    QString m_session;
    QString m_reason;
    QPointer<PortalRequest> m_request;
    std::function<void()> m_onKeyDown;
    std::function<void(Result)> m_onSettled;
};

// The reason of a print key the portal could not bind: what went wrong and, once, what to do
// instead.
QString portalPrintKeyFailure(const QString &what);

} // namespace rz::wayland
