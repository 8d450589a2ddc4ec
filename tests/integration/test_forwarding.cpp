// SPDX-License-Identifier: MIT

// Weights from the balance, over a real pseudo-terminal, through the receive handler into
// keystrokes (recorded here; the real typing is the end-to-end tests' subject).

#include "support/testsupport.h"

#include <QRegularExpression>
#include <QTest>

using namespace rz;

namespace {
// The recorded keystrokes, one blank between them.
struct PtyLine : test::BalanceLine
{
    QString keys() const { return rig.keystrokes.keys.join(QLatin1Char(' ')); }
};
} // namespace

class TestForwarding : public QObject
{
    Q_OBJECT
private slots:
    void weightBecomesKeystrokes_data();
    void weightBecomesKeystrokes();
    void forwardOffTypesNothingAndKeepsLineEnd();
    void watchKeysEchoesTheKeystrokes();
    void refusedKeystrokeGoesToTheErrorBox();
    void typingOffIsToldOnce();
};

void TestForwarding::weightBecomesKeystrokes_data()
{
    QTest::addColumn<bool>("decimalPoint");
    QTest::addColumn<QString>("keys");

    QTest::newRow("Decimal - Point on") << true << "- 1 2 . 3 4 5 {ENTER}";
    QTest::newRow("Decimal - Point off") << false << "- 1 2 , 3 4 5 {ENTER}";
}

void TestForwarding::weightBecomesKeystrokes()
{
    QFETCH(bool, decimalPoint);
    QFETCH(QString, keys);
    PtyLine line;
    line.rig.options.decimalPoint.setChecked(decimalPoint);
    QVERIFY(line.deliver("  -12.345 g\r\n"));
    QCOMPARE(line.keys(), keys);
    QCOMPARE(line.rig.keystrokes.waits.last(), true);
    QVERIFY(line.rig.boxes.shown.isEmpty());
}

void TestForwarding::forwardOffTypesNothingAndKeepsLineEnd()
{
    PtyLine line;
    QVERIFY(line.deliver("1\r\n"));
    line.rig.options.forward.setChecked(false);
    QVERIFY(line.deliver("2"));
    QCOMPARE(line.keys(), QStringLiteral("1 {ENTER}"));
    QVERIFY(line.rig.receiveHandler.typing.state().lineEndSent);
    // Switched on again mid-line: the line end is not typed twice.
    line.rig.options.forward.setChecked(true);
    QVERIFY(line.deliver("\r\n"));
    QCOMPARE(line.keys(), QStringLiteral("1 {ENTER}"));
}

void TestForwarding::watchKeysEchoesTheKeystrokes()
{
    PtyLine line;
    line.rig.options.watchKeys.setChecked(true);
    QVERIFY(line.deliver("  -12.345 g\r\n"));
    QVERIFY(line.rig.log.watch().bytes().contains("-12.345{ENTER}"));
}

void TestForwarding::refusedKeystrokeGoesToTheErrorBox()
{
    PtyLine line;
    line.rig.keystrokes.refuse = QStringLiteral(",");
    line.rig.options.decimalPoint.setChecked(false);
    // After a line's Enter: the filter's state changes with each keystroke that went out.
    line.rig.receiveHandler.typing.setState({true});
    QVERIFY(line.deliver("12.5\r\n"));
    QVERIFY(test::waitUntil([&] { return !line.rig.boxes.shown.isEmpty(); }));
    QCOMPARE(line.rig.boxes.shown.size(), 1);
    QCOMPARE(line.rig.boxes.shown.first().title, QStringLiteral("MSComm_OnComm Error"));
    // The rest of the piece is not forwarded, and the state is what the last key sent left.
    QCOMPARE(line.keys(), QStringLiteral("1 2"));
    QVERIFY(!line.rig.receiveHandler.typing.state().lineEndSent);
    QVERIFY(!line.rig.receiveHandler.mscomm_on_comm_active());
    // The next weight goes through.
    line.rig.keystrokes.refuse.clear();
    QVERIFY(line.deliver("7\r\n"));
    QCOMPARE(line.keys(), QStringLiteral("1 2 7 {ENTER}"));
}

void TestForwarding::typingOffIsToldOnce()
{
    PtyLine line;
    line.rig.keystrokes.isAvailable = false;
    QStringList warnings;
    static QStringList *seen = nullptr;
    seen = &warnings;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg && seen)
                seen->append(text);
        });
    QVERIFY(line.deliver("1.5 g\r\n"));
    QVERIFY(line.deliver("2.5 g\r\n"));
    qInstallMessageHandler(previous);
    seen = nullptr;
    // Said once on stderr and in the response caption; no box, which would take the focus
    // from the application the user types into.
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.first().contains(QStringLiteral("cannot be typed")));
    QVERIFY(warnings.first().contains(QStringLiteral("recording only")));
    QVERIFY(line.rig.boxes.shown.isEmpty());
    QVERIFY2(line.rig.captions.longResponseCaption().contains(
                 QStringLiteral("weights are not typed: recording only")),
             qPrintable(line.rig.captions.longResponseCaption()));
    QVERIFY(line.rig.keystrokes.keys.isEmpty());
    // The terminal goes on: both lines are in the response pane.
    QCOMPARE(line.rig.log.response().bytes(), QByteArray("1.5 g\r\n2.5 g\r\n"));

    // Typing switched off and on: the backend may ask the desktop again, and a reason that
    // still holds is told again.
    line.rig.receiveHandler.typing.typingSwitchedOn();
    QCOMPARE(line.rig.keystrokes.retries, 1);
    QVERIFY(!line.rig.captions.longResponseCaption().contains(QStringLiteral("not typed")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be typed")));
    QVERIFY(line.deliver("3.5 g\r\n"));
    QVERIFY(line.rig.captions.longResponseCaption().contains(QStringLiteral("not typed")));
    QVERIFY(line.rig.boxes.shown.isEmpty());

    // A desktop that was being asked answers no: the new reason is told, once.
    line.rig.keystrokes.whyNot = QStringLiteral("the desktop said no");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("the desktop said no")));
    QVERIFY(line.deliver("4.5 g\r\n"));
    QVERIFY(line.deliver("5.5 g\r\n"));
    QVERIFY(
        line.rig.captions.longResponseCaption().contains(QStringLiteral("the desktop said no")));
    // Typing works again: the weight is typed and the caption no longer says it is not.
    line.rig.keystrokes.isAvailable = true;
    QVERIFY(line.deliver("6.5 g\r\n"));
    QCOMPARE(line.keys(), QStringLiteral("6 . 5 {ENTER}"));
    QVERIFY(!line.rig.captions.longResponseCaption().contains(QStringLiteral("not typed")));
}

QTEST_MAIN(TestForwarding)
#include "test_forwarding.moc"
