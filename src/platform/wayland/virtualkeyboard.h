// SPDX-License-Identifier: MIT

#pragma once

#include "core/keystrokeoutput.h"
#include "platform/wayland/waylandconnection.h"

#include <QElapsedTimer>
#include <memory>

struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace rz::wayland {

// Types through the compositor's virtual-keyboard protocol (sway and the other compositors of
// the wlroots family): one keyboard of our own for the life of the program, with a keymap of
// exactly the keys we type, so the user's layout plays no part. The keystrokes go to whichever
// window has the keyboard focus.
class VirtualKeyboardOutput : public KeystrokeOutput
{
public:
    VirtualKeyboardOutput();
    ~VirtualKeyboardOutput() override;

    void sendKeys(const QString &keys, bool wait) override;
    bool available() const override;
    QString reason() const override;

private:
    bool setUp();
    bool uploadKeymap();
    quint32 now() const;

    std::unique_ptr<Connection> m_connection;
    QString m_reason;
    wl_seat *m_seat = nullptr;
    zwp_virtual_keyboard_manager_v1 *m_manager = nullptr;
    zwp_virtual_keyboard_v1 *m_keyboard = nullptr;
    QElapsedTimer m_clock; // the key events' times
};

} // namespace rz::wayland
