// SPDX-License-Identifier: MIT

// What a view asks of the response text's bytes: the line of an offset and its bounds, word
// bounds for a double-click, the reach of one character for Backspace and Delete, hex digits.

#include "core/responsetext.h"
#include "core/responsetextops.h"

#include <QTest>

using namespace rz;

// Each check is a QtTest data-driven pair: the _data slot builds a table of named rows, and the
// slot of the same name runs once per row, reading each column with QFETCH by name and type.
class TestResponseTextOps : public QObject
{
    Q_OBJECT
private slots:
    void lineOfOffset_data();
    void lineOfOffset();
    void wordBounds_data();
    void wordBounds();
    void characterReach_data();
    void characterReach();
    void hexDigits_data();
    void hexDigits();
};

void TestResponseTextOps::lineOfOffset_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<qsizetype>("line");
    QTest::addColumn<qsizetype>("contentEnd"); // of that line
    QTest::addColumn<qsizetype>("limit");      // of that line

    QTest::newRow("empty text") << QByteArray() << qsizetype(0) << qsizetype(0) << qsizetype(0)
                                << qsizetype(0);
    // An offset past the end falls in the last line, which here is the only line, 0.
    QTest::newRow("empty text, past the end")
        << QByteArray() << qsizetype(3) << qsizetype(0) << qsizetype(0) << qsizetype(0);
    QTest::newRow("one line, at the end")
        << QByteArray("ab") << qsizetype(2) << qsizetype(0) << qsizetype(2) << qsizetype(2);
    const QByteArray crlf("12.5 g\r\n-3,0 g");
    QTest::newRow("CR LF, first byte")
        << crlf << qsizetype(0) << qsizetype(0) << qsizetype(6) << qsizetype(8);
    QTest::newRow("CR LF, on the CR")
        << crlf << qsizetype(6) << qsizetype(0) << qsizetype(6) << qsizetype(8);
    QTest::newRow("CR LF, on the LF")
        << crlf << qsizetype(7) << qsizetype(0) << qsizetype(6) << qsizetype(8);
    QTest::newRow("CR LF, next line")
        << crlf << qsizetype(8) << qsizetype(1) << qsizetype(14) << qsizetype(14);
    QTest::newRow("CR LF, at the end")
        << crlf << qsizetype(14) << qsizetype(1) << qsizetype(14) << qsizetype(14);
    QTest::newRow("CR LF, past the end")
        << crlf << qsizetype(99) << qsizetype(1) << qsizetype(14) << qsizetype(14);
    QTest::newRow("lone CR") << QByteArray("a\rb") << qsizetype(2) << qsizetype(1) << qsizetype(3)
                             << qsizetype(3);
    QTest::newRow("lone CR, its own line")
        << QByteArray("a\rb") << qsizetype(1) << qsizetype(0) << qsizetype(1) << qsizetype(2);
    QTest::newRow("lone LF") << QByteArray("a\nb") << qsizetype(2) << qsizetype(1) << qsizetype(3)
                             << qsizetype(3);
    QTest::newRow("CR before CR LF: two line ends")
        << QByteArray("a\r\r\nb") << qsizetype(2) << qsizetype(1) << qsizetype(2) << qsizetype(4);
    QTest::newRow("LF CR: two line ends")
        << QByteArray("a\n\rb") << qsizetype(2) << qsizetype(1) << qsizetype(2) << qsizetype(3);
    QTest::newRow("ends with CR LF: empty last line")
        << QByteArray("ab\r\n") << qsizetype(4) << qsizetype(1) << qsizetype(4) << qsizetype(4);
    QTest::newRow("non-ASCII bytes are no line ends")
        << QByteArray("\x85\xB5\xFF\x8D\r\nx") << qsizetype(3) << qsizetype(0) << qsizetype(4)
        << qsizetype(6);
}

void TestResponseTextOps::lineOfOffset()
{
    QFETCH(QByteArray, text);
    QFETCH(qsizetype, offset);
    QFETCH(qsizetype, line);
    QFETCH(qsizetype, contentEnd);
    QFETCH(qsizetype, limit);

    // Received in two pieces, cut in every place: the index is the same, a CR LF split between
    // pieces included.
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        ResponseText response;
        response.append(text.left(cut));
        response.append(text.mid(cut));
        // The rz:: prefix is needed: inside this member, the bare name would find the slot
        // lineOfOffset instead of the free function.
        QCOMPARE(rz::lineOfOffset(response, offset), line);
        // These take the expected line, not the computed one, so the bounds are checked apart from
        // the line look-up.
        QCOMPARE(lineContentEnd(response, line), contentEnd);
        QCOMPARE(lineLimit(response, line), limit);
    }
}

void TestResponseTextOps::wordBounds_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<qsizetype>("start");
    QTest::addColumn<qsizetype>("end");

    // N is at 0, blanks at 1 and 2, the value from 3 to 9, a blank at 10, g at 11, CR at 12 and LF
    // at 13. The size is 14.
    const QByteArray weight("N  -12.345 g\r\n");
    // The sign, the digits and the decimal point form one word, so a double-click at 3 selects 3
    // to 10, -12.345.
    QTest::newRow("a whole value from its sign")
        << weight << qsizetype(3) << qsizetype(3) << qsizetype(10);
    QTest::newRow("a whole value from its middle")
        << weight << qsizetype(7) << qsizetype(3) << qsizetype(10);
    QTest::newRow("blanks are a run of their own")
        << weight << qsizetype(1) << qsizetype(1) << qsizetype(3);
    QTest::newRow("the unit") << weight << qsizetype(11) << qsizetype(11) << qsizetype(12);
    QTest::newRow("on the CR") << weight << qsizetype(12) << qsizetype(12) << qsizetype(12);
    QTest::newRow("on the LF") << weight << qsizetype(13) << qsizetype(13) << qsizetype(13);
    QTest::newRow("at the end") << weight << qsizetype(14) << qsizetype(14) << qsizetype(14);
    // Unlike lineOfOffset, an offset past the end comes back as it is, 20, not clamped to 14.
    QTest::newRow("past the end") << weight << qsizetype(20) << qsizetype(20) << qsizetype(20);
    QTest::newRow("empty text") << QByteArray() << qsizetype(0) << qsizetype(0) << qsizetype(0);
    QTest::newRow("stops at a lone CR")
        << QByteArray("ab\rcd") << qsizetype(1) << qsizetype(0) << qsizetype(2);
    QTest::newRow("starts after a lone LF")
        << QByteArray("ab\ncd") << qsizetype(4) << qsizetype(3) << qsizetype(5);
    // The ; and : form a run of their own between a and b, apart from both letters.
    QTest::newRow("signs between words")
        << QByteArray("a;:b") << qsizetype(2) << qsizetype(1) << qsizetype(3);
    QTest::newRow("micro sign in a unit")
        << QByteArray("5 \xB5g") << qsizetype(3) << qsizetype(2) << qsizetype(4);
    // Each byte above 0x7F is read on its own. 0xE9 joins t as a letter, so the word runs from 0
    // to 3.
    QTest::newRow("Latin-1 letters")
        << QByteArray("\xE9t\xE9 x") << qsizetype(0) << qsizetype(0) << qsizetype(3);
    // The literal is split because a hex escape takes every hex digit after it, so \xD73 would be
    // one escape. 0xD7 stands alone, from 1 to 2, joined to neither digit.
    QTest::newRow("multiplication sign is no letter")
        << QByteArray("2\xD7"
                      "3")
        << qsizetype(1) << qsizetype(1) << qsizetype(2);
    QTest::newRow("division sign is no letter") << QByteArray("6\xF7"
                                                              "3")
                                                << qsizetype(0) << qsizetype(0) << qsizetype(1);
    // The split keeps b out of the escape. 0x85 and 0xA0 together form one run, 1 to 3, joined to
    // neither letter.
    QTest::newRow("C1 controls and no-break space are no word")
        << QByteArray("a\x85\xA0"
                      "b")
        << qsizetype(1) << qsizetype(1) << qsizetype(3);
    // From 0xFF at 1, the minus sign before it joins the word, giving 0 to 2.
    QTest::newRow("y with diaeresis, the last byte, is a letter")
        << QByteArray("-\xFF") << qsizetype(1) << qsizetype(0) << qsizetype(2);
}

void TestResponseTextOps::wordBounds()
{
    QFETCH(QByteArray, text);
    QFETCH(qsizetype, offset);
    QFETCH(qsizetype, start);
    QFETCH(qsizetype, end);
    QCOMPARE(wordStart(text, offset), start);
    QCOMPARE(wordEnd(text, offset), end);
}

void TestResponseTextOps::characterReach_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<qsizetype>("previousStart"); // Backspace takes from here to the offset
    QTest::addColumn<qsizetype>("nextEnd");       // Delete takes from the offset to here

    QTest::newRow("empty text") << QByteArray() << qsizetype(0) << qsizetype(0) << qsizetype(0);
    // At 0, Backspace takes nothing and Delete takes one byte.
    QTest::newRow("at the start") << QByteArray("ab") << qsizetype(0) << qsizetype(0)
                                  << qsizetype(1);
    QTest::newRow("at the end") << QByteArray("ab") << qsizetype(2) << qsizetype(1) << qsizetype(2);
    // Offset 7 in two bytes acts as offset 2 and gives the same results as at the end.
    QTest::newRow("past the end") << QByteArray("ab") << qsizetype(7) << qsizetype(1)
                                  << qsizetype(2);
    // A CR LF is one character: Backspace from 3 takes both bytes, back to 1.
    QTest::newRow("after a CR LF")
        << QByteArray("a\r\nb") << qsizetype(3) << qsizetype(1) << qsizetype(4);
    QTest::newRow("before a CR LF")
        << QByteArray("a\r\nb") << qsizetype(1) << qsizetype(0) << qsizetype(3);
    // From between the CR and the LF, each key takes the whole pair: back to 1, forward to 3.
    QTest::newRow("inside a CR LF")
        << QByteArray("a\r\nb") << qsizetype(2) << qsizetype(1) << qsizetype(3);
    QTest::newRow("only a CR LF, at the end")
        << QByteArray("\r\n") << qsizetype(2) << qsizetype(0) << qsizetype(2);
    QTest::newRow("lone CR") << QByteArray("a\rb") << qsizetype(2) << qsizetype(1) << qsizetype(3);
    QTest::newRow("lone LF") << QByteArray("a\nb") << qsizetype(1) << qsizetype(0) << qsizetype(2);
    // Only a CR followed by an LF is a pair. LF then CR are two characters, so Backspace from 2
    // takes the CR alone.
    QTest::newRow("LF CR is no pair")
        << QByteArray("\n\r") << qsizetype(2) << qsizetype(1) << qsizetype(2);
    QTest::newRow("LF CR is no pair, between")
        << QByteArray("\n\r") << qsizetype(1) << qsizetype(0) << qsizetype(2);
    // 0x8D before the LF is not taken as a CR, so Backspace from 2 takes only that byte, back to
    // 1.
    QTest::newRow("non-ASCII bytes are one each")
        << QByteArray("\xFF\x8D\x0A") << qsizetype(2) << qsizetype(1) << qsizetype(3);
}

void TestResponseTextOps::characterReach()
{
    QFETCH(QByteArray, text);
    QFETCH(qsizetype, offset);
    QFETCH(qsizetype, previousStart);
    QFETCH(qsizetype, nextEnd);
    QCOMPARE(previousCharStart(text, offset), previousStart);
    QCOMPARE(nextCharEnd(text, offset), nextEnd);
}

void TestResponseTextOps::hexDigits_data()
{
    // The byte is held as an int in the table and narrowed to unsigned char for the call.
    QTest::addColumn<int>("byte");
    QTest::addColumn<QByteArray>("digits");
    // The digits are upper case and always two, with a leading 0 below 0x10.
    QTest::newRow("NUL") << 0x00 << QByteArray("00");
    QTest::newRow("low digit only") << 0x0F << QByteArray("0F");
    QTest::newRow("DEL") << 0x7F << QByteArray("7F");
    QTest::newRow("first C1 control") << 0x80 << QByteArray("80");
    QTest::newRow("no-break space") << 0xA0 << QByteArray("A0");
    QTest::newRow("soft hyphen") << 0xAD << QByteArray("AD");
    QTest::newRow("last byte") << 0xFF << QByteArray("FF");
}

void TestResponseTextOps::hexDigits()
{
    QFETCH(int, byte);
    QFETCH(QByteArray, digits);
    const HexDigitPair pair = hexDigitsOf(static_cast<unsigned char>(byte));
    // Appending the two chars to an empty QByteArray gives the digit text, high digit first.
    QCOMPARE(QByteArray() + pair.high + pair.low, digits);
}

// QTEST_GUILESS_MAIN runs the private slots with a QCoreApplication and no GUI. The .moc include
// is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestResponseTextOps)
#include "test_responsetextops.moc"
