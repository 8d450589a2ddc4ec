// SPDX-License-Identifier: MIT

// Firmware downloads at start ("P<") as a script runs them: the real program with no display at
// all (cron, ssh), the simulated balance on a pseudo-terminal with each of its faults. Nobody can
// answer a box there: every run must end by itself, its exit status must tell a failed download
// from a good one, and the error channel must hold the program's own lines only.

#include "sim/balancemodel.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace rz;

namespace {

// The download with its waits takes about 17 s when it succeeds, about 27 s when the checksum is
// wrong (the wait for the right one runs out); then "E<" ends the run 3 s later. A run that has
// not ended by then waits for something that will not come.
constexpr int kRunEndsWithinMs = 90000;
const QByteArray kIdentityQuery = "\r\nREADE3F0\r\n";

} // namespace

class TestScriptedRuns : public QObject
{
    Q_OBJECT
private slots:
    void downloadWithoutDisplay_data();
    void downloadWithoutDisplay();
};

void TestScriptedRuns::downloadWithoutDisplay_data()
{
    QTest::addColumn<QByteArray>("identity");
    QTest::addColumn<bool>("mute");
    QTest::addColumn<bool>("noWriteOk");
    QTest::addColumn<bool>("wrongChecksum");
    QTest::addColumn<int>("status");
    // How the lines on the error channel start, after the one that says there is no window;
    // {CHK} stands for the right checksum text, {FILE} for the program file.
    QTest::addColumn<QStringList>("said");

    const QString notCompatible = QStringLiteral(
        "Rerezer: Program file error: Program file not compatible ! File:    {FILE} Balance: ");
    // clang-format off
    QTest::newRow("takes the program")
        << QByteArray("N12") << false << false << false << 0
        << QStringList{"Rerezer: Download successful: {CHK}"};
    QTest::newRow("another identity")
        << QByteArray("N13") << false << false << false << 4
        << QStringList{notCompatible + "N13 (Hex: 4E3133) Retry to download ? [No: ",
                       "Rerezer: Program file not compatible ! Balance: N13"};
    QTest::newRow("silent")
        << QByteArray("N12") << true << false << false << 4
        << QStringList{notCompatible + " (Hex: ) Retry to download ? [No: ",
                       "Rerezer: Program file not compatible ! Balance: "};
    QTest::newRow("no WRITE OK")
        << QByteArray("N12") << false << true << false << 4
        << QStringList{"Rerezer: No response from balance (", "Rerezer: No response from balance ("};
    QTest::newRow("wrong checksum")
        << QByteArray("N12") << false << false << true << 4
        << QStringList{"Rerezer: Download error ({CHK}): CHK "};
    // clang-format on
}

void TestScriptedRuns::downloadWithoutDisplay()
{
    QFETCH(QByteArray, identity);
    QFETCH(bool, mute);
    QFETCH(bool, noWriteOk);
    QFETCH(bool, wrongChecksum);
    QFETCH(int, status);
    QFETCH(QStringList, said);

    sim::BalanceModel::Options options = test::quietOptions();
    options.line = PortSettings::parse(QStringLiteral("9600,N,8,1"));
    options.identity = identity;
    options.mute = mute;
    options.noWriteOk = noWriteOk;
    options.wrongChecksum = wrongChecksum;
    auto balance = test::makeBalance(options);

    QTemporaryDir work;
    const QString firmwarePath = work.filePath(QStringLiteral("N1234567.P01"));
    QByteArray firmware(200, Qt::Uninitialized);
    quint32 sum = 0;
    for (int i = 0; i < firmware.size(); ++i) {
        firmware[i] = static_cast<char>((i * 13 + 5) & 0xFF);
        sum += static_cast<unsigned char>(firmware[i]);
    }
    QFile file(firmwarePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(firmware);
    file.close();
    const QString checksum =
        QStringLiteral("CHK ") + QString::number(sum & 0xFFFF, 16).toUpper().rightJustified(4, '0');

    QVERIFY(QDir().mkpath(work.filePath(QStringLiteral("config/Rerezer"))));
    QFile conf(work.filePath(QStringLiteral("config/Rerezer/Rerezer.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[Ports]\nCom1=" + balance->slavePath().toLocal8Bit() +
               "\n\n[Properties]\nCommPort=1\nSettings=9600,N,8,1\nF12forPrint=False\n");
    conf.close();

    // As under cron or ssh: no display, no platform chosen, no runtime folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), work.filePath(QStringLiteral("data")));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(work.path());
    program.start(QStringLiteral(REREZER_PROGRAM),
                  {QStringLiteral("P<") + firmwarePath, QStringLiteral("E<3000")});
    QVERIFY(program.waitForStarted());
    // The balance answers from this thread's event loop.
    const bool ended =
        test::waitUntil([&] { return program.state() == QProcess::NotRunning; }, kRunEndsWithinMs);
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    QVERIFY2(ended, qPrintable(errors));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == status, qPrintable(errors));

    // The program's own lines only, the toolkit's chatter kept off the channel: first the one
    // that says there is no window, then those of the download.
    const QStringList lines = errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(lines.value(0).startsWith(QLatin1String("Rerezer: no display")), qPrintable(errors));
    QVERIFY2(lines.size() == said.size() + 1, qPrintable(errors));
    for (int i = 0; i < said.size(); ++i) {
        QString expected = said.at(i);
        expected.replace(QLatin1String("{CHK}"), checksum);
        expected.replace(QLatin1String("{FILE}"), firmwarePath);
        QVERIFY2(
            lines.at(i + 1).startsWith(expected),
            qPrintable(
                QStringLiteral("expected a line starting with\n%1\nin\n%2").arg(expected, errors)));
    }

    // Answered No: nothing but the identity query went to the balance.
    if (identity != "N12" || mute)
        QCOMPARE(balance->received(), kIdentityQuery);
    if (status == 0)
        QVERIFY(balance->model().c51Data().startsWith(firmware));
}

QTEST_MAIN(TestScriptedRuns)
#include "test_scriptedruns.moc"
