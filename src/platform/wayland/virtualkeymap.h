// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace rz::wayland {

// The keymap of our virtual keyboard: one key for each symbol we type (the digits, minus, period,
// comma and Return), each on its own key at the first level, so that no modifier is ever needed
// and the user's layout plays no part.
struct VirtualKeymap
{
    // XKB keymap text, without the terminating NUL the protocol wants after it.
    QByteArray text;

    // The key (the keymap's keycode minus 8, as the protocol takes it) of a character we type;
    // nothing for any other character.
    static std::optional<quint32> keyFor(QChar c);
    // The key of Return.
    static quint32 enterKey();
    // The keys of one keystroke call (core/keystring.h): the Enter token or characters standing
    // for themselves; nothing when one of them has no key, or for a key name other than Enter.
    static std::optional<QList<quint32>> keysFor(const QString &keys);
};

VirtualKeymap virtualKeymap();

} // namespace rz::wayland
