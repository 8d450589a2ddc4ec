// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What the firmware download knows without a port: program files by their names, the sizes and
// checksums of the C51 download, and the balance's identity.
namespace rz {

// Program file kinds, decided by the file's name.
enum class ProgramFileKind {
    NotProgramFile = 0, // not a valid program file
    MainBoard = 1,      // the balance's main board (C51)
    AddOnByName = 2,    // the add-on board, recognised by its name
    AddOnBin = 3,       // the add-on board, recognised by the extension ".bin"
    C161 = 4,           // the C161 processor
};

// The first three of the last twelve characters of a path: the first three of the name for an
// 8.3 name (a shorter name lets folder characters in); the path's own first three when it is
// shorter than twelve (all of it when shorter than three).
QString programFileHead(const QString &path);

// The kind of a program file by its head, in this order, letter case ignored: "N", "S", "X9"
// main board; "V", "X", "T" C161; "R0X" add-on by name; a path ending in ".bin" add-on;
// otherwise not a program file.
ProgramFileKind ClassifyProgramFile(const QString &program_file);

// C51 blocks: 128 bytes, the last filled up with zero bytes.
inline constexpr qint64 kC51BlockSize = 128;
// A file length rounded up to whole blocks.
qint64 c51PaddedSize(qint64 length);
// The size command: the board's prefix, the padded size in upper-case hex digits without
// leading zeros, CR LF. "WFADDR 0 " and 1024 give "WFADDR 0 400" CR LF.
QByteArray c51SizeCommand(const QByteArray &prefix, qint64 paddedSize);
// "CHK " and the low 16 bits of a byte sum as four upper-case hex digits.
QByteArray checksumText(quint32 sum);
// A number in upper-case hex digits without leading zeros ("0" for 0).
QString hexDigits(qint64 value);

// The identity query of a kind of program file: CR LF "READE3F0" CR LF for the main board and
// the C161, CR LF "^CID" CR LF for the add-on board; empty for anything else.
QByteArray identityQuery(ProgramFileKind kind);
// The balance's identity from the start of what it answered: three characters for the add-on
// board; for the main board and the C161 six hex digits decoded into three characters (fewer
// than six stay as they came).
QString balanceIdentity(const QByteArray &received, ProgramFileKind kind);

// Whether a program file fits the balance: its head compared with the identity, after the rules
// that let an add-on board that calls itself "APS" or "R0X" take add-on files.
struct Compatibility
{
    QString head;
    QString identity; // as the box shows it
    bool compatible = false;
};
Compatibility checkCompatibility(ProgramFileKind kind, const QString &head,
                                 const QString &identity);

// The boxes of the download command.
QString notValidText(const QString &programFile);
QString notCompatibleText(const QString &programFile, const QString &identity,
                          const QByteArray &received);

} // namespace rz
