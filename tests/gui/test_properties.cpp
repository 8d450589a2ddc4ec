// SPDX-License-Identifier: MIT

// The Interface Properties dialog on the serial component: what it shows, and what OK and Cancel
// do to the port, the settings store and the line settings that downloads put back. The store is
// kept in memory, and for the device of a port also on its real file ($XDG_CONFIG_HOME/Rerezer/
// Rerezer.conf in a temporary directory).

#include "app/frmproperties.h"
#include "serial/portnaming.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

using namespace rz;

namespace {
const QString kNoDevice = QStringLiteral("/dev/does-not-exist");

QString stored(const test::Rig &rig, const char *key)
{
    return rig.store.read(QStringLiteral("Properties"), QLatin1String(key), QString());
}

// Opens the port as start-up does, on the user's line with these settings.
void startUserLine(test::Rig &rig, const QString &settings)
{
    QVERIFY(!rig.line.startUserLine({settings, Handshaking::None, 1}));
}

void selectPort(frmProperties &dialog, int port)
{
    dialog.cboPort->setCurrentIndex(dialog.cboPort->findData(port));
}

// The port open on one balance; the dialog shown, port 2 chosen and a second balance's device
// typed for it.
struct SecondBalance
{
    SecondBalance()
    {
        // The dialog shows what the open port reports, so the port opens first.
        rig.openPort(QStringLiteral("9600,N,8,1"));
        dialog =
            std::make_unique<frmProperties>(rig.line, rig.downloadSession, rig.boxes, rig.store);
        dialog->show();
        selectPort(*dialog, 2);
        dialog->cboDevice->setEditText(second->slavePath());
    }

    std::unique_ptr<sim::PtyBalance> first = test::makeBalance();
    std::unique_ptr<sim::PtyBalance> second = test::makeBalance();
    test::Rig rig{first->slavePath()};
    std::unique_ptr<frmProperties> dialog;
};

// The dialog over the user's real settings store, its port on a balance's pseudo-terminal (port
// 1); port 2 names a device that is gone.
struct StoredPorts
{
    StoredPorts()
    {
        PortNaming naming(store);
        naming.setDevice(1, first->slavePath());
        naming.setDevice(2, kGoneDevice);
        store.write(kSectionProperties, QStringLiteral("CommPort"), QStringLiteral("1"));
        port.setSettings(QStringLiteral("9600,N,8,1"));
    }

    // The store's file as it is on disk.
    QByteArray file() const
    {
        QFile conf(store.location());
        return conf.open(QIODevice::ReadOnly) ? conf.readAll() : QByteArray();
    }

    static inline const QString kGoneDevice = QStringLiteral("/dev/rerezer-test-unplugged");
    std::unique_ptr<sim::PtyBalance> first = test::makeBalance();
    QtSettingsStore store;
    SystemClock clock;
    CommPort port{PortNaming(store).backendFactory(clock)};
    test::RecordingMessageBoxes boxes;
    ResponseLog log;
    Line line{port, clock, log, boxes};
    DownloadSession downloadSession;
};

// Bytes the balance sent that wait, unread, in the component: they go if the port is reopened.
void holdBytesInPort(test::Rig &rig, sim::PtyBalance &balance, const QByteArray &bytes)
{
    rig.port.setRThreshold(0);
    balance.send(bytes);
    QVERIFY(test::waitUntil([&] { return rig.port.inBufferCount() == bytes.size(); }));
}
} // namespace

class TestProperties : public QObject
{
    Q_OBJECT
private slots:
    void showsComponentValuesAndOkStoresThem_data();
    void showsComponentValuesAndOkStoresThem();
    void okOnOpenPortKeepsItOpen_data();
    void okOnOpenPortKeepsItOpen();
    void unopenablePortPutsBackOldNumber_data();
    void unopenablePortPutsBackOldNumber();
    void otherPortWhileClosedStaysClosed();
    void typedDeviceIsStoredAndOpened();
    void refusedSettingsStoreNoDevice();
    void deviceFieldFollowsPortNumber();
    void cancelChangesNothing();
    void deviceIsStoredOnlyOnceItOpens_data();
    void deviceIsStoredOnlyOnceItOpens();
};

void TestProperties::showsComponentValuesAndOkStoresThem_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("handshaking");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("parity");
    QTest::addColumn<QString>("dataBits");
    QTest::addColumn<QString>("stopBits");
    QTest::addColumn<QString>("portItem");
    // The component's settings after OK without changes.
    QTest::addColumn<QString>("afterOk");

    // clang-format off
    QTest::newRow("19200,n,8,1") << "19200,n,8,1" << 1 << 0 << "19200" << "None" << "8" << "1"
                                 << "Com1" << "19200,n,8,1";
    QTest::newRow("57600,o,8,2") << "57600,o,8,2" << 2 << 1 << "57600" << "Odd" << "8" << "2"
                                 << "Com2" << "57600,o,8,2";
    QTest::newRow("9600,m,8,1 shows Even") << "9600,m,8,1" << 32 << 2 << "9600" << "Even" << "8"
                                           << "1" << "Com32" << "9600,e,8,1";
    QTest::newRow("space shows Even") << "300,s,7,2" << 5 << 3 << "300" << "Even" << "7" << "2"
                                      << "Com5" << "300,e,7,2";
    QTest::newRow("9600,e,7,1") << "9600,e,7,1" << 1 << 0 << "9600" << "Even" << "7" << "1"
                                << "Com1" << "9600,e,7,1";
    // Values the lists lack are shown, and OK keeps them.
    QTest::newRow("speed 115200") << "115200,n,8,1" << 1 << 0 << "115200" << "None" << "8" << "1"
                                  << "Com1" << "115200,n,8,1";
    QTest::newRow("stop bits 1.5") << "9600,n,5,1.5" << 1 << 0 << "9600" << "None" << "5"
                                   << "1.5" << "Com1" << "9600,n,5,1.5";
    QTest::newRow("port 33") << "9600,n,8,1" << 33 << 0 << "9600" << "None" << "8" << "1"
                             << "Com33" << "9600,n,8,1";
    // clang-format on
}

void TestProperties::showsComponentValuesAndOkStoresThem()
{
    QFETCH(QString, settings);
    QFETCH(int, port);
    QFETCH(int, handshaking);
    QFETCH(QString, speed);
    QFETCH(QString, parity);
    QFETCH(QString, dataBits);
    QFETCH(QString, stopBits);
    QFETCH(QString, portItem);
    QFETCH(QString, afterOk);

    test::Rig rig;
    rig.port.setSettings(settings);
    rig.port.setCommPort(port);
    rig.port.setHandshaking(handshaking);

    frmProperties dialog(rig.line, rig.downloadSession, rig.boxes, rig.store);
    dialog.show();
    QCOMPARE(dialog.cboSpeed->currentText(), speed);
    QCOMPARE(dialog.cboParity->currentText(), parity);
    QCOMPARE(dialog.cboDataBits->currentText(), dataBits);
    QCOMPARE(dialog.cboStopBits->currentText(), stopBits);
    QCOMPARE(dialog.cboPort->currentText(), portItem);
    QCOMPARE(dialog.selectedPort(), port);
    QCOMPARE(dialog.flow_choice, handshaking);
    QVERIFY(dialog.optFlow[static_cast<size_t>(handshaking)]->isChecked());

    // The port is closed: OK re-applies everything without opening it, and stores it.
    dialog.cmdOK->click();
    QVERIFY(rig.boxes.shown.isEmpty());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!rig.port.portOpen());
    QCOMPARE(rig.port.settings(), afterOk);
    QCOMPARE(rig.port.commPort(), port);
    QCOMPARE(rig.port.handshaking(), handshaking);
    QCOMPARE(stored(rig, "Settings"), afterOk);
    QCOMPARE(stored(rig, "CommPort"), QString::number(port));
    QCOMPARE(stored(rig, "Handshaking"), QString::number(handshaking));
    QCOMPARE(rig.line.userLine().settings, afterOk);
    QCOMPARE(static_cast<int>(rig.line.userLine().handshaking), handshaking);
}

void TestProperties::okOnOpenPortKeepsItOpen_data()
{
    QTest::addColumn<QString>("speed");    // chosen, or empty for no change
    QTest::addColumn<QString>("stopBits"); // chosen, or empty for no change
    QTest::addColumn<int>("flow");         // clicked, or -1 for no change
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("handshaking");

    QTest::newRow("no change") << ""
                               << "" << -1 << "9600,n,8,1" << 0;
    QTest::newRow("19200, 2 stop bits") << "19200"
                                        << "2" << -1 << "19200,n,8,2" << 0;
    QTest::newRow("RTS") << ""
                         << "" << 2 << "9600,n,8,1" << 2;
}

void TestProperties::okOnOpenPortKeepsItOpen()
{
    QFETCH(QString, speed);
    QFETCH(QString, stopBits);
    QFETCH(int, flow);
    QFETCH(QString, settings);
    QFETCH(int, handshaking);

    const auto balance = test::makeBalance();
    test::Rig rig(balance->slavePath());
    rig.openPort(QStringLiteral("9600,N,8,1"));
    holdBytesInPort(rig, *balance, "held");

    frmProperties dialog(rig.line, rig.downloadSession, rig.boxes, rig.store);
    dialog.show();
    if (!speed.isEmpty())
        dialog.cboSpeed->setCurrentText(speed);
    if (!stopBits.isEmpty())
        dialog.cboStopBits->setCurrentText(stopBits);
    if (flow >= 0)
        dialog.optFlow[static_cast<size_t>(flow)]->click();
    dialog.cmdOK->click();

    QVERIFY2(rig.boxes.shown.isEmpty(), qPrintable(rig.boxes.shown.value(0).text));
    QVERIFY(!dialog.isVisible());
    // Neither closed nor reopened: what waited in the port is still there.
    QVERIFY(rig.port.portOpen());
    QCOMPARE(rig.port.inBufferCount(), 4);
    QCOMPARE(rig.port.settings(), settings);
    QCOMPARE(rig.port.handshaking(), handshaking);
    QCOMPARE(stored(rig, "Settings"), settings);
    QCOMPARE(stored(rig, "CommPort"), QStringLiteral("1"));
    QCOMPARE(stored(rig, "Handshaking"), QString::number(handshaking));
    QCOMPARE(rig.line.userLine().settings, settings);
    QCOMPARE(static_cast<int>(rig.line.userLine().handshaking), handshaking);
}

void TestProperties::unopenablePortPutsBackOldNumber_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("typedDevice"); // empty: the device the store names

    QTest::newRow("another number") << 2 << QString();
    QTest::newRow("same number, typed device") << 1 << kNoDevice;
}

void TestProperties::unopenablePortPutsBackOldNumber()
{
    QFETCH(int, port);
    QFETCH(QString, typedDevice);

    const auto balance = test::makeBalance();
    test::Rig rig(balance->slavePath());
    rig.store.write(kSectionPorts, QStringLiteral("Com2"), kNoDevice);
    startUserLine(rig, QStringLiteral("9600,N,8,1"));
    const auto storedBefore = rig.store.values;

    frmProperties dialog(rig.line, rig.downloadSession, rig.boxes, rig.store);
    dialog.show();
    selectPort(dialog, port);
    if (!typedDevice.isEmpty())
        dialog.cboDevice->setEditText(typedDevice);
    QCOMPARE(dialog.cboDevice->currentText(), kNoDevice);
    dialog.cboSpeed->setCurrentText(QStringLiteral("19200"));
    dialog.cmdOK->click();

    QCOMPARE(rig.boxes.shown.size(), 1);
    const auto box = rig.boxes.shown.first();
    QCOMPARE(box.icon, MessageBoxes::Icon::Critical);
    QCOMPARE(box.buttons, MessageBoxes::Buttons::Ok);
    QCOMPARE(box.title, QStringLiteral("Rerezer"));
    QVERIFY2(box.text.contains(kNoDevice), qPrintable(box.text));
    // The old number is back, the port stays closed, nothing else was applied or stored.
    QCOMPARE(rig.port.commPort(), 1);
    QVERIFY(!rig.port.portOpen());
    QCOMPARE(rig.port.settings(), QStringLiteral("9600,n,8,1"));
    QCOMPARE(rig.store.values, storedBefore);
    QCOMPARE(PortNaming(rig.store).device(1), balance->slavePath());
    QCOMPARE(rig.line.userLine().settings, QStringLiteral("9600,N,8,1"));
    // The dialog stays open with the user's choices.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.selectedPort(), port);
    QCOMPARE(dialog.cboSpeed->currentText(), QStringLiteral("19200"));

    // Cancel then leaves the port closed.
    dialog.cmdCancel->click();
    QVERIFY(!dialog.isVisible());
    QVERIFY(!rig.port.portOpen());
    QCOMPARE(rig.port.commPort(), 1);
    QCOMPARE(rig.store.values, storedBefore);
}

void TestProperties::otherPortWhileClosedStaysClosed()
{
    test::Rig rig(kNoDevice);
    frmProperties dialog(rig.line, rig.downloadSession, rig.boxes, rig.store);
    selectPort(dialog, 3);
    dialog.cmdOK->click();
    QVERIFY(rig.boxes.shown.isEmpty());
    QCOMPARE(rig.port.commPort(), 3);
    QVERIFY(!rig.port.portOpen());
    QCOMPARE(stored(rig, "CommPort"), QStringLiteral("3"));
    // The device field showed the usual name: nothing is stored for it.
    QVERIFY(!rig.store.values.contains(QStringLiteral("Ports/Com3")));
}

void TestProperties::typedDeviceIsStoredAndOpened()
{
    SecondBalance f;
    const auto &first = f.first;
    const auto &second = f.second;
    test::Rig &rig = f.rig;
    frmProperties &dialog = *f.dialog;
    dialog.cmdOK->click();

    QVERIFY2(rig.boxes.shown.isEmpty(), qPrintable(rig.boxes.shown.value(0).text));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(rig.port.commPort(), 2);
    QVERIFY(rig.port.portOpen());
    QCOMPARE(rig.store.read(kSectionPorts, QStringLiteral("Com2"), QString()), second->slavePath());
    QCOMPARE(stored(rig, "CommPort"), QStringLiteral("2"));
    QCOMPARE(PortNaming(rig.store).device(1), first->slavePath());

    // The line now leads to the second balance.
    rig.port.output("PRT\r\n");
    QVERIFY(test::waitUntil([&] { return second->received() == "PRT\r\n"; }));
    QVERIFY(first->received().isEmpty());
}

void TestProperties::refusedSettingsStoreNoDevice()
{
    // The new device opens but refuses the line settings (a pseudo-terminal takes no parity):
    // the dialog stays, and nothing is stored, the device's name included.
    SecondBalance f;
    test::Rig &rig = f.rig;
    frmProperties &dialog = *f.dialog;
    dialog.cboParity->setCurrentIndex(dialog.cboParity->findText(QStringLiteral("Even")));
    dialog.cmdOK->click();

    QCOMPARE(rig.boxes.shown.size(), 1);
    QVERIFY(dialog.isVisible());
    QCOMPARE(rig.store.read(kSectionPorts, QStringLiteral("Com2"), QString()), QString());
    QCOMPARE(stored(rig, "CommPort"), QString());
}

void TestProperties::deviceFieldFollowsPortNumber()
{
    test::Rig rig(kNoDevice);
    rig.store.write(kSectionPorts, QStringLiteral("Com2"), kSimulatedDevice);
    frmProperties dialog(rig.line, rig.downloadSession, rig.boxes, rig.store);

    QCOMPARE(dialog.cboDevice->currentText(), kNoDevice);
    QVERIFY(dialog.cboDevice->findText(kSimulatedDevice) >= 0);
    selectPort(dialog, 2);
    QCOMPARE(dialog.cboDevice->currentText(), kSimulatedDevice);
    selectPort(dialog, 4);
    QCOMPARE(dialog.cboDevice->currentText(), PortNaming(rig.store).device(4));
    QVERIFY(!dialog.cboDevice->currentText().isEmpty());

    // The simulated balance chosen for port 4: stored there, and the port opens on it.
    dialog.cboDevice->setCurrentIndex(dialog.cboDevice->findText(kSimulatedDevice));
    dialog.cmdOK->click();
    QVERIFY(rig.boxes.shown.isEmpty());
    QCOMPARE(rig.port.commPort(), 4);
    QVERIFY(!rig.port.portOpen());
    QCOMPARE(rig.store.read(kSectionPorts, QStringLiteral("Com4"), QString()), kSimulatedDevice);
    rig.port.setPortOpen(true);
    QVERIFY(rig.port.portOpen());
}

void TestProperties::cancelChangesNothing()
{
    const auto balance = test::makeBalance();
    test::Rig rig(balance->slavePath());
    startUserLine(rig, QStringLiteral("9600,N,8,1"));
    holdBytesInPort(rig, *balance, "held");
    const auto storedBefore = rig.store.values;

    frmProperties dialog(rig.line, rig.downloadSession, rig.boxes, rig.store);
    dialog.show();
    dialog.optFlow[1]->click();
    QCOMPARE(dialog.flow_choice, 1);
    dialog.cboSpeed->setCurrentText(QStringLiteral("19200"));
    selectPort(dialog, 2);
    dialog.cboDevice->setEditText(kSimulatedDevice);
    dialog.cmdCancel->click();

    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(rig.port.portOpen());
    QCOMPARE(rig.port.inBufferCount(), 4);
    QCOMPARE(rig.port.commPort(), 1);
    QCOMPARE(rig.port.settings(), QStringLiteral("9600,n,8,1"));
    QCOMPARE(rig.port.handshaking(), 0);
    QCOMPARE(rig.store.values, storedBefore);
    QCOMPARE(rig.line.userLine().settings, QStringLiteral("9600,N,8,1"));
    QVERIFY(rig.boxes.shown.isEmpty());
}

void TestProperties::deviceIsStoredOnlyOnceItOpens_data()
{
    QTest::addColumn<QString>("device"); // "balance": a second balance's pseudo-terminal
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<bool>("opens");

    QTest::newRow("balance, port open") << "balance" << true << true;
    QTest::newRow("balance, port closed") << "balance" << false << true;
    QTest::newRow("no such path, port open") << "/dev/rerezer-test-nowhere" << true << false;
    QTest::newRow("no such path, port closed") << "/dev/rerezer-test-nowhere" << false << false;
    QTest::newRow("not a device, port open") << "file" << true << false;
    QTest::newRow("not a device, port closed") << "file" << false << false;
}

void TestProperties::deviceIsStoredOnlyOnceItOpens()
{
    QFETCH(QString, device);
    QFETCH(bool, portOpen);
    QFETCH(bool, opens);

    StoredPorts rig;
    const auto second = test::makeBalance();
    QTemporaryFile plainFile;
    QVERIFY(plainFile.open());
    if (device == QLatin1String("balance"))
        device = second->slavePath();
    else if (device == QLatin1String("file"))
        device = plainFile.fileName();
    if (portOpen)
        rig.port.setPortOpen(true);
    const QByteArray fileBefore = rig.file();
    QVERIFY(fileBefore.contains(StoredPorts::kGoneDevice.toUtf8()));

    // What the file holds while the user reads of the failure.
    QByteArray fileWhileSaid;
    rig.boxes.whileOpen = [&] { fileWhileSaid = rig.file(); };

    frmProperties dialog(rig.line, rig.downloadSession, rig.boxes, rig.store);
    dialog.show();
    selectPort(dialog, 2);
    QCOMPARE(dialog.cboDevice->currentText(), StoredPorts::kGoneDevice);
    dialog.cboDevice->setEditText(device);
    dialog.cmdOK->click();

    if (!opens) {
        // The failure is shown and nothing reaches the file: port 2 keeps its old device.
        QCOMPARE(rig.boxes.shown.size(), 1);
        QCOMPARE(rig.boxes.shown.first().icon, MessageBoxes::Icon::Critical);
        QVERIFY2(rig.boxes.shown.first().text.contains(device),
                 qPrintable(rig.boxes.shown.first().text));
        QVERIFY(dialog.isVisible());
        QCOMPARE(rig.port.commPort(), 1);
        QVERIFY(!rig.port.portOpen());
        QCOMPARE(fileWhileSaid, fileBefore);
        QCOMPARE(rig.file(), fileBefore);
        QCOMPARE(PortNaming(rig.store).device(2), StoredPorts::kGoneDevice);
        return;
    }

    QVERIFY2(rig.boxes.shown.isEmpty(), qPrintable(rig.boxes.shown.value(0).text));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(rig.port.commPort(), 2);
    // Tried on the device; a port that was closed is closed again.
    QCOMPARE(rig.port.portOpen(), portOpen);
    const QByteArray file = rig.file();
    QVERIFY2(file.contains("[Ports]"), file.constData());
    QVERIFY2(file.contains("Com2=" + device.toUtf8()), file.constData());
    QVERIFY2(file.contains("Com1=" + rig.first->slavePath().toUtf8()), file.constData());
    QVERIFY2(file.contains("CommPort=2"), file.constData());
    // As the next run reads it.
    QtSettingsStore again;
    QCOMPARE(PortNaming(again).device(2), device);
    if (portOpen) {
        rig.port.output("PRT\r\n");
        QVERIFY(test::waitUntil([&] { return second->received() == "PRT\r\n"; }));
        QVERIFY(rig.first->received().isEmpty());
    }
}

int main(int argc, char *argv[])
{
    return test::execInFreshConfigHome<QApplication>(
        argc, argv, [](const QString &) { return TestProperties(); });
}

#include "test_properties.moc"
