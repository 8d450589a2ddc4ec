// SPDX-License-Identifier: MIT

#pragma once

#include "core/keystrokeoutput.h"
#include "platform/x11/keymap.h"
#include "platform/x11/x11connection.h"

#include <QTimer>
#include <memory>

namespace rz::x11 {

// Types keystrokes through the X server's XTEST extension, as if they came from the keyboard.
// Each character is pressed on the key and level (Shift, AltGr) where the layout in force puts
// it; a character the layout lacks goes out on a spare key that is mapped to it for a while.
class KeystrokeOutputX11 : public KeystrokeOutput
{
public:
    KeystrokeOutputX11();
    ~KeystrokeOutputX11() override;

    void sendKeys(const QString &keys, bool wait) override;
    bool available() const override;
    QString reason() const override;

private:
    void onEvent(_XEvent &event);
    // Takes in what the server said about layout changes; reads the layout anew if it changed.
    void refresh();
    KeyStroke strokeFor(unsigned long keysym);
    unsigned borrowSpareKey(unsigned long keysym);
    void returnBorrowedKeys();
    void press(const KeyStroke &stroke);
    // Lets go of the modifiers the user holds down (or has latched), so they cannot change what
    // is typed.
    void releaseHeldModifiers();

    std::unique_ptr<Connection> m_connection;
    QString m_reason;
    int m_xkbEventBase = -1;
    // X errors already reported as refused keystrokes.
    int m_errorsReported = 0;
    KeyMap m_map;
    bool m_mapStale = true;
    // Typing modifiers held down or latched, as the server last said.
    unsigned m_heldMods = 0;

    struct Borrowed
    {
        unsigned keycode;
        unsigned long keysym;
    };
    QVector<Borrowed> m_borrowed; // oldest first
    QTimer m_returnTimer;
    // Keystrokes that do not wait go to the server together, when the event loop next runs: the
    // characters of one piece in one write, not one each.
    QTimer m_flushTimer;
};

} // namespace rz::x11
