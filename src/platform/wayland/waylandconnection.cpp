// SPDX-License-Identifier: MIT

#include "platform/wayland/waylandconnection.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <QtDebug>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <wayland-client.h>

namespace rz::wayland {

// libwayland's callbacks: each gets the object it was registered with as its data.
struct RegistryHooks
{
    static void global(void *data, wl_registry *, uint32_t name, const char *interface,
                       uint32_t version)
    {
        static_cast<Connection *>(data)->m_globals.append({name, QByteArray(interface), version});
    }
    static void globalRemove(void *data, wl_registry *, uint32_t name)
    {
        auto &globals = static_cast<Connection *>(data)->m_globals;
        globals.removeIf([name](const Connection::Global &g) { return g.name == name; });
    }
    static constexpr wl_registry_listener kListener{&global, &globalRemove};
};

namespace {
// What a sync() waits for.
struct SyncWait
{
    bool done = false;
};

void syncDone(void *data, wl_callback *callback, uint32_t)
{
    wl_callback_destroy(callback);
    if (!data)
        return; // the wait gave up on it
    static_cast<SyncWait *>(data)->done = true;
}
constexpr wl_callback_listener kSyncListener{&syncDone};
} // namespace

std::unique_ptr<Connection> Connection::open(QString *reason)
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        *reason = QStringLiteral("the Wayland compositor cannot be reached (%1).")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    std::unique_ptr<Connection> connection(new Connection(display));
    // Start-up learns what the compositor offers: one round trip, before the event loop runs.
    if (wl_display_roundtrip(display) < 0) {
        *reason = QStringLiteral("the Wayland compositor did not answer.");
        return nullptr;
    }
    return connection;
}

Connection::Connection(wl_display *display) : m_display(display)
{
    m_registry = wl_display_get_registry(display);
    wl_registry_add_listener(m_registry, &RegistryHooks::kListener, this);
    m_notifier = new QSocketNotifier(wl_display_get_fd(display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &Connection::onReadable);
    // Requests made while handling an event go out before the thread sleeps.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &Connection::flush);
}

Connection::~Connection()
{
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (!m_dead)
        wl_display_flush(m_display);
    wl_display_disconnect(m_display);
}

const Connection::Global *Connection::global(const char *interface) const
{
    for (const Global &g : m_globals)
        if (g.interface == interface)
            return &g;
    return nullptr;
}

void *Connection::bind(const Global &global, const wl_interface *interface, quint32 version)
{
    return wl_registry_bind(m_registry, global.name, interface, qMin(version, global.version));
}

void Connection::flush()
{
    if (m_dead)
        return;
    // EAGAIN: the socket is full for now; the rest goes at the next flush.
    if (wl_display_flush(m_display) < 0 && errno != EAGAIN)
        checkError();
}

void Connection::onReadable()
{
    if (m_dead)
        return;
    while (wl_display_prepare_read(m_display) != 0)
        wl_display_dispatch_pending(m_display);
    if (wl_display_read_events(m_display) < 0) {
        checkError();
        if (!m_dead)
            die(QStringLiteral("the connection to the Wayland compositor broke (%1).")
                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    if (wl_display_dispatch_pending(m_display) < 0)
        checkError();
}

void Connection::checkError()
{
    if (m_dead)
        return;
    const int error = wl_display_get_error(m_display);
    if (error == 0)
        return;
    if (error == EPROTO) {
        const wl_interface *interface = nullptr;
        uint32_t id = 0;
        const uint32_t code = wl_display_get_protocol_error(m_display, &interface, &id);
        die(QStringLiteral("the Wayland compositor ended the connection (error %1 on %2).")
                .arg(code)
                .arg(QString::fromLatin1(interface ? interface->name : "?")));
        return;
    }
    die(QStringLiteral("the Wayland compositor is gone (%1).")
            .arg(QString::fromLocal8Bit(std::strerror(error))));
}

void Connection::die(const QString &reason)
{
    m_dead = true;
    m_deathReason = reason;
    m_notifier->setEnabled(false);
    qWarning().noquote() << QStringLiteral("Rerezer: ") + reason;
    emit lost();
}

bool Connection::sync(std::chrono::milliseconds limit)
{
    if (m_dead)
        return false;
    SyncWait wait;
    wl_callback *callback = wl_display_sync(m_display);
    wl_callback_add_listener(callback, &kSyncListener, &wait);
    flush();
    // The round trip of our own connection: only its socket is read meanwhile, so no handler of
    // the program runs inside (the compositor answers within milliseconds; the limit is for one
    // that hangs). This is libwayland's own round trip with a limit, not an event loop.
    using SteadyClock = std::chrono::steady_clock;
    const SteadyClock::time_point deadline = SteadyClock::now() + limit;
    while (!wait.done && !m_dead) {
        if (wl_display_prepare_read(m_display) != 0) {
            // Events read already (by an earlier read): handle them first.
            if (wl_display_dispatch_pending(m_display) < 0)
                checkError();
            continue;
        }
        wl_display_flush(m_display);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0) {
            wl_display_cancel_read(m_display);
            break;
        }
        pollfd socket{wl_display_get_fd(m_display), POLLIN, 0};
        const int ready = ::poll(&socket, 1, int(left.count()));
        if (ready <= 0) {
            wl_display_cancel_read(m_display);
            if (ready < 0 && errno != EINTR) {
                die(QStringLiteral("the connection to the Wayland compositor broke (%1).")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
            }
            continue; // a signal, or the time is up (the next pass sees it)
        }
        if (wl_display_read_events(m_display) < 0) {
            checkError();
            if (!m_dead)
                die(QStringLiteral("the connection to the Wayland compositor broke (%1).")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
            break;
        }
        if (wl_display_dispatch_pending(m_display) < 0)
            checkError();
    }
    if (!wait.done && !m_dead)
        wl_proxy_set_user_data(reinterpret_cast<wl_proxy *>(callback), nullptr);
    return wait.done;
}

} // namespace rz::wayland
