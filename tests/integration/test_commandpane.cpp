// SPDX-License-Identifier: MIT

// Remote commands typed into the command pane, sent to a simulated balance on a pseudo-terminal.

#include "support/windowrig.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

using namespace rz;
using namespace std::chrono_literals;

namespace {
// Service options of the command pane, combined as flags in the tables.
enum PaneOption { NoCRLF = 1, StartESC = 2, SendZero = 4, ModeBinary = 8 };
// Far longer than any test holds the line when the program behaves.
constexpr int kReleaseLineAfterMs = 10000;

// The window on a pseudo-terminal at N,8,1 (pseudo-terminals take no parity).
struct PaneRig
{
    std::unique_ptr<sim::PtyBalance> balance = test::makeBalance();
    test::WindowRig rig{balance->slavePath()};
    frmMain *w = nullptr;

    PaneRig()
    {
        rig.store.write(kSectionProperties, QStringLiteral("Settings"),
                        QStringLiteral("9600,N,8,1"));
        w = &rig.load();
    }

    void setOptions(int flags)
    {
        rig.options.noCrLf.setChecked(flags & NoCRLF);
        rig.options.startEsc.setChecked(flags & StartESC);
        rig.options.sendZero.setChecked(flags & SendZero);
        rig.options.binaryMode.setChecked(flags & ModeBinary);
    }

    void type(const QString &text, bool enter = true)
    {
        QTest::keyClicks(w->commandEdit, text);
        if (enter)
            QTest::keyClick(w->commandEdit, Qt::Key_Return);
    }

    // Should a test go wrong while the balance holds the line, the line is let go after a while:
    // the test then fails instead of hanging.
    std::unique_ptr<QTimer> releaseLineLater()
    {
        auto safety = std::make_unique<QTimer>();
        safety->setSingleShot(true);
        QObject::connect(safety.get(), &QTimer::timeout,
                         [this] { balance->holdProgramOutput(false); });
        safety->start(kReleaseLineAfterMs);
        return safety;
    }

    // Sends a plain command and waits for it on the line: whatever the line holds before it is
    // all that went out before.
    QByteArray lineUpToMarker()
    {
        setOptions(0);
        type(QStringLiteral("Z"));
        test::waitUntil([this] { return balance->received().endsWith("Z\r\n"); });
        QByteArray line = balance->received();
        if (line.endsWith("Z\r\n"))
            line.chop(3);
        else
            line.append("<marker missing>");
        return line;
    }
};
} // namespace

class TestCommandPane : public QObject
{
    Q_OBJECT
private slots:
    void enterSendsThePane_data();
    void enterSendsThePane();
    void anyKeyOpensThePortAndRefreshesTheCaption();
    void unopenablePortTakesEnterAsALineBreak();
    void typingWhileACommandGoesOutJoinsIt();
    void undoWhileACommandGoesOutSendsNothingTwice();
    void closingWhileACommandWaitsKeepsTheRest();
};

void TestCommandPane::enterSendsThePane_data()
{
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("line");
    // Sends through the pane set the send time and reset the response time; the direct writes of
    // Send - Zero and Mode - Binary leave both alone, as does a send of nothing.
    QTest::addColumn<bool>("stampsSendTime");

    QTest::newRow("plain") << 0 << "PRT" << QByteArray("PRT\r\n") << true;
    QTest::newRow("NoCRLF") << int(NoCRLF) << "PRT" << QByteArray("PRT") << true;
    QTest::newRow("StartESC") << int(StartESC) << "PRT" << QByteArray("\x1bPRT\r\n") << true;
    QTest::newRow("StartESC and NoCRLF")
        << int(StartESC | NoCRLF) << "PRT" << QByteArray("\x1bPRT") << true;
    QTest::newRow("backslash r between commands")
        << 0 << "SI\\rPRT" << QByteArray("SI\r\nPRT\r\n") << true;
    QTest::newRow("backslash r with NoCRLF")
        << int(NoCRLF) << "SI\\rPRT" << QByteArray("SI\r\nPRT") << true;
    QTest::newRow("backslash alone stays") << 0 << "A\\B" << QByteArray("A\\B\r\n") << true;
    QTest::newRow("empty pane") << 0 << "" << QByteArray("\r\n") << true;
    QTest::newRow("empty pane, NoCRLF") << int(NoCRLF) << "" << QByteArray() << false;
    QTest::newRow("Send - Zero wins over all")
        << int(SendZero | ModeBinary | StartESC | NoCRLF) << "PRT" << QByteArray(1, '\0') << false;
    QTest::newRow("Send - Zero on an empty pane")
        << int(SendZero) << "" << QByteArray(1, '\0') << false;
    QTest::newRow("Mode - Binary decodes pairs")
        << int(ModeBinary) << "5052540d0A" << QByteArray("PRT\r\n") << false;
    QTest::newRow("Mode - Binary adds no line end")
        << int(ModeBinary) << "505254" << QByteArray("PRT") << false;
    QTest::newRow("Mode - Binary, nothing decodable")
        << int(ModeBinary) << "4" << QByteArray() << false;
    QTest::newRow("Mode - Binary keeps other pairs")
        << int(ModeBinary) << "4G41" << QByteArray("4GA") << false;
    QTest::newRow("Mode - Binary, all byte values")
        << int(ModeBinary) << "00ff7F80" << QByteArray("\x00\xff\x7f\x80", 4) << false;
}

void TestCommandPane::enterSendsThePane()
{
    QFETCH(int, options);
    QFETCH(QString, typed);
    QFETCH(QByteArray, line);
    QFETCH(bool, stampsSendTime);

    PaneRig pr;
    QVERIFY(pr.rig.port.portOpen());
    pr.setOptions(options);
    pr.rig.line.setTimes({-1, 5});
    pr.type(typed);

    QVERIFY(pr.w->commandEdit->document()->isEmpty());
    if (stampsSendTime) {
        QVERIFY(pr.rig.line.times().sent >= 0);
        QCOMPARE(pr.rig.line.times().response, 0.0f);
    } else {
        QCOMPARE(pr.rig.line.times().sent, -1.0f);
        QCOMPARE(pr.rig.line.times().response, 5.0f);
    }
    QCOMPARE(pr.lineUpToMarker(), line);
    QVERIFY(pr.rig.boxes.shown.isEmpty());
}

void TestCommandPane::anyKeyOpensThePortAndRefreshesTheCaption()
{
    PaneRig pr;
    pr.rig.port.setPortOpen(false);
    pr.rig.receiveHandler.Exit_Timer.setInterval(2000);
    pr.rig.log.countReceived(7);
    QCOMPARE(pr.w->responseFrame->title(), QStringLiteral("Response: 0"));

    pr.type(QStringLiteral("P"), false);
    QVERIFY(pr.rig.port.portOpen());
    QCOMPARE(pr.w->commandEdit->toPlainText(), QStringLiteral("P"));
    QCOMPARE(pr.w->responseFrame->title(), QStringLiteral("Response: 7, ExitTimer: 2000, False"));

    // Backspace is a key too; it edits the pane as usual.
    pr.rig.log.countReceived(1); // 8 in all
    QTest::keyClick(pr.w->commandEdit, Qt::Key_Backspace);
    QCOMPARE(pr.w->commandEdit->toPlainText(), QString());
    QCOMPARE(pr.w->responseFrame->title(), QStringLiteral("Response: 8, ExitTimer: 2000, False"));

    // Nothing was sent by the keys alone.
    QCOMPARE(pr.lineUpToMarker(), QByteArray());
}

void TestCommandPane::unopenablePortTakesEnterAsALineBreak()
{
    test::WindowRig rig(QStringLiteral("/dev/does-not-exist"));
    frmMain &w = rig.load();
    QVERIFY(!rig.port.portOpen());
    rig.line.setTimes({-1, rig.line.times().response});

    QTest::keyClicks(w.commandEdit, QStringLiteral("PRT"));
    QTest::keyClick(w.commandEdit, Qt::Key_Return);
    QTest::keyClicks(w.commandEdit, QStringLiteral("SI"));

    QCOMPARE(w.commandEdit->toPlainText(), QStringLiteral("PRT\nSI"));
    QVERIFY(!rig.port.portOpen());
    QVERIFY(rig.boxes.shown.isEmpty());
    QCOMPARE(rig.line.times().sent, -1.0f);
    QCOMPARE(w.responseFrame->title(), QStringLiteral("Response: 0, ExitTimer: 0, False"));
}

void TestCommandPane::typingWhileACommandGoesOutJoinsIt()
{
    PaneRig pr;
    QPlainTextEdit *pane = pr.w->commandEdit;
    QString whileHeld;
    QString afterSecondEnter;

    // The balance takes nothing until released, so the command waits in the pane. While it
    // waits, the user types another command and Enter; that Enter sends from inside the first
    // send, and the balance is released from inside the second.
    pr.balance->holdProgramOutput(true);
    QTimer::singleShot(0, pane, [&] {
        whileHeld = pane->toPlainText();
        QTimer::singleShot(0, pane, [&] {
            afterSecondEnter = pane->toPlainText();
            pr.balance->holdProgramOutput(false);
        });
        pr.type(QStringLiteral("SI"));
    });
    const auto safety = pr.releaseLineLater();
    pr.type(QStringLiteral("PRT"));

    // Sent pieces were cut from the front; what was typed joined the end.
    QVERIFY2(!whileHeld.isEmpty() && QStringLiteral("PRT\n").endsWith(whileHeld),
             qPrintable(whileHeld));
    QVERIFY2(afterSecondEnter.endsWith(QStringLiteral("SI\n")) &&
                 QStringLiteral("PRT\n").endsWith(afterSecondEnter.chopped(3)),
             qPrintable(afterSecondEnter));
    QVERIFY(pane->document()->isEmpty());
    QCOMPARE(pr.lineUpToMarker(), QByteArray("PRT\r\nSI\r\n"));
}

void TestCommandPane::undoWhileACommandGoesOutSendsNothingTwice()
{
    PaneRig pr;
    QPlainTextEdit *pane = pr.w->commandEdit;
    // The balance holds the line; while the command waits, the user presses Ctrl+Z. What has
    // already gone out does not come back into the pane to go out again.
    pr.balance->holdProgramOutput(true);
    QTimer::singleShot(0, pane, [&] {
        QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
        pr.balance->holdProgramOutput(false);
    });
    const auto safety = pr.releaseLineLater();
    pr.type(QStringLiteral("ABCDEFGH"));
    QVERIFY(pane->document()->isEmpty());
    QCOMPARE(pr.lineUpToMarker(), QByteArray("ABCDEFGH\r\n"));
}

void TestCommandPane::closingWhileACommandWaitsKeepsTheRest()
{
    PaneRig pr;
    QPlainTextEdit *pane = pr.w->commandEdit;
    pr.w->show();
    pr.rig.line.setTimes({-1, pr.rig.line.times().response});
    // The balance holds the line; the window is closed while the command waits for room. The
    // send gives up at once (the program must not stay behind), keeping what has not gone out.
    pr.balance->holdProgramOutput(true);
    QTimer::singleShot(50, pr.w, [&] { pr.w->close(); });
    const auto safety = pr.releaseLineLater();
    pr.type(QStringLiteral("PRT"));

    QVERIFY(pr.rig.line.ending());
    const QString kept = pane->toPlainText();
    QVERIFY2(!kept.isEmpty() && QStringLiteral("PRT\n").endsWith(kept), qPrintable(kept));
    QCOMPARE(pr.rig.line.times().sent, -1.0f);

    // Only what had gone out to the port before the close reaches the balance.
    pr.balance->holdProgramOutput(false);
    QVERIFY(test::waitUntil([&] { return pr.rig.port.outBufferCount() == 0; }));
    pr.rig.line.setEnding(false);
    pr.rig.line.pauseHandlingEvents(100ms);
    const QByteArray line = pr.balance->received();
    QVERIFY2(QByteArray("PRT\r\n").startsWith(line) && line.size() < 5, line.constData());
}

QTEST_MAIN(TestCommandPane)
#include "test_commandpane.moc"
