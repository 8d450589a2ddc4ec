// SPDX-License-Identifier: MIT

#include "platform/x11/x11printkey.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace rz::x11 {

namespace {
// Every combination of the eight X modifiers (Shift, Lock, Control, Mod1 to Mod5).
constexpr unsigned kModifierCombinations = 256;
// The X protocol's request number of GrabKey, as errors name it.
constexpr int kGrabKeyRequest = 33;
} // namespace

PrintKeyCatcherX11::PrintKeyCatcherX11()
{
    m_connection = Connection::open(&m_reason);
    if (!m_connection)
        return;
    Display *display = m_connection->display();
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (XkbQueryExtension(display, &opcode, &m_xkbEventBase, &error, &major, &minor)) {
        constexpr unsigned long kMapEvents = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
        XkbSelectEvents(display, XkbUseCoreKbd, kMapEvents, kMapEvents);
    }
    m_connection->setEventHandler([this](XEvent &e) { onEvent(e); });
}

PrintKeyCatcherX11::~PrintKeyCatcherX11()
{
    remove();
}

QString PrintKeyCatcherX11::reason() const
{
    if (m_connection && m_connection->dead())
        return QStringLiteral("the connection to the X display \"%1\" was lost.")
            .arg(m_connection->name());
    return m_reason;
}

QVector<unsigned> PrintKeyCatcherX11::printKeycodes() const
{
    Display *display = m_connection->display();
    int minKeycode = 0, maxKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    int perKeycode = 0;
    const int count = maxKeycode - minKeycode + 1;
    KeySym *syms =
        XGetKeyboardMapping(display, static_cast<KeyCode>(minKeycode), count, &perKeycode);
    QVector<unsigned> keycodes;
    if (!syms)
        return keycodes;
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < perKeycode; ++j) {
            if (syms[i * perKeycode + j] == XK_F12) {
                keycodes.append(static_cast<unsigned>(minKeycode + i));
                break;
            }
        }
    }
    XFree(syms);
    return keycodes;
}

unsigned PrintKeyCatcherX11::altMask() const
{
    Display *display = m_connection->display();
    unsigned mask = 0;
    if (XModifierKeymap *map = XGetModifierMapping(display)) {
        for (int mod = Mod1MapIndex; mod <= Mod5MapIndex; ++mod) {
            for (int i = 0; i < map->max_keypermod; ++i) {
                const KeyCode keycode = map->modifiermap[mod * map->max_keypermod + i];
                if (!keycode)
                    continue;
                const KeySym sym = XkbKeycodeToKeysym(display, keycode, 0, 0);
                if (sym == XK_Alt_L || sym == XK_Alt_R || sym == XK_Meta_L || sym == XK_Meta_R)
                    mask |= 1u << mod;
            }
        }
        XFreeModifiermap(map);
    }
    return mask ? mask : Mod1Mask;
}

PrintKeyCatcher::Result PrintKeyCatcherX11::grab()
{
    Display *display = m_connection->display();
    const Window root = DefaultRootWindow(display);
    m_keycodes = printKeycodes();
    if (m_keycodes.isEmpty()) {
        m_reason = QStringLiteral("the keyboard layout has no F12 key.");
        return Result::Failed;
    }
    m_altMask = altMask();
    // Grab each combination on its own: another program's hold on, say, Ctrl+F12 then costs us
    // only that combination. F12 by itself is what matters.
    QVector<unsigned long> plainRequests;
    Connection::ErrorTrap trap(*m_connection);
    for (const unsigned keycode : std::as_const(m_keycodes)) {
        for (unsigned mods = 0; mods < kModifierCombinations; ++mods) {
            if (mods == 0)
                plainRequests.append(m_connection->nextRequest() & 0xffff);
            XGrabKey(display, static_cast<int>(keycode), mods, root, False, GrabModeAsync,
                     GrabModeAsync);
        }
    }
    const QVector<XError> errors = trap.finish();
    for (const XError &e : errors) {
        if (e.majorCode == kGrabKeyRequest && e.errorCode == BadAccess &&
            plainRequests.contains(e.serial & 0xffff)) {
            ungrab();
            m_reason = QStringLiteral("another program holds F12 already.");
            return Result::Taken;
        }
    }
    return Result::Installed;
}

void PrintKeyCatcherX11::ungrab()
{
    Display *display = m_connection->display();
    // Releases only our own grabs; those of other programs stay.
    for (const unsigned keycode : std::as_const(m_keycodes))
        XUngrabKey(display, static_cast<int>(keycode), AnyModifier, DefaultRootWindow(display));
    XSync(display, False);
    m_keycodes.clear();
}

PrintKeyCatcher::Result PrintKeyCatcherX11::install(std::function<void()> onKeyDown)
{
    if (!m_connection || m_connection->dead())
        return Result::Failed;
    if (m_installed)
        ungrab();
    const Result result = grab();
    m_installed = result == Result::Installed;
    m_onKeyDown = m_installed ? std::move(onKeyDown) : nullptr;
    return result;
}

void PrintKeyCatcherX11::remove()
{
    if (!m_installed)
        return;
    m_installed = false;
    m_onKeyDown = nullptr;
    if (!m_connection->dead())
        ungrab();
}

void PrintKeyCatcherX11::onEvent(XEvent &event)
{
    if (event.type == KeyPress) {
        if (!m_installed || !m_keycodes.contains(event.xkey.keycode))
            return;
        // The press made our passive grab the keyboard's owner until F12 is released: every key
        // event, our own typed weights included, would come to us instead of the focused
        // application. Give the keyboard back at once; a repeat of F12 grabs it again.
        XUngrabKeyboard(m_connection->display(), CurrentTime);
        XFlush(m_connection->display());
        // Alt+F12 is a system key: swallowed, and nothing is printed.
        if (event.xkey.state & m_altMask)
            return;
        // Automatic repeats come as further presses: one print command each. A copy, because
        // the call may remove the grab.
        const std::function<void()> onKeyDown = m_onKeyDown;
        if (onKeyDown)
            onKeyDown();
        return;
    }
    bool layoutChanged = event.type == MappingNotify;
    if (event.type == MappingNotify)
        XRefreshKeyboardMapping(&event.xmapping);
    if (event.type == m_xkbEventBase) {
        const int type = reinterpret_cast<const XkbEvent &>(event).any.xkb_type;
        layoutChanged = type == XkbNewKeyboardNotify || type == XkbMapNotify;
    }
    // A new layout may put F12 on another key: follow it.
    if (layoutChanged && m_installed && printKeycodes() != m_keycodes) {
        ungrab();
        m_installed = grab() == Result::Installed;
    }
}

} // namespace rz::x11
