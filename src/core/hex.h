// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>

namespace rz {

// Each byte becomes two upper-case hex digits, no separator; CR LF follows every byte equal to
// breakCode.
QByteArray TextToHex(const QByteArray &text, int breakCode);

// Decodes hex digit pairs from the start; a pair that is not two hex digits is kept as it is, a
// lone last character is dropped.
QByteArray HexToText(const QByteArray &text);
bool IsHexDigit(int code);
int HexDigitValue(int code);

// The trace form of a text: "0xHH," per byte, CR LF after every LF.
QByteArray traceHex(const QByteArray &text);

} // namespace rz
