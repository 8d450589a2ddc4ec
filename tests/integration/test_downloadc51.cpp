// SPDX-License-Identifier: MIT

// The download command and both C51 downloads against the in-process simulated balance on a
// virtual clock: every byte each board receives, the line settings it came at, the pacing of the
// blocks, the state texts of the window, the faults of a real balance, the refusals, and the
// user's line settings back on every way out. Seconds of protocol pauses run in milliseconds.

#include "core/hex.h"
#include "core/programfile.h"
#include "download/downloadcommand.h"
#include "download/responsesink.h"
#include "download/unattendeddownload.h"
#include "serial/portnaming.h"
#include "support/downloadsupport.h"
#include "support/testsupport.h"
#include "support/virtualclock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using namespace rz;
using namespace std::chrono_literals;
using Result = DownloadOutcome::Result;
using Mode = sim::BalanceModel::Mode;
using Answer = MessageBoxes::Answer;

namespace {

// The user's own settings, which the balance is set to; after every way out of a download the port
// must be back at them, reported in lower case as "9600,e,7,1".
const QString kUserLine = QStringLiteral("9600,E,7,1");
// The main board's download line: the blocks must go out at it with no handshaking, and the state
// text announces the switch to it.
const QString kDownloadLine = QStringLiteral("19200,N,8,1");

// Unwraps the parsed result with no check, so it is only given the two fixed line texts above.
PortSettings settings(const QString &text)
{
    return *PortSettings::parse(text);
}

// A file of `length` bytes counting up from 1.
QByteArray counting(int length)
{
    // Byte i holds (i + 1) & 0xFF, so 256 bytes run 1 to 255 and then 0; counting(10) sums to 55,
    // counting(256) to 32640, which is 0x7F80.
    QByteArray bytes(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i + 1) & 0xFF);
    return bytes;
}

// Each byte is added as unsigned, so 0xFF counts 255 and not -1; the checksum texts keep only the
// low 16 bits of this sum.
quint32 byteSum(const QByteArray &bytes)
{
    quint32 sum = 0;
    for (const char c : bytes)
        sum += static_cast<unsigned char>(c);
    return sum;
}

// The shared download fixture with a quiet balance at the user's settings.
struct Bench : test::DownloadFixture
{
    // With no argument the balance is quiet and at the user's settings; tests that need a fault,
    // another identity or a mute balance start from quietBalance() and change one field.
    explicit Bench(const sim::BalanceModel::Options &options = quietBalance())
        : DownloadFixture(options)
    {
    }

    // The starting point for every options set here; each fault row switches on at most one flag
    // on top of it.
    static sim::BalanceModel::Options quietBalance()
    {
        sim::BalanceModel::Options options;
        options.silent = true;
        options.line = settings(kUserLine); // a balance set to the user's settings
        return options;
    }
};

// Builds one expected arrival: the line as the port reports it, its handshaking number, the bytes,
// and whether they came garbled, in the form the bench's arrivals() text uses.
QString piece(const char *line, int hs, const QByteArray &bytes, bool garbled = false)
{
    return test::arrival(QString::fromLatin1(line), hs, bytes, garbled);
}

} // namespace

// Each slot builds its own Bench, so no state of the port, clock or windows carries from one test
// to the next.
class TestDownloadC51 : public QObject
{
    Q_OBJECT
private slots:
    void mainBoardReceivesEveryByteAtItsSettings();
    void addOnBoardReceivesEveryByteAtItsSettings();
    void stateTextsOfAMainBoardDownload();
    void blocksGoOutOnAnEmptyBufferThenPause();
    void checksumAndProgressOfAnUnevenFile();
    void faults_data();
    void faults();
    void checksumAlreadyWaitingNeedsNoWait();
    void wrongChecksumAlreadyWaitingIsReported();
    void mismatchAnsweredNoSendsNothingMore();
    void silentBalanceAnsweredYes();
    void filesThatCannotBeSentAreRefusedBeforeAnythingIsSent_data();
    void filesThatCannotBeSentAreRefusedBeforeAnythingIsSent();
    void notValidSendsNothing();
    void cancelDuringTheSetUpStopsThere_data();
    void cancelDuringTheSetUpStopsThere();
    void cancelWhileWaitingForWriteOkSendsNoBlock();
    void refusedSettingEndsTheDownload();
    void deviceGoneDuringTheTransferEndsTheDownload();
    void identityWaitTakesTheFullTime();
    void oneDownloadAtATime();
    void unattendedRunGivesItsExitStatus_data();
    void unattendedRunGivesItsExitStatus();
};

void TestDownloadC51::mainBoardReceivesEveryByteAtItsSettings()
{
    Bench bench;
    const QByteArray firmware = counting(200);
    const DownloadOutcome outcome = bench.run(bench.file(QStringLiteral("N1234567.P01"), firmware));
    const QByteArray checksum = checksumText(byteSum(firmware));
    QCOMPARE(outcome.result, Result::Succeeded);
    QCOMPARE(outcome.text, QStringLiteral("Download successful: ") + QString::fromLatin1(checksum));

    // 200 bytes are zero-filled to two whole 128-byte blocks: 200 + 56 = 256 = 0x100, which is why
    // the size command reads "WFADDR 0 100".
    const QByteArray blocks = firmware + QByteArray(56, '\0');
    // Two arrivals: the identity query and the restart commands at the user's settings, then the
    // download commands, both blocks and the closing commands at 19200 with no handshaking.
    const QString expected =
        QStringList{piece("9600,e,7,1", 0, "\r\nREADE3F0\r\n\r\nQAXRS\r\nDOWNLOAD\r\n"),
                    piece("19200,n,8,1", 0,
                          "\r\nDOWNLOAD\r\n\r\nQAXRS\r\nWFADDR 0 100\r\n" + blocks +
                              "\r\nOFF\r\n@N\r\n\r\n^OFF\r\n")}
            .join(QLatin1Char('\n'));
    QCOMPARE(bench.arrivals(), expected);
    // The announced size and the data are both the padded 256 bytes, not the file's 200.
    QCOMPARE(bench.model().c51Announced(), 256);
    QCOMPARE(bench.model().c51Data(), blocks);
    QCOMPARE(bench.model().mode(), Mode::Normal);
    bench.verifyUserLine();
    QCOMPARE(bench.outcome.state, DownloadState::Done);
    // The window closed itself, through its button action, after the success.
    QVERIFY(!bench.c51.loaded);
    // The last two window events are the button action and then the close, so the window was
    // closed through its own button after the success.
    QCOMPARE(bench.c51.events.last().what, QStringLiteral("close"));
    QCOMPARE(bench.c51.events.at(bench.c51.events.size() - 2).what, QStringLiteral("action"));
    QVERIFY(bench.rig.boxes.shown.isEmpty());
    // The success line comes after everything the balance sent during the transfer.
    QVERIFY(
        bench.rig.log.response().bytes().endsWith("\r\nDownload successful: " + checksum + "\r\n"));

    // The line end behind the checksum is not typed into the focused application.
    bench.rig.line.pauseHandlingEvents(100ms);
    // Forwarding is switched on, so an empty key list shows that the CR LF behind the checksum was
    // held back rather than that forwarding was off.
    QVERIFY(bench.rig.options.forward.isChecked());
    QCOMPARE(bench.rig.keystrokes.keys, QStringList());

    // Back in normal use at its own settings: a print command is answered.
    bench.rig.receiveHandler.Clear_Received();
    bench.rig.receiveHandler.SendText("PRT\\r");
    bench.rig.line.pauseHandlingEvents(500ms);
    QCOMPARE(bench.rig.log.receivedCount(), 13);
}

void TestDownloadC51::addOnBoardReceivesEveryByteAtItsSettings()
{
    Bench bench;
    bench.rig.log.response().setText("before\r\n");
    // 128 bytes fill one block exactly, so no zero fill follows the firmware in the expected
    // arrival and the size command reads "WFADDR 0 80".
    const QByteArray firmware = counting(128);
    const DownloadOutcome outcome = bench.run(bench.file(QStringLiteral("ADDON123.BIN"), firmware));
    QCOMPARE(outcome.result, Result::Succeeded);
    // The add-on's commands carry a caret or at-sign prefix, and its download line is checked with
    // handshaking number 2 where the main board's is 0.
    const QString expected =
        QStringList{piece("9600,e,7,1", 0, "\r\n^CID\r\n\r\n^ZXSLT\r\n^DOWNLOAD\r\n"),
                    piece("19200,n,8,1", 2,
                          "\r\n^ERROROFF1\r\n@DOWNLOAD ADD-ON\r\n^ZXSLT\r\n^WFADDR 0 80\r\n" +
                              firmware + "\r\n@N\r\n\r\n^OFF\r\n")}
            .join(QLatin1Char('\n'));
    QCOMPARE(bench.arrivals(), expected);
    bench.verifyUserLine();
    QCOMPARE(bench.model().mode(), Mode::Normal);
}

void TestDownloadC51::stateTextsOfAMainBoardDownload()
{
    Bench bench;
    // counting(256) sums to 32640 = 0x7F80, hence "CHK 7F80"; its 256 bytes make two blocks, so
    // Done goes 0, 0x80, 0x100.
    bench.run(bench.file(QStringLiteral("N1234567.P01"), counting(256)));
    const QStringList expected{
        QStringLiteral("Please wait ..."),
        QStringLiteral("Initialize System for download"),
        QStringLiteral("Change to 19200,N,8,1,no Handshake"),
        QStringLiteral("Initialize Balance for download"),
        QStringLiteral("Wait for response of Balance with WRITE OK"),
        QStringLiteral("Please wait ..."),
        QStringLiteral("Download in progress ... \r\nSize: 256 (0x100)  /  Done: 0"),
        QStringLiteral("Download in progress ... \r\nSize: 256 (0x100)  /  Done: 0x80"),
        QStringLiteral("Download in progress ... \r\nSize: 256 (0x100)  /  Done: 0x100"),
        QStringLiteral("Wait for checksum"),
        QStringLiteral("Download successful: CHK 7F80"),
    };
    QCOMPARE(bench.c51.states(), expected);
    // Progress is the share of the padded size: 128 of 256 is 50, all 256 is 100.
    QCOMPARE(bench.c51.progresses(), (QList<float>{0, 0, 50, 100}));
    // The button: disabled "Cancel" for the transfer, enabled "OK" after the closing commands.
    QCOMPARE(bench.c51.caption, QStringLiteral("Download Status"));
    // The success text stays 1.1 s, after the closing commands' 2.5 s.
    const qint64 success = bench.c51.timeOfState(QStringLiteral("Download successful"));
    // The window's last event comes 2.5 s plus 1.1 s = 3600 ms after the success text.
    QCOMPARE(bench.c51.events.last().atMs - success, 2500 + 1100);
}

void TestDownloadC51::blocksGoOutOnAnEmptyBufferThenPause()
{
    // At 19200 baud a block takes 66.7 ms on the line: each is written once the one before has
    // left, after the 20 ms pause that follows every block.
    Bench bench;
    // Eight whole blocks give seven gaps to measure.
    const QByteArray firmware = counting(128 * 8);
    bench.run(bench.file(QStringLiteral("N1234567.P01"), firmware));
    QList<qint64> blockTimes;
    // Only the blocks are written as exactly 128 bytes; the commands are all shorter, so this
    // picks out the block writes.
    for (const auto &w : bench.port().writes())
        if (w.bytes.size() == 128)
            blockTimes.append(w.atMs);
    QCOMPARE(blockTimes.size(), 8);
    for (int i = 1; i < blockTimes.size(); ++i) {
        const qint64 gap = blockTimes[i] - blockTimes[i - 1];
        // 128 bytes at 10 bits each over 19200 baud take 1280 / 19200 s, about 66.7 ms; the 20 ms
        // pause runs while a block is still on the line, so the gap is set by the line time and
        // falls at 67 or 68 ms.
        QVERIFY2(gap >= 67 && gap <= 68, qPrintable(QString::number(gap)));
    }
    for (const auto &w : bench.port().writes())
        if (w.bytes.size() == 128) {
            QCOMPARE(w.settings, settings(kDownloadLine));
            QCOMPARE(w.handshaking, 0);
        }
    // The size command went out after the set-up's pauses: 1.1 + 0.3 + 0.3 + 1.1 + 2 + 0.3 + 1
    // + 0.3 + 0.3 s after the 4.1 s identity wait.
    qint64 sizeCommandAt = -1;
    for (const auto &w : bench.port().writes())
        if (w.bytes.startsWith("WFADDR"))
            sizeCommandAt = w.atMs;
    // The listed pauses add to 6.7 s, so the size command is due at 4100 + 6700 = 10800 ms, with
    // 30 ms allowed for the writes in between.
    QVERIFY2(sizeCommandAt >= 4100 + 6700 && sizeCommandAt <= 4100 + 6700 + 30,
             qPrintable(QString::number(sizeCommandAt)));
}

void TestDownloadC51::checksumAndProgressOfAnUnevenFile()
{
    // 300 bytes of 255: S = 76500, CHK 2AD4; three blocks, 84 bytes of zero fill.
    Bench bench;
    // 300 bytes round up to three blocks of 128 = 384 = 0x180, and 300 * 255 = 76500 = 0x12AD4, of
    // which the low 16 bits give "CHK 2AD4".
    bench.run(bench.file(QStringLiteral("N1234567.P01"), QByteArray(300, '\xFF')));
    QCOMPARE(bench.c51.states().last(), QStringLiteral("Download successful: CHK 2AD4"));
    const QList<float> progress = bench.c51.progresses();
    // Five values: two zeros, then one per block; the last block counts only its 44 file bytes,
    // not the 84 of fill.
    QCOMPARE(progress.size(), 5);
    QVERIFY(qFuzzyCompare(progress[2], 128.0f / 384 * 100));
    // Progress after the third block is 300 of 384, about 78.1, not 100, and its text shows Done:
    // 0x12C, which is 300.
    QVERIFY(qFuzzyCompare(progress[4], 300.0f / 384 * 100));
    QVERIFY(bench.c51.states().contains(
        QStringLiteral("Download in progress ... \r\nSize: 384 (0x180)  /  Done: 0x12C")));
}

void TestDownloadC51::faults_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("result");
    // lastState empty means the window is closed; box empty means no message box; closingSent says
    // whether the arrivals end with the "^OFF" closing command.
    QTest::addColumn<QString>("lastState"); // empty: the window is closed
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("closingSent");
    // With no WRITE OK the window closes and a warning box names the board, with empty
    // parentheses, and no closing commands go out.
    QTest::newRow("main: no WRITE OK") << "N1234567.P01"
                                       << "noWriteOk" << int(Result::Failed) << QString()
                                       << "No response from balance ()" << false;
    QTest::newRow("add-on: no WRITE OK") << "R0X12345.A01"
                                         << "noWriteOk" << int(Result::Failed) << QString()
                                         << "No response from add_on board ()" << false;
    // The balance answers one above the true sum, so the error names the expected CHK 2080 and the
    // received CHK 2081, keeping the received line end.
    QTest::newRow("main: wrong checksum")
        << "N1234567.P01"
        << "wrongChecksum" << int(Result::Failed) << "Download error (CHK 2080): CHK 2081\r\n"
        << QString() << true;
    QTest::newRow("add-on: wrong checksum")
        << "ADDON123.BIN"
        << "wrongChecksum" << int(Result::Failed) << "Download error (CHK 2080): CHK 2081\r\n"
        << QString() << true;
    // A checksum reply in lower case is still taken as a match, so the download succeeds with no
    // window left and no box.
    QTest::newRow("main: lower-case checksum")
        << "N1234567.P01"
        << "lowerCaseChecksum" << int(Result::Succeeded) << QString() << QString() << true;
    QTest::newRow("add-on: lower-case checksum")
        << "R0X12345.A01"
        << "lowerCaseChecksum" << int(Result::Succeeded) << QString() << QString() << true;
}

void TestDownloadC51::faults()
{
    QFETCH(QString, file);
    QFETCH(QString, fault);
    QFETCH(int, result);
    QFETCH(QString, lastState);
    QFETCH(QString, box);
    QFETCH(bool, closingSent);
    sim::BalanceModel::Options options = Bench::quietBalance();
    // Each flag is set only when the row names it, so each row runs with exactly one fault.
    options.noWriteOk = fault == QLatin1String("noWriteOk");
    options.wrongChecksum = fault == QLatin1String("wrongChecksum");
    options.lowerCaseChecksum = fault == QLatin1String("lowerCaseChecksum");
    Bench bench(options);
    // 128 bytes of 64: S = 8192, CHK 2000... plus 128: 0x2080.
    QByteArray firmware(128, '\x40');
    firmware[0] = '\xC0';
    const DownloadOutcome outcome = bench.run(bench.file(file, firmware));
    QCOMPARE(int(outcome.result), result);
    bench.verifyUserLine();
    // The window stays open exactly in the rows that expect a last state text.
    QCOMPARE(bench.c51.loaded, !lastState.isEmpty());
    if (!lastState.isEmpty()) {
        QCOMPARE(bench.c51.stateText, lastState);
        QCOMPARE(bench.c51.buttonCaption, QStringLiteral("OK"));
        QVERIFY(bench.c51.buttonEnabled);
        QCOMPARE(bench.outcome.state, DownloadState::NotDone);
        // The outcome text is the window's text with each CR LF turned into a space and trimmed,
        // here "Download error (CHK 2080): CHK 2081".
        QCOMPARE(outcome.text,
                 QString(lastState).replace(QLatin1String("\r\n"), QLatin1String(" ")).trimmed());
        // OK closes it; the download that has ended hears nothing of it.
        QVERIFY(!bench.c51.onButtonPressed);
        QVERIFY(bench.c51.press());
        QVERIFY(!bench.c51.loaded);
    }
    if (box.isEmpty()) {
        QVERIFY(bench.rig.boxes.shown.isEmpty());
    } else {
        QCOMPARE(bench.rig.boxes.shown.size(), 1);
        QCOMPARE(bench.rig.boxes.shown[0].text, box);
        QCOMPARE(bench.rig.boxes.shown[0].title, QStringLiteral("Rerezer"));
        QCOMPARE(bench.rig.boxes.shown[0].icon, MessageBoxes::Icon::Warning);
        QCOMPARE(outcome.text, box);
    }
    const QByteArray arrived = bench.port().arrivedBytes();
    QCOMPARE(arrived.endsWith("\r\n^OFF\r\n"), closingSent);
    // Only the add-on's no-WRITE-OK case ends with "@N" sent after the port is back at the user's
    // settings.
    if (fault == QLatin1String("noWriteOk") && file.startsWith(QLatin1String("R0X"))) {
        // The add-on's failure steps: "@N" at the user's settings, 1.5 s after they came back.
        const auto &last = bench.port().arrivals().back();
        QCOMPARE(last.bytes, QByteArray("@N\r\n"));
        QCOMPARE(last.settings, settings(kUserLine));
    }
}

void TestDownloadC51::checksumAlreadyWaitingNeedsNoWait()
{
    // The checksum line is in when the transfer first looks after the last block: it decides at
    // once, without the 10.1 s wait.
    Bench bench;
    const QByteArray firmware = counting(128);
    // Progress Done: 0x80 is the only block of a 128-byte file, so the checksum is injected just
    // before the transfer looks for it.
    bench.c51.onState = [&](const QString &text) {
        if (text.endsWith(QStringLiteral("Done: 0x80")))
            bench.port().injectReceived(checksumText(byteSum(firmware)) + "\r\n");
    };
    QCOMPARE(bench.run(bench.file(QStringLiteral("N1234567.P01"), firmware)).result,
             Result::Succeeded);
    const qint64 waiting = bench.c51.timeOfState(QStringLiteral("Wait for checksum"));
    QVERIFY(waiting > 0);
    // The success text carries the same virtual time as the wait text, so no time passed waiting.
    QCOMPARE(bench.c51.timeOfState(QStringLiteral("Download successful")), waiting);
}

void TestDownloadC51::wrongChecksumAlreadyWaitingIsReported()
{
    // A wrong checksum line that is in before the wait is what the error names, with whatever
    // comes during the wait after it.
    sim::BalanceModel::Options options = Bench::quietBalance();
    options.wrongChecksum = true;
    Bench bench(options);
    // The injected wrong line comes before the balance's own reply, which the wrong-checksum
    // option makes CHK 0081.
    bench.c51.onState = [&](const QString &text) {
        if (text.endsWith(QStringLiteral("Done: 0x80")))
            bench.port().injectReceived("CHK 0BAD\r\n");
    };
    const DownloadOutcome outcome =
        bench.run(bench.file(QStringLiteral("N1234567.P01"), QByteArray(128, '\x01')));
    QCOMPARE(outcome.result, Result::Failed);
    // (The LF behind "WRITE OK" was still on the line when the text came in.)
    QCOMPARE(bench.c51.stateText,
             QStringLiteral("Download error (CHK 0080): CHK 0BAD\r\n\nCHK 0081\r\n"));
    bench.verifyUserLine();
}

void TestDownloadC51::mismatchAnsweredNoSendsNothingMore()
{
    sim::BalanceModel::Options options = Bench::quietBalance();
    // An identity that the file's name does not match, so the compatibility box comes up.
    options.identity = "S34";
    Bench bench(options);
    // Answering No ends the command after the identity query, so only that query reaches the
    // balance and the window is never loaded.
    bench.rig.boxes.answers.push_back(Answer::No);
    const QString path = bench.file(QStringLiteral("N1234567.P01"), counting(10));
    const DownloadOutcome outcome = bench.run(path);
    QCOMPARE(outcome.result, Result::NotStarted);
    QCOMPARE(bench.rig.boxes.shown.size(), 1);
    // The box shows the balance's identity both as text and in hex, then asks whether to retry.
    QCOMPARE(bench.rig.boxes.shown[0].text,
             QStringLiteral("Program file not compatible !\nFile:    ") + path +
                 QStringLiteral("\nBalance: S34 (Hex: 533334)\n\nRetry to download ?"));
    QCOMPARE(bench.rig.boxes.shown[0].title, QStringLiteral("Program file error"));
    QCOMPARE(bench.rig.boxes.shown[0].buttons, MessageBoxes::Buttons::YesNo);
    QCOMPARE(bench.port().arrivedBytes(), QByteArray("\r\nREADE3F0\r\n"));
    QCOMPARE(bench.c51.loads, 0);
    bench.verifyUserLine();
}

void TestDownloadC51::silentBalanceAnsweredYes()
{
    // No answer at all: the identity is empty, the box says so; Yes goes on to a download that
    // gets no WRITE OK either.
    sim::BalanceModel::Options options = Bench::quietBalance();
    // A mute balance never answers, so the identity is empty; the Yes in the name is the box
    // answer this test relies on.
    options.mute = true;
    Bench bench(options);
    const QString path = bench.file(QStringLiteral("N1234567.P01"), counting(10));
    const DownloadOutcome outcome = bench.run(path);
    QCOMPARE(outcome.result, Result::Failed);
    QCOMPARE(bench.rig.boxes.shown.size(), 2);
    QVERIFY(bench.rig.boxes.shown[0].text.contains(QStringLiteral("\nBalance:  (Hex: )\n")));
    QCOMPARE(bench.rig.boxes.shown[1].text, QStringLiteral("No response from balance ()"));
    QVERIFY(!bench.c51.loaded);
    // The run stops after the size command: ten bytes pad to one block, 128 = 0x80, and no WRITE
    // OK follows.
    QVERIFY(bench.port().arrivedBytes().endsWith("WFADDR 0 80\r\n"));
    bench.verifyUserLine();
}

void TestDownloadC51::filesThatCannotBeSentAreRefusedBeforeAnythingIsSent_data()
{
    // how picks the kind of bad file to make; reason is the start of the box's explanation.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing"
                             << "The file does not exist.";
    QTest::newRow("empty") << "empty"
                           << "The file is empty.";
    QTest::newRow("folder") << "folder"
                            << "This is a folder, not a file.";
#ifndef Q_OS_WIN
    // Windows has no permission bit that keeps the owner from reading a file.
    if (::geteuid() != 0) // root reads any file
        QTest::newRow("unreadable") << "unreadable"
                                    << "The file cannot be read:";
#endif
}

void TestDownloadC51::filesThatCannotBeSentAreRefusedBeforeAnythingIsSent()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);
    Bench bench;
    // The path is fixed before the file is made, so the missing row uses it with nothing created.
    QString path = bench.dir.filePath(QStringLiteral("N1234567.P01"));
    if (how == QLatin1String("empty"))
        bench.file(QStringLiteral("N1234567.P01"), QByteArray());
    if (how == QLatin1String("folder"))
        QVERIFY(QDir(bench.dir.path()).mkdir(QStringLiteral("N1234567.P01")));
    if (how == QLatin1String("unreadable")) {
        bench.file(QStringLiteral("N1234567.P01"), counting(10));
        // Leaving only the owner's write bit takes away read permission while the file still
        // exists with content.
        QFile::setPermissions(path, QFileDevice::WriteOwner);
    }
    const DownloadOutcome outcome = bench.run(path);
    QCOMPARE(outcome.result, Result::NotStarted);
    QCOMPARE(bench.rig.boxes.shown.size(), 1);
    QCOMPARE(bench.rig.boxes.shown[0].title, QStringLiteral("Program file error"));
    QVERIFY2(bench.rig.boxes.shown[0].text.startsWith(
                 QStringLiteral("The program file cannot be downloaded.\nFile: ") + path + "\n" +
                 reason),
             qPrintable(bench.rig.boxes.shown[0].text));
    // The refusal comes before any byte is written and before the window is loaded.
    QVERIFY(bench.port().arrivedBytes().isEmpty());
    QCOMPARE(bench.c51.loads, 0);
    bench.verifyUserLine();
}

void TestDownloadC51::notValidSendsNothing()
{
    Bench bench;
    // A .HEX name is refused as not valid before the identity query.
    const QString path = bench.file(QStringLiteral("ADDON123.HEX"), counting(10));
    const qint64 start = bench.clock.elapsedMs();
    const DownloadOutcome outcome = bench.run(path);
    QCOMPARE(outcome.result, Result::NotStarted);
    QCOMPARE(bench.rig.boxes.shown.size(), 1);
    QCOMPARE(bench.rig.boxes.shown[0].text,
             QStringLiteral("Program file not valid !\nFile: ") + path);
    QCOMPARE(bench.rig.boxes.shown[0].title, QStringLiteral("Program file error"));
    QCOMPARE(bench.rig.boxes.shown[0].icon, MessageBoxes::Icon::Warning);
    QVERIFY(bench.port().arrivedBytes().isEmpty());
    // The virtual clock did not move, so not even the 4.1 s identity wait ran.
    QCOMPARE(bench.clock.elapsedMs(), start); // no wait either
}

void TestDownloadC51::cancelDuringTheSetUpStopsThere_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("pressAt");
    // Each row presses Cancel when a state text with the given prefix appears and lists every byte
    // that had reached the balance by then.
    QTest::addColumn<QByteArray>("arrived");
    QTest::newRow("main, at the switch")
        << "N1234567.P01"
        << "Change to 19200" << QByteArray("\r\nREADE3F0\r\n\r\nQAXRS\r\nDOWNLOAD\r\n");
    // Pressing at the system set-up stops after the identity query, before the restart commands.
    QTest::newRow("main, at the start") << "N1234567.P01"
                                        << "Initialize System" << QByteArray("\r\nREADE3F0\r\n");
    QTest::newRow("main, before the size command")
        << "N1234567.P01"
        << "Wait for response of Balance"
        << QByteArray("\r\nREADE3F0\r\n\r\nQAXRS\r\nDOWNLOAD\r\n\r\nDOWNLOAD\r\n\r\nQAXRS\r\n");
    QTest::newRow("add-on, before the size command")
        << "R0X12345.A01"
        << "Wait for response of add_on"
        << QByteArray("\r\n^CID\r\n\r\n^ZXSLT\r\n^DOWNLOAD\r\n\r\n^ERROROFF1\r\n"
                      "@DOWNLOAD ADD-ON\r\n^ZXSLT\r\n");
}

void TestDownloadC51::cancelDuringTheSetUpStopsThere()
{
    QFETCH(QString, file);
    QFETCH(QString, pressAt);
    QFETCH(QByteArray, arrived);
    Bench bench;
    bench.c51.onState = [&](const QString &text) {
        // Matched by prefix, since state texts such as the line switch carry settings after the
        // fixed words.
        if (text.startsWith(pressAt))
            QVERIFY(bench.c51.press());
    };
    const DownloadOutcome outcome = bench.run(bench.file(file, counting(10)));
    QCOMPARE(outcome.result, Result::Cancelled);
    QCOMPARE(bench.port().arrivedBytes(), arrived);
    QVERIFY(!bench.c51.loaded);
    bench.verifyUserLine();
}

void TestDownloadC51::cancelWhileWaitingForWriteOkSendsNoBlock()
{
    // Pressed while the size command's answer is awaited (seen in the trace): the WRITE OK that
    // comes is not followed by blocks behind a closed window.
    Bench bench;
    test::Rig &g = bench.rig;
    // Watching received data puts the trace into the watch log, which is where the wait for WRITE
    // OK shows up.
    g.options.watchReceive.setChecked(true);
    QObject::connect(&g.log.watch(), &ResponseText::appended, &g.line, [&] {
        // The watch log holds the trace in the form traceHex() gives, so the wait text is searched
        // for in that form.
        if (g.log.watch().bytes().contains(traceHex("Wait on response: 'WRITE OK'")))
            bench.c51.press();
    });
    const DownloadOutcome outcome =
        bench.run(bench.file(QStringLiteral("N1234567.P01"), counting(10)));
    QCOMPARE(outcome.result, Result::Cancelled);
    QVERIFY(bench.port().arrivedBytes().endsWith("WFADDR 0 80\r\n"));
    // The WRITE OK that came after the press led to no block: the balance holds no data.
    QVERIFY(bench.model().c51Data().isEmpty());
    QVERIFY(!bench.c51.loaded);
    bench.verifyUserLine();
}

void TestDownloadC51::refusedSettingEndsTheDownload()
{
    Bench bench;
    // The port refuses the switch to 19200, so the download fails at the line change.
    bench.port().refusedBaud = 19200;
    const DownloadOutcome outcome =
        bench.run(bench.file(QStringLiteral("N1234567.P01"), counting(10)));
    QCOMPARE(outcome.result, Result::Failed);
    QVERIFY2(bench.c51.stateText.startsWith(QStringLiteral("Download error: ")) &&
                 bench.c51.stateText.contains(QStringLiteral("19200")),
             qPrintable(bench.c51.stateText));
    QVERIFY(bench.c51.visible);
    QCOMPARE(bench.c51.buttonCaption, QStringLiteral("OK"));
    QVERIFY(bench.c51.buttonEnabled);
    // Nothing went out after the refusal, at any speed.
    QCOMPARE(bench.port().arrivedBytes(), QByteArray("\r\nREADE3F0\r\n\r\nQAXRS\r\nDOWNLOAD\r\n"));
    bench.verifyUserLine();
}

void TestDownloadC51::deviceGoneDuringTheTransferEndsTheDownload()
{
    Bench bench;
    bench.c51.onState = [&](const QString &text) {
        // Done: 0x100 is the second of eight blocks of a 1024-byte file, and the port goes away
        // right then.
        if (text.endsWith(QStringLiteral("Done: 0x100")))
            bench.port().goAway(QStringLiteral("The simulated balance has gone away"));
    };
    const DownloadOutcome outcome =
        bench.run(bench.file(QStringLiteral("N1234567.P01"), counting(1024)));
    QCOMPARE(outcome.result, Result::Failed);
    QVERIFY2(bench.c51.stateText.startsWith(QStringLiteral("Download error: ")),
             qPrintable(bench.c51.stateText));
    QCOMPARE(bench.c51.buttonCaption, QStringLiteral("OK"));
    QVERIFY(bench.c51.buttonEnabled);
    // It stopped after the second block.
    QCOMPARE(bench.c51.progresses().last(), 25.0f);
    // Even with the device gone, the port object is left at the user's settings.
    QCOMPARE(bench.rig.port.settings(), QStringLiteral("9600,e,7,1"));
    QCOMPARE(bench.rig.port.rThreshold(), 1);
}

void TestDownloadC51::identityWaitTakesTheFullTime()
{
    // The balance answers at once; the command still waits 4.1 s before it decides.
    Bench bench;
    // No stops the command once the box has shown when it decided.
    bench.rig.boxes.answers.push_back(Answer::No);
    qint64 decidedAt = -1;
    // The box opens when the identity decision is made; its virtual time is recorded here.
    bench.rig.boxes.whileOpen = [&] { decidedAt = bench.clock.elapsedMs(); };
    bench.run(bench.file(QStringLiteral("S1234567.P01"), counting(10)));
    QVERIFY2(decidedAt >= 4100 && decidedAt <= 4101, qPrintable(QString::number(decidedAt)));
}

void TestDownloadC51::oneDownloadAtATime()
{
    Bench bench;
    const QString path = bench.file(QStringLiteral("N1234567.P01"), counting(10));
    DownloadOutcome nested;
    bench.c51.onState = [&](const QString &text) {
        // The second command starts while the first is at its system set-up.
        if (text == QLatin1String("Initialize System for download"))
            nested = test::runDownloadCommand(bench.rig, {bench.c51, bench.c161}, bench.request);
    };
    QCOMPARE(bench.run(path).result, Result::Succeeded);
    // The nested command is refused with a box, and the outer run still delivers its one padded
    // block of 128 bytes.
    QCOMPARE(nested.result, Result::NotStarted);
    QCOMPARE(bench.model().c51Data().size(), 128);
    QVERIFY(bench.rig.boxes.shown.last().text.startsWith(QStringLiteral("A firmware download")));
}

void TestDownloadC51::unattendedRunGivesItsExitStatus_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("exitStatus");
    // The expected warning text; %1 is replaced by the file's path.
    QTest::addColumn<QString>("said"); // %1: the file's path
    // counting(10) sums to 55 = 0x37, hence "CHK 0037"; exit status 0 for success.
    QTest::newRow("succeeded") << "N1234567.P01" << 0 << "Rerezer: Download successful: CHK 0037";
    // A not-valid file ends with exit status 4, and its box text appears on one line, its line
    // break turned into a space.
    QTest::newRow("not a program file")
        << "ADDON123.HEX" << 4 << "Rerezer: Program file not valid ! File: %1";
}

void TestDownloadC51::unattendedRunGivesItsExitStatus()
{
    QFETCH(QString, name);
    QFETCH(int, exitStatus);
    QFETCH(QString, said);
    Bench bench;
    bench.request.programFile = bench.file(name, counting(10));
    ResponseTextSink response(bench.rig.log.response());
    DownloadCommand command(bench.rig.line, bench.rig.boxes, response, bench.rig.downloadSession,
                            {bench.c51, bench.c161});
    // QTest fails the test if this warning is not printed, and keeps it out of the output when it
    // is.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(said.arg(bench.request.programFile)));
    QCOMPARE(UnattendedDownload(command).run(bench.request), exitStatus);
}

// Runs the tests with a core application only, no GUI; the moc include below is needed because the
// test class is declared in this file.
QTEST_GUILESS_MAIN(TestDownloadC51)
#include "test_downloadc51.moc"
