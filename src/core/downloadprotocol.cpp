// SPDX-License-Identifier: MIT

#include "core/downloadprotocol.h"

namespace rz {

quint32 addToChecksum(quint32 sum, QByteArrayView bytes)
{
    // Each byte is widened as unsigned, so 0xFF adds 255, not -1; the sum wraps on overflow.
    for (const char c : bytes)
        sum += static_cast<unsigned char>(c);
    return sum;
}

} // namespace rz
