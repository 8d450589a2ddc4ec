// SPDX-License-Identifier: MIT

#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

class QDBusMessage;

namespace rz::wayland {

// KDE Plasma's portal maps key symbols through its first keyboard layout, whatever layout is
// active (Plasma 5 does, and Plasma 6 still does, seen on 6.3): this watch follows Plasma's
// layouts and says when typing through the portal would come out wrong. It reads them without
// waiting, and follows their changes from the event loop.
class PlasmaLayoutWatch : public QObject
{
    Q_OBJECT
public:
    explicit PlasmaLayoutWatch(const QDBusConnection &bus, QObject *parent = nullptr);

    // Whether the desktop we run in is KDE Plasma.
    static bool onPlasma();

    // Why the portal would type wrongly now (a layout other than the first is active); empty
    // while it types right.
    QString mismatch() const;

private slots:
    void onLayoutChanged(const QDBusMessage &message);

private:
    void read();
    void follow(bool on);

    QDBusConnection m_bus;
    QStringList m_layouts;
    uint m_active = 0;
};

} // namespace rz::wayland
