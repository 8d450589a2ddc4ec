// SPDX-License-Identifier: MIT

// Both C51 downloads in real time over a real pseudo-terminal, with the simulated balance on the
// master side: the bytes each board receives, in order, and the speed and RTS/CTS the program
// had set on its side when they came (read from the master side, as a real balance would feel
// them). Few and slow on purpose: the in-process runs on a virtual clock test the rest.

#include "download/downloadcommand.h"
#include "support/balancearrivals.h"
#include "support/downloadsupport.h"
#include "support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace rz;
using Result = DownloadOutcome::Result;

namespace {

const QString kUserLine = QStringLiteral("9600,N,8,1"); // pseudo-terminals take no parity

QString piece(int baud, bool rtsCts, const QByteArray &bytes)
{
    return QStringLiteral("%1 %2: %3")
        .arg(baud)
        .arg(rtsCts ? QStringLiteral("rts/cts") : QStringLiteral("none"))
        .arg(QString::fromLatin1(bytes.toPercentEncoding(" ^@")));
}

struct PtyBench
{
    PtyBench()
    {
        sim::BalanceModel::Options options = test::quietOptions();
        options.line = PortSettings::parse(kUserLine);
        balance = test::makeBalance(options);
        rig = std::make_unique<test::Rig>(balance->slavePath());
        rig->openPort(kUserLine);
        rig->receiveHandler.Clear_Received();
    }

    DownloadOutcome run(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        f.close();
        request.programFile = path;
        outcome = test::runDownloadCommand(*rig, {c51, c161}, request);
        return outcome;
    }

    void verifyUserLine()
    {
        int baud = 0;
        bool rtsCts = true;
        QVERIFY(balance->programLine(&baud, &rtsCts));
        QCOMPARE(baud, 9600);
        QVERIFY(!rtsCts);
        QCOMPARE(rig->port.rThreshold(), 1);
    }

    std::unique_ptr<sim::PtyBalance> balance;
    DownloadRequest request{{}, {}, {kUserLine, Handshaking::None, 1}};
    DownloadOutcome outcome; // of the last run
    std::unique_ptr<test::Rig> rig;
    test::RecordingDownloadStatus c51;
    test::RecordingDownloadStatus c161;
    QTemporaryDir dir;
};

QByteArray firmware(int length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return bytes;
}

} // namespace

class TestDownloadPty : public QObject
{
    Q_OBJECT
private slots:
    void mainBoard();
    void addOnBoard();
};

void TestDownloadPty::mainBoard()
{
    PtyBench bench;
    const QByteArray file = firmware(300);
    const DownloadOutcome outcome = bench.run(QStringLiteral("N1234567.P01"), file);
    QCOMPARE(outcome.result, Result::Succeeded);
    const QByteArray blocks = file + QByteArray(84, '\0');
    QCOMPARE(test::balanceArrivals(*bench.balance),
             QStringList({piece(9600, false, "\r\nREADE3F0\r\n\r\nQAXRS\r\nDOWNLOAD\r\n"),
                          piece(19200, false,
                                "\r\nDOWNLOAD\r\n\r\nQAXRS\r\nWFADDR 0 180\r\n" + blocks +
                                    "\r\nOFF\r\n@N\r\n\r\n^OFF\r\n")})
                 .join(QLatin1Char('\n')));
    QCOMPARE(bench.balance->model().c51Data(), blocks);
    QCOMPARE(bench.balance->model().mode(), sim::BalanceModel::Mode::Normal);
    bench.verifyUserLine();
    QVERIFY(!bench.c51.loaded);
    QCOMPARE(bench.outcome.state, DownloadState::Done);
}

void TestDownloadPty::addOnBoard()
{
    PtyBench bench;
    const QByteArray file = firmware(256);
    const DownloadOutcome outcome = bench.run(QStringLiteral("R0X12345.A01"), file);
    QCOMPARE(outcome.result, Result::Succeeded);
    QCOMPARE(
        test::balanceArrivals(*bench.balance),
        QStringList({piece(9600, false, "\r\n^CID\r\n\r\n^ZXSLT\r\n^DOWNLOAD\r\n"),
                     piece(19200, true,
                           "\r\n^ERROROFF1\r\n@DOWNLOAD ADD-ON\r\n^ZXSLT\r\n^WFADDR 0 100\r\n" +
                               file + "\r\n@N\r\n\r\n^OFF\r\n")})
            .join(QLatin1Char('\n')));
    bench.verifyUserLine();
    QVERIFY(!bench.c51.loaded);
}

QTEST_GUILESS_MAIN(TestDownloadPty)
#include "test_downloadpty.moc"
