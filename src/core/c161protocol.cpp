// SPDX-License-Identifier: MIT

#include "core/c161protocol.h"

#include <algorithm>

namespace rz {

QByteArray c161SizeHeader(quint32 size)
{
    // Divided down from 2^24, as the loader reads it: the most significant byte first.
    QByteArray header;
    // The first divisor takes the top byte, so each quotient is below 256. For 131072 the
    // quotients are 0, 2, 0 and 0.
    quint32 divisor = 1u << 24;
    quint32 remainder = size;
    for (int i = 0; i < 4; ++i) {
        const quint32 byte = remainder / divisor;
        header.append(static_cast<char>(byte));
        remainder -= byte * divisor;
        divisor /= 256;
    }
    return header;
}

QByteArray c161SizeReply(quint32 size)
{
    return QByteArray::number(size, 16).toUpper() + 'H';
}

quint32 c161SizeFromHeader(const QByteArray &header)
{
    quint32 size = 0;
    // A header shorter than four bytes gives the value of the bytes it has; bytes past the fourth
    // are ignored.
    for (qsizetype i = 0; i < 4 && i < header.size(); ++i)
        size = (size << 8) | static_cast<unsigned char>(header.at(i));
    return size;
}

QList<C161Chunk> c161Chunks(qint64 size, qint64 chunkSize, qint64 ackInterval)
{
    QList<C161Chunk> chunks;
    // A chunk size of zero or less gives no writes, so nothing divides by zero and the loop always
    // ends.
    if (chunkSize <= 0)
        return chunks;
    chunks.reserve(static_cast<qsizetype>((size + chunkSize - 1) / chunkSize));
    for (qint64 at = 0; at < size; at += chunkSize) {
        const qint64 length = std::min(chunkSize, size - at);
        const qint64 end = at + length;
        // For size 1000 and chunk 512 the writes are 0+512 and 512+488. With an interval of 1024,
        // only a write ending at 1024 would need a "P".
        chunks.append({at, length, ackInterval > 0 && end % ackInterval == 0});
    }
    return chunks;
}

} // namespace rz
