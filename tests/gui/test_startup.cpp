// Start-up of the main window with the settings store as the user left it.

#include "support/windowrig.h"

#include <QGroupBox>
#include <QLabel>
#include <QTest>

using namespace rz;

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void emptyStoreGivesDefaults();
};

void TestStartup::emptyStoreGivesDefaults()
{
    // Port 1 names a device that does not exist: start-up says nothing and the window comes up.
    test::WindowRig rig(QStringLiteral("/dev/does-not-exist"));
    frmMain &w = rig.load();
    QCOMPARE(rig.port.commPort(), 1);
    QCOMPARE(rig.port.settings(), QStringLiteral("9600,e,7,1"));
    QCOMPARE(rig.port.handshaking(), 0);
    QVERIFY(!rig.port.portOpen());
    QVERIFY(rig.boxes.shown.isEmpty());
    QVERIFY(rig.g.options.mnuForward.isChecked());
    QVERIFY(rig.g.options.mnuDezimalpunkt.isChecked());
    QVERIFY(rig.g.options.mnuF12forPrint.isChecked());
    QCOMPARE(w.lblState->text(), QStringLiteral("No file loaded"));
    QCOMPARE(w.FrameInput->title(), QStringLiteral("Response: 0"));
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
