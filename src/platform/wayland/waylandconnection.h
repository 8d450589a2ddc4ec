// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>
#include <chrono>
#include <memory>

struct wl_display;
struct wl_registry;
struct wl_interface;
class QSocketNotifier;

namespace rz::wayland {

// A connection of our own to the Wayland compositor, independent of the toolkit's. Its events
// are read on the user-interface thread as they arrive, and requests go out when the thread is
// about to sleep (or at once with flush()). A compositor that goes away, or ends the connection
// with a protocol error, makes it dead() with a reason; nothing here ends the program.
class Connection : public QObject
{
    Q_OBJECT
public:
    // The compositor of the session; null with the reason when it cannot be reached.
    static std::unique_ptr<Connection> open(QString *reason);
    ~Connection() override;

    wl_display *display() const { return m_display; }
    bool dead() const { return m_dead; }
    QString deathReason() const { return m_deathReason; }

    // A global the compositor offered when we connected.
    struct Global
    {
        quint32 name = 0;
        QByteArray interface;
        quint32 version = 0;
    };
    const QVector<Global> &globals() const { return m_globals; }
    const Global *global(const char *interface) const;
    // Binds a global offered at start at the given version (at most the offered one).
    void *bind(const Global &global, const wl_interface *interface, quint32 version);

    // Sends the requests made so far.
    void flush();
    // Reads this connection alone (no other events are handled meanwhile) until the compositor
    // has handled every request made so far; false when it went away or did not answer within
    // the limit.
    bool sync(std::chrono::milliseconds limit);

signals:
    void lost();

private:
    explicit Connection(wl_display *display);
    void onReadable();
    void checkError();
    void die(const QString &reason);

    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    QVector<Global> m_globals;
    QSocketNotifier *m_notifier = nullptr;
    bool m_dead = false;
    QString m_deathReason;

    friend struct RegistryHooks; // libwayland's callbacks, in the source file
};

} // namespace rz::wayland
