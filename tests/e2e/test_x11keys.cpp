// SPDX-License-Identifier: MIT

// The X11 keystroke output and print key on a real X server, typing into a real window.

#include "core/keystrokeoutput.h"
#include "e2e/xkeyboard.h"
#include "e2e/xserver.h"
#include "platform/backends.h"
#include "platform/printkeycatcher.h"
#include "serial/systemclock.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QTest>
#include <memory>

using namespace rz;
using e2e::runTool;

namespace {
const QString kXdotool = QStringLiteral("xdotool");
// Every character the forwarding passes.
const QString kNumberCharacters = QStringLiteral("-0123456789.,");
// Key symbol of é: a character the US layout has no key for.
constexpr unsigned long kEacuteKeysym = 0xe9;

// Runs setxkbmap with a single layout name or a comma list such as "us,fr". It is true only when
// the tool exits normally with code 0 within the tool timeout.
bool setLayout(const QString &layout)
{
    return runTool(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layout});
}

// The command is "key", "keydown" or "keyup". Keys may join several names with '+', as in
// "ctrl+shift+F12", which xdotool presses and releases together.
bool xdotoolKey(const QString &command, const QString &keys)
{
    return runTool(kXdotool, {command, keys});
}

// Counts the print key's reports.
struct PrintCounter
{
    SystemClock clock;
    // Each counter builds its own catcher from its own clock. Two counters in one test therefore
    // hold separate grabs, which f12HeldByAnotherProgramIsTaken relies on.
    std::unique_ptr<PrintKeyCatcher> grab = makePrintKeyCatcher(clock);
    int presses = 0;
    PrintKeyCatcher::Result install()
    {
        // The callback captures this. It stays valid because the catcher is a member and is
        // destroyed with the counter.
        return grab->install([this] { ++presses; });
    }
};
} // namespace

class TestX11Keys : public QObject
{
    Q_OBJECT
public:
    // An empty reason lets the tests run. Any other text makes init skip every test with that
    // text.
    explicit TestX11Keys(const QString &skipReason) : m_skipReason(skipReason) {}

private slots:
    void init();
    void cleanup();
    void typesNumbersWhateverTheLayout_data();
    void typesNumbersWhateverTheLayout();
    void keysThatDoNotWaitArriveWithoutALineEnd();
    void heldModifierDoesNotChangeWhatIsTyped_data();
    void heldModifierDoesNotChangeWhatIsTyped();
    void missingCharacterGoesOutOnASpareKey();
    void printKeyIsCaughtAndSwallowed_data();
    void printKeyIsCaughtAndSwallowed();
    void heldPrintKeyReportsEveryRepeat();
    void removedGrabLetsF12Through();
    void f12HeldByAnotherProgramIsTaken();
    void noDisplaySaysWhy_data();
    void noDisplaySaysWhy();

private:
    QString m_skipReason;
    std::unique_ptr<e2e::KeyRecorder> m_window;
};

// Each test starts on the US layout with the recorder window focused, so keystrokes sent by the
// output or by xdotool land in it.
void TestX11Keys::init()
{
    if (!m_skipReason.isEmpty())
        QSKIP(qPrintable(m_skipReason));
    QVERIFY(setLayout(QStringLiteral("us")));
    m_window = std::make_unique<e2e::KeyRecorder>();
    QVERIFY(e2e::focus(*m_window));
}

void TestX11Keys::cleanup()
{
    m_window.reset();
    // The keyboard state is reset only when tests ran. Rows that turned Caps Lock on or loaded
    // another layout must not carry that into the next test.
    if (m_skipReason.isEmpty()) {
        e2e::lockCaps(false);
        setLayout(QStringLiteral("us"));
    }
}

// Group is the index of the layout in force within a comma list. Text is both what is sent and
// what the window must show, followed by a line end.
void TestX11Keys::typesNumbersWhateverTheLayout_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("group");
    QTest::addColumn<bool>("capsLock");
    QTest::addColumn<QString>("text");

    QTest::newRow("US") << "us" << 0 << false << kNumberCharacters;
    // '.' and ',' on other keys than on the US layout.
    QTest::newRow("German") << "de" << 0 << false << kNumberCharacters;
    // AZERTY: the digits need Shift.
    QTest::newRow("French") << "fr" << 0 << false << kNumberCharacters;
    // Caps Lock changes the level some keys give: the letters show it.
    QTest::newRow("French, Caps Lock on") << "fr" << 0 << true << kNumberCharacters + "aZ";
    // With Caps Lock on, 'a' must still arrive lower case and 'Z' upper case. The output has to
    // type the given character, not what Caps Lock would make of the key.
    QTest::newRow("US, Caps Lock on") << "us" << 0 << true << kNumberCharacters + "aZ";
    // Two layouts, the second one in force.
    QTest::newRow("US and French, French in force") << "us,fr" << 1 << false << kNumberCharacters;
    // Here the list is reversed, so group 1 is US, and a French first group must not leak into the
    // result.
    QTest::newRow("French and US, US in force") << "fr,us" << 1 << false << kNumberCharacters;
}

void TestX11Keys::typesNumbersWhateverTheLayout()
{
    QFETCH(QString, layout);
    QFETCH(int, group);
    QFETCH(bool, capsLock);
    QFETCH(QString, text);
    QVERIFY(setLayout(layout));
    QVERIFY(e2e::lockGroup(group));
    QVERIFY(e2e::lockCaps(capsLock));
    SystemClock clock;
    const auto keys = makeKeystrokeOutput(clock);
    QVERIFY2(keys->available(), qPrintable(keys->reason()));

    // Every character goes out in its own call with false. Only the closing {ENTER} is passed with
    // true.
    for (const QChar c : text)
        keys->sendKeys(QString(c), false);
    keys->sendKeys(QStringLiteral("{ENTER}"), true);
    // KeyRecorder turns Return or Enter into '\n'. The US row therefore expects "-0123456789.,\n",
    // 14 characters.
    const QString expected = text + QLatin1Char('\n');
    // The result of the wait is not checked. On a timeout, QCOMPARE shows what did arrive.
    test::waitUntil([&] { return m_window->typed.size() >= expected.size(); });
    QCOMPARE(m_window->typed, expected);
}

void TestX11Keys::keysThatDoNotWaitArriveWithoutALineEnd()
{
    // A piece without a line end (the balance sends the rest later): its characters reach the
    // window, and stay in order with the next piece's, with nothing after them that waits.
    SystemClock clock;
    const auto keys = makeKeystrokeOutput(clock);
    QVERIFY2(keys->available(), qPrintable(keys->reason()));
    for (const QChar c : QStringLiteral("-12.5"))
        keys->sendKeys(QString(c), false);
    // The wait is for exact equality, so a stray character after "-12.5" keeps it false until it
    // times out.
    QVERIFY(test::waitUntil([&] { return m_window->typed == QStringLiteral("-12.5"); }));
    for (const QChar c : QStringLiteral("07"))
        keys->sendKeys(QString(c), false);
    // The two pieces join in order: "-12.5" then "07" gives "-12.507".
    QVERIFY(test::waitUntil([&] { return m_window->typed == QStringLiteral("-12.507"); }));
}

void TestX11Keys::heldModifierDoesNotChangeWhatIsTyped_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("held");
    // The weight that answers Shift+F12 or Ctrl+F12 arrives while the user still holds the keys.
    QTest::newRow("US, Shift") << "us"
                               << "shift";
    QTest::newRow("US, Ctrl") << "us"
                              << "ctrl";
    QTest::newRow("US, Alt") << "us"
                             << "alt";
    QTest::newRow("US, Ctrl and Shift") << "us"
                                        << "ctrl+shift";
    QTest::newRow("French, Shift") << "fr"
                                   << "shift";
    // ISO_Level3_Shift is the key symbol xdotool presses for AltGr on the German layout.
    QTest::newRow("German, AltGr") << "de"
                                   << "ISO_Level3_Shift";
}

void TestX11Keys::heldModifierDoesNotChangeWhatIsTyped()
{
    QFETCH(QString, layout);
    QFETCH(QString, held);
    QVERIFY(setLayout(layout));
    SystemClock clock;
    const auto keys = makeKeystrokeOutput(clock);
    QVERIFY2(keys->available(), qPrintable(keys->reason()));
    // The modifier goes down before the first character and stays down until after {ENTER}, so
    // every character is sent while it is held.
    QVERIFY(runTool(kXdotool, {QStringLiteral("keydown"), held}));
    for (const QChar c : kNumberCharacters)
        keys->sendKeys(QString(c), false);
    keys->sendKeys(QStringLiteral("{ENTER}"), true);
    // The release comes before the comparison. Its result is not checked.
    runTool(kXdotool, {QStringLiteral("keyup"), held});
    const QString expected = kNumberCharacters + QLatin1Char('\n');
    test::waitUntil([&] { return m_window->typed.size() >= expected.size(); });
    QCOMPARE(m_window->typed, expected);
}

void TestX11Keys::missingCharacterGoesOutOnASpareKey()
{
    // This is a precondition: the US layout gives no key the é symbol, so any key found later was
    // borrowed by the output.
    QCOMPARE(e2e::keysWithSymbol(kEacuteKeysym), 0);
    {
        // The inner scope ends the output at its closing brace, before the final count.
        SystemClock clock;
        const auto keys = makeKeystrokeOutput(clock);
        // A single call types é twice with '-' between them. The count below expects one borrowed
        // key, not two.
        keys->sendKeys(QStringLiteral("\u00e9-\u00e9"), true);
        QVERIFY(test::waitUntil([&] { return m_window->typed.size() >= 3; }));
        QCOMPARE(m_window->typed, QStringLiteral("\u00e9-\u00e9"));
        // One key was borrowed for it, and it is given back after a while.
        QCOMPARE(e2e::keysWithSymbol(kEacuteKeysym), 1);
        // The borrowed key must be returned within 10 seconds while the output still exists.
        QVERIFY(test::waitUntil([] { return e2e::keysWithSymbol(kEacuteKeysym) == 0; }, 10000));
        // Still typed after the key went back.
        keys->sendKeys(QStringLiteral("\u00e9"), true);
        QVERIFY(test::waitUntil([&] { return m_window->typed.size() >= 4; }));
        QCOMPARE(m_window->typed, QStringLiteral("\u00e9-\u00e9\u00e9"));
    }
    // Closing the output gives borrowed keys back at once.
    QCOMPARE(e2e::keysWithSymbol(kEacuteKeysym), 0);
}

// Reports counts only what the first press causes. Lock holds lock key names separated by spaces,
// each pressed once to toggle it on.
void TestX11Keys::printKeyIsCaughtAndSwallowed_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("lock");
    QTest::addColumn<int>("reports");

    QTest::newRow("F12") << "F12"
                         << "" << 1;
    QTest::newRow("Shift+F12") << "shift+F12"
                               << "" << 1;
    QTest::newRow("Ctrl+F12") << "ctrl+F12"
                              << "" << 1;
    QTest::newRow("Ctrl+Shift+F12") << "ctrl+shift+F12"
                                    << "" << 1;
    // A system key: swallowed, nothing printed.
    QTest::newRow("Alt+F12") << "alt+F12"
                             << "" << 0;
    QTest::newRow("F12, Num Lock on") << "F12"
                                      << "Num_Lock" << 1;
    QTest::newRow("F12, Caps Lock on") << "F12"
                                       << "Caps_Lock" << 1;
    QTest::newRow("Shift+F12, Num and Caps Lock on") << "shift+F12"
                                                     << "Num_Lock Caps_Lock" << 1;
}

// The catcher is installed before any lock key is toggled, so it must also catch F12 under the
// lock states each row sets.
void TestX11Keys::printKeyIsCaughtAndSwallowed()
{
    QFETCH(QString, keys);
    QFETCH(QString, lock);
    QFETCH(int, reports);
    PrintCounter printKey;
    QCOMPARE(printKey.install(), PrintKeyCatcher::Result::Installed);
    // SkipEmptyParts makes an empty lock column yield no lock presses at all.
    const QStringList locks = lock.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &l : locks)
        QVERIFY(xdotoolKey(QStringLiteral("key"), l));
    // Clearing here keeps the lock key presses out of the recorder, so only keys from the presses
    // below are checked.
    m_window->clear();

    QVERIFY(xdotoolKey(QStringLiteral("key"), keys));
    // A plain F12 after it: once that is reported, the first press has been handled too.
    QVERIFY(xdotoolKey(QStringLiteral("key"), QStringLiteral("F12")));
    // The trailing F12 adds one report. The Alt+F12 row waits for 1 and the F12 row for 2.
    QVERIFY(test::waitUntil([&] { return printKey.presses >= reports + 1; }));
    // The short pause gives a late extra report time to show before the exact comparison.
    QTest::qWait(50);
    QCOMPARE(printKey.presses, reports + 1);
    // Even Alt+F12, which gives no report, must not reach the window.
    QVERIFY(!m_window->keys.contains(Qt::Key_F12));

    // Pressing each lock key again toggles it back off for the tests that follow.
    for (const QString &l : locks)
        QVERIFY(xdotoolKey(QStringLiteral("key"), l));
}

void TestX11Keys::heldPrintKeyReportsEveryRepeat()
{
    PrintCounter printKey;
    QCOMPARE(printKey.install(), PrintKeyCatcher::Result::Installed);
    QVERIFY(xdotoolKey(QStringLiteral("keydown"), QStringLiteral("F12")));
    // Three reports from one keydown can only come from automatic repeats of the held key.
    const bool repeated = test::waitUntil([&] { return printKey.presses >= 3; }, 10000);
    // F12 is released before the result is checked, so a failed wait does not leave it held for
    // later tests.
    QVERIFY(xdotoolKey(QStringLiteral("keyup"), QStringLiteral("F12")));
    QVERIFY(repeated);
    QVERIFY(!m_window->keys.contains(Qt::Key_F12));
}

void TestX11Keys::removedGrabLetsF12Through()
{
    PrintCounter printKey;
    QCOMPARE(printKey.install(), PrintKeyCatcher::Result::Installed);
    // After remove, the same catcher no longer holds the key, so F12 must reach the window and the
    // count stays 0.
    printKey.grab->remove();
    QVERIFY(xdotoolKey(QStringLiteral("key"), QStringLiteral("F12")));
    QVERIFY(test::waitUntil([&] { return m_window->keys.contains(Qt::Key_F12); }));
    QCOMPARE(printKey.presses, 0);

    // And installing again catches it again.
    QCOMPARE(printKey.install(), PrintKeyCatcher::Result::Installed);
    // The earlier F12 is cleared so that the check below sees only the press made under the new
    // grab.
    m_window->clear();
    QVERIFY(xdotoolKey(QStringLiteral("key"), QStringLiteral("F12")));
    QVERIFY(test::waitUntil([&] { return printKey.presses == 1; }));
    QVERIFY(!m_window->keys.contains(Qt::Key_F12));
}

void TestX11Keys::f12HeldByAnotherProgramIsTaken()
{
    PrintCounter first;
    PrintCounter second; // a connection of its own: another program, for the server
    QCOMPARE(first.install(), PrintKeyCatcher::Result::Installed);
    // The second catcher is refused while the first holds the key, and it says why in its reason.
    QCOMPARE(second.install(), PrintKeyCatcher::Result::Taken);
    QVERIFY(second.grab->reason().contains(QStringLiteral("another program")));

    // The refused program has left the other's grab alone.
    QVERIFY(xdotoolKey(QStringLiteral("key"), QStringLiteral("ctrl+F12")));
    QVERIFY(test::waitUntil([&] { return first.presses == 1; }));
    QCOMPARE(second.presses, 0);

    // Removing the first grab frees the key, and the second can then take it.
    first.grab->remove();
    QCOMPARE(second.install(), PrintKeyCatcher::Result::Installed);
    QVERIFY(xdotoolKey(QStringLiteral("key"), QStringLiteral("F12")));
    QVERIFY(test::waitUntil([&] { return second.presses == 1; }));
    // The last F12 went only to the second catcher, so the first stays at its single report.
    QCOMPARE(first.presses, 1);
}

void TestX11Keys::noDisplaySaysWhy_data()
{
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QString>("reasonHolds");
    QTest::addColumn<QString>("printKeyReasonHolds");

    // An empty QByteArray sets WAYLAND_DISPLAY to an empty value, so only the X path is left and
    // DISPLAY is missing.
    QTest::newRow("no display at all") << QByteArray() << "DISPLAY is not set"
                                       << "DISPLAY is not set";
    // A Wayland session takes the Wayland backends, X or not; here its compositor is not there.
    QTest::newRow("Wayland, compositor gone")
        << QByteArray("/nonexistent/wayland-0") << "Wayland compositor"
        << "rerezer --print";
}

void TestX11Keys::noDisplaySaysWhy()
{
    QFETCH(QByteArray, wayland);
    QFETCH(QString, reasonHolds);
    QFETCH(QString, printKeyReasonHolds);
    // Both variables are saved so they can be restored right after the backends are made.
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray oldWayland = qgetenv("WAYLAND_DISPLAY");
    qunsetenv("DISPLAY");
    qputenv("WAYLAND_DISPLAY", wayland);
    SystemClock clock;
    const auto keys = makeKeystrokeOutput(clock);
    const auto printKey = makePrintKeyCatcher(clock);
    // The environment is put back before any assertion can end the test early. The backends made
    // above keep what they found without a display.
    qputenv("DISPLAY", display);
    qputenv("WAYLAND_DISPLAY", oldWayland);

    QVERIFY(!keys->available());
    QVERIFY2(keys->reason().contains(reasonHolds), qPrintable(keys->reason()));
    // An unavailable output throws KeystrokeError on sendKeys instead of typing nothing.
    QVERIFY_THROWS_EXCEPTION(KeystrokeError, keys->sendKeys(QStringLiteral("1"), true));
    // Where a session bus is at hand, the portal's answer comes later.
    QCOMPARE(test::installPrintKey(*printKey, [] {}), PrintKeyCatcher::Result::Failed);
    QVERIFY2(printKey->reason().contains(printKeyReasonHolds), qPrintable(printKey->reason()));
    printKey->remove();
}

RZ_E2E_MAIN(TestX11Keys)
#include "test_x11keys.moc"
