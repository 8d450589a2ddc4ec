// SPDX-License-Identifier: MIT

// The user's settings store on Windows: the registry branch
// HKEY_CURRENT_USER\Software\Rerezer\Rerezer, one key per section. Under wine it is the test
// prefix's own registry; the branch is emptied before each test.

#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTest>

using namespace rz;

namespace {
// This path is in the native format, so QSettings opens this registry key. Each section the store
// writes becomes a subkey under it, and the store reports its location as this path with a leading
// backslash.
const QString kBranch = QStringLiteral("HKEY_CURRENT_USER\\Software\\Rerezer\\Rerezer");
} // namespace

class TestRegistryStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    // Empties the branch once more after the last test, so no keys stay behind in the registry.
    void cleanupTestCase() { init(); }
    void emptyBranchGivesDefaults();
    void valuesWrittenByHand_data();
    void valuesWrittenByHand();
    void writtenValuesReadBack();
};

void TestRegistryStore::init()
{
    // An empty key removes every value and subkey under the branch. The temporary QSettings is
    // destroyed at the end of the statement, which writes the removal out before the test body
    // runs.
    QSettings(kBranch, QSettings::NativeFormat).remove(QString());
}

void TestRegistryStore::emptyBranchGivesDefaults()
{
    QtSettingsStore store;
    QCOMPARE(store.location(), QStringLiteral("\\") + kBranch);
    // A missing key yields the default passed in, unchanged.
    QCOMPARE(
        store.read(kSectionProperties, QStringLiteral("Settings"), QStringLiteral("9600,E,7,1")),
        QStringLiteral("9600,E,7,1"));
    QCOMPARE(store.read(kSectionPorts, QStringLiteral("Com1"), QString()), QString());
    // Reading makes no key.
    QVERIFY(QSettings(kBranch, QSettings::NativeFormat).childGroups().isEmpty());
}

// What a user or an administrator puts in with regedit or reg add: text values under the
// section's key.
void TestRegistryStore::valuesWrittenByHand_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("settings with commas") << kSectionProperties << "Settings"
                                          << "19200,N,8,1";
    QTest::newRow("a Boolean word") << kSectionProperties << "Forward"
                                    << "False";
    QTest::newRow("port 3 on COM12") << kSectionPorts << "Com3"
                                     << "COM12";
    QTest::newRow("the simulated balance") << kSectionPorts << "Com4"
                                           << "simulated:interval=2000";
    QTest::newRow("a program file on a drive") << kSectionProperties << "FileToProgram"
                                               << "C:\\Firmware\\A1B2C3D4.HEX";
    QTest::newRow("8-bit text") << kSectionProperties << "FileToProgram"
                                << QStringLiteral("D:\\Waagen\\Pr\u00fcfung\\N12.HEX");
}

void TestRegistryStore::valuesWrittenByHand()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    {
        // Scoped so this QSettings is destroyed, and its value written to the registry, before the
        // store opens the branch.
        QSettings branch(kBranch, QSettings::NativeFormat);
        // The slash puts the value under a subkey named after the section.
        branch.setValue(section + QLatin1Char('/') + key, value);
    }
    QtSettingsStore store;
    // The default differs from every row's value, so a store that missed the value fails here.
    QCOMPARE(store.read(section, key, QStringLiteral("default")), value);
}

void TestRegistryStore::writtenValuesReadBack()
{
    {
        // The store lives in its own block, so it is gone before the branch is inspected and the
        // check sees only what it left behind.
        QtSettingsStore store;
        store.write(kSectionProperties, QStringLiteral("Settings"), QStringLiteral("9600,e,7,1"));
        store.write(kSectionProperties, QStringLiteral("CommPort"), QStringLiteral("2"));
        store.write(kSectionPorts, QStringLiteral("Com2"), QStringLiteral("COM7"));
    }
    QSettings branch(kBranch, QSettings::NativeFormat);
    QStringList sections = branch.childGroups();
    sections.sort();
    // Sorted so the order childGroups returns does not matter. There must be exactly one subkey
    // for each section written and nothing else.
    QCOMPARE(sections, (QStringList{kSectionPorts, kSectionProperties}));
    QCOMPARE(branch.value(QStringLiteral("Ports/Com2")).toString(), QStringLiteral("COM7"));

    // A new store reads the values back as written, with the lowercase parity letter unchanged.
    QtSettingsStore again;
    QCOMPARE(again.read(kSectionProperties, QStringLiteral("Settings"), QString()),
             QStringLiteral("9600,e,7,1"));
    QCOMPARE(again.read(kSectionProperties, QStringLiteral("CommPort"), QString()),
             QStringLiteral("2"));
}

QTEST_GUILESS_MAIN(TestRegistryStore)
#include "test_registrystore.moc"
