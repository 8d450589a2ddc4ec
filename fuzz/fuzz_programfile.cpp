// SPDX-License-Identifier: MIT

// Program files by their names and the sizes and checksums of the C51 download, for any path, any
// length and any byte sum: the head comes from the path's last twelve characters, the kind does
// not depend on letter case, and the padded size, the size command and the checksum line keep
// their forms.

#include "asciicase.h"
#include "core/programfile.h"
#include "fuzzcheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

namespace {
// The path's end an 8.3 name fills, and the characters of it the head takes.
constexpr qsizetype kNameLength = 12;
constexpr qsizetype kHeadLength = 3;
// The longest file held in memory for a download, far beyond any real one; the padded size of
// anything up to it fits a qint64.
constexpr qint64 kLongestFile = qint64(1) << 62;
// "CHK " and four hex digits.
constexpr qsizetype kChecksumTextLength = 8;

bool upperHexDigits(const QByteArray &digits)
{
    if (digits.isEmpty())
        return false;
    for (const char c : digits) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const qint64 length = input.ConsumeIntegralInRange<qint64>(-1000, kLongestFile);
    const auto sum = input.ConsumeIntegral<quint32>();
    const std::string prefixBytes = input.ConsumeRandomLengthString(16);
    const std::string pathBytes = input.ConsumeRemainingBytesAsString();
    const QString path =
        QString::fromUtf8(pathBytes.data(), static_cast<qsizetype>(pathBytes.size()));

    // The head: the first three of the last twelve characters.
    const QString head = rz::programFileHead(path);
    FUZZ_CHECK(head.size() == std::min(path.size(), kHeadLength));
    FUZZ_CHECK(path.right(kNameLength).startsWith(head));

    // The kind: in range, blind to letter case, and told by the head alone except for ".bin".
    const rz::ProgramFileKind kind = rz::ClassifyProgramFile(path);
    FUZZ_CHECK(kind >= rz::ProgramFileKind::NotProgramFile && kind <= rz::ProgramFileKind::C161);
    FUZZ_CHECK(rz::ClassifyProgramFile(asciiCase(path, true)) == kind);
    FUZZ_CHECK(rz::ClassifyProgramFile(asciiCase(path, false)) == kind);
    const bool binName = path.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive);
    if (kind == rz::ProgramFileKind::AddOnBin) {
        FUZZ_CHECK(binName);
        FUZZ_CHECK(rz::ClassifyProgramFile(head) == rz::ProgramFileKind::NotProgramFile);
    } else if (kind == rz::ProgramFileKind::NotProgramFile) {
        FUZZ_CHECK(!binName);
    } else {
        FUZZ_CHECK(rz::ClassifyProgramFile(head) == kind);
    }
    FUZZ_CHECK(rz::identityQuery(kind).isEmpty() == (kind == rz::ProgramFileKind::NotProgramFile));
    FUZZ_CHECK(rz::notValidText(path).endsWith(path));

    // The padded size: whole 128-byte blocks, never less than the file, less than a block more.
    const qint64 padded = rz::c51PaddedSize(length);
    if (length <= 0) {
        FUZZ_CHECK(padded == 0);
    } else {
        FUZZ_CHECK(padded % rz::kC51BlockSize == 0);
        FUZZ_CHECK(padded >= length);
        FUZZ_CHECK(padded < length + rz::kC51BlockSize);
    }

    // The size command: the prefix, upper-case hex digits that read back as the size, CR LF.
    const QByteArray prefix(prefixBytes.data(), static_cast<qsizetype>(prefixBytes.size()));
    const QByteArray command = rz::c51SizeCommand(prefix, padded);
    FUZZ_CHECK(command.startsWith(prefix) && command.endsWith("\r\n"));
    const QByteArray digits = command.mid(prefix.size(), command.size() - prefix.size() - 2);
    FUZZ_CHECK(upperHexDigits(digits));
    FUZZ_CHECK(digits == "0" || !digits.startsWith('0'));
    bool ok = false;
    FUZZ_CHECK(digits.toLongLong(&ok, 16) == padded && ok);
    FUZZ_CHECK(rz::hexDigits(padded).toLatin1() == digits);

    // The checksum line: "CHK " and the low 16 bits of the sum as four upper-case hex digits.
    const QByteArray chk = rz::checksumText(sum);
    FUZZ_CHECK(chk.size() == kChecksumTextLength && chk.startsWith("CHK "));
    FUZZ_CHECK(upperHexDigits(chk.mid(4)));
    FUZZ_CHECK(chk.mid(4).toUInt(&ok, 16) == (sum & 0xFFFFu) && ok);
    return 0;
}
