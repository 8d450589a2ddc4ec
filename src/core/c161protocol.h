// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// What the C161 download knows without a port: the bytes of the bootstrap loader's protocol, the
// size header of the program upload and how the files are cut into writes.
namespace rz {

// The zero byte the program sends to get the bootstrap loader's attention, and the loader's
// answer.
inline constexpr char kC161SyncRequest = '\x00';
inline constexpr char kC161SyncByte = '\xD5';
// Bytes of the bootstrap code written at a time; the last piece is shorter.
inline constexpr qint64 kC161PieceSize = 16;
// Bytes of the program file written at a time; the last block is shorter.
inline constexpr qint64 kC161BlockSize = 512;
// After every block that ends on a multiple of this many bytes of the program file the balance
// has programmed them and says "P".
inline constexpr qint64 kC161AckInterval = 65536;
// The largest program file the 4-byte size header can announce.
inline constexpr qint64 kC161MaxProgramSize = 0xFFFFFFFFLL;

// The program file's size as the upload announces it: four bytes, most significant first.
// 131072 gives 00 02 00 00.
QByteArray c161SizeHeader(quint32 size);
// What the balance answers to the size header: the size in upper-case hex digits without
// leading zeros and "H" (131072: "20000H", 0: "0H").
QByteArray c161SizeReply(quint32 size);
// The size back from a header (the simulated balance reads it so).
quint32 c161SizeFromHeader(const QByteArray &header);

// One write of a file: where it starts, how long it is, and whether the balance must say "P"
// after it (it ends on a multiple of ackInterval; never with an ackInterval of 0).
struct C161Chunk
{
    qint64 offset = 0;
    qint64 length = 0;
    bool ackAfter = false;
    friend bool operator==(const C161Chunk &, const C161Chunk &) = default;
};
// A file of `size` bytes cut into writes of `chunkSize` bytes, the last one shorter.
QList<C161Chunk> c161Chunks(qint64 size, qint64 chunkSize, qint64 ackInterval = 0);

} // namespace rz
