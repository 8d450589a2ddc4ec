// SPDX-License-Identifier: MIT

#include "core/responsetextops.h"

#include "core/responsetext.h"

#include <algorithm>

namespace rz {

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr unsigned char kMicroSign = 0xB5;
// Latin-1 letters start here; the multiplication and division signs among them are no letters.
constexpr unsigned char kFirstLatin1Letter = 0xC0;
constexpr unsigned char kMultiplicationSign = 0xD7;
constexpr unsigned char kDivisionSign = 0xF7;

// Whether the byte at the offset is inside the text and not part of a line end.
bool startsRun(const QByteArray &bytes, qsizetype offset)
{
    // wordStart and wordEnd rely on this to return the offset unchanged on a CR, on an LF or
    // outside the text.
    return offset >= 0 && offset < bytes.size() && !isLineEndByte(bytes[offset]);
}
} // namespace

bool isLineEndByte(char byte)
{
    return byte == '\r' || byte == '\n';
}

bool isWordByte(unsigned char byte)
{
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= 'a' && byte <= 'z'))
        return true;
    switch (byte) {
    case '.':
    case ',':
    case '-':
    case '+':
    case '_':
    case kMicroSign:
        return true;
    default:
        // Every byte from 0xC0 up counts as a word byte except the two signs.
        return byte >= kFirstLatin1Letter && byte != kMultiplicationSign && byte != kDivisionSign;
    }
}

qsizetype lineOfOffset(const ResponseText &text, qsizetype offset)
{
    // Binary search over the line starts: a million lines take twenty steps.
    qsizetype low = 0;
    qsizetype high = text.lineCount() - 1;
    while (low < high) {
        // Rounding mid up guarantees that low = mid moves forward. Example: low 3 and high 4 give
        // mid 4, where rounding down would give 3 and loop forever.
        const qsizetype mid = low + (high - low + 1) / 2;
        if (text.lineStart(mid) <= offset)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

qsizetype lineLimit(const ResponseText &text, qsizetype line)
{
    return line + 1 < text.lineCount() ? text.lineStart(line + 1) : text.size();
}

qsizetype lineContentEnd(const ResponseText &text, qsizetype line)
{
    const qsizetype start = text.lineStart(line);
    qsizetype end = lineLimit(text, line);
    const QByteArray &bytes = text.bytes();
    // Both bytes of a CR LF are removed, as is a lone CR or LF.
    while (end > start && isLineEndByte(bytes[end - 1]))
        --end;
    return end;
}

qsizetype wordStart(const QByteArray &bytes, qsizetype offset)
{
    if (!startsRun(bytes, offset))
        return offset;
    const bool word = isWordByte(static_cast<unsigned char>(bytes[offset]));
    // The walk stops at a line end or at the first byte whose word-ness differs from the clicked
    // byte's.
    while (offset > 0 && !isLineEndByte(bytes[offset - 1]) &&
           isWordByte(static_cast<unsigned char>(bytes[offset - 1])) == word)
        --offset;
    return offset;
}

qsizetype wordEnd(const QByteArray &bytes, qsizetype offset)
{
    if (!startsRun(bytes, offset))
        return offset;
    const bool word = isWordByte(static_cast<unsigned char>(bytes[offset]));
    while (offset < bytes.size() && !isLineEndByte(bytes[offset]) &&
           isWordByte(static_cast<unsigned char>(bytes[offset])) == word)
        ++offset;
    return offset;
}

qsizetype previousCharStart(const QByteArray &bytes, qsizetype offset)
{
    const qsizetype at = std::min(offset, bytes.size());
    if (at <= 0)
        return at;
    // Example: in "a\r\n", offset 3 gives 1, which steps over the whole pair.
    return at >= 2 && bytes[at - 2] == '\r' && bytes[at - 1] == '\n' ? at - 2 : at - 1;
}

qsizetype nextCharEnd(const QByteArray &bytes, qsizetype offset)
{
    const qsizetype at = std::min(offset, bytes.size());
    if (at < 0 || at >= bytes.size())
        return at;
    return at + 1 < bytes.size() && bytes[at] == '\r' && bytes[at + 1] == '\n' ? at + 2 : at + 1;
}

HexDigitPair hexDigitsOf(unsigned char byte)
{
    // The high four bits pick the first digit and the low four the second. Example: 0xB5 gives 'B'
    // and '5'.
    return {kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
}

} // namespace rz
