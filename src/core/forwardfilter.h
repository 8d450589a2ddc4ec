// SPDX-License-Identifier: MIT

#pragma once

#include "core/keystring.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace rz {

// One keystroke text; wait asks to return only after it was processed (the Enter).
struct Keystroke
{
    QString keys;
    bool wait = false;
    bool isEnter() const { return KeyString::isEnter(keys); }
    friend bool operator==(const Keystroke &, const Keystroke &) = default;
};

// Passes the characters of a number (digits, '-', '.', ',') one keystroke each and turns the end
// of each line into one Enter; everything else is dropped. lineEndSent carries over from one piece
// to the next: it changes only with a keystroke (true after an Enter, false after any other), so
// before a keystroke it is what the one before left, or what it was before the piece.
QList<Keystroke> filterPiece(const QByteArray &piece, bool &lineEndSent);

} // namespace rz
