// SPDX-License-Identifier: MIT

// The balance's identity from any answer, the compatibility rules for any head and identity, and
// the C161 upload's size header, size reply and block plan for any size: a balance that answers
// with a file's own head takes the file, letter case never decides, the size header reads back
// as the size, and the plan writes every byte once with a "P" after every 64 KiB.

#include "asciicase.h"
#include "core/c161protocol.h"
#include "core/hex.h"
#include "core/programfile.h"
#include "fuzzcheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

namespace {
// The identity characters an answer gives, and the hex digits the main board and the C161 send
// for them.
constexpr qsizetype kIdentityLength = 3;
constexpr qsizetype kHexIdentityLength = 6;
// A break code no byte has: TextToHex then adds no line ends.
constexpr int kNoBreak = 256;
// Bounds that keep a block plan small enough to check quickly: the real blocks cover up to 1 MiB
// (16 "P" marks), other cuts up to 1024 writes.
constexpr qint64 kLongestPlannedFile = qint64(1) << 20;
constexpr qint64 kMostWrites = 1024;

bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool allHex(const QByteArray &text)
{
    for (const char c : text) {
        if (!rz::IsHexDigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

QString toQString(const std::string &bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The identity read from any answer.
void checkIdentity(const QByteArray &received, rz::ProgramFileKind kind)
{
    const QString identity = rz::balanceIdentity(received, kind);
    for (const QChar c : identity)
        FUZZ_CHECK(c.unicode() < 256);
    if (kind == rz::ProgramFileKind::AddOnByName || kind == rz::ProgramFileKind::AddOnBin) {
        FUZZ_CHECK(identity == QString::fromLatin1(received.left(kIdentityLength)));
        return;
    }
    const QByteArray digits = received.left(kHexIdentityLength);
    if (digits.size() < kHexIdentityLength) {
        FUZZ_CHECK(identity == QString::fromLatin1(digits));
    } else if (allHex(digits)) {
        FUZZ_CHECK(identity.size() == kIdentityLength);
        FUZZ_CHECK(rz::TextToHex(identity.toLatin1(), kNoBreak) == digits.toUpper());
    } else {
        FUZZ_CHECK(identity.size() >= kIdentityLength && identity.size() <= kHexIdentityLength);
    }
}

// The compatibility rules for any head and identity.
void checkRules(rz::ProgramFileKind kind, const QString &head, const QString &identity)
{
    const rz::Compatibility c = rz::checkCompatibility(kind, head, identity);
    FUZZ_CHECK(c.compatible == same(c.head, c.identity));
    if (same(head, identity))
        FUZZ_CHECK(c.compatible && c.head == head && c.identity == identity);

    const bool addOnIdentity =
        same(identity, QStringLiteral("APS")) || same(identity, QStringLiteral("R0X"));
    if (kind == rz::ProgramFileKind::AddOnBin && addOnIdentity)
        FUZZ_CHECK(c.compatible);
    else if (kind == rz::ProgramFileKind::AddOnByName && same(identity, QStringLiteral("APS")))
        FUZZ_CHECK(c.compatible == same(head, QStringLiteral("R0X")));
    else
        FUZZ_CHECK(c.compatible == same(head, identity) && c.head == head &&
                   c.identity == identity);

    // Letter case never decides.
    for (const bool upper : {false, true}) {
        FUZZ_CHECK(rz::checkCompatibility(kind, asciiCase(head, upper), identity).compatible ==
                   c.compatible);
        FUZZ_CHECK(rz::checkCompatibility(kind, head, asciiCase(identity, upper)).compatible ==
                   c.compatible);
    }
}

// A balance that answers with the file's own head takes the file.
void checkOwnHead(const QString &path)
{
    const rz::ProgramFileKind kind = rz::ClassifyProgramFile(path);
    const QString head = rz::programFileHead(path);
    if (kind == rz::ProgramFileKind::NotProgramFile || head.size() != kIdentityLength)
        return;
    for (const QChar c : head) {
        if (c.unicode() >= 256)
            return; // the balance answers in bytes
    }
    const QByteArray answer =
        (kind == rz::ProgramFileKind::AddOnByName || kind == rz::ProgramFileKind::AddOnBin)
            ? head.toLatin1()
            : rz::TextToHex(head.toLatin1(), kNoBreak);
    const QString identity = rz::balanceIdentity(answer + "\r\n", kind);
    FUZZ_CHECK(identity == head);
    FUZZ_CHECK(rz::checkCompatibility(kind, head, identity).compatible);
}

// The size header and the size reply.
void checkSizeHeader(quint32 size, const QByteArray &header)
{
    const QByteArray h = rz::c161SizeHeader(size);
    FUZZ_CHECK(h.size() == 4);
    for (int i = 0; i < 4; ++i)
        FUZZ_CHECK(static_cast<unsigned char>(h[i]) == ((size >> (8 * (3 - i))) & 0xFFu));
    FUZZ_CHECK(rz::c161SizeFromHeader(h) == size);
    if (header.size() >= 4)
        FUZZ_CHECK(rz::c161SizeHeader(rz::c161SizeFromHeader(header)) == header.left(4));

    const QByteArray reply = rz::c161SizeReply(size);
    FUZZ_CHECK(reply.endsWith('H'));
    const QByteArray digits = reply.chopped(1);
    FUZZ_CHECK(!digits.isEmpty() && digits == digits.toUpper() && allHex(digits));
    FUZZ_CHECK(digits == "0" || !digits.startsWith('0'));
    bool ok = false;
    FUZZ_CHECK(digits.toUInt(&ok, 16) == size && ok);
}

// A block plan: writes one after the other from 0 to the end, all but the last full, a "P" after
// exactly those that end on a multiple of the interval.
void checkPlan(qint64 size, qint64 chunkSize, qint64 ackInterval)
{
    const QList<rz::C161Chunk> plan = rz::c161Chunks(size, chunkSize, ackInterval);
    if (size <= 0 || chunkSize <= 0) {
        FUZZ_CHECK(plan.isEmpty());
        return;
    }
    FUZZ_CHECK(plan.size() == (size + chunkSize - 1) / chunkSize);
    qint64 at = 0;
    qint64 marks = 0;
    for (qsizetype i = 0; i < plan.size(); ++i) {
        const rz::C161Chunk &chunk = plan[i];
        FUZZ_CHECK(chunk.offset == at);
        FUZZ_CHECK(chunk.length > 0 && chunk.length <= chunkSize);
        if (i + 1 < plan.size())
            FUZZ_CHECK(chunk.length == chunkSize);
        at += chunk.length;
        FUZZ_CHECK(chunk.ackAfter == (ackInterval > 0 && at % ackInterval == 0));
        marks += chunk.ackAfter ? 1 : 0;
    }
    FUZZ_CHECK(at == size);
    // When the writes divide the interval, every multiple of it within the file gets its "P".
    if (ackInterval > 0 && ackInterval % chunkSize == 0)
        FUZZ_CHECK(marks == size / ackInterval);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // One past the kinds too: the identity of anything else is read as the main board's.
    const auto kind = static_cast<rz::ProgramFileKind>(
        input.ConsumeIntegralInRange<int>(-1, static_cast<int>(rz::ProgramFileKind::C161) + 1));
    const auto fileSize = input.ConsumeIntegral<quint32>();
    const auto chunkSize = input.ConsumeIntegralInRange<qint64>(-1, 1024);
    const auto ackInterval = input.ConsumeIntegralInRange<qint64>(-1, 1 << 17);
    const std::string headBytes = input.ConsumeRandomLengthString(8);
    const std::string identityBytes = input.ConsumeRandomLengthString(8);
    const std::string answer = input.ConsumeRemainingBytesAsString();
    const QByteArray received(answer.data(), static_cast<qsizetype>(answer.size()));

    checkIdentity(received, kind);
    const QString head = toQString(headBytes);
    checkRules(kind, head, toQString(identityBytes));
    checkRules(kind, head, rz::balanceIdentity(received, kind));
    checkOwnHead(toQString(answer));
    FUZZ_CHECK(rz::notCompatibleText(head, head, received).contains(head));

    checkSizeHeader(fileSize, received);
    checkPlan(fileSize % (kLongestPlannedFile + 1), rz::kC161BlockSize, rz::kC161AckInterval);
    checkPlan(fileSize % (rz::kC161PieceSize * kMostWrites + 1), rz::kC161PieceSize, 0);
    if (chunkSize > 0)
        checkPlan(fileSize % (chunkSize * kMostWrites + 1), chunkSize, ackInterval);
    else
        checkPlan(fileSize, chunkSize, ackInterval);
    return 0;
}
