// SPDX-License-Identifier: MIT

#include "platform/wayland/virtualkeyboard.h"

#include "platform/wayland/virtualkeymap.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace rz::wayland {

namespace {
constexpr char kManagerInterface[] = "zwp_virtual_keyboard_manager_v1";
constexpr char kSeatInterface[] = "wl_seat";
// wl_keyboard's keymap format of XKB text, and its key states.
constexpr quint32 kKeymapFormatXkbV1 = 1;
constexpr quint32 kKeyReleased = 0;
constexpr quint32 kKeyPressed = 1;
// How long a waiting keystroke waits for the compositor to say it has handled it.
constexpr std::chrono::milliseconds kSyncLimit{1000};
} // namespace

VirtualKeyboardOutput::VirtualKeyboardOutput()
{
    m_clock.start();
    m_connection = Connection::open(&m_reason);
    if (m_connection && !setUp()) {
        m_keyboard = nullptr;
        m_connection.reset();
    }
}

VirtualKeyboardOutput::~VirtualKeyboardOutput()
{
    if (!m_connection || m_connection->dead())
        return;
    if (m_keyboard)
        zwp_virtual_keyboard_v1_destroy(m_keyboard);
    if (m_manager)
        zwp_virtual_keyboard_manager_v1_destroy(m_manager);
    if (m_seat)
        wl_seat_destroy(m_seat);
    m_connection->flush();
}

bool VirtualKeyboardOutput::setUp()
{
    const Connection::Global *manager = m_connection->global(kManagerInterface);
    if (!manager) {
        m_reason = QStringLiteral("the Wayland compositor does not offer the virtual-keyboard "
                                  "protocol.");
        return false;
    }
    const Connection::Global *seat = m_connection->global(kSeatInterface);
    if (!seat) {
        m_reason = QStringLiteral("the Wayland compositor has no seat to type on.");
        return false;
    }
    m_seat = static_cast<wl_seat *>(m_connection->bind(*seat, &wl_seat_interface, 1));
    m_manager = static_cast<zwp_virtual_keyboard_manager_v1 *>(
        m_connection->bind(*manager, &zwp_virtual_keyboard_manager_v1_interface, 1));
    m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(m_manager, m_seat);
    if (!uploadKeymap())
        return false;
    // A compositor that refuses us says so with a protocol error: wait for its word now.
    if (!m_connection->sync(kSyncLimit)) {
        m_reason = m_connection->dead() ? m_connection->deathReason()
                                        : QStringLiteral("the Wayland compositor did not answer.");
        return false;
    }
    return true;
}

bool VirtualKeyboardOutput::uploadKeymap()
{
    const QByteArray text = virtualKeymap().text;
    const auto size = std::size_t(text.size()) + 1; // with its NUL
    const int fd = memfd_create("rerezer-keymap", MFD_CLOEXEC);
    if (fd < 0) {
        m_reason = QStringLiteral("the keymap cannot be made (%1).")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, text.constData() + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_reason = QStringLiteral("the keymap cannot be written (%1).")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
            ::close(fd);
            return false;
        }
        written += std::size_t(n);
    }
    zwp_virtual_keyboard_v1_keymap(m_keyboard, kKeymapFormatXkbV1, fd, quint32(size));
    // libwayland sends a duplicate of the descriptor with the request.
    m_connection->flush();
    ::close(fd);
    return true;
}

quint32 VirtualKeyboardOutput::now() const
{
    return quint32(m_clock.elapsed());
}

bool VirtualKeyboardOutput::available() const
{
    return m_connection && !m_connection->dead();
}

QString VirtualKeyboardOutput::reason() const
{
    if (m_connection && m_connection->dead())
        return m_connection->deathReason();
    return m_reason;
}

void VirtualKeyboardOutput::sendKeys(const QString &keys, bool wait)
{
    if (!available())
        throw KeystrokeError(reason().toStdString());
    const auto codes = VirtualKeymap::keysFor(keys);
    if (!codes)
        throw KeystrokeError("Rerezer's virtual keyboard has no key for \"" + keys.toStdString() +
                             "\".");
    for (const quint32 code : *codes) {
        const quint32 time = now();
        zwp_virtual_keyboard_v1_key(m_keyboard, time, code, kKeyPressed);
        zwp_virtual_keyboard_v1_key(m_keyboard, time, code, kKeyReleased);
    }
    if (!wait)
        return; // they go out when the thread is about to sleep
    m_connection->sync(kSyncLimit);
    if (m_connection->dead())
        throw KeystrokeError(reason().toStdString());
}

} // namespace rz::wayland
