// SPDX-License-Identifier: MIT

#include "core/forwardfilter.h"

namespace rz {

void forwardPiece(const QByteArray &piece, bool &lineEndSent, const ForwardKeysFn &forwardKeys)
{
    for (const char c : piece) {
        if (c == '\n' || c == '\r') {
            if (!lineEndSent)
                forwardKeys(kEnterKey, true);
            lineEndSent = true;
        } else if (c == '-' || c == '.' || c == ',' || (c >= '0' && c <= '9')) {
            forwardKeys(QString(QLatin1Char(c)), false);
            lineEndSent = false;
        }
    }
}

} // namespace rz
