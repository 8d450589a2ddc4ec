// SPDX-License-Identifier: MIT

// The Wayland backends on their own, in the test's process, against a headless sway: a
// compositor that goes away ends typing with a reason (never the program), and an F12 binding
// of the user's own in sway's configuration is left alone and reported as taken.

#include "core/keystrokeoutput.h"
#include "platform/printkeycatcher.h"
#include "platform/wayland/swaybindings.h"
#include "platform/wayland/swayprintkey.h"
#include "platform/wayland/virtualkeyboard.h"
#include "support/testsupport.h"
#include "wayland/swaysession.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTest>

using namespace rz;

Q_DECLARE_METATYPE(rz::PrintKeyCatcher::Result)

namespace {

// A key of the test's own, bound in sway to a command that does nothing: pressed after a key
// whose report must not come, its binding event proves sway has handled the key before it.
const QByteArray kMarkerBinding = "bindsym F10 nop rerezer-test-marker\n";
const QString kMarkerCommand = QStringLiteral("nop rerezer-test-marker");

// The commands of sway's binding events, in the order sway ran them, as a subscriber of its own
// sees them (the grab under test has a subscription of its own).
class BindingWatch : public QObject
{
public:
    bool subscribe(const QString &socketPath)
    {
        m_socket.connectToServer(socketPath);
        if (!m_socket.waitForConnected(5000))
            return false;
        constexpr quint32 kSubscribe = 2;
        m_socket.write(wayland::swayIpcMessage(kSubscribe, QByteArrayLiteral("[\"binding\"]")));
        connect(&m_socket, &QLocalSocket::readyRead, this, [this] { read(); });
        return test::waitUntil([&] { return m_subscribed; });
    }
    // Presses the marker key and waits until sway reports its binding; then gives the commands
    // of the bindings sway ran before it, since the marker before (or since subscribing).
    QStringList pressMarker(const wl::SwaySession &session)
    {
        const auto marker = [&] { return m_commands.indexOf(kMarkerCommand, m_seen); };
        if (!session.run(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("F10")}) ||
            !test::waitUntil([&] { return marker() >= 0; }))
            return {QStringLiteral("(no marker)")};
        const qsizetype at = marker();
        const QStringList before = m_commands.mid(m_seen, at - m_seen);
        m_seen = at + 1;
        return before;
    }

private:
    void read()
    {
        m_buffer.append(m_socket.readAll());
        quint32 type = 0;
        QByteArray payload;
        constexpr quint32 kBindingEvent = 0x80000005;
        while (wayland::takeSwayIpcMessage(m_buffer, &type, &payload)) {
            if (type != kBindingEvent) {
                m_subscribed = true;
                continue;
            }
            m_commands.append(QJsonDocument::fromJson(payload)
                                  .object()
                                  .value(QStringLiteral("binding"))
                                  .toObject()
                                  .value(QStringLiteral("command"))
                                  .toString());
        }
    }

    QLocalSocket m_socket;
    QByteArray m_buffer;
    bool m_subscribed = false;
    QStringList m_commands;
    qsizetype m_seen = 0;
};

} // namespace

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
    options.extraConfig = config + kMarkerBinding;
    QString error;
    QVERIFY2(m_session->start(options, &error), qPrintable(error));
    QString socket = m_session->environment().value(QStringLiteral("SWAYSOCK"));
    BindingWatch bindings;
    QVERIFY(bindings.subscribe(socket));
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
        QCOMPARE(bindings.pressMarker(*m_session), QStringList{QStringLiteral("exec true")});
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
    QCOMPARE(bindings.pressMarker(*m_session), QStringList(2, wayland::swayPrintCommand()));
    QVERIFY(m_session->run(QStringLiteral("wtype"),
                           {QStringLiteral("-M"), QStringLiteral("alt"), QStringLiteral("-k"),
                            QStringLiteral("F12"), QStringLiteral("-m"), QStringLiteral("alt")}));
    const QStringList altF12 = bindings.pressMarker(*m_session);
    QVERIFY2(!altF12.contains(wayland::swayPrintCommand()), qPrintable(altF12.join(u'|')));
    QCOMPARE(presses, 2);
    // Removed: no more reports, and installed again without trouble.
    grab.remove();
    QVERIFY(m_session->run(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("F12")}));
    const QStringList removed = bindings.pressMarker(*m_session);
    QVERIFY2(removed.isEmpty(), qPrintable(removed.join(u'|')));
    QCOMPARE(presses, 2);
    QCOMPARE(grab.install([&] { ++presses; }), PrintKeyCatcher::Result::Installed);
    QVERIFY(m_session->run(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("F12")}));
    QVERIFY(test::waitUntil([&] { return presses == 3; }));
}

QTEST_GUILESS_MAIN(TestWaylandBackends)
#include "test_waylandbackends.moc"
