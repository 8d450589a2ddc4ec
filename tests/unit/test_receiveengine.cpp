// SPDX-License-Identifier: MIT

// What a received piece becomes: the decimal-point rule, the hex display, the line end, the count
// and the keystrokes of each line, with the filter's state carried from piece to piece.

#include "core/receiveengine.h"

#include <QTest>

using namespace rz;

Q_DECLARE_METATYPE(rz::ReceiveOptions)

namespace {
// Bytes readable in a row: line ends and bytes above 127 as %XX.
QString shown(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toPercentEncoding(" .,-"));
}

// One run as "'<received>' <keys>", ending in " |" where it ends a line.
QString describe(const ReceivedSegment &segment)
{
    QStringList parts{QLatin1Char('\'') + shown(segment.received) + QLatin1Char('\'')};
    for (const Keystroke &key : segment.keys)
        parts.append(key.keys);
    if (segment.endsLine)
        parts.append(QStringLiteral("|"));
    return parts.join(QLatin1Char(' '));
}

// A piece's result on one line: display, "line end" or "-", count, then its runs.
QString describe(const ReceiveResult &result)
{
    QStringList parts{shown(result.display),
                      result.lineEnd ? QStringLiteral("line end") : QStringLiteral("-"),
                      QString::number(result.count)};
    for (const ReceivedSegment &segment : result.segments)
        parts.append(describe(segment));
    return parts.join(QStringLiteral(" ; "));
}

ReceiveOptions opts(bool decimalPoint, bool binary, bool newlineStx, bool forward)
{
    return ReceiveOptions{decimalPoint, binary, newlineStx, forward};
}
} // namespace

class TestReceiveEngine : public QObject
{
    Q_OBJECT
private slots:
    void pieces_data();
    void pieces();
    void waitsOnlyForEnter();
};

void TestReceiveEngine::pieces_data()
{
    QTest::addColumn<ReceiveOptions>("options");
    QTest::addColumn<bool>("lineEndSentBefore");
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QStringList>("results"); // one per piece, see describe()
    QTest::addColumn<bool>("lineEndSentAfter");

    using L = QList<QByteArray>;
    using R = QStringList;
    const ReceiveOptions forward = opts(true, false, false, true);
    const ReceiveOptions commaForward = opts(false, false, false, true);
    const ReceiveOptions shownOnly = opts(true, false, false, false);

    QTest::newRow("weight line")
        << forward << false << L{"  -12.345 g\r\n"}
        << R{"  -12.345 g%0D%0A ; line end ; 13 ; '  -12.345 g' - 1 2 . 3 4 5 {ENTER} | ; '' |"}
        << true;
    // The count and the keystrokes take the comma; the typing log keeps the line as it came.
    QTest::newRow("decimal point off")
        << commaForward << false << L{"12.5 g\r\n"}
        << R{"12,5 g%0D%0A ; line end ; 8 ; '12.5 g' 1 2 , 5 {ENTER} | ; '' |"} << true;
    QTest::newRow("decimal point off, not forwarded")
        << opts(false, false, false, false) << false << L{"1.5\r\n"}
        << R{"1,5%0D%0A ; line end ; 5"} << false;
    QTest::newRow("forward off keeps the state")
        << shownOnly << true << L{"7\r\n"} << R{"7%0D%0A ; line end ; 3"} << true;
    QTest::newRow("two lines in one piece")
        << forward << false << L{"1.0\r\n2.0\r\n"}
        << R{"1.0%0D%0A2.0%0D%0A ; line end ; 10 ; '1.0' 1 . 0 {ENTER} | ; '' | ; "
             "'2.0' 2 . 0 {ENTER} | ; '' |"}
        << true;
    QTest::newRow("line split over pieces")
        << forward << false << L{"12.", "5\r\n"}
        << R{"12. ; - ; 3 ; '12.' 1 2 .", "5%0D%0A ; line end ; 3 ; '5' 5 {ENTER} | ; '' |"}
        << true;
    // The LF that follows in the next piece ends a line, with no second Enter.
    QTest::newRow("CR LF split over pieces")
        << forward << false << L{"7\r", "\n8\r\n"}
        << R{"7%0D ; line end ; 2 ; '7' 7 {ENTER} |",
             "%0A8%0D%0A ; line end ; 4 ; '' | ; '8' 8 {ENTER} | ; '' |"}
        << true;
    QTest::newRow("lone LF line ends")
        << forward << false << L{"3\n4\n"}
        << R{"3%0A4%0A ; line end ; 4 ; '3' 3 {ENTER} | ; '4' 4 {ENTER} |"} << true;
    QTest::newRow("status line after a weight")
        << forward << false << L{"1.5 g\r\n", "OK\r\n"}
        << R{"1.5 g%0D%0A ; line end ; 7 ; '1.5 g' 1 . 5 {ENTER} | ; '' |",
             "OK%0D%0A ; line end ; 4 ; 'OK' | ; '' |"}
        << true;
    QTest::newRow("line end carried from before")
        << forward << true << L{"\r\n"} << R{"%0D%0A ; line end ; 2 ; '' | ; '' |"} << true;
    QTest::newRow("line end first of all")
        << forward << false << L{"\r\n"} << R{"%0D%0A ; line end ; 2 ; '' {ENTER} | ; '' |"}
        << true;
    QTest::newRow("text without a line end")
        << forward << true << L{"S D"} << R{"S D ; - ; 3 ; 'S D'"} << true;
    QTest::newRow("number without a line end clears the state")
        << forward << true << L{"-5"} << R{"-5 ; - ; 2 ; '-5' - 5"} << false;
    QTest::newRow("empty piece") << forward << true << L{""} << R{" ; - ; 0"} << true;
    // Shown as hex, with a new line after each LF; typed from the text as it came.
    QTest::newRow("binary") << opts(true, true, false, true) << false << L{"1.5\r\n"}
                            << R{"312E350D0A%0D%0A ; line end ; 5 ; '1.5' 1 . 5 {ENTER} | ; '' |"}
                            << true;
    QTest::newRow("binary, new line at STX") << opts(true, true, true, false) << false
                                             << L{"\x02"
                                                  "1\n"}
                                             << R{"02%0D%0A310A ; line end ; 3"} << false;
    QTest::newRow("binary, decimal point off")
        << opts(false, true, false, false) << false << L{"."} << R{"2C ; - ; 1"} << false;
    QTest::newRow("bytes above 127 pass")
        << forward << false
        << L{"\xff"
             "9\r"}
        << R{"%FF9%0D ; line end ; 3 ; '%FF9' 9 {ENTER} |"} << true;
}

void TestReceiveEngine::pieces()
{
    QFETCH(ReceiveOptions, options);
    QFETCH(bool, lineEndSentBefore);
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QStringList, results);
    QFETCH(bool, lineEndSentAfter);

    ReceiveState state{lineEndSentBefore};
    QStringList got;
    for (const QByteArray &piece : pieces) {
        const ReceiveResult result = ReceiveEngine::receive(options, state, piece);
        got.append(describe(result));
        state = result.state;
    }
    QCOMPARE(got, results);
    QCOMPARE(state.lineEndSent, lineEndSentAfter);
}

void TestReceiveEngine::waitsOnlyForEnter()
{
    const ReceiveResult result =
        ReceiveEngine::receive(opts(true, false, false, true), {}, "-1.2\r\n");
    QList<bool> waits;
    for (const ReceivedSegment &segment : result.segments)
        for (const Keystroke &key : segment.keys)
            waits.append(key.wait);
    QCOMPARE(waits, QList<bool>({false, false, false, false, true}));
}

QTEST_GUILESS_MAIN(TestReceiveEngine)
#include "test_receiveengine.moc"
