// SPDX-License-Identifier: MIT

#include "core/hex.h"

namespace rz {

namespace {
// Maps 0 to 15 to upper-case digits; both nibbles are below 16, so the terminating NUL is never
// indexed.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// High nibble first, e.g. 0x3A appends "3A".
void appendHexByte(QByteArray &out, unsigned char c)
{
    out.append(kHexDigits[c >> 4]);
    out.append(kHexDigits[c & 0x0F]);
}
} // namespace

QByteArray TextToHex(const QByteArray &text, int breakCode)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        appendHexByte(out, c);
        // The unsigned byte is compared with breakCode, so a breakCode outside 0 to 255 (e.g. -1)
        // never matches and no line breaks are added.
        if (c == breakCode)
            out.append("\r\n");
    }
    return out;
}

bool IsHexDigit(int code)
{
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'F') ||
           (code >= 'a' && code <= 'f');
}

int HexDigitValue(int code)
{
    // Relies on IsHexDigit having passed; the tests run from 'a' down because '0' < 'A' < 'a',
    // e.g. 'c' and 'C' give 12, '7' gives 7.
    if (code >= 'a')
        return code - 'a' + 10;
    if (code >= 'A')
        return code - 'A' + 10;
    return code - '0';
}

QByteArray HexToText(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() / 2);
    // Pairs stay at even offsets and never resync, so "4Z41" gives "4Z" kept as is, then 'A'.
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const auto hi = static_cast<unsigned char>(text[i]);
        const auto lo = static_cast<unsigned char>(text[i + 1]);
        if (IsHexDigit(hi) && IsHexDigit(lo)) {
            out.append(static_cast<char>(16 * HexDigitValue(hi) + HexDigitValue(lo)));
        } else {
            out.append(static_cast<char>(hi));
            out.append(static_cast<char>(lo));
        }
    }
    return out;
}

QByteArray traceHex(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() * 5);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        out.append("0x");
        appendHexByte(out, c);
        out.append(',');
        // For example, "A\n" gives "0x41,0x0A,\r\n".
        if (c == '\n')
            out.append("\r\n");
    }
    return out;
}

} // namespace rz
