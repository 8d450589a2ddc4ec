// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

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

// Sends one keystroke text; wait asks to return only after it was processed.
using ForwardKeysFn = std::function<void(const QString &keys, bool wait)>;

// Passes the characters of a number (digits, '-', '.', ',') one keystroke each and turns the end
// of each line into one Enter; everything else is dropped. lineEndSent carries over from one piece
// to the next: it changes only with a keystroke (true after an Enter, false after any other), so
// before a keystroke it is what the one before left, or what it was before the piece.
QList<Keystroke> filterPiece(const QByteArray &piece, bool &lineEndSent);

// The same, each keystroke handed to forwardKeys as it comes. A throwing forwardKeys stops the
// piece there, lineEndSent as it was before that keystroke.
void forwardPiece(const QByteArray &piece, bool &lineEndSent, const ForwardKeysFn &forwardKeys);

} // namespace rz
