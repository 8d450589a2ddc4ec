// SPDX-License-Identifier: MIT

// The forwarding filter: which keystrokes a received piece becomes.

#include "core/forwardfilter.h"

#include <QTest>

using namespace rz;

namespace {
// Runs the pieces through the filter one after the other; the keystrokes, blank-separated, with
// "{ENTER}" for Enter.
QString forward(const QList<QByteArray> &pieces, bool &lineEndSent, QList<bool> *waits = nullptr)
{
    QStringList keys;
    for (const QByteArray &piece : pieces) {
        // The filter state lineEndSent is passed by reference, so it carries from one piece to the
        // next as it would between reads.
        for (const Keystroke &key : filterPiece(piece, lineEndSent)) {
            keys.append(key.keys);
            if (waits)
                waits->append(key.wait);
        }
    }
    return keys.join(QLatin1Char(' '));
}
} // namespace

class TestForward : public QObject
{
    Q_OBJECT
private slots:
    void pieces_data();
    void pieces();
    void onlyEnterWaits();
};

void TestForward::pieces_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<bool>("lineEndSentBefore");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("lineEndSentAfter");

    using L = QList<QByteArray>;
    // Leading blanks and the unit are dropped, each remaining character is its own keystroke, and
    // CR LF becomes one Enter.
    QTest::newRow("weight line") << L{"  -12.345 g\r\n"} << false << "- 1 2 . 3 4 5 {ENTER}"
                                 << true;
    // The receive handler has turned the point into a comma already.
    QTest::newRow("weight line, comma")
        << L{"  -12,345 g\r\n"} << false << "- 1 2 , 3 4 5 {ENTER}" << true;
    QTest::newRow("two lines in one piece")
        << L{"1.0\r\n2.0\r\n"} << false << "1 . 0 {ENTER} 2 . 0 {ENTER}" << true;
    QTest::newRow("line split over pieces")
        << L{"12.", "5\r\n"} << false << "1 2 . 5 {ENTER}" << true;
    // CR at the end of one piece and LF at the start of the next give a single Enter, since
    // lineEndSent is already true when the LF comes.
    QTest::newRow("line end split over pieces")
        << L{"7\r", "\n8\r\n"} << false << "7 {ENTER} 8 {ENTER}" << true;
    // "OK" gives no keys: its letters are dropped, and its line end sends nothing because the
    // Enter after the weight set lineEndSent.
    QTest::newRow("status line after a weight")
        << L{"1.5 g\r\n", "OK\r\n"} << false << "1 . 5 {ENTER}" << true;
    QTest::newRow("line end first of all") << L{"\r\n"} << false << "{ENTER}" << true;
    QTest::newRow("plus sign dropped") << L{"+0.002\r\n"} << false << "0 . 0 0 2 {ENTER}" << true;
    QTest::newRow("CR alone") << L{"5\r6\r"} << false << "5 {ENTER} 6 {ENTER}" << true;
    QTest::newRow("LF alone") << L{"5\n6\n"} << false << "5 {ENTER} 6 {ENTER}" << true;
    QTest::newRow("LF CR") << L{"5\n\r"} << false << "5 {ENTER}" << true;
    QTest::newRow("blank lines between weights")
        << L{"1\r\n\r\n\r\n", "\n2\r\n"} << false << "1 {ENTER} 2 {ENTER}" << true;
    // A line end sends Enter only while lineEndSent is false, so the same piece gives nothing here
    // and one Enter in the next row.
    QTest::newRow("letters only, Enter sent before") << L{"ERR\r\n"} << true << "" << true;
    QTest::newRow("letters only, no Enter before") << L{"ERR\r\n"} << false << "{ENTER}" << true;
    // The length 15 keeps the NUL byte in the piece; of all fifteen bytes only "3" is typed, and
    // typing it clears lineEndSent.
    QTest::newRow("control characters and braces dropped")
        << L{QByteArray("\x02{+}^%~()[]\x00\xff 3", 15)} << true << "3" << false;
    QTest::newRow("no line end yet") << L{"-4"} << true << "- 4" << false;
    // An empty piece gives no keystrokes and leaves lineEndSent as it was.
    QTest::newRow("empty piece keeps state") << L{""} << true << "" << true;
}

void TestForward::pieces()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(bool, lineEndSentBefore);
    QFETCH(QString, keys);
    QFETCH(bool, lineEndSentAfter);
    bool lineEndSent = lineEndSentBefore;
    QCOMPARE(forward(pieces, lineEndSent), keys);
    QCOMPARE(lineEndSent, lineEndSentAfter);
}

void TestForward::onlyEnterWaits()
{
    bool lineEndSent = false;
    QList<bool> waits;
    QCOMPARE(forward({"-1,2\r\n"}, lineEndSent, &waits), QStringLiteral("- 1 , 2 {ENTER}"));
    // Of the five keystrokes only the Enter at the end has its wait flag set.
    QCOMPARE(waits, (QList<bool>{false, false, false, false, true}));
}

QTEST_GUILESS_MAIN(TestForward)
#include "test_forward.moc"
