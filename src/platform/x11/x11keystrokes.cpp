// SPDX-License-Identifier: MIT

#include "platform/x11/x11keystrokes.h"

#include "core/keystring.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace rz::x11 {

namespace {
// How long a borrowed key keeps its symbol after its last use: the focused application reads
// the new mapping only when it handles the key, which may be a while after we sent it.
constexpr int kBorrowHoldMs = 2000;
// Unicode characters outside Latin-1 have key symbols at this offset.
constexpr unsigned long kUnicodeKeysymBase = 0x01000000;
// Modifiers that change what a key types or turn it into a shortcut: Shift, Ctrl, Alt, AltGr
// (Mod5 or Mod3 by layout) and the logo key. Locks (Caps, Num) are read from the layout instead.
constexpr unsigned kTypingModifiers =
    ShiftMask | ControlMask | Mod1Mask | Mod3Mask | Mod4Mask | Mod5Mask;

unsigned long keysymFor(QChar c)
{
    const char16_t u = c.unicode();
    if (u == '\r' || u == '\n')
        return XK_Return;
    if (u == '\t')
        return XK_Tab;
    // Latin-1 key symbols are the characters' codes.
    if ((u >= 0x20 && u <= 0x7e) || (u >= 0xa0 && u <= 0xff))
        return u;
    return kUnicodeKeysymBase | u;
}
} // namespace

KeystrokeOutputX11::KeystrokeOutputX11()
{
    m_connection = Connection::open(&m_reason);
    if (!m_connection)
        return;
    Display *display = m_connection->display();
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        m_reason = QStringLiteral("the X display \"%1\" has no XTEST extension to type with.")
                       .arg(m_connection->name());
        m_connection.reset();
        return;
    }
    int opcode = 0;
    major = XkbMajorVersion;
    minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &m_xkbEventBase, &error, &major, &minor)) {
        m_reason = QStringLiteral("the X display \"%1\" has no keyboard extension (XKB) to read "
                                  "the keyboard layout from.")
                       .arg(m_connection->name());
        m_connection.reset();
        return;
    }
    constexpr unsigned long kMapEvents = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(display, XkbUseCoreKbd, kMapEvents, kMapEvents);
    constexpr unsigned long kStateDetails =
        XkbGroupStateMask | XkbModifierLockMask | XkbModifierBaseMask | XkbModifierLatchMask;
    XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, kStateDetails, kStateDetails);
    m_connection->setEventHandler([this](XEvent &e) { onEvent(e); });
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) == Success)
        m_heldMods = (state.base_mods | state.latched_mods) & kTypingModifiers;
    // Errors of the set-up are not keystrokes refused.
    XSync(display, False);
    m_errorsReported = m_connection->errorCount();

    m_returnTimer.setSingleShot(true);
    m_returnTimer.setInterval(kBorrowHoldMs);
    QObject::connect(&m_returnTimer, &QTimer::timeout, m_connection.get(),
                     [this] { returnBorrowedKeys(); });
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(0);
    QObject::connect(&m_flushTimer, &QTimer::timeout, m_connection.get(), [this] {
        if (m_connection && !m_connection->dead())
            XFlush(m_connection->display());
    });
}

KeystrokeOutputX11::~KeystrokeOutputX11()
{
    if (m_connection && !m_connection->dead()) {
        returnBorrowedKeys();
        XSync(m_connection->display(), False);
    }
}

bool KeystrokeOutputX11::available() const
{
    return m_connection && !m_connection->dead();
}

QString KeystrokeOutputX11::reason() const
{
    if (m_connection && m_connection->dead())
        return QStringLiteral("the connection to the X display \"%1\" was lost.")
            .arg(m_connection->name());
    return m_reason;
}

void KeystrokeOutputX11::onEvent(XEvent &event)
{
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        m_mapStale = true;
        return;
    }
    if (event.type != m_xkbEventBase)
        return;
    const auto &xkb = reinterpret_cast<const XkbEvent &>(event);
    switch (xkb.any.xkb_type) {
    case XkbNewKeyboardNotify:
    case XkbMapNotify:
        m_mapStale = true;
        break;
    case XkbStateNotify:
        m_map.setState(xkb.state.group, xkb.state.locked_mods);
        m_heldMods = (xkb.state.base_mods | xkb.state.latched_mods) & kTypingModifiers;
        break;
    default:
        break;
    }
}

void KeystrokeOutputX11::releaseHeldModifiers()
{
    // Shift or Ctrl still down from Shift+F12 would turn "1.5" into "!>%" or into shortcuts.
    // Their keys go up for the X server; they are not pressed again afterwards, since the user
    // may let go meanwhile and a modifier left down would spoil all later typing.
    Display *display = m_connection->display();
    char down[32] = {};
    XQueryKeymap(display, down);
    if (XModifierKeymap *map = XGetModifierMapping(display)) {
        for (int mod = 0; mod < 8; ++mod) {
            if (!(m_heldMods & (1u << mod)))
                continue;
            for (int i = 0; i < map->max_keypermod; ++i) {
                const unsigned keycode = map->modifiermap[mod * map->max_keypermod + i];
                if (keycode != 0 && (down[keycode / 8] & (1 << (keycode % 8))))
                    XTestFakeKeyEvent(display, keycode, False, CurrentTime);
            }
        }
        XFreeModifiermap(map);
    }
    XkbLatchModifiers(display, XkbUseCoreKbd, m_heldMods, 0);
    m_heldMods = 0;
}

void KeystrokeOutputX11::refresh()
{
    // A layout switched just before this keystroke has told us so already: its notice waits in
    // the socket. While keystrokes of this pass still wait in our buffer for their flush, the
    // socket was looked at for the first of them; looking again would send each on its own
    // (Xlib flushes before it reads).
    if (!m_flushTimer.isActive())
        m_connection->drain();
    if (m_mapStale && !m_connection->dead()) {
        if (!m_map.read(m_connection->display()))
            throw KeystrokeError("The X server did not describe its keyboard layout.");
        m_mapStale = false;
    }
}

unsigned KeystrokeOutputX11::borrowSpareKey(unsigned long keysym)
{
    for (const Borrowed &b : std::as_const(m_borrowed)) {
        if (b.keysym == keysym)
            return b.keycode;
    }
    unsigned keycode = 0;
    const QVector<unsigned> spare = m_map.spareKeycodes();
    // From the top of the range: the keys least likely to exist on a real keyboard.
    for (auto it = spare.crbegin(); it != spare.crend() && !keycode; ++it) {
        const bool taken = std::any_of(m_borrowed.cbegin(), m_borrowed.cend(),
                                       [&](const Borrowed &b) { return b.keycode == *it; });
        if (!taken)
            keycode = *it;
    }
    if (!keycode) {
        if (m_borrowed.isEmpty())
            throw KeystrokeError(
                QStringLiteral("The keyboard layout has no key for '%1' and no spare key to "
                               "type it with.")
                    .arg(QChar(static_cast<char16_t>(keysym & 0xffff)))
                    .toStdString());
        keycode = m_borrowed.takeFirst().keycode; // the one used longest ago
    }
    KeySym sym = keysym;
    XChangeKeyboardMapping(m_connection->display(), static_cast<int>(keycode), 1, &sym, 1);
    m_borrowed.append({keycode, keysym});
    return keycode;
}

void KeystrokeOutputX11::returnBorrowedKeys()
{
    if (!m_connection || m_connection->dead())
        return;
    for (const Borrowed &b : std::as_const(m_borrowed)) {
        KeySym none = NoSymbol;
        XChangeKeyboardMapping(m_connection->display(), static_cast<int>(b.keycode), 1, &none, 1);
    }
    m_borrowed.clear();
    // The map read before still shows the returned keys: read it anew before the next keystroke,
    // without waiting for the server's notice.
    m_mapStale = true;
    XFlush(m_connection->display());
}

KeyStroke KeystrokeOutputX11::strokeFor(unsigned long keysym)
{
    if (const auto stroke = m_map.find(keysym)) {
        for (const Borrowed &b : std::as_const(m_borrowed)) {
            if (b.keycode == stroke->keycode)
                m_returnTimer.start(); // still in use: keep it a while longer
        }
        return *stroke;
    }
    const unsigned keycode = borrowSpareKey(keysym);
    m_returnTimer.start();
    return {keycode, 0};
}

void KeystrokeOutputX11::press(const KeyStroke &stroke)
{
    Display *display = m_connection->display();
    const QVector<unsigned> modifiers = m_map.modifierKeys(stroke.mods);
    for (const unsigned key : modifiers)
        XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, stroke.keycode, True, CurrentTime);
    XTestFakeKeyEvent(display, stroke.keycode, False, CurrentTime);
    for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
}

void KeystrokeOutputX11::sendKeys(const QString &keys, bool wait)
{
    if (!available())
        throw KeystrokeError(reason().toStdString());
    const KeyString parsed = KeyString::toType(keys);
    refresh();
    if (m_heldMods != 0)
        releaseHeldModifiers();
    if (parsed.kind == KeyString::Kind::Enter) {
        press(strokeFor(XK_Return));
    } else {
        for (const QChar c : parsed.characters)
            press(strokeFor(keysymFor(c)));
    }
    Display *display = m_connection->display();
    if (!wait) {
        if (!m_flushTimer.isActive())
            m_flushTimer.start();
        return;
    }
    // The server has handled the keystrokes when it answers a round trip made after them. The
    // round trip sends what waits in the buffer: nothing is left for the flush.
    m_flushTimer.stop();
    XSync(display, False);
    if (m_connection->dead())
        throw KeystrokeError(reason().toStdString());
    // Counted since the last report, so that an error the server sent back for keystrokes that
    // did not wait (and that arrived while this call took in the server's events) is not lost.
    if (m_connection->errorCount() != m_errorsReported) {
        m_errorsReported = m_connection->errorCount();
        throw KeystrokeError("The X server refused the keystroke.");
    }
}

} // namespace rz::x11
