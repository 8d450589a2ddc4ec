// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace rz {

// The keystroke text that stands for the Enter key.
inline const QString kEnterKey = QStringLiteral("{ENTER}");

// One keystroke text; wait asks to return only after it was processed (the Enter).
struct Keystroke
{
    QString keys;
    bool wait = false;
    bool isEnter() const { return keys == kEnterKey; }
    friend bool operator==(const Keystroke &, const Keystroke &) = default;
};

// Passes the characters of a number (digits, '-', '.', ',') one keystroke each and turns the end
// of each line into one Enter; everything else is dropped. lineEndSent carries over from one piece
// to the next: it changes only with a keystroke (true after an Enter, false after any other), so
// before a keystroke it is what the one before left, or what it was before the piece.
QList<Keystroke> filterPiece(const QByteArray &piece, bool &lineEndSent);

} // namespace rz
