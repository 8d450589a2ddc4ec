// SPDX-License-Identifier: MIT

// The Wayland backends on their own, in the test's process, against a headless sway: a
// compositor that goes away ends typing with a reason (never the program), and an F12 binding
// of the user's own in sway's configuration is left alone and reported as taken.

#include "core/keystrokeoutput.h"
#include "platform/printkeycatcher.h"
#include "platform/wayland/swayprintkey.h"
#include "platform/wayland/virtualkeyboard.h"
#include "support/testsupport.h"
#include "wayland/swaysession.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>

using namespace rz;

Q_DECLARE_METATYPE(rz::PrintKeyCatcher::Result)

class TestWaylandBackends : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void compositorGoneEndsTypingWithAReason();
    void noCompositorNoTyping();
    void printKey_data();
    void printKey();

private:
    std::unique_ptr<wl::SwaySession> m_session;
};

void TestWaylandBackends::init()
{
    const QString missing = wl::SwaySession::missingTool();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
}

void TestWaylandBackends::compositorGoneEndsTypingWithAReason()
{
    m_session = std::make_unique<wl::SwaySession>();
    QString error;
    QVERIFY2(m_session->start({}, &error), qPrintable(error));
    qputenv("WAYLAND_DISPLAY", QFile::encodeName(m_session->waylandSocket()));
    wayland::VirtualKeyboardOutput keys;
    QVERIFY2(keys.available(), qPrintable(keys.reason()));
    keys.sendKeys(QStringLiteral("-1,5"), false);
    keys.sendKeys(QStringLiteral("{ENTER}"), true);
    // A key the keymap lacks is refused, not sent as something else.
    QVERIFY_THROWS_EXCEPTION(KeystrokeError, keys.sendKeys(QStringLiteral("g"), false));

    m_session->stop();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Wayland compositor")));
    // The loss shows at the next keystroke that waits, or as the connection is read.
    try {
        keys.sendKeys(QStringLiteral("1"), false);
        keys.sendKeys(QStringLiteral("{ENTER}"), true);
    } catch (const KeystrokeError &) {
        // The line's keystroke is refused: the typing log says how far it got.
    }
    QVERIFY(test::waitUntil([&] { return !keys.available(); }));
    QVERIFY2(keys.reason().contains(QLatin1String("Wayland compositor")),
             qPrintable(keys.reason()));
    // A keystroke after that is refused with the reason (the program asks available() first).
    QVERIFY_THROWS_EXCEPTION(KeystrokeError, keys.sendKeys(QStringLiteral("2"), false));
    QVERIFY(!keys.available());
    qunsetenv("WAYLAND_DISPLAY");
}

void TestWaylandBackends::noCompositorNoTyping()
{
    qputenv("WAYLAND_DISPLAY", "/nonexistent/wayland-0");
    wayland::VirtualKeyboardOutput keys;
    QVERIFY(!keys.available());
    QVERIFY2(keys.reason().contains(QLatin1String("cannot be reached")), qPrintable(keys.reason()));
    QVERIFY_THROWS_EXCEPTION(KeystrokeError, keys.sendKeys(QStringLiteral("1"), true));
    qunsetenv("WAYLAND_DISPLAY");
}

void TestWaylandBackends::printKey_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<PrintKeyCatcher::Result>("result");
    QTest::newRow("free") << QByteArray() << PrintKeyCatcher::Result::Installed;
    QTest::newRow("Alt+F12 of the user's")
        << QByteArray("bindsym Mod1+F12 exec true\n") << PrintKeyCatcher::Result::Installed;
    QTest::newRow("F12 of the user's")
        << QByteArray("bindsym F12 exec true\n") << PrintKeyCatcher::Result::Taken;
}

void TestWaylandBackends::printKey()
{
    QFETCH(QByteArray, config);
    QFETCH(PrintKeyCatcher::Result, result);
    m_session = std::make_unique<wl::SwaySession>();
    wl::SwaySession::Options options;
    options.extraConfig = config;
    QString error;
    QVERIFY2(m_session->start(options, &error), qPrintable(error));
    QString socket = m_session->environment().value(QStringLiteral("SWAYSOCK"));
    QVERIFY(wayland::SwayPrintKeyCatcher::answers(socket));
    QVERIFY(!wayland::SwayPrintKeyCatcher::answers(socket + QStringLiteral(".none")));

    wayland::SwayPrintKeyCatcher grab(socket);
    int presses = 0;
    QCOMPARE(grab.install([&] { ++presses; }), result);
    if (result == PrintKeyCatcher::Result::Taken) {
        QVERIFY2(grab.reason().contains(QLatin1String("binds F12 already")),
                 qPrintable(grab.reason()));
        // The user's binding still runs: ours were never made.
        QVERIFY(
            m_session->run(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("F12")}));
        QTest::qWait(300);
        QCOMPARE(presses, 0);
        return;
    }
    // Each press is reported, with Ctrl too; with Alt it is not ours.
    QVERIFY(m_session->run(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("F12")}));
    QVERIFY(test::waitUntil([&] { return presses == 1; }));
    QVERIFY(m_session->run(QStringLiteral("wtype"),
                           {QStringLiteral("-M"), QStringLiteral("ctrl"), QStringLiteral("-k"),
                            QStringLiteral("F12"), QStringLiteral("-m"), QStringLiteral("ctrl")}));
    QVERIFY(test::waitUntil([&] { return presses == 2; }));
    QVERIFY(m_session->run(QStringLiteral("wtype"),
                           {QStringLiteral("-M"), QStringLiteral("alt"), QStringLiteral("-k"),
                            QStringLiteral("F12"), QStringLiteral("-m"), QStringLiteral("alt")}));
    QTest::qWait(300);
    QCOMPARE(presses, 2);
    // Removed: no more reports, and installed again without trouble.
    grab.remove();
    QVERIFY(m_session->run(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("F12")}));
    QTest::qWait(300);
    QCOMPARE(presses, 2);
    QCOMPARE(grab.install([&] { ++presses; }), PrintKeyCatcher::Result::Installed);
    QVERIFY(m_session->run(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("F12")}));
    QVERIFY(test::waitUntil([&] { return presses == 3; }));
}

QTEST_GUILESS_MAIN(TestWaylandBackends)
#include "test_waylandbackends.moc"
