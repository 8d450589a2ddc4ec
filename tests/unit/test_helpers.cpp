// SPDX-License-Identifier: MIT

// The pure helpers: hex, captions, port settings strings, stored values, the response text index.

#include "core/captions.h"
#include "core/hex.h"
#include "core/portsettings.h"
#include "core/responsetext.h"
#include "core/storedvalues.h"

#include <QTest>

using namespace rz;

class TestHelpers : public QObject
{
    Q_OBJECT
private slots:
    void textToHex_data();
    void textToHex();
    void hexToText_data();
    void hexToText();
    void hexDigits();
    void traceHex();
    void captions();
    void portSettings_data();
    void portSettings();
    void storedValues();
    void responseTextLines_data();
    void responseTextLines();
    void responseTextKeepsEveryByte();
};

void TestHelpers::textToHex_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("breakCode");
    QTest::addColumn<QByteArray>("hex");
    // Each byte becomes two upper-case hex digits, and CR LF follows the byte equal to breakCode:
    // with 2 the break comes after "02", with 10 after the final "0A".
    QTest::newRow("break at STX") << QByteArray("\x02+1.5\r\n") << 2
                                  << QByteArray("02\r\n2B312E350D0A");
    QTest::newRow("break at LF") << QByteArray("\x02+1.5\r\n") << 10
                                 << QByteArray("022B312E350D0A\r\n");
    QTest::newRow("leading zero, upper case")
        << QByteArray("\x00\x0f\xff", 3) << 10 << QByteArray("000FFF");
    QTest::newRow("empty") << QByteArray() << 10 << QByteArray();
}

void TestHelpers::textToHex()
{
    QFETCH(QByteArray, text);
    QFETCH(int, breakCode);
    QFETCH(QByteArray, hex);
    QCOMPARE(TextToHex(text, breakCode), hex);
}

void TestHelpers::hexToText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("decoded");
    QTest::newRow("PRT") << QByteArray("505254") << QByteArray("PRT");
    // Digits are read in pairs: "41" gives "A" and the lone last "4" is dropped.
    QTest::newRow("lone last digit dropped") << QByteArray("414") << QByteArray("A");
    // The pairs are "41", " 4" and a lone "2": the first decodes, the second is not a hex pair and
    // is copied as it is, and the third is dropped.
    QTest::newRow("blank splits a pair") << QByteArray("41 42") << QByteArray("A 4");
    // "4G" is not a hex pair and stays as it is; "41" decodes to "A".
    QTest::newRow("non-hex pair kept") << QByteArray("4G41") << QByteArray("4GA");
    QTest::newRow("lower case digits") << QByteArray("0d0a") << QByteArray("\r\n");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestHelpers::hexToText()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, decoded);
    QCOMPARE(HexToText(text), decoded);
}

void TestHelpers::hexDigits()
{
    // Every byte value is checked against the 22 hex characters of both cases.
    for (int c = 0; c < 256; ++c) {
        const bool expected = QByteArray("0123456789ABCDEFabcdef").contains(char(c)) && c != 0;
        QCOMPARE(IsHexDigit(c), expected);
    }
    QCOMPARE(HexDigitValue('0'), 0);
    QCOMPARE(HexDigitValue('9'), 9);
    QCOMPARE(HexDigitValue('A'), 10);
    QCOMPARE(HexDigitValue('f'), 15);
}

void TestHelpers::traceHex()
{
    // Each byte is written as "0x", two upper-case digits and a comma; this input, which ends in
    // CR LF, also gets a CR LF after its trace, while a lone NUL gets none.
    QCOMPARE(rz::traceHex("12\r\n"), QByteArray("0x31,0x32,0x0D,0x0A,\r\n"));
    QCOMPARE(rz::traceHex(QByteArray("\x00", 1)), QByteArray("0x00,"));
}

void TestHelpers::captions()
{
    // Without a file name the prefix is plain; with one, the name follows a blank inside
    // parentheses.
    QCOMPARE(captions::responsePrefix(QString()), QStringLiteral("Response: "));
    QCOMPARE(captions::responsePrefix(QStringLiteral("RECEIVED.TXT")),
             QStringLiteral("Response ( RECEIVED.TXT): "));
    QCOMPARE(captions::shortResponse(QStringLiteral("Response: "), 0),
             QStringLiteral("Response: 0"));
    // The flag is written as "True" or "False", after the count and the exit time.
    QCOMPARE(captions::longResponse(QStringLiteral("Response: "), 37, 2000, false),
             QStringLiteral("Response: 37, ExitTimer: 2000, False"));
    QCOMPARE(captions::longResponse(QStringLiteral("Response: "), 1, 0, true),
             QStringLiteral("Response: 1, ExitTimer: 0, True"));
    QCOMPARE(captions::withTypingNotes(QStringLiteral("Response: 1"), false, QString()),
             QStringLiteral("Response: 1"));
    // With the flag set and a reason given, both notes are added in parentheses.
    QCOMPARE(captions::withTypingNotes(QStringLiteral("Response: 1"), true,
                                       QStringLiteral("no display")),
             QStringLiteral("Response: 1 (typing paused while Rerezer has the focus) (weights are "
                            "not typed: no display)"));
    // CTS is written as 1 or 0, followed by the count.
    QCOMPARE(captions::command(true, 0), QStringLiteral("Command, CTS 1: 0"));
    QCOMPARE(captions::command(false, 12), QStringLiteral("Command, CTS 0: 12"));
}

void TestHelpers::portSettings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("reported");
    // Parity comes back in lower case, whatever case was given.
    QTest::newRow("default") << "9600,E,7,1" << true << "9600,e,7,1";
    QTest::newRow("lower case in") << "19200,n,8,1" << true << "19200,n,8,1";
    QTest::newRow("odd, two stop bits") << "57600,O,8,2" << true << "57600,o,8,2";
    QTest::newRow("one and a half") << "1200,M,5,1.5" << true << "1200,m,5,1.5";
    // Blanks around the fields are dropped.
    QTest::newRow("blanks") << " 9600 , E , 7 , 1 " << true << "9600,e,7,1";
    // Each of these breaks one rule: the parity letter, data bits of 9, stop bits of 3, a speed of
    // 0, fewer than four fields, or no fields at all.
    QTest::newRow("bad parity") << "9600,X,7,1" << false << "";
    QTest::newRow("bad data bits") << "9600,E,9,1" << false << "";
    QTest::newRow("bad stop bits") << "9600,E,7,3" << false << "";
    QTest::newRow("zero speed") << "0,E,7,1" << false << "";
    QTest::newRow("too few fields") << "9600,E,7" << false << "";
    QTest::newRow("garbage") << "hello" << false << "";
}

void TestHelpers::portSettings()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, reported);
    const auto parsed = PortSettings::parse(text);
    QCOMPARE(parsed.has_value(), valid);
    // toString() is compared only when the text parsed.
    if (valid)
        QCOMPARE(parsed->toString(), reported);
}

void TestHelpers::storedValues()
{
    // toBool takes the words in any case and the numbers 0 and -1; other text and an empty string
    // give no value.
    QCOMPARE(stored::toBool(QStringLiteral("True")), std::optional<bool>(true));
    QCOMPARE(stored::toBool(QStringLiteral("false")), std::optional<bool>(false));
    QCOMPARE(stored::toBool(QStringLiteral("0")), std::optional<bool>(false));
    QCOMPARE(stored::toBool(QStringLiteral("-1")), std::optional<bool>(true));
    QVERIFY(!stored::toBool(QStringLiteral("maybe")));
    QVERIFY(!stored::toBool(QString()));
    QCOMPARE(stored::toInt16(QStringLiteral("3")), std::optional<int>(3));
    // 40000 is above the largest signed 16-bit value, 32767.
    QVERIFY(!stored::toInt16(QStringLiteral("40000")));
    QVERIFY(!stored::toInt16(QStringLiteral("x3")));
    QCOMPARE(stored::toByte(QStringLiteral("2")), std::optional<int>(2));
    // A byte takes 0 to 255 only, so 256 and -1 give no value.
    QVERIFY(!stored::toByte(QStringLiteral("256")));
    QVERIFY(!stored::toByte(QStringLiteral("-1")));
    QCOMPARE(stored::fromBool(true), QStringLiteral("True"));
    QCOMPARE(stored::fromBool(false), QStringLiteral("False"));
}

void TestHelpers::responseTextLines_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QStringList>("lines");
    using L = QList<QByteArray>;
    // CR LF is one break, and a lone CR or LF is a break of its own.
    QTest::newRow("CR LF") << L{"a\r\nb"} << QStringList{"a", "b"};
    QTest::newRow("lone CR and LF") << L{"a\rb\nc"} << QStringList{"a", "b", "c"};
    QTest::newRow("CR LF split over pieces") << L{"a\r", "\nb"} << QStringList{"a", "b"};
    // LF then CR is two breaks, with an empty line between them.
    QTest::newRow("LF CR is two breaks") << L{"a\n\rb"} << QStringList{"a", "", "b"};
    // A break at the end leaves an empty last line, and empty text still has one empty line.
    QTest::newRow("ends with a break") << L{"a\r\n"} << QStringList{"a", ""};
    QTest::newRow("empty") << L{} << QStringList{""};
}

void TestHelpers::responseTextLines()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QStringList, lines);
    ResponseText text;
    for (const QByteArray &piece : pieces)
        text.append(piece);
    QStringList got;
    for (qsizetype i = 0; i < text.lineCount(); ++i)
        got << QString::fromLatin1(text.line(i));
    QCOMPARE(got, lines);

    // Set at once, the same text gives the same lines.
    ResponseText whole;
    // The empty case passes a default QByteArray; otherwise the joined bytes are passed, and
    // setText must give the same line count as the pieces appended one by one.
    whole.setText(pieces.isEmpty() ? QByteArray() : text.bytes());
    QCOMPARE(whole.lineCount(), text.lineCount());
}

void TestHelpers::responseTextKeepsEveryByte()
{
    QByteArray all;
    // All 256 byte values, split over two appends, must come back unchanged and in order.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    ResponseText text;
    text.append(all.left(100));
    text.append(all.mid(100));
    QCOMPARE(text.bytes(), all);
    QCOMPARE(text.size(), 256);
}

QTEST_GUILESS_MAIN(TestHelpers)
#include "test_helpers.moc"
