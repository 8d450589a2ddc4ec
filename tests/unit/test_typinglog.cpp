// SPDX-License-Identifier: MIT

// The typing log's lines: CSV fields, the time, the received line in printable form.

#include "core/typinglogformat.h"
#include "support/csvreader.h"

#include <QTest>
#include <QTimeZone>

using namespace rz;

namespace {
// A time at a fixed offset from UTC (Qt 6.5 takes the offset as a time zone; the time-spec form
// is deprecated there).
QDateTime atOffset(QDate date, QTime time, int offsetSeconds)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // From Qt 6.5 the offset becomes a fixed-offset time zone; for example, -12600 seconds gives a
    // zone 3.5 hours behind UTC.
    return QDateTime(date, time, QTimeZone::fromSecondsAheadOfUtc(offsetSeconds));
#else
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds);
#endif
}
} // namespace

// Each *_data slot fills a table whose rows QFETCH hands, one at a time, to the slot of the same
// name without the suffix.
class TestTypingLog : public QObject
{
    Q_OBJECT
private slots:
    void csvFields_data();
    void csvFields();
    void printable_data();
    void printable();
    void isoTime_data();
    void isoTime();
    void rowReadsBack();
};

void TestTypingLog::csvFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");

    // A field is quoted only when it holds a comma, a double quote, CR or LF; plain text and the
    // empty string pass through unchanged.
    QTest::newRow("plain") << "Book1 - Sheet"
                           << "Book1 - Sheet";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("comma") << "a,b"
                           << "\"a,b\"";
    // Quotes inside are doubled as well as the whole being quoted: say "hi" becomes "say ""hi""".
    QTest::newRow("quote") << "say \"hi\""
                           << "\"say \"\"hi\"\"\"";
    QTest::newRow("line break") << "a\r\nb"
                                << "\"a\r\nb\"";
    // A lone LF triggers quoting as a CRLF pair does.
    QTest::newRow("lone LF") << "a\nb"
                             << "\"a\nb\"";
    // Non-ASCII letters alone do not trigger quoting.
    QTest::newRow("not ASCII") << QStringLiteral("Wägung µg") << QStringLiteral("Wägung µg");
}

void TestTypingLog::csvFields()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(csvField(text), field);
}

void TestTypingLog::printable_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("text");

    QTest::newRow("weight") << QByteArray("  -12.345 g") << "  -12.345 g";
    // Control bytes are written as their names in angle brackets, so STX (0x02) becomes <STX>.
    QTest::newRow("STX and ETX") << QByteArray("\x02+1.5\x03") << "<STX>+1.5<ETX>";
    // The length 4 is given because the leading NUL would otherwise end the literal at once.
    QTest::newRow("NUL, tab, ESC, DEL") << QByteArray("\x00\t\x1b\x7f", 4) << "<NUL><HT><ESC><DEL>";
    // Bytes from 0x80 to 0x9F are written as two upper-case hex digits, not as Latin-1 characters.
    QTest::newRow("C1 range") << QByteArray("\x80\x9f") << "<80><9F>";
    // Bytes from 0xA0 upward are read as Latin-1, so 0xB5 becomes µ and 0xE4 becomes ä.
    QTest::newRow("Latin-1") << QByteArray("\xb5g \xe4") << QStringLiteral("µg ä");
}

void TestTypingLog::printable()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, text);
    QCOMPARE(printableLine(line), text);
}

void TestTypingLog::isoTime_data()
{
    QTest::addColumn<int>("offsetSeconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("UTC") << 0 << "2026-12-13T04:05:06+00:00";
    QTest::newRow("east") << 3600 << "2026-12-13T04:05:06+01:00";
    // -(3*3600+1800) is -12600 seconds, which is written as -03:30; the next row's 5*3600+45*60 is
    // 20700 seconds, which is written as +05:45.
    QTest::newRow("west, half hours") << -(3 * 3600 + 1800) << "2026-12-13T04:05:06-03:30";
    QTest::newRow("east, quarter hours") << (5 * 3600 + 45 * 60) << "2026-12-13T04:05:06+05:45";
}

void TestTypingLog::isoTime()
{
    QFETCH(int, offsetSeconds);
    QFETCH(QString, text);
    // The 789 ms are absent from every expected text, so the format drops fractions of a second.
    const QDateTime time = atOffset(QDate(2026, 12, 13), QTime(4, 5, 6, 789), offsetSeconds);
    QCOMPARE(isoLocalTime(time), text);
}

void TestTypingLog::rowReadsBack()
{
    // A line whose title holds quotes and a comma is written as header plus row and parsed back
    // with the tests' CSV reader, so quoting is checked end to end.
    TypedLine line;
    line.time = atOffset(QDate(2026, 12, 13), QTime(4, 5, 6), 0);
    line.text = QStringLiteral("-12.345");
    // The leading STX must come back as <STX>, so the received column goes through the printable
    // form.
    line.received = "\x02  -12.345 g";
    line.port = 3;
    line.device = QStringLiteral("/dev/ttyUSB0");
    line.window = {false, QStringLiteral("Lab \"A\", scale 1 - Sheet"), QStringLiteral("calc")};
    // NotTyped is written as the words "not typed".
    line.status = TypedLine::Status::NotTyped;
    line.note = QStringLiteral("Rerezer had the focus");

    bool ok = false;
    // Header and row concatenated must parse cleanly into exactly two records.
    const auto records = test::readCsv(typingLogHeader() + typingLogRow(line), &ok);
    QVERIFY(ok);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0), (QStringList{"time", "text", "received", "port", "device", "window",
                                         "program", "status", "note"}));
    QCOMPARE(records.at(1), (QStringList{"2026-12-13T04:05:06+00:00", "-12.345", "<STX>  -12.345 g",
                                         "3", "/dev/ttyUSB0", "Lab \"A\", scale 1 - Sheet", "calc",
                                         "not typed", "Rerezer had the focus"}));
}

// Runs without a QApplication, as none of these slots needs an event loop.
QTEST_APPLESS_MAIN(TestTypingLog)
#include "test_typinglog.moc"
