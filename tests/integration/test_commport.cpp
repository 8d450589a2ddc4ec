// SPDX-License-Identifier: MIT

// The serial component on a real pseudo-terminal: line settings the device refuses, the device
// going away while open, output held back, and when receive events come.

#include "support/testsupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace rz;
using namespace std::chrono_literals;

namespace {

// The line settings of a terminal device, as its driver holds them.
struct DriverSettings
{
    speed_t speed = 0;
    bool twoStopBits = false;
    bool rtsCts = false;
    bool xonXoff = false;
};

DriverSettings driverSettings(const QString &device)
{
    DriverSettings settings;
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return settings;
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        settings.speed = ::cfgetospeed(&tio);
        settings.twoStopBits = (tio.c_cflag & CSTOPB) != 0;
        settings.rtsCts = (tio.c_cflag & CRTSCTS) != 0;
        settings.xonXoff = (tio.c_iflag & IXON) != 0 && (tio.c_iflag & IXOFF) != 0;
    }
    ::close(fd);
    return settings;
}

} // namespace

class TestCommPort : public QObject
{
    Q_OBJECT
private slots:
    void opensWithSettingsTheDeviceRefuses();
    void refusedAssignmentWhileOpen_data();
    void refusedAssignmentWhileOpen();
    void acceptedAssignmentReachesTheDriver();
    void openingStartsWithEmptyInput();
    void handshakingReachesTheDriver_data();
    void handshakingReachesTheDriver();
    void deviceGoneWhileOpen();
    void bytesReceivedBeforeTheLossAreKept();
    void heldOutputIsNotALoss();
    void deviceGoneWhileSending();
    void refusedWriteIsNoticedAtOnce();
    void simulatedBalanceBehindThePort();
    void ignoredEventIsNotRepeated();
    void bytesLeftDuringTimedReadGetAnEvent();
};

void TestCommPort::opensWithSettingsTheDeviceRefuses()
{
    // The stored default has parity and 7 data bits, which a pseudo-terminal does not do.
    auto balance = test::makeBalance();
    test::Rig rig(balance->slavePath());
    rig.openPort(QStringLiteral("9600,E,7,1"));
    QVERIFY(rig.port.portOpen());
    QCOMPARE(rig.port.settings(), QStringLiteral("9600,e,7,1"));

    rig.receiveHandler.Clear_Received();
    balance->send("1\r\n");
    QVERIFY(test::waitUntil([&] { return rig.log.receivedCount() == 3; }));
    rig.receiveHandler.SendText("PRT\\r");
    QVERIFY(test::waitUntil([&] { return balance->received() == "PRT\r\n"; }));
}

void TestCommPort::refusedAssignmentWhileOpen_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("refused");
    QTest::newRow("parity") << "9600,E,8,1"
                            << "parity";
    QTest::newRow("7 data bits") << "9600,N,7,1"
                                 << "data bits";
    QTest::newRow("both") << "9600,E,7,1"
                          << "data bits";
}

void TestCommPort::refusedAssignmentWhileOpen()
{
    QFETCH(QString, settings);
    QFETCH(QString, refused);
    auto balance = test::makeBalance();
    test::Rig rig(balance->slavePath());
    rig.openPort(QStringLiteral("19200,N,8,1"));

    QString description;
    try {
        rig.port.setSettings(settings);
    } catch (const CommError &e) {
        description = QString::fromLocal8Bit(e.what());
    }
    // Says which device refused what, and why.
    QVERIFY2(description.contains(balance->slavePath()), qPrintable(description));
    QVERIFY2(description.contains(refused), qPrintable(description));
    QVERIFY2(description.contains(QStringLiteral("9600,")), qPrintable(description));

    // The port goes on as it was.
    QVERIFY(rig.port.portOpen());
    QCOMPARE(rig.port.settings(), QStringLiteral("19200,n,8,1"));
    QCOMPARE(driverSettings(balance->slavePath()).speed, speed_t(B19200));
    rig.receiveHandler.Clear_Received();
    balance->send("1\r\n");
    QVERIFY(test::waitUntil([&] { return rig.log.receivedCount() == 3; }));
    rig.receiveHandler.SendText("PRT\\r");
    QVERIFY(test::waitUntil([&] { return balance->received() == "PRT\r\n"; }));
}

void TestCommPort::acceptedAssignmentReachesTheDriver()
{
    auto balance = test::makeBalance();
    test::Rig rig(balance->slavePath());
    rig.openPort();
    rig.port.setSettings(QStringLiteral("19200,N,8,2"));
    QCOMPARE(rig.port.settings(), QStringLiteral("19200,n,8,2"));
    const DriverSettings driver = driverSettings(balance->slavePath());
    QCOMPARE(driver.speed, speed_t(B19200));
    QVERIFY(driver.twoStopBits);
}

void TestCommPort::openingStartsWithEmptyInput()
{
    // Weights the balance sent before the port was opened are not typed as if they were new.
    auto balance = test::makeBalance();
    balance->send("  -1.000 g\r\n");
    test::waitUntil([] { return false; }, 100); // into the device's queue
    test::Rig rig(balance->slavePath());
    rig.openPort();
    rig.receiveHandler.Clear_Received();
    balance->send("  -2.000 g\r\n");
    QVERIFY(test::waitUntil([&] { return rig.log.receivedCount() >= 12; }));
    rig.line.pauseHandlingEvents(100ms);
    QCOMPARE(rig.log.response().bytes(), QByteArray("  -2.000 g\r\n"));
}

void TestCommPort::handshakingReachesTheDriver_data()
{
    QTest::addColumn<int>("handshaking");
    QTest::addColumn<bool>("rtsCts");
    QTest::addColumn<bool>("xonXoff");
    QTest::newRow("none") << 0 << false << false;
    QTest::newRow("Xon/Xoff") << 1 << false << true;
    QTest::newRow("RTS/CTS") << 2 << true << false;
    QTest::newRow("both") << 3 << true << true;
}

void TestCommPort::handshakingReachesTheDriver()
{
    QFETCH(int, handshaking);
    QFETCH(bool, rtsCts);
    QFETCH(bool, xonXoff);
    auto balance = test::makeBalance();
    test::Rig rig(balance->slavePath());
    rig.port.setHandshaking(handshaking);
    rig.openPort();
    DriverSettings driver = driverSettings(balance->slavePath());
    QCOMPARE(driver.rtsCts, rtsCts);
    QCOMPARE(driver.xonXoff, xonXoff);
    // A change of the line settings keeps the flow control as it was.
    rig.port.setSettings(QStringLiteral("19200,N,8,1"));
    driver = driverSettings(balance->slavePath());
    QCOMPARE(driver.speed, speed_t(B19200));
    QCOMPARE(driver.rtsCts, rtsCts);
    QCOMPARE(driver.xonXoff, xonXoff);
    QCOMPARE(rig.port.handshaking(), handshaking);
}

void TestCommPort::deviceGoneWhileOpen()
{
    auto balance = test::makeBalance();
    // Named through a link whose name holds what looks like a placeholder.
    QTemporaryDir dir;
    const QString gonePath = dir.filePath(QStringLiteral("balance-%2-%1"));
    QVERIFY(QFile::link(balance->slavePath(), gonePath));
    test::Rig rig(gonePath);
    rig.openPort();
    rig.receiveHandler.Clear_Received();
    balance->send("1\r\n");
    QVERIFY(test::waitUntil([&] { return rig.log.receivedCount() == 3; }));

    balance->closeMaster();
    QVERIFY(test::waitUntil([&] { return !rig.boxes.shown.isEmpty(); }));
    QVERIFY(!rig.port.portOpen());
    QCOMPARE(rig.boxes.shown.size(), 1);
    const auto box = rig.boxes.shown.first();
    QCOMPARE(box.title, QStringLiteral("MSComm_OnComm Error"));
    QVERIFY2(box.text.startsWith(QStringLiteral("Error:\nThe device %1 ").arg(gonePath)),
             qPrintable(box.text));
    QVERIFY2(box.text.endsWith(QStringLiteral("\n\nEvent:\n2\n\nData (0):\n\n\n")),
             qPrintable(box.text));
    QVERIFY(!rig.receiveHandler.mscomm_on_comm_active());
    QCOMPARE(rig.log.response().bytes(), QByteArray("1\r\n"));

    // Nothing more comes of it while idle.
    rig.line.pauseHandlingEvents(200ms);
    QCOMPARE(rig.boxes.shown.size(), 1);

    // The next send tries to open the port again: the old device stays unusable, quietly...
    rig.receiveHandler.SendText("PRT\\r");
    QVERIFY(!rig.port.portOpen());
    QCOMPARE(rig.boxes.shown.size(), 1);

    // ...and once the port number names a device that is there, the send goes out on it.
    auto replugged = test::makeBalance();
    rig.store.write(kSectionPorts, QStringLiteral("Com1"), replugged->slavePath());
    rig.receiveHandler.SendText("PRT\\r");
    QVERIFY(rig.port.portOpen());
    QVERIFY(test::waitUntil([&] { return replugged->received() == "PRT\r\n"; }));
    replugged->send("2\r\n");
    QVERIFY(test::waitUntil([&] { return rig.log.receivedCount() == 6; }));
}

void TestCommPort::bytesReceivedBeforeTheLossAreKept()
{
    auto balance = test::makeBalance();
    test::Rig rig(balance->slavePath());
    rig.openPort();
    rig.receiveHandler.Clear_Received();

    // The handler is busy typing the first line while the second arrives and the device goes.
    bool first = true;
    rig.keystrokes.onWait = [&] {
        if (!first)
            return;
        first = false;
        balance->send("2\r\n");
        QVERIFY(test::waitUntil([&] { return rig.port.inBufferCount() == 3; }));
        balance->closeMaster();
        QVERIFY(test::waitUntil([&] { return !rig.port.portOpen(); }));
        QCOMPARE(rig.log.receivedCount(), 3);
    };
    balance->send("1\r\n");
    QVERIFY(test::waitUntil([&] { return !rig.boxes.shown.isEmpty(); }));
    QCOMPARE(rig.log.response().bytes(), QByteArray("1\r\n2\r\n"));
    QCOMPARE(rig.log.receivedCount(), 6);
    QCOMPARE(rig.keystrokes.keys, QStringList({"1", "{ENTER}", "2", "{ENTER}"}));
    QCOMPARE(rig.boxes.shown.size(), 1);
    QVERIFY(rig.boxes.shown.first().text.contains(QStringLiteral("Data (0):")));
}

void TestCommPort::heldOutputIsNotALoss()
{
    // The driver cannot take the bytes just now (the balance holds the line): they wait.
    auto balance = test::makeBalance();
    test::Rig rig(balance->slavePath());
    rig.openPort();
    balance->holdProgramOutput(true);
    rig.port.output("ABC");
    rig.line.pauseHandlingEvents(100ms);
    QVERIFY(rig.port.portOpen());
    QCOMPARE(rig.port.outBufferCount(), 3);
    QVERIFY(balance->received().isEmpty());

    balance->holdProgramOutput(false);
    QVERIFY(test::waitUntil([&] { return balance->received() == "ABC"; }));
    QVERIFY(test::waitUntil([&] { return rig.port.outBufferCount() == 0; }));
    QVERIFY(rig.port.portOpen());
    QVERIFY(rig.boxes.shown.isEmpty());
}

void TestCommPort::deviceGoneWhileSending()
{
    // The text waits for a line the balance holds, and then the device goes: the send ends
    // quietly and the loss shows as the receive handler's error.
    auto balance = test::makeBalance();
    test::Rig rig(balance->slavePath());
    rig.openPort();
    rig.line.setTimes({1.5f, rig.line.times().response});
    balance->holdProgramOutput(true);
    QTimer::singleShot(100, balance.get(), [&] { balance->closeMaster(); });
    rig.receiveHandler.SendText("PRT\\r");
    QVERIFY(!rig.port.portOpen());
    QCOMPARE(rig.line.times().sent, 1.5f);
    QVERIFY(test::waitUntil([&] { return !rig.boxes.shown.isEmpty(); }));
    QCOMPARE(rig.boxes.shown.first().title, QStringLiteral("MSComm_OnComm Error"));
}

void TestCommPort::refusedWriteIsNoticedAtOnce()
{
    // The device goes while nothing looks at it; the next write finds it gone and says so there,
    // not at some later use of the port. The loss is still reported once, as before.
    auto balance = test::makeBalance();
    test::Rig rig(balance->slavePath());
    rig.openPort();
    balance->closeMaster();
    QString why;
    try {
        rig.port.output("PRT\r\n");
    } catch (const CommError &e) {
        why = QString::fromLocal8Bit(e.what());
    }
    QVERIFY2(
        why.startsWith(QStringLiteral("The device %1 has gone away").arg(balance->slavePath())),
        qPrintable(why));
    QVERIFY(!rig.port.portOpen());
    QVERIFY(test::waitUntil([&] { return !rig.boxes.shown.isEmpty(); }));
    rig.line.pauseHandlingEvents(200ms);
    QCOMPARE(rig.boxes.shown.size(), 1);
    QCOMPARE(rig.boxes.shown.first().title, QStringLiteral("MSComm_OnComm Error"));
}

void TestCommPort::simulatedBalanceBehindThePort()
{
    // No device: the balance runs inside the program, and takes any line settings.
    test::Rig rig(QStringLiteral("simulated"));
    rig.openPort(QStringLiteral("9600,E,7,1"));
    rig.port.setSettings(QStringLiteral("4800,O,7,2"));
    QCOMPARE(rig.port.settings(), QStringLiteral("4800,o,7,2"));
    rig.receiveHandler.Clear_Received();
    rig.receiveHandler.SendText("PRT\\r");
    QVERIFY(test::waitUntil([&] { return rig.log.receivedCount() == 13; }));
    QVERIFY(rig.log.response().bytes().endsWith(" g\r\n"));
}

void TestCommPort::ignoredEventIsNotRepeated()
{
    // A handler that does not read gets no more events until more bytes arrive.
    auto balance = test::makeBalance();
    test::Rig rig(balance->slavePath());
    rig.openPort();
    QObject::disconnect(&rig.port, nullptr, &rig.receiveHandler, nullptr);
    QSignalSpy events(&rig.port, &CommPort::portEvent);

    balance->send("abc");
    QVERIFY(test::waitUntil([&] { return rig.port.inBufferCount() == 3 && events.count() > 0; }));
    const auto seen = events.count();
    rig.line.pauseHandlingEvents(200ms);
    QCOMPARE(events.count(), seen);

    balance->send("d");
    QVERIFY(test::waitUntil([&] { return events.count() > seen; }));
    rig.line.pauseHandlingEvents(200ms);
    QVERIFY(events.count() <= seen + 2);
    QCOMPARE(rig.port.input(), QByteArray("abcd"));
}

void TestCommPort::bytesLeftDuringTimedReadGetAnEvent()
{
    // Bytes that came while the threshold was 0 raise an event when it goes back to 1, without
    // waiting for more.
    auto balance = test::makeBalance();
    test::Rig rig(balance->slavePath());
    rig.openPort();
    rig.receiveHandler.Clear_Received();
    rig.port.setRThreshold(0);
    balance->send("5\r\n");
    QVERIFY(test::waitUntil([&] { return rig.port.inBufferCount() == 3; }));
    rig.line.pauseHandlingEvents(100ms);
    QCOMPARE(rig.log.receivedCount(), 0);

    rig.port.setRThreshold(1);
    QCOMPARE(rig.log.receivedCount(), 0); // only while events are handled
    QVERIFY(test::waitUntil([&] { return rig.log.receivedCount() == 3; }));
    QCOMPARE(rig.log.response().bytes(), QByteArray("5\r\n"));
}

QTEST_GUILESS_MAIN(TestCommPort)
#include "test_commport.moc"
