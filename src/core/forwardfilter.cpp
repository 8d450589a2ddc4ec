// SPDX-License-Identifier: MIT

#include "core/forwardfilter.h"

namespace rz {

QList<Keystroke> filterPiece(const QByteArray &piece, bool &lineEndSent)
{
    QList<Keystroke> keys;
    for (const char c : piece) {
        if (c == '\n' || c == '\r') {
            // Only the first CR or LF of a run with no number character between gives an Enter, so
            // "12\r\n\r\n" gives '1', '2', Enter.
            if (!lineEndSent)
                keys.append({KeyString::enter(), true});
            lineEndSent = true;
        } else if (c == '-' || c == '.' || c == ',' || (c >= '0' && c <= '9')) {
            keys.append({QString(QLatin1Char(c)), false});
            // Any number character re-arms the next line end.
            lineEndSent = false;
        }
    }
    return keys;
}

} // namespace rz
