// SPDX-License-Identifier: MIT

// The print key in the main window: the hook at start-up, the option's switch, F12 sending the
// print command to the balance, closing. The key itself comes from a fake grab here; the real
// one is the end-to-end tests' subject.

#include "support/windowrig.h"

#include <QTest>

using namespace rz;

Q_DECLARE_METATYPE(rz::PrintKeyCatcher::Result)

namespace {
const QString kTwiceText =
    QStringLiteral("Don't hook WH_KEYBOARD_LL twice or you will be unable to unhook it.");

// The main window on a balance, with F12 for Print stored as given (empty: not stored).
struct PrintRig
{
    explicit PrintRig(const QString &stored = QString(),
                      PrintKeyCatcher::Result result = PrintKeyCatcher::Result::Installed)
    {
        if (!stored.isEmpty())
            rig.store.write(QStringLiteral("Properties"), QStringLiteral("F12forPrint"), stored);
        rig.store.write(QStringLiteral("Properties"), QStringLiteral("Settings"),
                        QStringLiteral("9600,N,8,1"));
        rig.printKeyCatcher.result = result;
        rig.load();
    }

    std::unique_ptr<sim::PtyBalance> balance = test::makeBalance();
    test::WindowRig rig{balance->slavePath()};
};

// Sends a marker on the line after whatever the program sent before and waits for it: the line
// keeps the order of the bytes, so the balance has then received all that came before it. True
// when nothing came before it.
bool markerArrivesAlone(PrintRig &p)
{
    const QByteArray marker = QByteArrayLiteral("MARKER");
    if (!p.rig.receiveHandler.SendText(marker))
        return false;
    return test::waitUntil([&] { return p.balance->received().endsWith(marker); }) &&
           p.balance->received() == marker;
}
} // namespace

class TestPrintKey : public QObject
{
    Q_OBJECT
private slots:
    void startUpInstallsWhenTheOptionIsOn_data();
    void startUpInstallsWhenTheOptionIsOn();
    void f12SendsThePrintCommand();
    void heldF12SendsOneCommandPerKeyDown();
    void switchingTheOptionRemovesAndInstalls();
    void installingTwiceIsRefused();
    void f12TakenByAnotherProgramIsTold();
    void failedInstallationIsNotReported();
    void desktopThatAnswersLater_data();
    void desktopThatAnswersLater();
    void closingRemovesTheHook();
};

void TestPrintKey::startUpInstallsWhenTheOptionIsOn_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("installed");

    QTest::newRow("not stored") << "" << true;
    QTest::newRow("True") << "True" << true;
    QTest::newRow("False") << "False" << false;
    QTest::newRow("does not convert") << "maybe" << true;
}

void TestPrintKey::startUpInstallsWhenTheOptionIsOn()
{
    QFETCH(QString, stored);
    QFETCH(bool, installed);
    PrintRig p(stored);
    QCOMPARE(p.rig.printKey.installed, installed);
    QCOMPARE(p.rig.printKeyCatcher.installs, installed ? 1 : 0);
    QCOMPARE(p.rig.printKey.hook_key, installed ? PrintKey::kVkF12 : 0u);
    QVERIFY(p.rig.boxes.shown.isEmpty());
}

void TestPrintKey::f12SendsThePrintCommand()
{
    PrintRig p;
    p.rig.printKeyCatcher.press();
    QVERIFY(test::waitUntil([&] { return p.balance->received() == "PRT\r\n"; }));
    // The balance answers with a weight, which is typed like any other.
    QVERIFY(test::waitUntil([&] { return p.rig.keystrokes.keys.contains("{ENTER}"); }));

    // Without the hook, the notification sends nothing: a marker sent after it reaches the
    // balance alone.
    p.rig.printKey.UnhookKeyboard();
    p.balance->clearReceived();
    p.rig.window->menus().HookAction();
    QVERIFY(markerArrivesAlone(p));
}

void TestPrintKey::heldF12SendsOneCommandPerKeyDown()
{
    PrintRig p;
    for (int i = 0; i < 3; ++i)
        p.rig.printKeyCatcher.press();
    QVERIFY(test::waitUntil([&] { return p.balance->received().size() >= 15; }));
    QCOMPARE(p.balance->received(), QByteArray("PRT\r\nPRT\r\nPRT\r\n"));
}

void TestPrintKey::switchingTheOptionRemovesAndInstalls()
{
    PrintRig p;
    p.rig.window->menus().setPrintKey(false);
    QVERIFY(!p.rig.printKey.installed);
    QCOMPARE(p.rig.printKeyCatcher.removals, 1);
    p.rig.printKeyCatcher.press();
    QVERIFY(markerArrivesAlone(p));
    p.balance->clearReceived();

    // A fresh hook, without the warning.
    p.rig.window->menus().setPrintKey(true);
    QVERIFY(p.rig.printKey.installed);
    QCOMPARE(p.rig.printKeyCatcher.installs, 2);
    QVERIFY(p.rig.boxes.shown.isEmpty());
    p.rig.printKeyCatcher.press();
    QVERIFY(test::waitUntil([&] { return p.balance->received() == "PRT\r\n"; }));
}

void TestPrintKey::installingTwiceIsRefused()
{
    PrintRig p;
    p.rig.window->menus().setPrintKey(true);
    QCOMPARE(p.rig.boxes.shown.size(), 1);
    const auto &box = p.rig.boxes.shown.first();
    QCOMPARE(box.text, kTwiceText);
    QCOMPARE(box.title, QStringLiteral("Rerezer"));
    QCOMPARE(box.icon, MessageBoxes::Icon::None);
    QCOMPARE(box.buttons, MessageBoxes::Buttons::Ok);
    // The hook in place stays.
    QCOMPARE(p.rig.printKeyCatcher.installs, 1);
    QVERIFY(p.rig.printKey.installed);
    QVERIFY(p.rig.options.f12ForPrint.isChecked());
}

void TestPrintKey::f12TakenByAnotherProgramIsTold()
{
    PrintRig p(QStringLiteral("True"), PrintKeyCatcher::Result::Taken);
    // Not during start-up: once the program runs.
    QVERIFY(p.rig.boxes.shown.isEmpty());
    QTRY_COMPARE(p.rig.boxes.shown.size(), 1);
    QCOMPARE(p.rig.boxes.shown.first().icon, MessageBoxes::Icon::Warning);
    QVERIFY(p.rig.boxes.shown.first().text.contains(QStringLiteral("another program")));
    QVERIFY(!p.rig.options.f12ForPrint.isChecked());
    QVERIFY(!p.rig.printKey.installed);
    // The stored choice stays for the next run, when F12 may be free.
    QCOMPARE(p.rig.store.values.value(QStringLiteral("Properties/F12forPrint")),
             QStringLiteral("True"));

    // Trying again once the key is free works, without the warning about installing twice.
    p.rig.printKeyCatcher.result = PrintKeyCatcher::Result::Installed;
    p.rig.options.f12ForPrint.setChecked(true);
    p.rig.window->menus().setPrintKey(true);
    QVERIFY(p.rig.printKey.installed);
    QCOMPARE(p.rig.boxes.shown.size(), 1);
}

void TestPrintKey::failedInstallationIsNotReported()
{
    PrintRig p(QStringLiteral("True"), PrintKeyCatcher::Result::Failed);
    QVERIFY(p.rig.boxes.shown.isEmpty());
    QVERIFY(p.rig.printKey.installed);
    QVERIFY(p.rig.options.f12ForPrint.isChecked());
}

void TestPrintKey::desktopThatAnswersLater_data()
{
    QTest::addColumn<PrintKeyCatcher::Result>("answer");
    QTest::addColumn<bool>("prints");
    QTest::addColumn<bool>("told");

    QTest::newRow("bound") << PrintKeyCatcher::Result::Installed << true << false;
    QTest::newRow("refused") << PrintKeyCatcher::Result::Failed << false << false;
    QTest::newRow("held by another program") << PrintKeyCatcher::Result::Taken << false << true;
}

// Start-up does not wait for the desktop: the hook counts as installed while it is being asked,
// and its answer is met when it comes as one that came at once.
void TestPrintKey::desktopThatAnswersLater()
{
    QFETCH(PrintKeyCatcher::Result, answer);
    QFETCH(bool, prints);
    QFETCH(bool, told);
    PrintRig p(QStringLiteral("True"), PrintKeyCatcher::Result::Pending);
    QVERIFY(p.rig.printKey.installed);
    QCOMPARE(p.rig.printKey.lastResult(), PrintKeyCatcher::Result::Pending);

    p.rig.printKeyCatcher.settle(answer);
    QCOMPARE(p.rig.printKey.lastResult(), answer);
    if (prints) {
        p.rig.printKeyCatcher.press();
        QTRY_COMPARE(p.balance->received(), QByteArrayLiteral("PRT\r\n"));
    }
    if (told) {
        QTRY_COMPARE(p.rig.boxes.shown.size(), 1);
        QVERIFY(p.rig.boxes.shown.first().text.contains(QStringLiteral("another program")));
    } else {
        QCOMPARE(p.rig.boxes.shown.size(), 0);
    }
    QCOMPARE(p.rig.options.f12ForPrint.isChecked(), !told);
    QCOMPARE(p.rig.printKey.installed, !told);
}

void TestPrintKey::closingRemovesTheHook()
{
    PrintRig p;
    p.rig.window->close();
    QVERIFY(!p.rig.printKey.installed);
    QCOMPARE(p.rig.printKeyCatcher.removals, 1);
    QVERIFY(!p.rig.printKeyCatcher.installed);
}

QTEST_MAIN(TestPrintKey)
#include "test_printkey.moc"
