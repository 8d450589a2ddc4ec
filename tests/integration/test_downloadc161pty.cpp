// SPDX-License-Identifier: MIT

// The C161 download in real time over a real pseudo-terminal, with the simulated bootstrap loader
// on the master side: the bytes it receives, in order, and the speed and RTS/CTS the program had
// set on its side when they came (read from the master side, as a real balance would feel them),
// the faults of a loader, and the user's line on every way out. The in-process runs on a virtual
// clock test the rest.

#include "core/c161protocol.h"
#include "core/programfile.h"
#include "download/downloadc161.h"
#include "download/downloadcommand.h"
#include "download/portdownloadline.h"
#include "download/responsesink.h"
#include "support/balancearrivals.h"
#include "support/downloadsupport.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace rz;
using Result = DownloadOutcome::Result;
using C161 = sim::BalanceModel::C161;

namespace {

const QString kUserLine = QStringLiteral("9600,N,8,1"); // pseudo-terminals take no parity
const QByteArray kQuery = "\r\nREADE3F0\r\n";
const QByteArray kRestart = "\r\nQAXRS\r\nDOWNLOAD\r\n";

QString piece(int baud, bool rtsCts, const QByteArray &bytes, bool garbled = false)
{
    return QStringLiteral("%1 %2%3: %4")
        .arg(baud)
        .arg(rtsCts ? QStringLiteral("rts/cts") : QStringLiteral("none"))
        .arg(garbled ? QStringLiteral(" garbled") : QString())
        .arg(QString::fromLatin1(bytes.toPercentEncoding(" ^@")));
}

QByteArray bytesFrom(int length, int first)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 7 + first) & 0xFF);
    return bytes;
}

const QByteArray kBootcode = bytesFrom(32, 0x41); // begins with a byte that is not zero

struct PtyBench
{
    explicit PtyBench(const sim::BalanceModel::Options &options)
    {
        balance = test::makeBalance(options);
        rig = std::make_unique<test::Rig>(balance->slavePath());
        request.bootcode = {QDir::toNativeSeparators(dir.filePath("Bootcode.cod")), {}};
        write(request.bootcode.file, kBootcode);
        rig->openPort(kUserLine);
        rig->receiveHandler.Clear_Received();
    }

    static sim::BalanceModel::Options options(C161 start)
    {
        sim::BalanceModel::Options o = test::quietOptions();
        o.line = PortSettings::parse(kUserLine);
        o.identity = "X12";
        o.c161 = start;
        return o;
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
    }

    // Through the download command, identity query and all.
    DownloadOutcome run(const QByteArray &program)
    {
        const QString path = dir.filePath(QStringLiteral("X1234567.P01"));
        write(path, program);
        request.programFile = path;
        outcome = test::runDownloadCommand(*rig, {c51, c161}, request);
        return outcome;
    }

    // The C161 download alone, as the command hands over to it.
    DownloadOutcome runC161(const QByteArray &program)
    {
        image.path = dir.filePath(QStringLiteral("X1234567.P01"));
        image.bytes = program;
        DownloadSession::Scope running(rig->downloadSession);
        ResponseTextSink response(rig->log.response());
        PortDownloadLine line(rig->line, response);
        const DownloadContext context{line, rig->boxes, response, rig->downloadSession,
                                      request.userLine};
        outcome = DownloadC161(context, c161, image, request.bootcode).RunDownloadC161();
        return outcome;
    }

    void verifyUserLine()
    {
        int baud = 0;
        bool rtsCts = true;
        QVERIFY(balance->programLine(&baud, &rtsCts));
        QCOMPARE(baud, 9600);
        QVERIFY(!rtsCts);
        QCOMPARE(rig->port.settings(), QStringLiteral("9600,n,8,1"));
        QCOMPARE(rig->port.handshaking(), 0);
        QCOMPARE(rig->port.rThreshold(), 1);
    }

    QTemporaryDir dir;
    DownloadRequest request{{}, {}, {kUserLine, Handshaking::None, 1}};
    DownloadOutcome outcome; // of the last run
    std::unique_ptr<sim::PtyBalance> balance;
    std::unique_ptr<test::Rig> rig;
    test::RecordingDownloadStatus c51;
    test::RecordingDownloadStatus c161;
    ProgramImage image;
};

} // namespace

class TestDownloadC161Pty : public QObject
{
    Q_OBJECT
private slots:
    void loaderThatAnswersAtOnce();
    void balanceRunningItsFirmware();
    void faults_data();
    void faults();
};

void TestDownloadC161Pty::loaderThatAnswersAtOnce()
{
    PtyBench bench(PtyBench::options(C161::Loader));
    // Over 64 KiB: one "P" on the way.
    const QByteArray program = bytesFrom(70000, 3);
    const DownloadOutcome outcome = bench.run(program);
    QCOMPARE(outcome.result, Result::Succeeded);
    // The waiting loader hears the identity query as noise; no restart commands; the second
    // synchronisation still sends its zero byte; both uploads under RTS/CTS.
    QCOMPARE(
        test::balanceArrivals(*bench.balance),
        QStringList({piece(9600, false, kQuery, true), piece(57600, false, QByteArray(2, '\0')),
                     piece(57600, true, kBootcode + c161SizeHeader(70000) + program)})
            .join(QLatin1Char('\n')));
    QCOMPARE(bench.balance->model().c161Data(), program);
    QCOMPARE(bench.c161.states().count(QStringLiteral("Wait for programing acknowledge")), 1);
    bench.verifyUserLine();
    QVERIFY(!bench.c161.loaded);
    QCOMPARE(bench.outcome.state, DownloadState::Done);
    quint32 sum = 0;
    for (const char c : program)
        sum += static_cast<unsigned char>(c);
    QVERIFY(bench.rig->log.response().bytes().endsWith(
        "\r\nDownload successful: " + checksumText(sum) + "\r\n"));
}

void TestDownloadC161Pty::balanceRunningItsFirmware()
{
    // All ten attempts go unanswered; the restart commands at the user's line; then success.
    PtyBench bench(PtyBench::options(C161::Firmware));
    const QByteArray program = bytesFrom(1000, 5);
    const DownloadOutcome outcome = bench.run(program);
    QCOMPARE(outcome.result, Result::Succeeded);
    QCOMPARE(
        test::balanceArrivals(*bench.balance),
        QStringList({piece(9600, false, kQuery), piece(57600, false, QByteArray(10, '\0'), true),
                     piece(9600, false, kRestart), piece(57600, false, QByteArray(1, '\0')),
                     piece(57600, true, kBootcode + c161SizeHeader(1000) + program)})
            .join(QLatin1Char('\n')));
    QVERIFY(bench.c161.states().contains(QStringLiteral("Wait for Watchdog")));
    QCOMPARE(bench.c161.states().count(QStringLiteral("Wait for response of Bootloader 1")), 1);
    bench.verifyUserLine();
    QVERIFY(!bench.c161.loaded);
}

void TestDownloadC161Pty::faults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("programSize");
    QTest::addColumn<QString>("lastState");
    QTest::addColumn<QByteArray>("programTaken"); // null: no size header went out

    const QByteArray small = bytesFrom(100, 9);
    QTest::newRow("never answers") << "loaderMute" << 100 << QString() << QByteArray();
    QTest::newRow("no S") << "noBootAck" << 100 << "Bootload error: no acknowledge !"
                          << QByteArray();
    QTest::newRow("no size reply")
        << "noSizeReply" << 100 << "Download error: no filesize received !" << QByteArray("");
    QTest::newRow("no P") << "noProgramAck" << 65536 + 512
                          << "Download error: no programing acknowledge received !"
                          << bytesFrom(65536, 9);
    QTest::newRow("wrong checksum")
        << "wrongChecksum" << 100 << "Download error (CHK 2EDE): CHK 2EDF\r\n"
        << small;
}

void TestDownloadC161Pty::faults()
{
    QFETCH(QString, fault);
    QFETCH(int, programSize);
    QFETCH(QString, lastState);
    QFETCH(QByteArray, programTaken);
    sim::BalanceModel::Options options = PtyBench::options(C161::Loader);
    options.loaderMute = fault == QLatin1String("loaderMute");
    options.noBootAck = fault == QLatin1String("noBootAck");
    options.noSizeReply = fault == QLatin1String("noSizeReply");
    options.noProgramAck = fault == QLatin1String("noProgramAck");
    options.wrongChecksum = fault == QLatin1String("wrongChecksum");
    PtyBench bench(options);
    const DownloadOutcome outcome = bench.runC161(bytesFrom(programSize, 9));
    QCOMPARE(outcome.result, Result::Failed);
    if (lastState.isEmpty()) {
        // Twenty zero bytes, the restart commands between them; the box; the window closed.
        QCOMPARE(test::balanceArrivals(*bench.balance),
                 QStringList({piece(57600, false, QByteArray(10, '\0')),
                              piece(9600, false, kRestart, true),
                              piece(57600, false, QByteArray(10, '\0'))})
                     .join(QLatin1Char('\n')));
        QCOMPARE(bench.rig->boxes.shown.size(), 1);
        QCOMPARE(bench.rig->boxes.shown[0].text, QStringLiteral("No response from Bootloader"));
        QCOMPARE(bench.rig->boxes.shown[0].title, QStringLiteral("Rerezer"));
        QVERIFY(!bench.c161.loaded);
    } else {
        QCOMPARE(bench.c161.stateText, lastState);
        QVERIFY(bench.c161.visible);
        QCOMPARE(bench.c161.buttonCaption, QStringLiteral("OK"));
        QVERIFY(bench.c161.buttonEnabled);
        QVERIFY(bench.rig->boxes.shown.empty());
        if (programTaken.isNull())
            QCOMPARE(bench.balance->model().c161Announced(), -1);
        else
            QCOMPARE(bench.balance->model().c161Data(), programTaken);
    }
    bench.verifyUserLine();
}

QTEST_GUILESS_MAIN(TestDownloadC161Pty)
#include "test_downloadc161pty.moc"
