// SPDX-License-Identifier: MIT

// The Typing Log option: off by default, stored under "TypingLog" when clicked, read back at the
// next start; a file named on the command line turns it on for that run only.

#include "support/windowrig.h"

#include <QAction>
#include <QTest>

using namespace rz;

namespace {
const QString kSection = QStringLiteral("Properties");
const QString kKey = QStringLiteral("TypingLog");
// No port to open: the option has nothing to do with it.
const QString kNoDevice = QStringLiteral("/dev/does-not-exist");
} // namespace

class TestTypingLogOption : public QObject
{
    Q_OBJECT
private slots:
    void offByDefaultAndStoredWhenClicked();
    void storedValueIsReadAtStart_data();
    void storedValueIsReadAtStart();
    void fileForOneRunTurnsItOnWithoutStoring();
};

void TestTypingLogOption::offByDefaultAndStoredWhenClicked()
{
    test::WindowRig rig(kNoDevice);
    frmMain &w = rig.load();
    QVERIFY(!w.menus().typingLog->isChecked());
    QVERIFY(!rig.options.typingLog.isChecked());
    QVERIFY(!rig.store.values.contains(kSection + u'/' + kKey));
    for (const bool expected : {true, false}) {
        w.menus().typingLog->trigger();
        QCOMPARE(rig.options.typingLog.isChecked(), expected);
        QCOMPARE(rig.store.read(kSection, kKey, QString()),
                 expected ? QStringLiteral("True") : QStringLiteral("False"));
    }
}

void TestTypingLogOption::storedValueIsReadAtStart_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("checked");
    QTest::newRow("True") << "True" << true;
    QTest::newRow("False") << "False" << false;
    QTest::newRow("a number") << "1" << true;
    QTest::newRow("no value: the default") << "maybe" << false;
}

void TestTypingLogOption::storedValueIsReadAtStart()
{
    QFETCH(QString, stored);
    QFETCH(bool, checked);
    test::WindowRig rig(kNoDevice);
    rig.store.write(kSection, kKey, stored);
    frmMain &w = rig.load();
    QCOMPARE(rig.options.typingLog.isChecked(), checked);
    QCOMPARE(w.menus().typingLog->isChecked(), checked);
}

void TestTypingLogOption::fileForOneRunTurnsItOnWithoutStoring()
{
    test::WindowRig rig(kNoDevice);
    rig.store.write(kSection, kKey, QStringLiteral("False"));
    rig.run.setTypingLogFile(QStringLiteral("/tmp/run.csv"));
    frmMain &w = rig.load();
    QVERIFY(w.menus().typingLog->isChecked());
    QCOMPARE(rig.store.read(kSection, kKey, QString()), QStringLiteral("False"));
}

QTEST_MAIN(TestTypingLogOption)
#include "test_typinglogoption.moc"
