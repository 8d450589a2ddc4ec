// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

// The text with only its ASCII letters in upper (or lower) case: the length stays, so a path's head
// keeps its place, and no Unicode folding is involved.
inline QString asciiCase(const QString &text, bool upper)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (upper && u >= u'a' && u <= u'z')
            c = QChar(char16_t(u - u'a' + u'A'));
        else if (!upper && u >= u'A' && u <= u'Z')
            c = QChar(char16_t(u - u'A' + u'a'));
    }
    return out;
}
