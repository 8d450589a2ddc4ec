// SPDX-License-Identifier: MIT

// What the firmware download knows without a port: program file kinds by name, the C51 sizes
// and checksums, and the balance's identity with the compatibility rules.

#include "core/downloadprotocol.h"
#include "core/programfile.h"

#include <QTest>

using namespace rz;

// The functions under test take only names, numbers and received bytes, so every row runs without
// a port or a file.
class TestProgramFile : public QObject
{
    Q_OBJECT
private slots:
    void classify_data();
    void classify();
    void paddedSizeAndSizeCommand_data();
    void paddedSizeAndSizeCommand();
    void checksumText_data();
    void checksumText();
    void addToChecksum_data();
    void addToChecksum();
    void identityQuery_data();
    void identityQuery();
    void balanceIdentity_data();
    void balanceIdentity();
    void compatibility_data();
    void compatibility();
    void boxTexts();
};

// Kinds, named by the rows of identityQuery_data: 0 not valid, 1 main board, 2 add-on by name, 3
// add-on .bin, 4 C161. The head is the three characters that start twelve from the end of the
// path, or at 0 when the path is shorter. "C:\TEMP\N12.BIN" has 15 characters, so its head starts
// at 3 and is "TEM"; the T makes kind 4, though the name starts with N.
void TestProgramFile::classify_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("head");
    QTest::addColumn<int>("kind");
    // 8.3 names in a folder: the head is the name's first three characters.
    QTest::newRow("X9 before X") << "C:\\FW\\X9123456.P01"
                                 << "X91" << 1;
    // "XB" is C161 while "X9" is main board, so the test for X9 has to come before the test for X
    // alone.
    QTest::newRow("X: C161") << "C:\\FW\\XB123456.E01"
                             << "XB1" << 4;
    QTest::newRow("r0x in lower case") << "C:\\FW\\r0x12345.a01"
                                       << "r0x" << 2;
    // With no known head, a .bin extension in any case gives kind 3; a known head such as S or R0X
    // wins over it.
    QTest::newRow(".bin") << "C:\\FW\\ADDON123.bin"
                          << "ADD" << 3;
    QTest::newRow("nothing known") << "C:\\FW\\ADDON123.HEX"
                                   << "ADD" << 0;
    QTest::newRow("prefix before .BIN") << "C:\\FW\\S1234567.BIN"
                                        << "S12" << 1;
    QTest::newRow("N main board") << "C:\\FW\\N1234567.P01"
                                  << "N12" << 1;
    QTest::newRow("n in lower case") << "c:\\fw\\n1234567.p01"
                                     << "n12" << 1;
    QTest::newRow("V C161") << "C:\\FW\\V1234567.P01"
                            << "V12" << 4;
    QTest::newRow("T C161") << "C:\\FW\\T1234567.P01"
                            << "T12" << 4;
    QTest::newRow("R0X with .BIN takes its prefix") << "C:\\FW\\R0X12345.BIN"
                                                    << "R0X" << 2;
    QTest::newRow("R0 alone is no prefix") << "C:\\FW\\R0Y12345.A01"
                                           << "R0Y" << 0;
    // Short names take their head from the folder.
    QTest::newRow("folder TEMP") << "C:\\TEMP\\N12.BIN"
                                 << "TEM" << 4;
    // "C:\FIRMWARE\N1.BIN" has 18 characters, so the head starts at 6 and is "MWA". No head
    // matches, and .BIN gives 3.
    QTest::newRow("folder FIRMWARE") << "C:\\FIRMWARE\\N1.BIN"
                                     << "MWA" << 3;
    // Nine characters would start the head at -3, so it is taken from 0.
    QTest::newRow("nine characters") << "D:\\N1.BIN"
                                     << "D:\\" << 3;
    QTest::newRow("no folder") << "N1.BIN"
                               << "N1." << 1;
    QTest::newRow("shorter than three") << "N1"
                                        << "N1" << 1;
    QTest::newRow("empty") << ""
                           << "" << 0;
    // Linux paths: the separator is "/", the rule the same.
    QTest::newRow("linux 8.3") << "/home/lab/fw/N1234567.P01"
                               << "N12" << 1;
    QTest::newRow("linux short path") << "/tmp/N1.BIN"
                                      << "/tm" << 3;
    QTest::newRow("linux short name") << "/home/fw/N1.BIN"
                                      << "me/" << 3;
    QTest::newRow("linux .Bin any case") << "/srv/fw/ADDON123.Bin"
                                         << "ADD" << 3;
    // "EMP" matches no kind and there is no .bin, so the result is 0.
    QTest::newRow("P< without a value") << "EMPTY"
                                        << "EMP" << 0;
    // Only a to z match in either case: the long s and the Kelvin sign are no S or K.
    QTest::newRow("long s is no S")
        << QStringLiteral("/fw/\u017F1234567.P01") << QStringLiteral("\u017F12") << 0;
    // Letter case is folded for a to z only, so a dotless i does not make the extension .bin, just
    // as the long s above is no S.
    QTest::newRow("dotless i in .bin")
        << QStringLiteral("/fw/ADDON123.B\u0131N") << QStringLiteral("ADD") << 0;
}

// Head and kind are checked separately, so a right head cannot hide a wrong kind.
void TestProgramFile::classify()
{
    QFETCH(QString, path);
    QFETCH(QString, head);
    QFETCH(int, kind);
    QCOMPARE(programFileHead(path), head);
    QCOMPARE(static_cast<int>(ClassifyProgramFile(path)), kind);
}

// The padded size rounds up to a multiple of 128 and leaves 0 at 0, so 1000 becomes 1024. The
// command appends that size in upper-case hex without leading zeros and ends in CR LF: 1024 gives
// "400" and 65536 gives "10000".
void TestProgramFile::paddedSizeAndSizeCommand_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("padded");
    QTest::addColumn<QByteArray>("mainCommand");
    QTest::newRow("empty") << qint64(0) << qint64(0) << QByteArray("WFADDR 0 0\r\n");
    QTest::newRow("1 byte") << qint64(1) << qint64(128) << QByteArray("WFADDR 0 80\r\n");
    QTest::newRow("128") << qint64(128) << qint64(128) << QByteArray("WFADDR 0 80\r\n");
    QTest::newRow("129") << qint64(129) << qint64(256) << QByteArray("WFADDR 0 100\r\n");
    QTest::newRow("200") << qint64(200) << qint64(256) << QByteArray("WFADDR 0 100\r\n");
    QTest::newRow("1000") << qint64(1000) << qint64(1024) << QByteArray("WFADDR 0 400\r\n");
    QTest::newRow("64 KiB") << qint64(65536) << qint64(65536) << QByteArray("WFADDR 0 10000\r\n");
    QTest::newRow("upper-case hex")
        << qint64(0xAB00) << qint64(0xAB00) << QByteArray("WFADDR 0 AB00\r\n");
}

void TestProgramFile::paddedSizeAndSizeCommand()
{
    QFETCH(qint64, length);
    QFETCH(qint64, padded);
    QFETCH(QByteArray, mainCommand);
    QCOMPARE(c51PaddedSize(length), padded);
    QCOMPARE(c51SizeCommand("WFADDR 0 ", padded), mainCommand);
    // The prefix is taken as given, so a caret in front passes through unchanged.
    QCOMPARE(c51SizeCommand("^WFADDR 0 ", padded), "^" + mainCommand);
}

// Only the low 16 bits are shown, as four upper-case hex digits: 76500 is 0x12AD4 and shows as
// "2AD4", and 65541 is 0x10005 and shows as "0005".
void TestProgramFile::checksumText_data()
{
    QTest::addColumn<quint32>("sum");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("bytes 1, 2, 3") << quint32(6) << QByteArray("CHK 0006");
    QTest::newRow("300 bytes of 255") << quint32(76500) << QByteArray("CHK 2AD4");
    QTest::newRow("leading zeros kept above 16 bits") << quint32(65541) << QByteArray("CHK 0005");
    QTest::newRow("zero") << quint32(0) << QByteArray("CHK 0000");
    QTest::newRow("1A2B3") << quint32(0x1A2B3) << QByteArray("CHK A2B3");
    QTest::newRow("FFFF") << quint32(0xFFFF) << QByteArray("CHK FFFF");
}

void TestProgramFile::checksumText()
{
    QFETCH(quint32, sum);
    QFETCH(QByteArray, text);
    QCOMPARE(rz::checksumText(sum), text);
}

// Each byte counts as unsigned, 0 to 255, and is added to the running sum, which wraps at 2^32.
// 0x80 and 0xFF give 128 + 255 = 383, and 0xFFFFFFFF plus 2 gives 1.
void TestProgramFile::addToChecksum_data()
{
    QTest::addColumn<quint32>("before");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint32>("sum");
    QTest::newRow("bytes 1, 2, 3") << quint32(0) << QByteArray("\x01\x02\x03") << quint32(6);
    QTest::newRow("300 bytes of 255") << quint32(0) << QByteArray(300, '\xFF') << quint32(76500);
    QTest::newRow("bytes above 127 count as they are")
        << quint32(0) << QByteArray("\x80\xFF") << quint32(383);
    QTest::newRow("nothing") << quint32(42) << QByteArray() << quint32(42);
    QTest::newRow("on from the blocks before")
        << quint32(76500) << QByteArray("\x01\x02\x03") << quint32(76506);
    QTest::newRow("modulo 2^32") << quint32(0xFFFFFFFF) << QByteArray("\x02") << quint32(1);
}

void TestProgramFile::addToChecksum()
{
    QFETCH(quint32, before);
    QFETCH(QByteArray, bytes);
    QFETCH(quint32, sum);
    QCOMPARE(rz::addToChecksum(before, bytes), sum);
}

// Main board and C161 share one query, both add-on kinds share another, and kind 0 gets no query.
void TestProgramFile::identityQuery_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("query");
    QTest::newRow("main board") << 1 << QByteArray("\r\nREADE3F0\r\n");
    QTest::newRow("add-on by name") << 2 << QByteArray("\r\n^CID\r\n");
    QTest::newRow("add-on .bin") << 3 << QByteArray("\r\n^CID\r\n");
    QTest::newRow("C161") << 4 << QByteArray("\r\nREADE3F0\r\n");
    QTest::newRow("not valid") << 0 << QByteArray();
}

void TestProgramFile::identityQuery()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, query);
    QCOMPARE(rz::identityQuery(static_cast<ProgramFileKind>(kind)), query);
}

// For kinds 1 and 4, the first six bytes are read as three pairs of hex digits in either case; a
// pair that is not hex is kept as it came. Fewer than six bytes come back unchanged. The add-on
// kinds keep up to three characters before the line end.
void TestProgramFile::balanceIdentity_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("identity");
    QTest::newRow("hex decoded") << QByteArray("4E3132\r\n") << 1 << "N12";
    QTest::newRow("C161 the same") << QByteArray("583132\r\n") << 4 << "X12";
    QTest::newRow("lower-case hex digits") << QByteArray("4e3132") << 1 << "N12";
    QTest::newRow("fewer than six stay") << QByteArray("4E31") << 1 << "4E31";
    QTest::newRow("no answer") << QByteArray() << 1 << "";
    QTest::newRow("a pair that is no hex stays")
        << QByteArray("4EZZ32") << 1 << QStringLiteral("NZZ2");
    // A weight line that comes first supplies the six bytes. No pair of "  -12." is hex, so all of
    // them stay and become the identity.
    QTest::newRow("a weight line first")
        << QByteArray("  -12.345 g\r\n4E3132\r\n") << 1 << "  -12.";
    QTest::newRow("add-on: three characters") << QByteArray("APS\r\n") << 2 << "APS";
    QTest::newRow("add-on .bin") << QByteArray("R0X\r\n") << 3 << "R0X";
    QTest::newRow("add-on short") << QByteArray("A") << 3 << "A";
}

void TestProgramFile::balanceIdentity()
{
    QFETCH(QByteArray, received);
    QFETCH(int, kind);
    QFETCH(QString, identity);
    QCOMPARE(rz::balanceIdentity(received, static_cast<ProgramFileKind>(kind)), identity);
}

// Kind 2 with an R0X head, in any case, accepts R0X or APS and shows APS as R0X; an R0Y head fails
// even with APS. Kind 3 accepts APS, R0X or an identity equal to the head, and fails on QQQ. Kinds
// 1 and 4 need identity and head equal apart from case, so an empty identity fails.
void TestProgramFile::compatibility_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("identity");
    QTest::addColumn<bool>("compatible");
    QTest::addColumn<QString>("shownIdentity");
    QTest::newRow("2 R0X R0X") << 2 << "R0X"
                               << "R0X" << true << "R0X";
    QTest::newRow("2 R0X APS") << 2 << "R0X"
                               << "APS" << true << "R0X";
    QTest::newRow("2 R0Y APS: shown as R0X") << 2 << "R0Y"
                                             << "APS" << false << "R0X";
    QTest::newRow("3 anything APS") << 3 << "ADD"
                                    << "APS" << true << "APS";
    QTest::newRow("3 anything R0X") << 3 << "FOO"
                                    << "R0X" << true << "R0X";
    QTest::newRow("3 equal to identity") << 3 << "XYZ"
                                         << "XYZ" << true << "XYZ";
    QTest::newRow("3 other") << 3 << "ADD"
                             << "QQQ" << false << "QQQ";
    QTest::newRow("1 N12") << 1 << "N12"
                           << "N12" << true << "N12";
    QTest::newRow("4 N12") << 4 << "N12"
                           << "N12" << true << "N12";
    QTest::newRow("1 other") << 1 << "N12"
                             << "S34" << false << "S34";
    QTest::newRow("1 no answer") << 1 << "N12"
                                 << "" << false << "";
    QTest::newRow("1 APS is no rule for the main board") << 1 << "N12"
                                                         << "APS" << false << "APS";
    // Letter case does not tell firmware apart (a name keeps the case it was typed in).
    QTest::newRow("1 lower-case head") << 1 << "n12"
                                       << "N12" << true << "N12";
    QTest::newRow("2 lower-case head") << 2 << "r0x"
                                       << "R0X" << true << "R0X";
    QTest::newRow("2 lower-case head, APS") << 2 << "r0x"
                                            << "APS" << true << "R0X";
}

// Both the verdict and the identity shown are compared, since kind 2 may show another identity
// than the one received.
void TestProgramFile::compatibility()
{
    QFETCH(int, kind);
    QFETCH(QString, head);
    QFETCH(QString, identity);
    QFETCH(bool, compatible);
    QFETCH(QString, shownIdentity);
    const Compatibility c = checkCompatibility(static_cast<ProgramFileKind>(kind), head, identity);
    QCOMPARE(c.compatible, compatible);
    QCOMPARE(c.identity, shownIdentity);
}

// The received bytes go into the Hex part as they came, CR LF included, after the shown identity.
void TestProgramFile::boxTexts()
{
    QCOMPARE(notValidText(QStringLiteral("C:\\FW\\ADDON123.HEX")),
             QStringLiteral("Program file not valid !\nFile: C:\\FW\\ADDON123.HEX"));
    QCOMPARE(
        notCompatibleText(QStringLiteral("C:\\FW\\R0Y12345.A01"), QStringLiteral("R0X"), "APS\r\n"),
        QStringLiteral("Program file not compatible !\nFile:    C:\\FW\\R0Y12345.A01\n"
                       "Balance: R0X (Hex: APS\r\n)\n\nRetry to download ?"));
    // Nothing received: nothing after "Balance: " but the empty hex part.
    QCOMPARE(notCompatibleText(QStringLiteral("N1.BIN"), QString(), QByteArray()),
             QStringLiteral("Program file not compatible !\nFile:    N1.BIN\n"
                            "Balance:  (Hex: )\n\nRetry to download ?"));
}

QTEST_APPLESS_MAIN(TestProgramFile)
#include "test_programfile.moc"
