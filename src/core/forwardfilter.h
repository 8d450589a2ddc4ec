// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace rz {

// The keystroke text that stands for the Enter key.
inline const QString kEnterKey = QStringLiteral("{ENTER}");

// Sends one keystroke text; wait asks to return only after it was processed.
using ForwardKeysFn = std::function<void(const QString &keys, bool wait)>;

// Passes the characters of a number (digits, '-', '.', ',') one keystroke each and turns the end
// of each line into one Enter; everything else is dropped. lineEndSent carries over from one piece
// to the next. A throwing forwardKeys stops the piece there.
void forwardPiece(const QByteArray &piece, bool &lineEndSent, const ForwardKeysFn &forwardKeys);

} // namespace rz
