// SPDX-License-Identifier: MIT

#pragma once

#include "platform/printkey.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusMessage;

namespace rz::wayland {

// Catches F12 through the desktop portal's GlobalShortcuts interface (KDE Plasma, GNOME 48 and
// later, Hyprland): a session under a stable token (KDE names the shortcut's component after
// it), the shortcuts passed both in CreateSession's options (which KDE Plasma 5 reads) and, where
// they are not bound by that, through BindShortcuts (Plasma 6 and the rest). The desktop keeps
// the key from every application while the session lasts. install() waits for the desktop's
// answers with the event loop running.
class PortalPrintKeyGrab : public QObject, public PrintKeyGrab
{
    Q_OBJECT
public:
    // The session token: the same in every run, so the desktop finds its earlier binding.
    static constexpr const char *kSessionToken = "rerezer";

    explicit PortalPrintKeyGrab(QObject *parent = nullptr);
    ~PortalPrintKeyGrab() override;

    Result install(std::function<void()> onKeyDown) override;
    void remove() override;
    QString reason() const override { return m_reason; }

private slots:
    void onActivated(const QDBusMessage &message);
    void onSessionClosed(const QDBusMessage &message);

private:
    Result failWith(const QString &reason);
    void closeSession();

    QDBusConnection m_bus;
    QString m_session;
    QString m_reason;
    std::function<void()> m_onKeyDown;
};

} // namespace rz::wayland
