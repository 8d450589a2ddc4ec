// SPDX-License-Identifier: MIT

#include "platform/wayland/virtualkeymap.h"

#include "core/keystring.h"

#include <array>

namespace rz::wayland {

namespace {
// The protocol's keys are the keymap's keycodes minus 8 (evdev codes): ours start at keycode 9.
constexpr quint32 kKeycodeOffset = 8;
// Key i of kKeys gets keycode kFirstKeycode + i, so '0' is keycode 9 (protocol key 1) and Return,
// the last of the 14, is keycode 22 (protocol key 14).
constexpr quint32 kFirstKeycode = 9;

struct Key
{
    char character; // what it types; 0 for Return
    const char *keysym;
};
// In keycode order from kFirstKeycode.
constexpr std::array<Key, 14> kKeys{{{'0', "0"},
                                     {'1', "1"},
                                     {'2', "2"},
                                     {'3', "3"},
                                     {'4', "4"},
                                     {'5', "5"},
                                     {'6', "6"},
                                     {'7', "7"},
                                     {'8', "8"},
                                     {'9', "9"},
                                     {'-', "minus"},
                                     {'.', "period"},
                                     {',', "comma"},
                                     {0, "Return"}}};
} // namespace

std::optional<quint32> VirtualKeymap::keyFor(QChar c)
{
    if (c.isNull())
        return std::nullopt;
    // A linear scan in which the index doubles as the offset from kFirstKeycode: '-' at index 10
    // gives keycode 19 and key 11. Return's zero character is skipped, so no character ever maps
    // to it.
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        if (kKeys[i].character != 0 && QLatin1Char(kKeys[i].character) == c)
            return quint32(kFirstKeycode + i - kKeycodeOffset);
    return std::nullopt;
}

quint32 VirtualKeymap::enterKey()
{
    // Return is the last entry: 9 + 14 - 1 - 8 gives key 14.
    return quint32(kFirstKeycode + kKeys.size() - 1 - kKeycodeOffset);
}

std::optional<QList<quint32>> VirtualKeymap::keysFor(const QString &keys)
{
    // The Enter token gives Return alone, an unknown key name gives nothing, and anything else is
    // typed character by character.
    const KeyString parsed = KeyString::parse(keys);
    if (parsed.kind == KeyString::Kind::Enter)
        return QList<quint32>{enterKey()};
    if (parsed.kind == KeyString::Kind::UnknownName)
        return std::nullopt;
    QList<quint32> result;
    // Every character must have a key, so one without a key fails the whole call rather than
    // typing part of it. An empty character list gives an empty list, not nothing.
    for (const QChar c : parsed.characters) {
        const auto key = keyFor(c);
        if (!key)
            return std::nullopt;
        result.append(*key);
    }
    return result;
}

VirtualKeymap virtualKeymap()
{
    QByteArray keycodes;
    QByteArray symbols;
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        // Key names <K0> to <K13> follow the index, and each is bound to keycode 9 + i: <K10> = 19
        // types minus.
        const QByteArray name = "<K" + QByteArray::number(qulonglong(i)) + '>';
        keycodes +=
            "    " + name + " = " + QByteArray::number(qulonglong(kFirstKeycode + i)) + ";\n";
        symbols += "    key " + name + " { [ " + kKeys[i].keysym + " ] };\n";
    }
    VirtualKeymap map;
    // The minimum of 8 and the maximum of 22 bound the keycodes declared below. The types and
    // compatibility sections come whole from the complete sets, and each symbol sits on the only
    // level of its key.
    map.text = "xkb_keymap {\n"
               "xkb_keycodes \"rerezer\" {\n"
               "    minimum = 8;\n"
               "    maximum = " +
               QByteArray::number(qulonglong(kFirstKeycode + kKeys.size() - 1)) + ";\n" + keycodes +
               "};\n"
               "xkb_types \"rerezer\" { include \"complete\" };\n"
               "xkb_compatibility \"rerezer\" { include \"complete\" };\n"
               "xkb_symbols \"rerezer\" {\n" +
               symbols +
               "};\n"
               "};\n";
    return map;
}

} // namespace rz::wayland
