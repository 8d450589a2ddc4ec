// SPDX-License-Identifier: MIT

#include "e2e/xkeyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace rz::e2e {

namespace {
// A short-lived connection of the test's own.
class Client
{
public:
    // XOpenDisplay with nullptr connects to the server named by DISPLAY. It yields null when none
    // is reachable, and every function checks for that.
    Client() : m_display(XOpenDisplay(nullptr)) {}
    ~Client()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    // Copying is deleted so that each connection is closed exactly once.
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;
    Display *get() const { return m_display; }

private:
    Display *m_display;
};
} // namespace

bool lockGroup(int group)
{
    Client client;
    if (!client.get())
        return false;
    const bool ok = XkbLockGroup(client.get(), XkbUseCoreKbd, static_cast<unsigned>(group));
    // XSync makes the server act on the lock before the connection closes, so the keys sent next
    // see the new group.
    XSync(client.get(), False);
    return ok;
}

bool lockCaps(bool on)
{
    Client client;
    if (!client.get())
        return false;
    // LockMask is both the modifier changed and, when on, the value it gets; 0 clears it.
    const bool ok = XkbLockModifiers(client.get(), XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    XSync(client.get(), False);
    return ok;
}

int keysWithSymbol(unsigned long keysym)
{
    Client client;
    // The return is -1 when there is no connection or no mapping, and 0 or more otherwise.
    if (!client.get())
        return -1;
    int minKeycode = 0, maxKeycode = 0, perKeycode = 0;
    XDisplayKeycodes(client.get(), &minKeycode, &maxKeycode);
    const int count = maxKeycode - minKeycode + 1;
    // The mapping is one flat array with perKeycode symbols per keycode. Keycode minKeycode + i
    // starts at index i * perKeycode.
    KeySym *syms =
        XGetKeyboardMapping(client.get(), static_cast<KeyCode>(minKeycode), count, &perKeycode);
    if (!syms)
        return -1;
    int keys = 0;
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < perKeycode; ++j) {
            if (syms[i * perKeycode + j] == keysym) {
                ++keys;
                // A key carrying the symbol on several levels is counted once.
                break;
            }
        }
    }
    XFree(syms);
    return keys;
}

} // namespace rz::e2e
