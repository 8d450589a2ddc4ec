// SPDX-License-Identifier: MIT

// The C161 download against the in-process simulated balance on a virtual clock: every byte the
// bootstrap loader receives, the line settings and handshaking in force when it came, the pauses,
// the state texts of the window, the faults of a real loader, the failure paths, and the user's
// line settings back on every way out. Seconds of protocol pauses run in milliseconds.

#include "core/c161protocol.h"
#include "core/programfile.h"
#include "download/downloadc161.h"
#include "download/downloadcommand.h"
#include "serial/portnaming.h"
#include "support/downloadsupport.h"
#include "support/testsupport.h"
#include "support/virtualclock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace rz;
using Result = DownloadOutcome::Result;
using C161 = sim::BalanceModel::C161;

namespace {

const QString kUserLine = QStringLiteral("9600,E,7,1");
const char kLoader[] = "57600,n,8,1";
const char kUser[] = "9600,e,7,1";
const QString kProgramName = QStringLiteral("X1234567.P01");

PortSettings settings(const QString &text)
{
    return *PortSettings::parse(text);
}

// `length` bytes counting up from `first`; bootstrap code must not begin with a zero byte.
QByteArray counting(int length, int first = 1)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i + first) & 0xFF);
    return bytes;
}

quint32 byteSum(const QByteArray &bytes)
{
    quint32 sum = 0;
    for (const char c : bytes)
        sum += static_cast<unsigned char>(c);
    return sum;
}

QString piece(const char *line, int hs, const QByteArray &bytes, bool garbled = false)
{
    return test::arrival(QString::fromLatin1(line), hs, bytes, garbled);
}

sim::BalanceModel::Options loader(C161 start = C161::Loader)
{
    sim::BalanceModel::Options options;
    options.silent = true;
    options.line = settings(kUserLine); // a balance set to the user's settings
    options.identity = "X12";
    options.c161 = start;
    return options;
}

// The program with a simulated C161 balance behind port 1 at the user's settings, on a virtual
// clock, with recording status windows, a bootstrap code file beside the program and a program
// file whose identity matches.
struct Bench : test::DownloadFixture
{
    explicit Bench(const sim::BalanceModel::Options &options = loader(),
                   const QByteArray &bootcode = counting(32, 0x40))
        : DownloadFixture(options)
    {
        request.bootcode = {QDir::toNativeSeparators(dir.filePath("Bootcode.cod")),
                            {dataDir.path()}};
        if (!bootcode.isNull())
            write(request.bootcode.file, bootcode);
    }

    DownloadOutcome run(const QByteArray &program)
    {
        return DownloadFixture::run(file(kProgramName, program));
    }

    // The times of the writes that were one zero byte.
    QList<qint64> zeroWrites()
    {
        QList<qint64> times;
        for (const auto &w : port().writes())
            if (w.bytes == QByteArray(1, '\0'))
                times.append(w.atMs);
        return times;
    }

    // The boxes shown but the one that says the waiting loader gave no identity (answered Yes).
    QStringList otherBoxes()
    {
        QStringList texts;
        for (const auto &box : rig.boxes.shown)
            if (!box.text.startsWith(QLatin1String("Program file not compatible !")))
                texts.append(box.text);
        return texts;
    }

    // The window shows an error and an enabled "OK".
    void verifyErrorShown(const QString &text)
    {
        QCOMPARE(c161.stateText, text);
        QVERIFY(c161.loaded);
        QVERIFY(c161.visible);
        QCOMPARE(c161.buttonCaption, QStringLiteral("OK"));
        QVERIFY(c161.buttonEnabled);
    }

    QTemporaryDir dataDir;
};

const QByteArray kQuery = "\r\nREADE3F0\r\n";
const QByteArray kRestart = "\r\nQAXRS\r\nDOWNLOAD\r\n";

} // namespace

class TestDownloadC161 : public QObject
{
    Q_OBJECT
private slots:
    void loaderThatAnswersAtOnce();
    void balanceRunningItsFirmware();
    void stateTextsAndProgress();
    void faults_data();
    void faults();
    void acknowledgementsAtEvery64KiB();
    void bootcodeSearch();
    void missingBootcodeIsRefusedBeforeAnythingIsSent_data();
    void missingBootcodeIsRefusedBeforeAnythingIsSent();
    void refusedSettingEndsTheDownload_data();
    void refusedSettingEndsTheDownload();
    void deviceGoneEndsWithAnEnabledOk_data();
    void deviceGoneEndsWithAnEnabledOk();
    void cancelWhileTheLoaderIsWoken_data();
    void cancelWhileTheLoaderIsWoken();
};

void TestDownloadC161::loaderThatAnswersAtOnce()
{
    Bench bench;
    const QByteArray bootcode = counting(32, 0x40);
    const QByteArray program = counting(1000);
    const DownloadOutcome outcome = bench.run(program);
    const QByteArray checksum = checksumText(byteSum(program));
    QCOMPARE(outcome.result, Result::Succeeded);
    QCOMPARE(outcome.text, QStringLiteral("Download successful: ") + QString::fromLatin1(checksum));

    // The waiting loader hears the identity query as noise (the user downloads all the same).
    // No restart commands; the second synchronisation still sends its zero byte.
    QCOMPARE(bench.arrivals(),
             QStringList({piece(kUser, 0, kQuery, true), piece(kLoader, 0, QByteArray(2, '\0')),
                          piece(kLoader, 2, bootcode + c161SizeHeader(1000) + program)})
                 .join(QLatin1Char('\n')));
    QCOMPARE(bench.model().c161SyncsAnswered(), 2);
    QCOMPARE(bench.model().c161Bootcode(), bootcode);
    QCOMPARE(bench.model().c161Announced(), 1000);
    QCOMPARE(bench.model().c161Data(), program);
    // Pieces of 16 and blocks of 512, each written on its own.
    QList<qsizetype> sizes;
    for (const auto &w : bench.port().writes())
        if (w.handshaking == 2)
            sizes.append(w.bytes.size());
    QCOMPARE(sizes, (QList<qsizetype>{16, 16, 4, 512, 488}));

    bench.verifyUserLine();
    QCOMPARE(bench.outcome.state, DownloadState::Done);
    QVERIFY(!bench.c161.loaded);
    QCOMPARE(bench.c161.events.last().what, QStringLiteral("close"));
    QCOMPARE(bench.c161.events.at(bench.c161.events.size() - 2).what, QStringLiteral("action"));
    // It closed 1.1 s after the success.
    QCOMPARE(bench.c161.events.last().atMs -
                 bench.c161.timeOfState(QStringLiteral("Download successful")),
             1100);
    QCOMPARE(bench.otherBoxes(), QStringList());
    QVERIFY(bench.c51.events.isEmpty());
    // The pane holds what the balance said during the program upload, then the success line.
    QCOMPARE(bench.rig.log.response().bytes(),
             "3E8H" + checksum + "\r\n\r\nDownload successful: " + checksum + "\r\n");
}

void TestDownloadC161::balanceRunningItsFirmware()
{
    // Its firmware listens at the user's settings: the zero bytes at 57600 are noise to it.
    Bench bench(loader(C161::Firmware));
    const QByteArray program = counting(100);
    QByteArray paneAtSecondSync;
    bench.c161.onState = [&](const QString &text) {
        if (text == QLatin1String("Wait for response of Bootloader 10") &&
            bench.c161.states().count(text) == 2)
            paneAtSecondSync = bench.rig.log.response().bytes();
    };
    QCOMPARE(bench.run(program).result, Result::Succeeded);
    QCOMPARE(bench.arrivals(),
             QStringList({piece(kUser, 0, kQuery), piece(kLoader, 0, QByteArray(10, '\0'), true),
                          piece(kUser, 0, kRestart), piece(kLoader, 0, QByteArray(1, '\0')),
                          piece(kLoader, 2, counting(32, 0x40) + c161SizeHeader(100) + program)})
                 .join(QLatin1Char('\n')));
    QCOMPARE(bench.model().c161Data(), program);

    // Ten attempts 0.3 s apart; the restart 1.1 s after the last; the second synchronisation
    // 0.6 + 1.5 s after it.
    const QList<qint64> zeros = bench.zeroWrites();
    QCOMPARE(zeros.size(), 11);
    for (int i = 1; i < 10; ++i)
        QVERIFY2(zeros[i] - zeros[i - 1] >= 300 && zeros[i] - zeros[i - 1] <= 301,
                 qPrintable(QString::number(zeros[i] - zeros[i - 1])));
    QList<qint64> restartWrites;
    for (const auto &w : bench.port().writes())
        if (w.settings == settings(kUserLine) && w.bytes != kQuery) {
            restartWrites.append(w.atMs);
            QCOMPARE(w.handshaking, 0);
        }
    // Three writes in a row, with no pause.
    QCOMPARE(restartWrites.size(), 3);
    QCOMPARE(restartWrites.first(), restartWrites.last());
    const qint64 restart = restartWrites.first();
    QVERIFY2(restart - zeros[9] >= 300 + 1100 && restart - zeros[9] <= 300 + 1100 + 2,
             qPrintable(QString::number(restart - zeros[9])));
    QVERIFY2(zeros[10] - restart >= 600 + 1500 && zeros[10] - restart <= 600 + 1500 + 5,
             qPrintable(QString::number(zeros[10] - restart)));

    // What came during the first synchronisation (noise to the program too) and the restart is in
    // the pane until the bootstrap upload empties it.
    QVERIFY2(paneAtSecondSync.endsWith("RESTART\r\n"), paneAtSecondSync.constData());
    QCOMPARE(bench.c161.states().mid(0, 14),
             QStringList({"Please wait ...", "Wait for response of Bootloader 10",
                          "Wait for response of Bootloader 9", "Wait for response of Bootloader 8",
                          "Wait for response of Bootloader 7", "Wait for response of Bootloader 6",
                          "Wait for response of Bootloader 5", "Wait for response of Bootloader 4",
                          "Wait for response of Bootloader 3", "Wait for response of Bootloader 2",
                          "Wait for response of Bootloader 1", "Initialize balance for download",
                          "Wait for Watchdog", "Wait for response of Bootloader 10"}));
    bench.verifyUserLine();
}

void TestDownloadC161::stateTextsAndProgress()
{
    // Bootstrap code of 33 bytes: pieces of 16, 16 and 1.
    sim::BalanceModel::Options options = loader();
    options.bootcodeLength = 33;
    Bench bench(options, counting(33, 0x40));
    const QByteArray program(600, '\x01');
    QCOMPARE(bench.run(program).result, Result::Succeeded);
    const QStringList expected{
        "Please wait ...",
        "Wait for response of Bootloader 10",
        "Wait for response of Bootloader 10",
        "Please wait ...",
        "Bootload in progress ...\r\nSize: 33  /  Done: 0",
        "Bootload in progress ...\r\nSize: 33  /  Done: 16",
        "Bootload in progress ...\r\nSize: 33  /  Done: 32",
        "Bootload in progress ...\r\nSize: 33  /  Done: 33",
        "Wait for acknowledge",
        "Bootload successful: S",
        "Please wait ...",
        "Wait for filesize: 600 (0x258)",
        "Download in progress ... \r\nSize: 600 (0x258)  /  Done: 0",
        "Download in progress ... \r\nSize: 600 (0x258)  /  Done: 0x200",
        "Download in progress ... \r\nSize: 600 (0x258)  /  Done: 0x258",
        "Wait for checksum",
        "Download successful: CHK 0258",
    };
    QCOMPARE(bench.c161.states(), expected);
    const QList<float> progress = bench.c161.progresses();
    QCOMPARE(progress.size(), 8);
    QCOMPARE(progress[0], 0.0f);
    QCOMPARE(progress[1], 0.0f);
    QVERIFY(qFuzzyCompare(progress[2], 16.0f / 33 * 100));
    QVERIFY(qFuzzyCompare(progress[3], 32.0f / 33 * 100));
    QCOMPARE(progress[4], 100.0f);
    QCOMPARE(progress[5], 0.0f);
    QVERIFY(qFuzzyCompare(progress[6], 512.0f / 600 * 100));
    QCOMPARE(progress[7], 100.0f);

    // Captions and the button: "Bootloader Status" with a disabled "Cancel" for the bootstrap
    // upload, "OK" after it; "Download Status" for the program upload.
    QStringList buttons;
    for (const auto &e : bench.c161.events)
        if (e.what == QLatin1String("caption") || e.what == QLatin1String("button") ||
            e.what == QLatin1String("enabled"))
            buttons.append(e.what + QLatin1Char(' ') + e.value);
    QCOMPARE(buttons,
             QStringList({"caption Bootloader Status", "caption Bootloader Status", "button Cancel",
                          "enabled false", "enabled true", "button OK", "caption Download Status",
                          "button Cancel", "enabled false", "enabled true", "button OK"}));
}

void TestDownloadC161::faults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("programSize");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("lastState");
    QTest::addColumn<int>("downloadState");
    QTest::addColumn<qint64>("programBytesTaken"); // -1: no size header sent

    QTest::newRow("no S") << "noBootAck" << 100 << int(Result::Failed)
                          << "Bootload error: no acknowledge !" << 0 << -1LL;
    QTest::newRow("ERR instead of S")
        << "ERR" << 100 << int(Result::Failed) << "Bootload error: ERR" << 0 << -1LL;
    QTest::newRow("lower-case s") << "s" << 100 << int(Result::Succeeded)
                                  << "Download successful: CHK 13BA" << 2 << 100LL;
    QTest::newRow("no size reply") << "noSizeReply" << 100 << int(Result::Failed)
                                   << "Download error: no filesize received !" << 1 << 0LL;
    QTest::newRow("no P after 64 KiB")
        << "noProgramAck" << 70000 << int(Result::Failed)
        << "Download error: no programing acknowledge received !" << 1 << 65536LL;
    QTest::newRow("wrong checksum") << "wrongChecksum" << 100 << int(Result::Failed)
                                    << "Download error (CHK 13BA): CHK 13BB\r\n"
                                    << 1 << 100LL;
    QTest::newRow("lower-case checksum") << "lowerCaseChecksum" << 100 << int(Result::Succeeded)
                                         << "Download successful: CHK 13BA" << 2 << 100LL;
}

void TestDownloadC161::faults()
{
    QFETCH(QString, fault);
    QFETCH(int, programSize);
    QFETCH(int, result);
    QFETCH(QString, lastState);
    QFETCH(int, downloadState);
    QFETCH(qint64, programBytesTaken);
    sim::BalanceModel::Options options = loader();
    options.noBootAck = fault == QLatin1String("noBootAck");
    options.noSizeReply = fault == QLatin1String("noSizeReply");
    options.noProgramAck = fault == QLatin1String("noProgramAck");
    options.wrongChecksum = fault == QLatin1String("wrongChecksum");
    options.lowerCaseChecksum = fault == QLatin1String("lowerCaseChecksum");
    if (fault == QLatin1String("ERR") || fault == QLatin1String("s"))
        options.bootAck = fault.toLatin1();
    Bench bench(options);
    // 100 bytes counting from 1 sum to 5050, CHK 13BA.
    const QByteArray program = counting(programSize);
    const DownloadOutcome outcome = bench.run(program);
    QCOMPARE(int(outcome.result), result);
    QCOMPARE(bench.c161.states().last(), lastState);
    QCOMPARE(int(bench.outcome.state), downloadState);
    if (result == int(Result::Failed)) {
        bench.verifyErrorShown(lastState);
        // The user's "OK" closes it.
        QVERIFY(bench.c161.press());
        QVERIFY(!bench.c161.loaded);
    } else {
        QVERIFY(!bench.c161.loaded);
    }
    if (programBytesTaken < 0) {
        QCOMPARE(bench.model().c161Announced(), -1);
    } else {
        QCOMPARE(bench.model().c161Announced(), programSize);
        QCOMPARE(bench.model().c161Data().size(), programBytesTaken);
    }
    QCOMPARE(bench.otherBoxes(), QStringList());
    bench.verifyUserLine();
}

void TestDownloadC161::acknowledgementsAtEvery64KiB()
{
    // 70000 bytes: 136 blocks of 512 and one of 368; one wait for "P", after block 128.
    Bench bench;
    const QByteArray program = counting(70000);
    QCOMPARE(bench.run(program).result, Result::Succeeded);
    QList<qsizetype> blocks;
    for (const auto &w : bench.port().writes())
        if (w.handshaking == 2 && w.bytes.size() > 16)
            blocks.append(w.bytes.size());
    QCOMPARE(blocks.size(), 137);
    QCOMPARE(blocks.count(512), 136);
    QCOMPARE(blocks.last(), 368);
    const QStringList states = bench.c161.states();
    QCOMPARE(states.count(QStringLiteral("Wait for programing acknowledge")), 1);
    const qsizetype ack = states.indexOf(QStringLiteral("Wait for programing acknowledge"));
    QVERIFY(states[ack - 1].endsWith(QStringLiteral("Done: 0x10000")));
    QCOMPARE(states.last(), QStringLiteral("Download successful: ") +
                                QString::fromLatin1(checksumText(byteSum(program))));

    // Exactly 64 KiB: the "P" after the last block, then the checksum. The balance sends both at
    // once; the checksum must not be lost with the "P".
    Bench exact;
    QCOMPARE(exact.run(counting(65536)).result, Result::Succeeded);
    QCOMPARE(exact.c161.states().count(QStringLiteral("Wait for programing acknowledge")), 1);
}

void TestDownloadC161::bootcodeSearch()
{
    QTemporaryDir programDir, userDir, systemDir;
    const QString beside = QDir::toNativeSeparators(programDir.filePath("Bootcode.cod"));
    const QString user = QDir::toNativeSeparators(userDir.filePath("Bootcode.cod"));
    const QString system = QDir::toNativeSeparators(systemDir.filePath("Bootcode.cod"));
    const QStringList folders{userDir.path(), systemDir.path()};

    BootcodeSearch search = findBootcode(beside, folders);
    QCOMPARE(search.candidates, QStringList({beside, user, system}));
    QVERIFY(search.found.isEmpty());
    QCOMPARE(
        bootcodeNotFoundText(search),
        QStringLiteral("File %1 not found !\n\nAlso looked for it (missing or empty) in:\n%2\n%3")
            .arg(beside, user, system));

    Bench::write(system, "B");
    QCOMPARE(findBootcode(beside, folders).found, system);
    Bench::write(user, ""); // empty: passed over
    QCOMPARE(findBootcode(beside, folders).found, system);
    Bench::write(user, "A");
    QCOMPARE(findBootcode(beside, folders).found, user);
    // The program's own folder comes first.
    Bench::write(beside, "C");
    QCOMPARE(findBootcode(beside, folders).found, beside);
    // The program's folder among the data folders is looked at once.
    QCOMPARE(findBootcode(beside, {programDir.path()}).candidates, QStringList{beside});
    QCOMPARE(bootcodeNotFoundText({QStringList{beside}, QString()}),
             QStringLiteral("File %1 not found !").arg(beside));
}

void TestDownloadC161::missingBootcodeIsRefusedBeforeAnythingIsSent_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("missing") << "missing";
    QTest::newRow("empty") << "empty";
    QTest::newRow("a folder of that name") << "folder";
}

void TestDownloadC161::missingBootcodeIsRefusedBeforeAnythingIsSent()
{
    QFETCH(QString, which);
    Bench bench(loader(), QByteArray());
    if (which == QLatin1String("empty"))
        Bench::write(bench.request.bootcode.file, QByteArray(""));
    if (which == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(bench.request.bootcode.file));
    const DownloadOutcome outcome = bench.run(counting(100));
    QCOMPARE(outcome.result, Result::NotStarted);
    QCOMPARE(bench.otherBoxes().size(), 1);
    const auto &box = bench.rig.boxes.shown.back();
    QVERIFY2(box.text.startsWith(QStringLiteral("File ") + bench.request.bootcode.file +
                                 QStringLiteral(" not found !\n\nAlso looked")),
             qPrintable(box.text));
    QVERIFY(box.text.contains(QDir::toNativeSeparators(bench.dataDir.path())));
    QCOMPARE(box.title, QStringLiteral("Bootload Error"));
    QCOMPARE(box.icon, MessageBoxes::Icon::Warning);
    // Only the identity query went out; the window was never shown.
    QCOMPARE(bench.port().arrivedBytes(), kQuery);
    QVERIFY(!bench.c161.loaded);
    QVERIFY(!bench.c161.visible);
    bench.verifyUserLine();

    // The same file in the user's data folder is taken.
    Bench::write(QDir(bench.dataDir.path()).filePath("Bootcode.cod"), counting(32, 0x40));
    QCOMPARE(bench.run(counting(100)).result, Result::Succeeded);
}

void TestDownloadC161::refusedSettingEndsTheDownload_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("refusedBaud");
    QTest::addColumn<QByteArray>("arrived");
    QTest::newRow("the loader's line") << int(C161::Loader) << 57600 << kQuery;
    // The user's line refused at the restart: nothing more goes out.
    QTest::newRow("the user's line at the restart")
        << int(C161::Firmware) << 9600 << kQuery + QByteArray(10, '\0');
}

void TestDownloadC161::refusedSettingEndsTheDownload()
{
    QFETCH(int, start);
    QFETCH(int, refusedBaud);
    QFETCH(QByteArray, arrived);
    Bench bench(loader(static_cast<C161>(start)));
    bench.port().refusedBaud = refusedBaud;
    const DownloadOutcome outcome = bench.run(counting(100));
    QCOMPARE(outcome.result, Result::Failed);
    QVERIFY2(bench.c161.stateText.startsWith(QStringLiteral("Bootload error: ")) &&
                 bench.c161.stateText.contains(QString::number(refusedBaud)),
             qPrintable(bench.c161.stateText));
    bench.verifyErrorShown(bench.c161.stateText);
    QCOMPARE(bench.port().arrivedBytes(), arrived);
    QCOMPARE(bench.rig.port.rThreshold(), 1);
    QCOMPARE(bench.rig.port.handshaking(), 0);
    QVERIFY(!bench.rig.downloadSession.isRunning());
}

void TestDownloadC161::deviceGoneEndsWithAnEnabledOk_data()
{
    QTest::addColumn<QString>("goneAt");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("bootstrap upload") << "Bootload in progress ...\r\nSize: 32  /  Done: 16"
                                      << "Bootload error: ";
    QTest::newRow("program upload")
        << "Download in progress ... \r\nSize: 2000 (0x7D0)  /  Done: 0x200"
        << "Download error: ";
}

void TestDownloadC161::deviceGoneEndsWithAnEnabledOk()
{
    QFETCH(QString, goneAt);
    QFETCH(QString, prefix);
    Bench bench;
    bench.c161.onState = [&](const QString &text) {
        if (text == goneAt)
            bench.port().goAway(QStringLiteral("The simulated balance has gone away"));
    };
    const DownloadOutcome outcome = bench.run(counting(2000));
    QCOMPARE(outcome.result, Result::Failed);
    QVERIFY2(bench.c161.stateText.startsWith(prefix), qPrintable(bench.c161.stateText));
    bench.verifyErrorShown(bench.c161.stateText);
    QVERIFY(bench.outcome.state != DownloadState::Done);
    QCOMPARE(bench.rig.port.settings(), QStringLiteral("9600,e,7,1"));
    QCOMPARE(bench.rig.port.handshaking(), 0);
    QCOMPARE(bench.rig.port.rThreshold(), 1);
    QVERIFY(bench.c161.press());
    QVERIFY(!bench.c161.loaded);
}

void TestDownloadC161::cancelWhileTheLoaderIsWoken_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("pressAt");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<QByteArray>("arrived");
    // The attempt under way finishes; nothing goes out after it.
    QTest::newRow("first synchronisation")
        << int(C161::Firmware) << "Wait for response of Bootloader 7" << 1
        << kQuery + QByteArray(4, '\0');
    QTest::newRow("restart") << int(C161::Firmware) << "Wait for Watchdog" << 1
                             << kQuery + QByteArray(10, '\0') + kRestart;
    // The loader answers the attempt during which Cancel was pressed: no bootstrap code follows.
    QTest::newRow("second synchronisation")
        << int(C161::Loader) << "Wait for response of Bootloader 10" << 2
        << kQuery + QByteArray(2, '\0');
}

void TestDownloadC161::cancelWhileTheLoaderIsWoken()
{
    QFETCH(int, start);
    QFETCH(QString, pressAt);
    QFETCH(int, occurrence);
    QFETCH(QByteArray, arrived);
    Bench bench(loader(static_cast<C161>(start)));
    bench.c161.onState = [&](const QString &text) {
        if (text == pressAt && bench.c161.states().count(text) == occurrence)
            QVERIFY(bench.c161.press());
    };
    const DownloadOutcome outcome = bench.run(counting(100));
    QCOMPARE(outcome.result, Result::Cancelled);
    QCOMPARE(bench.port().arrivedBytes(), arrived);
    QVERIFY(!bench.c161.loaded);
    QCOMPARE(bench.otherBoxes(), QStringList());
    bench.verifyUserLine();
    QCOMPARE(bench.outcome.state, DownloadState::NotDone);
}

QTEST_GUILESS_MAIN(TestDownloadC161)
#include "test_downloadc161.moc"
