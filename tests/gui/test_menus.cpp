// SPDX-License-Identifier: MIT

// The menu bar of the main window: its items, the stored options, the service toggles and the
// commands that open the Interface Properties dialog and the About box.

#include "app/frmabout.h"
#include "app/frmproperties.h"
#include "support/windowrig.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <type_traits>

using namespace rz;

// The window reads the options; the menus and start-up, handed them writable, change them.
static_assert(std::is_same_v<decltype(MainServices::options), const MenuOptions &>);
// Compilation fails if MainMenus can ever be built from a window and a read-only MenuOptions, so
// the menus stay on the writable side of the rule stated above.
static_assert(!std::is_constructible_v<MainMenus, frmMain &, const MenuOptions &>);

using MenuItem = QAction *MainMenus::*;
using OptionMember = Option MenuOptions::*;
// Registering both member-pointer types lets them be QTest columns, so one data row can name which
// MainMenus item and which MenuOptions field it checks, read back by QFETCH and applied with .*.
Q_DECLARE_METATYPE(MenuItem)
Q_DECLARE_METATYPE(OptionMember)

namespace {
// A device that does not exist: the window comes up with the port closed.
const QString kNoDevice = QStringLiteral("/dev/does-not-exist");

// Every item of the menu bar in display order, each submenu's items after its own.
QList<QAction *> menuBarItems(frmMain &w)
{
    QList<QAction *> items;
    // Only one level is flattened: a top item is followed by the actions of its own menu. The
    // positions in menuBarAtStart_data and the count of 33 in menuBarHoldsNothingElse both rest on
    // this order.
    for (QAction *top : w.menuBar()->actions()) {
        items.append(top);
        if (top->menu())
            items.append(top->menu()->actions());
    }
    return items;
}

// Sends every pending deferred-delete event at once. A dialog closed with deleteLater is therefore
// gone before the next check, and a QPointer to it reads null.
void deleteClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

// Each private slot runs as one test, and a slot ending in _data supplies the rows for the slot of
// the same name. initTestCase and cleanupTestCase run once, before and after all of them.
class TestMenus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void menuBarAtStart_data();
    void menuBarAtStart();
    void menuBarHoldsNothingElse();

    void storedToggles_data();
    void storedToggles();
    void printKeyTakenStoresFalse();
    void marksFollowTheirOptions();
    void serviceToggles_data();
    void serviceToggles();
    void watchEventsAndWatchReceive();
    void clearResponseAndClearWatch();

    void interfaceClearsResponseWhileDialogIsOpen();
    void exitClosesTheWindow();
    void aboutBox();
    void aboutBoxCloses_data();
    void aboutBoxCloses();

private:
    // One started window is shared by the two read-only menu-bar tests. Every test that triggers
    // items builds its own WindowRig, so its clicks and stored values cannot reach another test.
    std::unique_ptr<test::WindowRig> m_started;
};

void TestMenus::initTestCase()
{
    // The device path does not exist, so the window comes up with the port closed. load then runs
    // start-up once for the shared tests.
    m_started = std::make_unique<test::WindowRig>(kNoDevice);
    m_started->load();
}

void TestMenus::cleanupTestCase()
{
    // Destroys the rig and the window it owns while the application object still exists.
    m_started.reset();
}

void TestMenus::menuBarAtStart_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<MenuItem>("member");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("enabled");
    // "" for an item without a check mark, else "on" or "off" after start with an empty store.
    QTest::addColumn<QString>("mark");

    // Each row's position is its index in menuBarItems, because the lambda uses the counter and
    // then increments it. Rows must therefore be added in display order: mnuFile gets 0, mnuNew 1,
    // and mnuAbout 32, which makes 33 rows.
    int position = 0;
    const auto item = [&position](const char *name, MenuItem member, const char *caption,
                                  bool shown, bool enabled, const char *mark = "") {
        // The row name doubles as the expected objectName, compared at 163 through currentDataTag.
        QTest::newRow(name) << position++ << member << QString::fromLatin1(caption) << shown
                            << enabled << QString::fromLatin1(mark);
    };
    item("mnuFile", &MainMenus::file, "&File", true, true);
    item("mnuNew", &MainMenus::newFile, "&New", true, true);
    item("mnuOpen", &MainMenus::open, "&Open", true, true);
    item("mnuSave", &MainMenus::save, "&Save", true, true);
    item("mnuSaveAs", &MainMenus::saveAs, "Save &As", true, true);
    // Separator rows use "-" as their caption. Their text is never compared; only isSeparator is
    // checked.
    item("mnuFile_spacer0", &MainMenus::fileSeparator, "-", true, true);
    item("mnuExit", &MainMenus::exit, "E&xit", true, true);
    // Enabled by the start-up sequence, never shown.
    item("mnuUpdate", &MainMenus::updateBalance, "&Update Balance", false, true);
    item("mnuLoad", &MainMenus::loadProgram, "&Load program", true, true);
    item("mnuDownload", &MainMenus::download, "&Donwload into balance", true, true);
    item("mnuInterface", &MainMenus::interfaceProperties, "&Interface", true, true);
    item("mnuFromat", &MainMenus::format, "&Format", true, true);
    item("mnuDezimalpunkt", &MainMenus::decimalPoint, "Decimal - &Point", true, true, "on");
    item("mnuOptions", &MainMenus::options, "&Options", true, true);
    item("mnuNoCRLF", &MainMenus::noCrLf, "Send - &NoCRLF", false, false, "off");
    item("mnuStartESC", &MainMenus::startEsc, "Send - &StartESC", false, false, "off");
    item("mnuSendZero", &MainMenus::sendZero, "Send - &Zero", false, false, "off");
    item("mnuModeBinary", &MainMenus::binaryMode, "Mode - &Binary", false, false, "off");
    item("mnuNewlineStx", &MainMenus::newLineStx, "New Line &STX ", false, false, "off");
    item("mnuWatchEvents", &MainMenus::watchEvents, "Watch &Events", false, false, "off");
    item("mnuWatchReceive", &MainMenus::watchReceive, "Watch &Receive", false, false, "off");
    item("mnuTestmode", &MainMenus::testMode, "&Testmode", false, false, "off");
    item("mnuForward", &MainMenus::forward, "&Forward", true, true, "on");
    item("mnuSendkeys_tab", &MainMenus::insertTabs, "Insert &TABs", false, false);
    item("mnuWatchkeys", &MainMenus::watchKeys, "&Watch Keys", false, false, "off");
    item("mnuOptions_spacer3", &MainMenus::optionsSeparator, "-", true, true);
    item("mnuF12forPrint", &MainMenus::f12ForPrint, "&F12 for Print", true, true, "on");
    item("mnuTypingLog", &MainMenus::typingLog, "Typing &Log", true, true, "off");
    item("mnuGetStableWeights", &MainMenus::stableWeightsOnly, "Stable &Weights only", false, false,
         "off");
    item("mnuWindows", &MainMenus::windows, "&Windows", false, false);
    item("mnuClearResponse", &MainMenus::clearResponse, "Clear &Response", true, true);
    item("mnuClearWatch", &MainMenus::clearWatch, "Clear &Watch", true, true);
    item("mnuAbout", &MainMenus::about, "About", true, true);
}

void TestMenus::menuBarAtStart()
{
    QFETCH(int, position);
    QFETCH(MenuItem, member);
    QFETCH(QString, caption);
    QFETCH(bool, shown);
    QFETCH(bool, enabled);
    QFETCH(QString, mark);

    frmMain &w = *m_started->window;
    const QList<QAction *> items = menuBarItems(w);
    // Guards the index, so a bar with fewer items fails here instead of reading past the list.
    QVERIFY(position < items.size());
    QAction *item = items[position];
    // Checks identity, not just text: the action at this position must be the very pointer held in
    // the MainMenus member named by the row.
    QCOMPARE(item, w.menus().*member);
    QCOMPARE(item->objectName(), QString::fromLatin1(QTest::currentDataTag()));
    if (caption == QLatin1String("-"))
        QVERIFY(item->isSeparator());
    else
        QCOMPARE(item->text(), caption);
    QCOMPARE(item->isVisible(), shown);
    // Qt reports a hidden item as disabled; the item's own enabled state shows once it is shown.
    item->setVisible(true);
    QCOMPARE(item->isEnabled(), enabled);
    // Restores the start-up visibility. The shared window must stay as start-up left it for the
    // rows after this one.
    item->setVisible(shown);
    // No item of the menu bar carries a shortcut.
    QVERIFY(item->shortcut().isEmpty());
    QCOMPARE(item->isCheckable(), !mark.isEmpty());
    if (!mark.isEmpty())
        QCOMPARE(item->isChecked(), mark == QLatin1String("on"));
}

void TestMenus::menuBarHoldsNothingElse()
{
    // Equals the number of rows in menuBarAtStart_data. An extra item would pass every row there,
    // so it is caught only by this count.
    QCOMPARE(menuBarItems(*m_started->window).size(), 33);
}

void TestMenus::storedToggles_data()
{
    // Covers the three items whose clicks are written to the store under the Properties group,
    // each with its own key.
    QTest::addColumn<MenuItem>("member");
    QTest::addColumn<OptionMember>("option");
    QTest::addColumn<QString>("key");

    QTest::newRow("Forward") << &MainMenus::forward << &MenuOptions::forward
                             << QStringLiteral("Forward");
    QTest::newRow("Decimal - Point")
        << &MainMenus::decimalPoint << &MenuOptions::decimalPoint << QStringLiteral("Dezimalpunkt");
    QTest::newRow("F12 for Print")
        << &MainMenus::f12ForPrint << &MenuOptions::f12ForPrint << QStringLiteral("F12forPrint");
}

void TestMenus::storedToggles()
{
    QFETCH(MenuItem, member);
    QFETCH(OptionMember, option);
    QFETCH(QString, key);

    test::WindowRig rig(kNoDevice);
    frmMain &w = rig.load();
    // Only the F12 row also checks that the print-key hooks follow the mark.
    const bool isPrintKey = member == &MainMenus::f12ForPrint;
    // The store starts empty, so the checked start state comes from defaults, not from a stored
    // value.
    QVERIFY(!rig.store.values.contains(QStringLiteral("Properties/") + key));

    // From the default (checked): False, then True.
    for (const bool expected : {false, true}) {
        (w.menus().*member)->trigger();
        QCOMPARE((w.menus().*member)->isChecked(), expected);
        QCOMPARE((rig.options.*option).isChecked(), expected);
        // Values are stored as the strings "True" and "False". A key that was never written would
        // read as the empty default and fail.
        QCOMPARE(rig.store.read(QStringLiteral("Properties"), key, QString()),
                 expected ? QStringLiteral("True") : QStringLiteral("False"));
        if (isPrintKey) {
            QCOMPARE(rig.printKey.installed, expected);
            QCOMPARE(rig.printKeyCatcher.installed, expected);
        }
    }
    // Forward switched on again lets a desktop that refused typing be asked again.
    QCOMPARE(rig.keystrokes.retries, member == &MainMenus::forward ? 1 : 0);
    // None of these toggles shows a message box when it succeeds.
    QVERIFY(rig.boxes.shown.isEmpty());
}

void TestMenus::printKeyTakenStoresFalse()
{
    test::WindowRig rig(kNoDevice);
    frmMain &w = rig.load();
    // The first trigger turns F12 off from its checked default, which stores "False" and sets up
    // the next step.
    w.menus().f12ForPrint->trigger();
    QCOMPARE(rig.store.read(QStringLiteral("Properties"), QStringLiteral("F12forPrint"), QString()),
             QStringLiteral("False"));

    // Another program holds F12: the mark does not stay on, and the store says so.
    rig.printKeyCatcher.result = PrintKeyCatcher::Result::Taken;
    // This trigger would switch F12 back on, but the catcher now reports the key as taken.
    w.menus().f12ForPrint->trigger();
    QVERIFY(!w.menus().f12ForPrint->isChecked());
    QVERIFY(!rig.options.f12ForPrint.isChecked());
    QCOMPARE(rig.store.read(QStringLiteral("Properties"), QStringLiteral("F12forPrint"), QString()),
             QStringLiteral("False"));
    // Exactly one message box is shown, for the taken key.
    QCOMPARE(rig.boxes.shown.size(), 1);
}

void TestMenus::marksFollowTheirOptions()
{
    test::WindowRig rig(kNoDevice);
    rig.store.write(QStringLiteral("Properties"), QStringLiteral("Dezimalpunkt"),
                    QStringLiteral("False"));
    // The stored "False" is read during load and unchecks Decimal - Point. Forward has no stored
    // value, so it keeps its checked default.
    frmMain &w = rig.load();
    QVERIFY(!w.menus().decimalPoint->isChecked());
    QVERIFY(w.menus().forward->isChecked());

    // Procedures set the options (the "F<" switch sets Forward); the menu shows them.
    rig.options.forward.setChecked(false);
    QVERIFY(!w.menus().forward->isChecked());
    // The link works both ways: setting the menu mark directly changes the option too.
    w.menus().forward->setChecked(true);
    QVERIFY(rig.options.forward.isChecked());
    // Neither is a click: nothing is stored.
    QVERIFY(!rig.store.values.contains(QStringLiteral("Properties/Forward")));
}

void TestMenus::serviceToggles_data()
{
    QTest::addColumn<MenuItem>("member");
    QTest::addColumn<OptionMember>("option");

    // Each of these items is hidden and disabled at start and starts unchecked, which is why the
    // loop below expects true first.
    QTest::newRow("Send - NoCRLF") << &MainMenus::noCrLf << &MenuOptions::noCrLf;
    QTest::newRow("Send - StartESC") << &MainMenus::startEsc << &MenuOptions::startEsc;
    QTest::newRow("Send - Zero") << &MainMenus::sendZero << &MenuOptions::sendZero;
    QTest::newRow("Mode - Binary") << &MainMenus::binaryMode << &MenuOptions::binaryMode;
    QTest::newRow("New Line STX") << &MainMenus::newLineStx << &MenuOptions::newLineStx;
    QTest::newRow("Testmode") << &MainMenus::testMode << &MenuOptions::testMode;
    QTest::newRow("Watch Keys") << &MainMenus::watchKeys << &MenuOptions::watchKeys;
    QTest::newRow("Stable Weights only")
        << &MainMenus::stableWeightsOnly << &MenuOptions::stableWeightsOnly;
}

void TestMenus::serviceToggles()
{
    QFETCH(MenuItem, member);
    QFETCH(OptionMember, option);

    test::WindowRig rig(kNoDevice);
    frmMain &w = rig.load();
    // Response text and a received count are put in place first. The checks after the loop can
    // then show that a plain toggle leaves them untouched, unlike Watch Receive.
    rig.log.response().append("12.5 g\r\n");
    rig.log.countReceived(8);
    const auto storedBefore = rig.store.values;

    // Hidden and disabled, but the code reaches them: a plain toggle changes its mark only.
    for (const bool expected : {true, false}) {
        // clickMenuItem is used instead of trigger, and it reaches items that are hidden and
        // disabled.
        w.menus().clickMenuItem(w.menus().*member);
        QCOMPARE((rig.options.*option).isChecked(), expected);
        QCOMPARE((w.menus().*member)->isChecked(), expected);
    }
    // The whole store is compared, so none of these toggles may write any key.
    QCOMPARE(rig.store.values, storedBefore);
    QCOMPARE(rig.log.receivedCount(), 8);
    // Toggling one option leaves Watch Events, an unrelated option, off.
    QVERIFY(!rig.options.watchEvents.isChecked());
}

void TestMenus::watchEventsAndWatchReceive()
{
    test::WindowRig rig(kNoDevice);
    frmMain &w = rig.load();

    // Watch Events toggles on and then off through two clicks.
    w.menus().clickMenuItem(w.menus().watchEvents);
    QVERIFY(rig.options.watchEvents.isChecked());
    QVERIFY(rig.options.watchEvents.isChecked());
    w.menus().clickMenuItem(w.menus().watchEvents);
    QVERIFY(!rig.options.watchEvents.isChecked());

    // Text and a count of 8 are in place before the click, so the clearing done by Watch Receive
    // can be seen.
    rig.log.response().append("12.5 g\r\n");
    rig.log.countReceived(8);
    w.menus().clickMenuItem(w.menus().watchReceive);
    QVERIFY(rig.options.watchReceive.isChecked());
    QVERIFY(rig.log.response().isEmpty());
    // Switching Watch Receive on resets the received count from 8 to 0.
    QCOMPARE(rig.log.receivedCount(), 0);
    // The watch pane keeps its place: hidden.
    QVERIFY(w.watchFrame->isHidden());
}

void TestMenus::clearResponseAndClearWatch()
{
    test::WindowRig rig(kNoDevice);
    frmMain &w = rig.load();
    rig.log.response().append("12.5 g\r\n");
    rig.log.countReceived(8);
    // The caption is changed first, so the comparison with "Response: 0" at 338 shows that Clear
    // Response rewrote it.
    rig.captions.showLongResponseCaption();
    rig.log.watch().append("31 32 2E 35");
    // Confirms the watch pane really shows the appended text before it is cleared.
    QVERIFY(!w.watchEdit->toPlainText().isEmpty());

    w.menus().clickMenuItem(w.menus().clearWatch);
    QVERIFY(rig.log.watch().isEmpty());
    QVERIFY(w.watchEdit->toPlainText().isEmpty());
    // Clear Watch leaves the response side alone: the count is still 8.
    QCOMPARE(rig.log.receivedCount(), 8);

    w.menus().clickMenuItem(w.menus().clearResponse);
    QVERIFY(rig.log.response().isEmpty());
    QCOMPARE(w.responseFrame->title(), QStringLiteral("Response: 0"));
}

void TestMenus::interfaceClearsResponseWhileDialogIsOpen()
{
    test::WindowRig rig(kNoDevice);
    frmMain &w = rig.load();
    rig.log.response().append("12.5 g\r\n");
    rig.log.countReceived(8);
    rig.captions.showLongResponseCaption();

    w.menus().interfaceProperties->trigger();
    // The QPointer turns null once the dialog is deleted, which 369 relies on.
    QPointer<frmProperties> dialog = w.menus().propertiesDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // The dialog is modeless, so the main window keeps working while it is open.
    QVERIFY(!dialog->isModal());
    QVERIFY(rig.log.response().isEmpty());
    QCOMPARE(rig.log.receivedCount(), 0);
    QCOMPARE(w.responseFrame->title(), QStringLiteral("Response: 0"));

    // Shown again while open: the same dialog, with the user's choices still in it.
    dialog->cboSpeed->setCurrentText(QStringLiteral("300"));
    w.menus().interfaceProperties->trigger();
    QCOMPARE(w.menus().propertiesDialog(), dialog.data());
    // Only one frmProperties child exists, so the second trigger built no new dialog.
    QCOMPARE(w.findChildren<frmProperties *>().size(), 1);
    QCOMPARE(dialog->cboSpeed->currentText(), QStringLiteral("300"));
    QCOMPARE(dialog->cboPort->count(), 32);

    // Closed, it goes; the next one loads afresh from the component.
    dialog->cmdCancel->click();
    // Cancel only schedules the deletion. Flushing it here lets the QPointer go null right away.
    deleteClosedWindows();
    QVERIFY(!dialog);
    // The port settings change after the dialog is gone. The new dialog must show 19200 from
    // "19200,n,8,1" and not the 300 chosen earlier, which proves its values are read again.
    rig.port.setSettings(QStringLiteral("19200,n,8,1"));
    w.menus().interfaceProperties->trigger();
    QVERIFY(w.menus().propertiesDialog());
    QCOMPARE(w.menus().propertiesDialog()->cboSpeed->currentText(), QStringLiteral("19200"));
}

void TestMenus::exitClosesTheWindow()
{
    test::WindowRig rig(kNoDevice);
    frmMain &w = rig.load();
    w.show();
    // The window must be shown and exposed first. Otherwise the isVisible check after Exit would
    // pass without Exit doing anything.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.menus().exit->trigger();
    QVERIFY(!w.isVisible());
}

void TestMenus::aboutBox()
{
    test::WindowRig rig(kNoDevice);
    frmMain &w = rig.load();
    // Start-up tells the box which backend types and which catches F12.
    const QString note = QStringLiteral("Typing: through X.\nF12: caught through Y.");
    // The note is set before the box opens and must appear verbatim in lblPlatform.
    w.menus().setPlatformNote(note);
    w.menus().about->trigger();
    QPointer<frmAbout> box = w.menus().aboutBox();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY(!box->isModal());
    QCOMPARE(box->lblPlatform->text(), note);
    QVERIFY(box->lblPlatform->isVisible());
    // Below the OK button, inside the box.
    QVERIFY(box->lblPlatform->geometry().top() > box->cmdOK->geometry().bottom());
    QVERIFY(box->rect().contains(box->lblPlatform->geometry()));
    QCOMPARE(box->windowTitle(), QStringLiteral("About Rerezer"));
    QCOMPARE(box->lblTitle->text(), QStringLiteral("Rerezer"));
    // REREZER_VERSION is a string literal joined to "Version " at compile time. The next line
    // requires it to be three dot-separated numbers.
    QCOMPARE(box->lblVersion->text(), QStringLiteral("Version " REREZER_VERSION));
    QVERIFY(box->lblVersion->text().contains(QRegularExpression("^Version \\d+\\.\\d+\\.\\d+$")));
    QCOMPARE(box->lblDescription->text(), QStringLiteral(REREZER_DESCRIPTION));
    QCOMPARE(box->lblCopyright->text(), QStringLiteral(REREZER_COPYRIGHT));
    // Equal minimum and maximum sizes mean the box cannot be resized.
    QCOMPARE(box->minimumSize(), box->maximumSize());
    // versionText only prefixes the given text: "3.4.5" becomes "Version 3.4.5".
    QCOMPARE(frmAbout::versionText(QStringLiteral("3.4.5")), QStringLiteral("Version 3.4.5"));

    w.menus().about->trigger();
    // A second trigger brings back the same box instead of opening another.
    QCOMPARE(w.menus().aboutBox(), box.data());
    QCOMPARE(w.findChildren<frmAbout *>().size(), 1);
}

void TestMenus::aboutBoxCloses_data()
{
    // Zero works as the marker for a mouse click because every Qt key code used here is nonzero.
    QTest::addColumn<int>("key"); // 0: a click on OK
    QTest::newRow("OK") << 0;
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void TestMenus::aboutBoxCloses()
{
    QFETCH(int, key);
    test::WindowRig rig(kNoDevice);
    frmMain &w = rig.load();
    w.show();
    w.menus().about->trigger();
    QPointer<frmAbout> box = w.menus().aboutBox();
    // The key or click is sent only once the box is exposed, so the events reach a shown window.
    QVERIFY(QTest::qWaitForWindowExposed(box));
    if (key == 0)
        QTest::mouseClick(box->cmdOK, Qt::LeftButton);
    else
        QTest::keyClick(box, Qt::Key(key));
    // The box may already be deleted at this point, so being null or hidden both pass.
    QVERIFY(!box || !box->isVisible());
    deleteClosedWindows();
    QVERIFY(!box);
    // Closing the About box leaves the main window open.
    QVERIFY(w.isVisible());
}

// Creates the application object the widgets need, then runs every slot of TestMenus.
QTEST_MAIN(TestMenus)
#include "test_menus.moc"
