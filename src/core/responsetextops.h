// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace rz {

class ResponseText;

// What a view of the response text asks of its bytes: where lines and words begin and end, and
// how far one character reaches. Offsets count bytes; a CR LF pair, a lone CR and a lone LF each
// end a line, as in ResponseText.

// Whether the byte is part of a line end (CR or LF).
bool isLineEndByte(char byte);

// Bytes that make up a word for double-click: letters and digits of Latin-1, and what belongs to
// a number or a unit (a double-click on "-12.345" takes the whole value).
bool isWordByte(unsigned char byte);

// The line an offset lies in: the last line that starts at or before it. An offset past the end
// belongs to the last line.
qsizetype lineOfOffset(const ResponseText &text, qsizetype offset);

// The offset after a line's content, before its line end.
qsizetype lineContentEnd(const ResponseText &text, qsizetype line);

// The offset after a line's line end: where the next line starts, or the end of the text.
qsizetype lineLimit(const ResponseText &text, qsizetype line);

// The bounds of the run the byte at the offset belongs to: a word, or a run of bytes that are no
// word (blanks, signs), never across a line end. At a line end or past the text, both are the
// offset itself.
qsizetype wordStart(const QByteArray &bytes, qsizetype offset);
qsizetype wordEnd(const QByteArray &bytes, qsizetype offset);

// Where the character before the offset starts and where the one at it ends: a CR LF pair counts
// as one character. At the start (or the end) of the text, the offset itself; an offset past the
// end counts from the end.
qsizetype previousCharStart(const QByteArray &bytes, qsizetype offset);
qsizetype nextCharEnd(const QByteArray &bytes, qsizetype offset);

// The two upper-case hex digits of a byte, high then low.
struct HexDigitPair
{
    char high;
    char low;
};
HexDigitPair hexDigitsOf(unsigned char byte);

} // namespace rz
