// SPDX-License-Identifier: MIT

// Start-up of the main window with the settings store as the user left it: in memory, and on its
// real file ($XDG_CONFIG_HOME/Rerezer/Rerezer.conf in a temporary directory).

#include "support/windowrig.h"

#include "app/startuprunner.h"
#include "serial/portnaming.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace rz;
using namespace std::chrono_literals;

namespace {

// A device path that is nowhere.
const QString kNoDevice = QStringLiteral("/dev/rerezer-test-no-such-device");

// The main window on the user's real settings store.
struct StoredRig
{
    StoredRig()
        : port(PortNaming(store).backendFactory(clock)), line(port, clock, log, boxes),
          watch(options, log), receiveHandler(line, log, options, services),
          captions(line, log, receiveHandler), files(log, receiveHandler),
          printKey(printKeyCatcher, boxes),
          window(MainServices{line, log, options, downloadSession, run, services, receiveHandler,
                              captions, watch, store, files, dialogs, printKey, StartRequest()})
    {
        line.setWatch(&watch);
        new MainMenus(window, options);
        StartupRunner(window, options).run();
    }

    QtSettingsStore store;
    SystemClock clock;
    CommPort port;
    test::RecordingMessageBoxes boxes;
    test::RecordingKeystrokes keystrokes;
    test::ScriptedFocusProbe focus;
    Services services{clock, boxes, keystrokes, focus};
    RunState run;
    MenuOptions options;
    ResponseLog log;
    Line line;
    DownloadSession downloadSession;
    WatchTrace watch;
    ReceiveHandler receiveHandler;
    FrameCaptions captions;
    test::ScriptedFileDialogs dialogs;
    test::FakePrintKeyCatcher printKeyCatcher;
    ResponseFiles files;
    PrintKey printKey;
    frmMain window;
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
public:
    explicit TestStartup(QString configHome) : m_configHome(std::move(configHome)) {}

private slots:
    void emptyStoreGivesDefaults();
    void windowStartsAt70PercentCentred();
    void windowHandlesEachEventOnce();
    void storedFile_data();
    void storedFile();
    void portThatDoesNotOpenSaysWhy_data();
    void portThatDoesNotOpenSaysWhy();
    void refusedLineSettingIsSaid();

private:
    QString m_configHome;
    int m_written = 0;
};

void TestStartup::emptyStoreGivesDefaults()
{
    // Port 1 names a device that does not exist: start-up shows no box and the window comes up.
    test::WindowRig rig(kNoDevice);
    frmMain &w = rig.load();
    QCOMPARE(rig.port.commPort(), 1);
    QCOMPARE(rig.port.settings(), QStringLiteral("9600,e,7,1"));
    QCOMPARE(rig.port.handshaking(), 0);
    QVERIFY(!rig.port.portOpen());
    QVERIFY(rig.boxes.shown.isEmpty());
    QVERIFY(rig.options.forward.isChecked());
    QVERIFY(rig.options.decimalPoint.isChecked());
    QVERIFY(rig.options.f12ForPrint.isChecked());
    QCOMPARE(w.stateLabel->text(), QStringLiteral("No file loaded"));
    QCOMPARE(w.responseFrame->title(), QStringLiteral("Response: 0"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(rig.boxes.shown.isEmpty());
}

void TestStartup::windowStartsAt70PercentCentred()
{
    test::WindowRig rig(kNoDevice);
    frmMain &w = rig.load();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    const QRect screen = w.screen()->geometry();
    // The window takes 70 % of the screen and stands in the middle (give or take its frame).
    const QRect window = w.frameGeometry();
    const auto near = [](double got, double wanted, double slack = 1.0) {
        return std::abs(got - wanted) <= slack;
    };
    QVERIFY2(near(w.width(), 0.7 * screen.width()), qPrintable(QString::number(w.width())));
    QVERIFY2(near(w.height(), 0.7 * screen.height()), qPrintable(QString::number(w.height())));
    QVERIFY(near(window.left() - screen.left(), screen.right() - window.right(),
                 1 + window.width() - w.width()));
    QVERIFY(near(window.top() - screen.top(), screen.bottom() - window.bottom(),
                 1 + window.height() - w.height()));

    // The first resize stretched the design layout: the frames keep their 120-twip margins.
    const double pxPerTwip = w.logicalDpiX() / 1440.0;
    const QWidget *client = w.responseFrame->parentWidget();
    const int rightMargin = client->width() - w.responseFrame->geometry().right() - 1;
    QVERIFY2(near(rightMargin, 120 * pxPerTwip), qPrintable(QString::number(rightMargin)));
    QCOMPARE(w.commandFrame->width(), w.responseFrame->width());
}

void TestStartup::windowHandlesEachEventOnce()
{
    // An armed exit timer runs after a line end: a second run of the handler over the same
    // event would stop it again.
    auto balance = test::makeBalance();
    test::WindowRig rig(balance->slavePath());
    rig.store.write(kSectionProperties, QStringLiteral("Settings"), QStringLiteral("9600,N,8,1"));
    frmMain &w = rig.load();
    QVERIFY(rig.port.portOpen());
    QSignalSpy events(&rig.port, &CommPort::portEvent);
    int handled = 0;
    QObject::connect(&rig.captions, &FrameCaptions::captionsChanged, [&] { ++handled; });
    rig.receiveHandler.Exit_Timer.setRestartedByLineEnds();
    rig.receiveHandler.Exit_Timer.setInterval(60000);
    balance->send("1\r\n");
    QVERIFY(test::waitUntil([&] { return rig.log.receivedCount() == 3; }));
    rig.line.pauseHandlingEvents(50ms);
    QCOMPARE(handled, events.count());
    QVERIFY(rig.receiveHandler.Exit_Timer.Enabled());
    QCOMPARE(w.responseFrame->title(), QStringLiteral("Response: 3, ExitTimer: 60000, True"));
}

void TestStartup::storedFile_data()
{
    QTest::addColumn<QByteArray>("contents"); // empty: no file at all
    QTest::addColumn<int>("commPort");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("handshaking");
    QTest::addColumn<bool>("forward");
    const QByteArray noDevices =
        "[Ports]\nCom1=" + kNoDevice.toLocal8Bit() + "\nCom2=" + kNoDevice.toLocal8Bit() + "\n";
    QTest::newRow("no file") << QByteArray() << 1 << "9600,e,7,1" << 0 << true;
    QTest::newRow("garbage values")
        << noDevices + "[Properties]\nCommPort=abc\nSettings=hello\nHandshaking=9\n"
                       "Forward=maybe\nDezimalpunkt=\nF12forPrint=2x\n"
        << 1 << "9600,e,7,1" << 0 << true;
    QTest::newRow("out of range")
        << noDevices + "[Properties]\nCommPort=0\nSettings=9600,E,9,1\nHandshaking=-1\n"
        << 1 << "9600,e,7,1" << 0 << true;
    QTest::newRow("binary junk") << noDevices + QByteArray("\x00\xff[\x01=\x02\n", 7) << 1
                                 << "9600,e,7,1" << 0 << true;
    // Written by hand, commas unquoted.
    QTest::newRow("hand-written values")
        << noDevices + "[Properties]\nCommPort=2\nSettings=19200,N,8,2\nHandshaking=2\n"
                       "Forward=False\n"
        << 2 << "19200,n,8,2" << 2 << false;
}

void TestStartup::storedFile()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, commPort);
    QFETCH(QString, settings);
    QFETCH(int, handshaking);
    QFETCH(bool, forward);

    const QString path = m_configHome + QStringLiteral("/Rerezer/Rerezer.conf");
    QFile::remove(path);
    if (!contents.isEmpty()) {
        QDir().mkpath(m_configHome + QStringLiteral("/Rerezer"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        // Each file with its own time, so that the store reads it anew.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(++m_written),
                                 QFileDevice::FileModificationTime));
    }

    StoredRig rig;
    QCOMPARE(rig.store.location(), path);
    QCOMPARE(rig.port.commPort(), commPort);
    QCOMPARE(rig.port.settings(), settings);
    QCOMPARE(rig.port.handshaking(), handshaking);
    QCOMPARE(rig.options.forward.isChecked(), forward);
    QVERIFY(rig.options.decimalPoint.isChecked());
    QVERIFY(rig.options.f12ForPrint.isChecked());
    if (!contents.isEmpty()) // else port 1 is the system's first serial port
        QVERIFY(!rig.port.portOpen());
    QVERIFY(rig.boxes.shown.isEmpty());
    QCOMPARE(rig.window.stateLabel->text(), QStringLiteral("No file loaded"));
    QCOMPARE(rig.window.responseFrame->title(), QStringLiteral("Response: 0"));
}

void TestStartup::portThatDoesNotOpenSaysWhy_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no such device") << kNoDevice << "No such file or directory";
    // A file that nobody may open for writing, not even the root user the tests may run as.
    const QString denied = QStringLiteral("/sys/class/net/lo/address");
    if (QFile::exists(denied))
        QTest::newRow("permission denied") << denied
                                           << "Permission denied. Only members of the "
                                              "group dialout may open it: add your user";
}

void TestStartup::portThatDoesNotOpenSaysWhy()
{
    QFETCH(QString, device);
    QFETCH(QString, reason);
    test::WindowRig rig(device);
    // Once at start-up, on the error channel: which port, which device, why.
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(QLatin1Char('^') +
                           QRegularExpression::escape(QStringLiteral("Rerezer: port 1 is not open: "
                                                                     "Cannot open %1: %2")
                                                          .arg(device, reason))));
    rig.load();
    QVERIFY(rig.boxes.shown.isEmpty());
    // The box says it again, as its second line.
    QVERIFY(!rig.line.ensurePortOpen());
    QCOMPARE(rig.boxes.shown.size(), 1);
    const QStringList lines = rig.boxes.shown.first().text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), QStringLiteral("Selected Port not ready"));
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("Cannot open %1: %2").arg(device, reason)),
             qPrintable(lines.at(1)));
}

void TestStartup::refusedLineSettingIsSaid()
{
    // A pseudo-terminal takes no parity: the port opens, and the error channel says so.
    const auto balance = test::makeBalance();
    test::WindowRig rig(balance->slavePath());
    rig.store.write(kSectionProperties, QStringLiteral("Settings"), QStringLiteral("9600,E,8,1"));
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(QStringLiteral("^Rerezer: The device %1 refuses the "
                                          "parity of .*; the port works without it")
                               .arg(QRegularExpression::escape(balance->slavePath()))));
    rig.load();
    QVERIFY(rig.port.portOpen());
}

int main(int argc, char *argv[])
{
    return test::execInFreshConfigHome<QApplication>(
        argc, argv, [](const QString &folder) { return TestStartup(folder); });
}

#include "test_startup.moc"
