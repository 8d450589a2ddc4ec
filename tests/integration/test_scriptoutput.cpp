// SPDX-License-Identifier: MIT

// What a script sees of a run: which of several exit statuses wins, which of the toolkit's
// messages stay off the error channel, and the answers a box takes when nobody can answer it.

#include "app/toolkitmessages.h"
#include "app/windowlessmessageboxes.h"
#include "support/testsupport.h"

#include <QTest>

using namespace rz;

class TestScriptOutput : public QObject
{
    Q_OBJECT
private slots:
    void exitStatusPrecedence_data();
    void exitStatusPrecedence();
    void toolkitChatter_data();
    void toolkitChatter();
    void safeAnswers();
};

// Each row lists the statuses raised, in order, and the status the run must end with. Read across
// the rows: 0 is ignored, a failed download beats a rescue, a rescue beats a signal whatever the
// order, and of two signals the first stays.
void TestScriptOutput::exitStatusPrecedence_data()
{
    QTest::addColumn<QList<int>>("raised");
    QTest::addColumn<int>("status");
    // This is the 128-plus-signal-number form a shell reports for a process ended by a signal.
    const int signal = 128 + 15;
    const int rescued = RunState::kExitTextRescued;
    const int failed = RunState::kExitDownloadFailed;
    QTest::newRow("nothing") << QList<int>{} << 0;
    QTest::newRow("0 changes nothing") << QList<int>{rescued, 0} << rescued;
    QTest::newRow("signal alone") << QList<int>{signal} << signal;
    QTest::newRow("rescue before a later signal") << QList<int>{rescued, signal} << rescued;
    // Traced: the signal is raised first and set, then the rescue replaces it, so the rescue's
    // status is the result.
    QTest::newRow("rescue after a signal") << QList<int>{signal, rescued} << rescued;
    QTest::newRow("failed download before a rescue") << QList<int>{failed, rescued} << failed;
    QTest::newRow("failed download after a rescue") << QList<int>{rescued, failed} << failed;
    QTest::newRow("failed download, then a signal") << QList<int>{failed, signal} << failed;
    QTest::newRow("the first of two signals") << QList<int>{signal, 128 + 2} << signal;
}

void TestScriptOutput::exitStatusPrecedence()
{
    QFETCH(QList<int>, raised);
    QFETCH(int, status);
    // A fresh rig per row, so no status raised by an earlier row carries over.
    test::Rig rig;
    for (const int s : raised)
        rig.run.raiseExitStatus(s);
    QCOMPARE(rig.run.exitStatus(), status);
}

void TestScriptOutput::toolkitChatter_data()
{
    // Kept as int in the data table and cast back to QtMsgType when checked.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("chatter");
    // clang-format off
    QTest::newRow("offscreen: raise")
        << int(QtWarningMsg) << "This plugin does not support raise()" << true;
    QTest::newRow("offscreen: size hints")
        << int(QtWarningMsg) << "This plugin does not support propagateSizeHints()" << true;
    QTest::newRow("no runtime folder")
        << int(QtWarningMsg)
        << "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'" << true;
    // The wrong-permissions warning is not counted as chatter, unlike the one about the missing
    // runtime folder, so it stays on the error channel.
    QTest::newRow("runtime folder with wrong permissions: real")
        << int(QtWarningMsg)
        << "QStandardPaths: wrong permissions on runtime directory /run/user/0, 0755 instead of 0700"
        << false;
    QTest::newRow("the program's own line")
        << int(QtWarningMsg) << "Rerezer: Download successful: CHK 1A2B" << false;
    QTest::newRow("another toolkit warning")
        << int(QtWarningMsg) << "QFont::setPointSizeF: Point size <= 0 (0.000000)" << false;
    // Same text as the first row but at critical level, so the type decides as well as the text.
    QTest::newRow("critical, never hidden")
        << int(QtCriticalMsg) << "This plugin does not support raise()" << false;
    // clang-format on
}

void TestScriptOutput::toolkitChatter()
{
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(bool, chatter);
    QCOMPARE(isToolkitChatter(static_cast<QtMsgType>(type), message), chatter);
}

void TestScriptOutput::safeAnswers()
{
    using B = MessageBoxes::Buttons;
    using A = MessageBoxes::Answer;
    // Without a window the answer is the one that goes no further: Ok when it is the only button,
    // No for Yes/No, and Cancel wherever Cancel is offered.
    QCOMPARE(WindowlessMessageBoxes::safeAnswer(B::Ok), A::Ok);
    QCOMPARE(WindowlessMessageBoxes::safeAnswer(B::YesNo), A::No);
    QCOMPARE(WindowlessMessageBoxes::safeAnswer(B::YesNoCancel), A::Cancel);
    QCOMPARE(WindowlessMessageBoxes::safeAnswer(B::OkCancel), A::Cancel);
    // One line, the title first (not the program's name, which starts every line anyway).
    QCOMPARE(WindowlessMessageBoxes::line(QStringLiteral("Selected Port not ready\nCannot open "
                                                         "/dev/ttyS0: No such file\n"),
                                          QStringLiteral("Interface error"), B::Ok),
             QStringLiteral("Rerezer: Interface error: Selected Port not ready Cannot open "
                            "/dev/ttyS0: No such file"));
    // A title equal to the program's name is left out, so the name does not appear twice.
    QCOMPARE(WindowlessMessageBoxes::line(QStringLiteral("No response from Bootloader"),
                                          QStringLiteral("Rerezer"), B::Ok),
             QStringLiteral("Rerezer: No response from Bootloader"));
}

QTEST_MAIN(TestScriptOutput)
#include "test_scriptoutput.moc"
