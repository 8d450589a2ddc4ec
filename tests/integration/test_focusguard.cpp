// SPDX-License-Identifier: MIT

// Weights are typed only into other applications: with one of our windows focused, a line is
// shown and filed but not typed, and the response caption says why. With the typing log on, every
// weight line, typed or not, becomes a CSV line in the log file. Over a real pseudo-terminal with
// the keyboard focus scripted (the real focus is the end-to-end tests' subject).

#include "logfiles/typinglog.h"
#include "support/csvreader.h"
#include "support/testsupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace rz;

namespace {
const QString kNotice = QStringLiteral("typing paused while Rerezer has the focus");
const FocusedWindow kObserver{false, QStringLiteral("Lab \"A\", scale 1"),
                              QStringLiteral("observer")};
const FocusedWindow kOurs{true, QStringLiteral("Rerezer"), QStringLiteral("rerezer")};

struct PtyLine : test::BalanceLine
{
    QString keys() const { return rig.keystrokes.keys.join(QLatin1Char(' ')); }
    QString caption() const { return rig.captions.frameInputCaption(); }
};

// A balance line with the typing log on, written to a file of the test's own.
struct LoggedLine : PtyLine
{
    LoggedLine()
    {
        rig.run.setTypingLogFile(dir.filePath(QStringLiteral("typed.csv")));
        rig.options.typingLog.setChecked(true);
    }
    // The log's records, header first; fails the test when it is not CSV.
    QList<QStringList> records() const
    {
        QFile file(rig.run.typingLogFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        bool ok = false;
        const auto result = test::readCsv(QString::fromUtf8(file.readAll()), &ok);
        return ok ? result : QList<QStringList>{{QStringLiteral("not CSV")}};
    }

    QTemporaryDir dir;
    TypingLog log{rig.run, rig.receiveHandler, rig.store};
};

// Columns of a record.
enum Column { Time, Text, Received, Port, Device, Window, Program, Status, Note };
} // namespace

class TestFocusGuard : public QObject
{
    Q_OBJECT
private slots:
    void ownWindowFocusedWithholdsTheLine();
    void focusComingBeforeTheLineEndWithholdsTheEnter();
    void logHasOneRecordPerWeightLine();
    void logAppendsToAnExistingFile();
    void logOffLooksOnlyAtTheFocus();
    void unwritableLogIsSaidOnceAndTypingGoesOn();
    void logSaysTypedOnlyForKeysThatWentOut();
};

void TestFocusGuard::ownWindowFocusedWithholdsTheLine()
{
    PtyLine line;
    line.rig.focus.window = kOurs;
    QVERIFY(line.deliver("  -12.345 g\r\n"));
    QVERIFY(line.deliver("  1.5 g\r\n"));
    QCOMPARE(line.keys(), QString());
    // Shown and counted as usual, and the caption says why nothing was typed.
    QCOMPARE(line.rig.log.response().bytes(), QByteArray("  -12.345 g\r\n  1.5 g\r\n"));
    QVERIFY2(line.caption().endsWith(QStringLiteral(" (") + kNotice + u')'),
             qPrintable(line.caption()));
    QCOMPARE(line.caption().count(kNotice), 1);
    // One look per line, at its first keystroke.
    QCOMPARE(line.rig.focus.checks, 2);

    // The focus goes elsewhere: typing resumes by itself, the caption is as ever.
    line.rig.focus.window = kObserver;
    QVERIFY(line.deliver("  2.5 g\r\n"));
    QCOMPARE(line.keys(), QStringLiteral("2 . 5 {ENTER}"));
    QVERIFY2(!line.caption().contains(kNotice), qPrintable(line.caption()));
    QVERIFY(line.rig.boxes.shown.isEmpty());
}

void TestFocusGuard::focusComingBeforeTheLineEndWithholdsTheEnter()
{
    LoggedLine line;
    line.rig.focus.window = kObserver;
    QVERIFY(line.deliver("12."));
    line.rig.focus.window = kOurs;
    QVERIFY(line.deliver("5 g\r\n"));
    // The digits went to the other window; the Enter would have gone into our command pane.
    QCOMPARE(line.keys(), QStringLiteral("1 2 . 5"));
    QVERIFY(line.caption().contains(kNotice));
    const auto records = line.records();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(1).at(Status), QStringLiteral("partly typed"));
    QCOMPARE(records.at(1).at(Window), kObserver.title);
    QCOMPARE(records.at(1).at(Received), QStringLiteral("12.5 g"));
}

void TestFocusGuard::logHasOneRecordPerWeightLine()
{
    LoggedLine line;
    line.rig.options.decimalPoint.setChecked(false);
    line.rig.focus.window = kObserver;
    QVERIFY(line.deliver("\x02  -12.345 g\r\n"));
    // A status line and blank lines are no weights.
    QVERIFY(line.deliver("OK\r\n\r\n+0.002 g\r\n 1034,5 g\n"));
    line.rig.focus.window = kOurs;
    QVERIFY(line.deliver("7 g\r\n"));
    QCOMPARE(line.keys(), QStringLiteral("- 1 2 , 3 4 5 {ENTER} 0 , 0 0 2 {ENTER} "
                                         "1 0 3 4 , 5 {ENTER}"));

    const auto records = line.records();
    QCOMPARE(records.size(), 5);
    QCOMPARE(records.at(0).at(Time), QStringLiteral("time"));
    struct Expected
    {
        const char *text;
        const char *received;
        const char *status;
    };
    // The text typed has the comma of the decimal-point rule, the line as received the point.
    const Expected expected[] = {
        {"-12,345", "<STX>  -12.345 g", "typed"},
        {"0,002", "+0.002 g", "typed"},
        {"1034,5", " 1034,5 g", "typed"},
        {"7", "7 g", "not typed"},
    };
    const QRegularExpression isoTime(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"));
    for (int i = 0; i < 4; ++i) {
        const QStringList &r = records.at(i + 1);
        QCOMPARE(r.size(), 9);
        QVERIFY2(isoTime.match(r.at(Time)).hasMatch(), qPrintable(r.at(Time)));
        QCOMPARE(r.at(Text), QLatin1String(expected[i].text));
        QCOMPARE(r.at(Received), QLatin1String(expected[i].received));
        QCOMPARE(r.at(Port), QStringLiteral("1"));
        QCOMPARE(r.at(Device), line.balance->slavePath());
        QCOMPARE(r.at(Status), QLatin1String(expected[i].status));
        const FocusedWindow &w = i < 3 ? kObserver : kOurs;
        QCOMPARE(r.at(Window), w.title);
        QCOMPARE(r.at(Program), w.program);
    }
    QCOMPARE(records.at(4).at(Note), QStringLiteral("Rerezer had the focus"));
}

void TestFocusGuard::logAppendsToAnExistingFile()
{
    LoggedLine line;
    QVERIFY(line.deliver("1 g\r\n"));
    {
        // Another run on the same file: the header stays the only one.
        TypingLog second(line.rig.run, line.rig.receiveHandler, line.rig.store);
        QVERIFY(line.deliver("2 g\r\n"));
    }
    const auto records = line.records();
    // The second run's log and the first both wrote the line "2".
    QCOMPARE(records.size(), 4);
    QCOMPARE(records.at(1).at(Text), QStringLiteral("1"));
    QCOMPARE(records.at(2).at(Text), QStringLiteral("2"));
    QCOMPARE(records.at(3).at(Text), QStringLiteral("2"));
}

void TestFocusGuard::logOffLooksOnlyAtTheFocus()
{
    LoggedLine line;
    line.rig.options.typingLog.setChecked(false);
    QVERIFY(line.deliver("1 g\r\n2 g\r\n"));
    QCOMPARE(line.keys(), QStringLiteral("1 {ENTER} 2 {ENTER}"));
    QVERIFY(!QFile::exists(line.rig.run.typingLogFile()));
    // No titles asked for: one quick look at each line's start. A line that came in one piece
    // goes out with its Enter at once: the look at its start holds for the Enter too.
    QCOMPARE(line.rig.focus.lookups, 0);
    QCOMPARE(line.rig.focus.checks, 2);
    // A line in two pieces is looked at again before its Enter: events were handled in between.
    QVERIFY(line.deliver("3 "));
    QVERIFY(line.deliver("g\r\n"));
    QCOMPARE(line.keys(), QStringLiteral("1 {ENTER} 2 {ENTER} 3 {ENTER}"));
    QCOMPARE(line.rig.focus.checks, 4);
}

void TestFocusGuard::unwritableLogIsSaidOnceAndTypingGoesOn()
{
    LoggedLine line;
    // A folder where the file should be.
    line.rig.run.setTypingLogFile(line.dir.path());
    const QRegularExpression said(QStringLiteral("typing log .* cannot be written"));
    QTest::ignoreMessage(QtWarningMsg, said);
    QTest::failOnWarning(said);
    QVERIFY(line.deliver("1 g\r\n2 g\r\n"));
    QVERIFY(line.deliver("3 g\r\n"));
    QCOMPARE(line.keys(), QStringLiteral("1 {ENTER} 2 {ENTER} 3 {ENTER}"));
    QVERIFY(line.rig.boxes.shown.isEmpty());
}

void TestFocusGuard::logSaysTypedOnlyForKeysThatWentOut()
{
    LoggedLine line;
    // Typing stops in the middle of a line (a compositor or a desktop that went away), and is
    // off for the next line from its start.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be typed")));
    QVERIFY(line.deliver("  -12."));
    line.rig.keystrokes.isAvailable = false;
    QVERIFY(line.deliver("345 g\r\n"));
    QVERIFY(line.deliver("0.5 g\r\n"));
    line.rig.keystrokes.isAvailable = true;
    QVERIFY(line.deliver("7 g\r\n"));
    const QList<QStringList> records = line.records();
    QCOMPARE(records.size(), 4);
    QCOMPARE(records.at(1).at(Text), QStringLiteral("-12.345"));
    QCOMPARE(records.at(1).at(Status), QStringLiteral("partly typed"));
    QVERIFY2(records.at(1).at(Note).contains(QStringLiteral("recording only")),
             qPrintable(records.at(1).at(Note)));
    QCOMPARE(records.at(2).at(Status), QStringLiteral("not typed"));
    QCOMPARE(records.at(3).at(Status), QStringLiteral("typed"));
    QCOMPARE(line.keys(), QStringLiteral("- 1 2 . 7 {ENTER}"));
}

QTEST_MAIN(TestFocusGuard)
#include "test_focusguard.moc"
