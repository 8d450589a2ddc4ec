// SPDX-License-Identifier: MIT

#include "platform/wayland/plasmalayoutwatch.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace rz::wayland {

namespace {
// The object of Plasma's keyboard-layout service whose methods and signals this watch uses.
const QString kService = QStringLiteral("org.kde.keyboard");
const QString kPath = QStringLiteral("/Layouts");
const QString kInterface = QStringLiteral("org.kde.KeyboardLayouts");
} // namespace

PlasmaLayoutWatch::PlasmaLayoutWatch(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
    // Subscribing comes before the first read, so a change made while the read is under way still
    // arrives.
    follow(true);
    read();
}

bool PlasmaLayoutWatch::onPlasma()
{
    // A colon-separated list, compared in upper case: "KDE" or "ubuntu:KDE" counts, "GNOME" does
    // not.
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP").toUpper();
    return desktop.split(':').contains("KDE");
}

QString PlasmaLayoutWatch::mismatch() const
{
    // No mismatch with one layout or none (also before getLayoutsList has answered) or with the
    // first one active. E.g. layouts ["English (US)", "German"] and m_active 1 name English (US)
    // as %1 and German as %2.
    if (m_layouts.size() <= 1 || m_active == 0)
        return QString();
    return QStringLiteral("KDE Plasma types through its remote-desktop portal correctly "
                          "only in the first of its keyboard layouts (%1), and %2 is active: "
                          "switch to %1 while weights are typed, or make %2 the first layout")
        .arg(m_layouts.value(0), m_layouts.value(int(m_active)));
}

void PlasmaLayoutWatch::follow(bool on)
{
    // Both signals go to one slot, which tells them apart by their member name.
    for (const QString &signal :
         {QStringLiteral("layoutChanged"), QStringLiteral("layoutListChanged")}) {
        if (on)
            m_bus.connect(kService, kPath, kInterface, signal, this,
                          SLOT(onLayoutChanged(QDBusMessage)));
        else
            m_bus.disconnect(kService, kPath, kInterface, signal, this,
                             SLOT(onLayoutChanged(QDBusMessage)));
    }
}

// Two independent calls whose answers may come in either order; each updates only its own field.
// An error or an empty answer keeps the values read before.
void PlasmaLayoutWatch::read()
{
    auto *list = new QDBusPendingCallWatcher(
        m_bus.asyncCall(QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("getLayoutsList"))),
        this);
    connect(list, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        // a(sss): short name, variant, long name of each layout.
        QStringList layouts;
        const auto arg = reply.arguments().at(0).value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            QString shortName, variant, longName;
            arg.beginStructure();
            arg >> shortName >> variant >> longName;
            arg.endStructure();
            // The long name is shown where there is one, else the short one.
            layouts.append(longName.isEmpty() ? shortName : longName);
        }
        arg.endArray();
        m_layouts = layouts;
    });
    auto *active =
        new QDBusPendingCallWatcher(m_bus.asyncCall(QDBusMessage::createMethodCall(
                                        kService, kPath, kInterface, QStringLiteral("getLayout"))),
                                    this);
    connect(active, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        // The active layout is an index into the list read by getLayoutsList.
        const QDBusPendingReply<uint> reply = *w;
        if (!reply.isError())
            m_active = reply.value();
    });
}

void PlasmaLayoutWatch::onLayoutChanged(const QDBusMessage &message)
{
    // layoutChanged carries the new index, so nothing needs reading. layoutListChanged, or a
    // signal without arguments, leads to both being read again.
    if (message.member() == QLatin1String("layoutChanged") && !message.arguments().isEmpty()) {
        m_active = message.arguments().at(0).toUInt();
        return;
    }
    // The list changed: read it and the active one again.
    follow(false);
    follow(true);
    read();
}

} // namespace rz::wayland
