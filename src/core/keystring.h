// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

namespace rz {

// What the keys of one keystroke call stand for. They are either the Enter token (the Enter key,
// in any case) or characters that stand for themselves. A string of two or more characters in
// braces is a key name: the Enter token is the only one known, any other is refused rather than
// typed as its characters.
struct KeyString
{
    enum class Kind {
        Enter,       // the Enter key
        Characters,  // characters, each typed as itself
        UnknownName, // a key name other than Enter: not to be typed
    };
    Kind kind = Kind::Characters;
    // The characters to type (Characters only).
    QString characters;

    static KeyString parse(const QString &keys);
    // parse() for a backend about to type them: throws KeystrokeError for an unknown key name.
    static KeyString toType(const QString &keys);
    // The keys of the Enter key, as the forward filter sends them.
    static QString enter();
    static bool isEnter(const QString &keys) { return parse(keys).kind == Kind::Enter; }
};

} // namespace rz
