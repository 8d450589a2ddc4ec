// SPDX-License-Identifier: MIT

// The C161 upload's pure pieces: the size header and its reply, and how files are cut into writes.

#include "core/c161protocol.h"

#include <QTest>

using namespace rz;

class TestC161Protocol : public QObject
{
    Q_OBJECT
private slots:
    void sizeHeader_data();
    void sizeHeader();
    void chunks_data();
    void chunks();
};

void TestC161Protocol::sizeHeader_data()
{
    QTest::addColumn<quint32>("size");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("reply");

    // The header is the size as four bytes, high byte first, and the reply is the size in
    // upper-case hex without leading zeros, then "H"; a zero size still gives the digit "0".
    QTest::newRow("empty file") << 0u << QByteArray(4, '\0') << QByteArray("0H");
    QTest::newRow("one byte") << 1u << QByteArray::fromHex("00000001") << QByteArray("1H");
    QTest::newRow("128 KiB") << 131072u << QByteArray::fromHex("00020000") << QByteArray("20000H");
    // 70000 is 0x11170: header 00 01 11 70, reply "11170H".
    QTest::newRow("70000") << 70000u << QByteArray::fromHex("00011170") << QByteArray("11170H");
    QTest::newRow("1 MiB") << 1048576u << QByteArray::fromHex("00100000") << QByteArray("100000H");
    // Four different bytes show a swapped byte order at once.
    QTest::newRow("every byte differs")
        << 0x12AB34CDu << QByteArray::fromHex("12AB34CD") << QByteArray("12AB34CDH");
    QTest::newRow("largest") << 0xFFFFFFFFu << QByteArray::fromHex("FFFFFFFF")
                             << QByteArray("FFFFFFFFH");
}

void TestC161Protocol::sizeHeader()
{
    QFETCH(quint32, size);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, reply);
    QCOMPARE(c161SizeHeader(size), header);
    QCOMPARE(c161SizeReply(size), reply);
    // The header parses back to the size it came from.
    QCOMPARE(c161SizeFromHeader(header), size);
}

void TestC161Protocol::chunks_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("chunkSize");
    QTest::addColumn<qint64>("ackInterval");
    // Runs of equal chunks: "count x length", with "P" after a chunk that needs the
    // acknowledgement.
    QTest::addColumn<QString>("plan");

    // With a piece size of 16 and no acknowledgement interval: 33 = 16 + 16 + 1, with no "P"
    // anywhere.
    QTest::newRow("bootstrap code of 33 bytes") << 33LL << kC161PieceSize << 0LL << "2x16 1x1";
    QTest::newRow("bootstrap code of 32 bytes") << 32LL << kC161PieceSize << 0LL << "2x16";
    QTest::newRow("bootstrap code of 5 bytes") << 5LL << kC161PieceSize << 0LL << "1x5";
    // A size of 0 gives no chunks, so the plan is empty.
    QTest::newRow("nothing") << 0LL << kC161BlockSize << kC161AckInterval << "";
    // 0x10000 is 65536, or 128 blocks of 512, so the 128th block carries the acknowledgement; the
    // remaining 4464 bytes are 8 blocks of 512 and one of 368, with no "P" because 70000 is not a
    // multiple of the interval.
    QTest::newRow("70000 bytes: P after 0x10000, none at the end")
        << 70000LL << kC161BlockSize << kC161AckInterval << "127x512 1x512P 8x512 1x368";
    // The end falls on the interval, so the last block itself carries the "P".
    QTest::newRow("exactly 64 KiB: P after the last block")
        << 65536LL << kC161BlockSize << kC161AckInterval << "127x512 1x512P";
    QTest::newRow("64 KiB and one byte")
        << 65537LL << kC161BlockSize << kC161AckInterval << "127x512 1x512P 1x1";
    QTest::newRow("128 KiB: two acknowledgements")
        << 131072LL << kC161BlockSize << kC161AckInterval << "127x512 1x512P 127x512 1x512P";
    QTest::newRow("one short block") << 100LL << kC161BlockSize << kC161AckInterval << "1x100";
}

void TestC161Protocol::chunks()
{
    QFETCH(qint64, size);
    QFETCH(qint64, chunkSize);
    QFETCH(qint64, ackInterval);
    QFETCH(QString, plan);

    const QList<C161Chunk> got = c161Chunks(size, chunkSize, ackInterval);
    // They cover the file without gaps, in order.
    qint64 at = 0;
    // Each chunk must start where the previous one ended and be between 1 and chunkSize bytes
    // long.
    for (const C161Chunk &c : got) {
        QCOMPARE(c.offset, at);
        QVERIFY(c.length > 0 && c.length <= chunkSize);
        at += c.length;
    }
    QCOMPARE(at, size);

    QStringList runs;
    int count = 0;
    for (qsizetype i = 0; i < got.size(); ++i) {
        ++count;
        const bool last = i + 1 == got.size();
        // A run closes at the last chunk, before a change of length, and on either side of a chunk
        // with ackAfter, so every "P" chunk stands alone: for 65536, the first 127 blocks close as
        // "127x512" because the next block carries the acknowledgement.
        if (last || got[i + 1].length != got[i].length || got[i].ackAfter || got[i + 1].ackAfter) {
            runs.append(QStringLiteral("%1x%2%3")
                            .arg(count)
                            .arg(got[i].length)
                            .arg(got[i].ackAfter ? QStringLiteral("P") : QString()));
            count = 0;
        }
    }
    QCOMPARE(runs.join(QLatin1Char(' ')), plan);
}

QTEST_APPLESS_MAIN(TestC161Protocol)
#include "test_c161protocol.moc"
