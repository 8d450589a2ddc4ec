// SPDX-License-Identifier: MIT

#include "core/programfile.h"

#include "core/hex.h"

namespace rz {

namespace {
// How many characters of the path end make up an 8.3 file name, and how many of them the head
// takes.
constexpr qsizetype kNameLength = 12;
constexpr qsizetype kHeadLength = 3;
// How many characters of the answer to "READE3F0" tell the identity, as hex digits.
constexpr qsizetype kHexIdentityLength = 6;

// Identities of the add-on board that take every add-on file.
const QString kAddOnAps = QStringLiteral("APS");
const QString kAddOnR0x = QStringLiteral("R0X");

// Letter case does not tell firmware apart: a name keeps the case it was typed in. Only the
// letters a to z count as the same in either case; Unicode folding would make the long s or the
// Kelvin sign of a name stand for S or K.
QString asciiUpper(QString text)
{
    for (QChar &c : text) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    }
    return text;
}

bool startsWith(const QString &text, const char *prefix)
{
    return asciiUpper(text).startsWith(QLatin1String(prefix));
}

bool same(const QString &a, const QString &b)
{
    return asciiUpper(a) == asciiUpper(b);
}
} // namespace

QString programFileHead(const QString &path)
{
    return path.right(kNameLength).left(kHeadLength);
}

ProgramFileKind ClassifyProgramFile(const QString &program_file)
{
    const QString head = programFileHead(program_file);
    if (startsWith(head, "N") || startsWith(head, "S") || startsWith(head, "X9"))
        return ProgramFileKind::MainBoard;
    if (startsWith(head, "V") || startsWith(head, "X") || startsWith(head, "T"))
        return ProgramFileKind::C161;
    if (startsWith(head, "R0X"))
        return ProgramFileKind::AddOnByName;
    if (asciiUpper(program_file).endsWith(QLatin1String(".BIN")))
        return ProgramFileKind::AddOnBin;
    return ProgramFileKind::NotProgramFile;
}

qint64 c51PaddedSize(qint64 length)
{
    if (length <= 0)
        return 0;
    return (length + kC51BlockSize - 1) / kC51BlockSize * kC51BlockSize;
}

QString hexDigits(qint64 value)
{
    return QString::number(value, 16).toUpper();
}

QByteArray c51SizeCommand(const QByteArray &prefix, qint64 paddedSize)
{
    return prefix + hexDigits(paddedSize).toLatin1() + "\r\n";
}

QByteArray checksumText(quint32 sum)
{
    return "CHK " + QByteArray::number(sum & 0xFFFFu, 16).toUpper().rightJustified(4, '0');
}

QByteArray identityQuery(ProgramFileKind kind)
{
    switch (kind) {
    case ProgramFileKind::MainBoard:
    case ProgramFileKind::C161:
        return QByteArrayLiteral("\r\nREADE3F0\r\n");
    case ProgramFileKind::AddOnByName:
    case ProgramFileKind::AddOnBin:
        return QByteArrayLiteral("\r\n^CID\r\n");
    default:
        return {};
    }
}

QString balanceIdentity(const QByteArray &received, ProgramFileKind kind)
{
    if (kind == ProgramFileKind::AddOnByName || kind == ProgramFileKind::AddOnBin)
        return QString::fromLatin1(received.left(kHeadLength));
    const QByteArray digits = received.left(kHexIdentityLength);
    if (digits.size() < kHexIdentityLength)
        return QString::fromLatin1(digits);
    return QString::fromLatin1(HexToText(digits));
}

Compatibility checkCompatibility(ProgramFileKind kind, const QString &head, const QString &identity)
{
    Compatibility c{head, identity, false};
    if (!same(c.head, c.identity)) {
        if (kind == ProgramFileKind::AddOnByName && same(c.identity, kAddOnAps))
            c.identity = kAddOnR0x;
        else if (kind == ProgramFileKind::AddOnBin &&
                 (same(c.identity, kAddOnAps) || same(c.identity, kAddOnR0x)))
            c.head = c.identity;
    }
    c.compatible = same(c.head, c.identity);
    return c;
}

QString notValidText(const QString &programFile)
{
    return QStringLiteral("Program file not valid !\nFile: ") + programFile;
}

QString notCompatibleText(const QString &programFile, const QString &identity,
                          const QByteArray &received)
{
    return QStringLiteral("Program file not compatible !\nFile:    ") + programFile +
           QStringLiteral("\nBalance: ") + identity + QStringLiteral(" (Hex: ") +
           QString::fromLatin1(received.left(kHexIdentityLength)) +
           QStringLiteral(")\n\nRetry to download ?");
}

} // namespace rz
