// SPDX-License-Identifier: MIT

// The stable device names the Interface dialog offers beside each device, from a folder of links
// laid out as the system keeps them (relative links to the devices one folder up).

#include "serial/stabledevicenames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace rz;

class TestDeviceNames : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void linksFollowTheirDevice();
    void deviceNamedThroughALink();
    void missingFolderAddsNothing();

private:
    QString path(const QString &name) const { return m_root->filePath(name); }
    void makeDevice(const QString &name);
    void makeLink(const QString &name, const QString &target);

    std::unique_ptr<QTemporaryDir> m_root;
};

void TestDeviceNames::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("serial/by-id")));
    makeDevice(QStringLiteral("ttyUSB0"));
    makeDevice(QStringLiteral("ttyUSB1"));
    makeDevice(QStringLiteral("ttyACM0"));
}

void TestDeviceNames::makeDevice(const QString &name)
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void TestDeviceNames::makeLink(const QString &name, const QString &target)
{
    QVERIFY(QFile::link(target, path(QStringLiteral("serial/by-id/") + name)));
}

void TestDeviceNames::linksFollowTheirDevice()
{
    makeLink(QStringLiteral("usb-Maker_Balance_B2-if00-port0"), QStringLiteral("../../ttyUSB0"));
    makeLink(QStringLiteral("usb-Maker_Balance_A1-if00-port0"), QStringLiteral("../../ttyUSB0"));
    makeLink(QStringLiteral("usb-Other_Adapter_C3-if00"), QStringLiteral("../../ttyACM0"));
    // Neither a broken link nor one to a device the list lacks is offered.
    makeLink(QStringLiteral("usb-Gone_Adapter-if00"), QStringLiteral("../../ttyUSB9"));
    makeLink(QStringLiteral("usb-Unlisted-if00"), QStringLiteral("../../ttyUSB1"));

    const QString folder = path(QStringLiteral("serial/by-id"));
    const QStringList devices = {path(QStringLiteral("ttyACM0")), path(QStringLiteral("ttyUSB0")),
                                 QStringLiteral("/dev/nonexistent")};
    const QStringList expected = {
        path(QStringLiteral("ttyACM0")),
        folder + QStringLiteral("/usb-Other_Adapter_C3-if00"),
        path(QStringLiteral("ttyUSB0")),
        folder + QStringLiteral("/usb-Maker_Balance_A1-if00-port0"),
        folder + QStringLiteral("/usb-Maker_Balance_B2-if00-port0"),
        QStringLiteral("/dev/nonexistent"),
    };
    QCOMPARE(withStableNames(devices, folder), expected);
}

void TestDeviceNames::deviceNamedThroughALink()
{
    // The list may name the device by another link (as /dev/serial/by-path does): what counts is
    // the device the names lead to.
    makeLink(QStringLiteral("usb-Maker_Balance_A1-if00-port0"), QStringLiteral("../../ttyUSB1"));
    QVERIFY(QFile::link(path(QStringLiteral("ttyUSB1")), path(QStringLiteral("balance"))));
    const QString folder = path(QStringLiteral("serial/by-id"));
    QCOMPARE(withStableNames({path(QStringLiteral("balance"))}, folder),
             QStringList({path(QStringLiteral("balance")),
                          folder + QStringLiteral("/usb-Maker_Balance_A1-if00-port0")}));
}

void TestDeviceNames::missingFolderAddsNothing()
{
    const QStringList devices = {path(QStringLiteral("ttyUSB0")), QStringLiteral("simulated")};
    QCOMPARE(withStableNames(devices, path(QStringLiteral("no/such/folder"))), devices);
}

QTEST_GUILESS_MAIN(TestDeviceNames)
#include "test_devicenames.moc"
