// SPDX-License-Identifier: MIT

// The real program downloading firmware at start ("P<") into the simulated balance on a
// pseudo-terminal, under its own X server: the status window comes up before the main window,
// the balance receives the whole file at the download line, the outcome line reaches the error
// channel, and the main window follows.

#include "e2e/xserver.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace rz;
using e2e::runTool;

namespace {
const QString kXdotool = QStringLiteral("xdotool");

bool windowShown(const QString &title)
{
    return runTool(kXdotool,
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), QStringLiteral("^%1$").arg(title)},
                   nullptr, true);
}
// Starts the real program in work with port 1 on the balance's pseudo-terminal and "P<" for a
// program file holding firmware, plus more switches.
bool startDownloadRun(QProcess &program, const QTemporaryDir &work, const QString &device,
                      const QByteArray &firmware, const QStringList &more = {})
{
    QFile file(work.filePath(QStringLiteral("N1234567.P01")));
    if (!file.open(QIODevice::WriteOnly) || file.write(firmware) != firmware.size())
        return false;
    file.close();
    const QString configDir = work.filePath(QStringLiteral("config/Rerezer"));
    QFile conf(configDir + QStringLiteral("/Rerezer.conf"));
    if (!QDir().mkpath(configDir) || !conf.open(QIODevice::WriteOnly))
        return false;
    conf.write("[Ports]\nCom1=" + device.toLocal8Bit() +
               "\n\n[Properties]\nCommPort=1\nSettings=9600,N,8,1\nF12forPrint=False\n");
    conf.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(work.path());
    program.start(QStringLiteral(REREZER_PROGRAM),
                  QStringList{QStringLiteral("P<N1234567.P01")} + more);
    return program.waitForStarted();
}
} // namespace

class TestFirmware : public QObject
{
    Q_OBJECT
public:
    explicit TestFirmware(const QString &skipReason) : m_skipReason(skipReason) {}

private slots:
    void init();
    void downloadAtStart();
    void notCompatibleWaitsForTheUser();

private:
    QString m_skipReason;
};

void TestFirmware::init()
{
    if (!m_skipReason.isEmpty())
        QSKIP(qPrintable(m_skipReason));
}

void TestFirmware::downloadAtStart()
{
    sim::BalanceModel::Options options = test::quietOptions();
    options.line = PortSettings::parse(QStringLiteral("9600,N,8,1"));
    auto balance = test::makeBalance(options);

    QTemporaryDir work;
    QByteArray firmware(1000, Qt::Uninitialized);
    quint32 sum = 0;
    for (int i = 0; i < firmware.size(); ++i) {
        firmware[i] = static_cast<char>((i * 13 + 5) & 0xFF);
        sum += static_cast<unsigned char>(firmware[i]);
    }
    QProcess program;
    QVERIFY(startDownloadRun(program, work, balance->slavePath(), firmware));

    // The status window shows while start-up runs the download, before the main window.
    bool statusBeforeMain = false;
    QVERIFY(test::waitUntil(
        [&] {
            if (!windowShown(QStringLiteral("Download Status")))
                return false;
            statusBeforeMain = !windowShown(QStringLiteral("Rerezer"));
            return true;
        },
        30000));
    QVERIFY(statusBeforeMain);

    // Then the outcome line, the main window, and the status window gone.
    QByteArray errors;
    const QByteArray expected =
        "Rerezer: Download successful: CHK " +
        QByteArray::number(sum & 0xFFFF, 16).toUpper().rightJustified(4, '0');
    QVERIFY(test::waitUntil(
        [&] {
            errors += program.readAllStandardError();
            return errors.contains(expected);
        },
        90000));
    QVERIFY(test::waitUntil([] { return windowShown(QStringLiteral("Rerezer")); }, 30000));
    QVERIFY(test::waitUntil([] { return !windowShown(QStringLiteral("Download Status")); }, 10000));

    QCOMPARE(balance->model().c51Data(), firmware + QByteArray(24, '\0'));
    QCOMPARE(balance->model().c51Announced(), 1024);
    QCOMPARE(balance->model().mode(), sim::BalanceModel::Mode::Normal);
    const auto &arrivals = balance->arrivals();
    QVERIFY(arrivals.size() >= 2);
    QCOMPARE(arrivals[0].baud, 9600);
    QCOMPARE(arrivals[0].bytes, QByteArray("\r\nREADE3F0\r\n\r\nQAXRS\r\nDOWNLOAD\r\n"));
    QCOMPARE(arrivals[1].baud, 19200);
    QVERIFY(arrivals[1].bytes.startsWith("\r\nDOWNLOAD\r\n\r\nQAXRS\r\nWFADDR 0 400\r\n"));
    QVERIFY(arrivals[1].bytes.endsWith("\r\nOFF\r\n@N\r\n\r\n^OFF\r\n"));
    int baud = 0;
    bool rtsCts = true;
    QVERIFY(balance->programLine(&baud, &rtsCts));
    QCOMPARE(baud, 9600);

    e2e::endProcess(program, 10000);
}

void TestFirmware::notCompatibleWaitsForTheUser()
{
    // With a display somebody can answer: the question waits for them, and nothing more goes to
    // the balance meanwhile.
    sim::BalanceModel::Options options = test::quietOptions();
    options.line = PortSettings::parse(QStringLiteral("9600,N,8,1"));
    options.identity = "N13";
    auto balance = test::makeBalance(options);

    QTemporaryDir work;
    QProcess program;
    QVERIFY(startDownloadRun(program, work, balance->slavePath(), QByteArray(100, 'x'),
                             {QStringLiteral("E<1000")}));

    QVERIFY(
        test::waitUntil([] { return windowShown(QStringLiteral("Program file error")); }, 30000));
    // A while later the box is still there and start-up still waits for the answer (the exit
    // timer is set only after it). Had start-up gone on, the exit timer of a second would have
    // ended the program, or more would have gone to the balance: the wait ends as soon as
    // either comes, and neither comes within three times the timer's interval.
    QVERIFY(!test::waitUntil(
        [&] {
            return program.state() != QProcess::Running ||
                   balance->received() != QByteArray("\r\nREADE3F0\r\n");
        },
        3000));
    QVERIFY(windowShown(QStringLiteral("Program file error")));
    QCOMPARE(program.state(), QProcess::Running);
    QCOMPARE(balance->received(), QByteArray("\r\nREADE3F0\r\n"));

    e2e::endProcess(program, 2000);
}

RZ_E2E_MAIN(TestFirmware)
#include "test_firmware.moc"
