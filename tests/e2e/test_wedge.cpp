// SPDX-License-Identifier: MIT

// The whole program as a user meets it: the real rerezer on a pseudo-terminal with the simulated
// balance, weights typed into another application's window (the test's own), and F12 pressed in
// that window making the balance print.

#include "e2e/xserver.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace rz;
using e2e::runTool;

namespace {
const QString kXdotool = QStringLiteral("xdotool");
const QByteArray kPrintCommand = "PRT\r\n";

bool setLayout(const QString &layout)
{
    return runTool(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layout});
}

bool pressKeys(const QString &keys)
{
    return runTool(kXdotool, {QStringLiteral("key"), keys});
}

// The program with a settings store of its own that names the balance's pseudo-terminal.
class Program
{
public:
    bool start(const QString &device, bool f12ForPrint)
    {
        const QString dir = m_config.path() + QStringLiteral("/Rerezer");
        QDir().mkpath(dir);
        QFile conf(dir + QStringLiteral("/Rerezer.conf"));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        // Pseudo-terminals take no parity: N,8.
        conf.write("[Ports]\nCom1=" + device.toLocal8Bit() +
                   "\n\n[Properties]\nCommPort=1\nSettings=9600,N,8,1\nF12forPrint=" +
                   (f12ForPrint ? "True" : "False") + "\n");
        conf.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(REREZER_PROGRAM), {});
        if (!m_process.waitForStarted())
            return false;
        // Its window shows when start-up, the print key's grab included, is done.
        return test::waitUntil(
            [] {
                return runTool(kXdotool,
                               {QStringLiteral("search"), QStringLiteral("--name"),
                                QStringLiteral("^Rerezer$")},
                               nullptr, true);
            },
            20000);
    }

    ~Program() { e2e::endProcess(m_process); }

private:
    QTemporaryDir m_config;
    QProcess m_process;
};
} // namespace

class TestWedge : public QObject
{
    Q_OBJECT
public:
    explicit TestWedge(const QString &skipReason) : m_skipReason(skipReason) {}

private slots:
    void init();
    void cleanup();
    void weightsAreTypedIntoTheFocusedWindow_data();
    void weightsAreTypedIntoTheFocusedWindow();
    void f12MakesTheBalancePrint_data();
    void f12MakesTheBalancePrint();
    void withF12ForPrintOffF12ReachesTheWindow();
    void weightsAreTypedWhileF12IsHeld();

private:
    // Starts the program and gives the test's window the focus.
    bool startProgram(bool f12ForPrint);

    QString m_skipReason;
    std::unique_ptr<sim::PtyBalance> m_balance;
    std::unique_ptr<e2e::KeyRecorder> m_window;
    std::unique_ptr<Program> m_program;
};

void TestWedge::init()
{
    if (!m_skipReason.isEmpty())
        QSKIP(qPrintable(m_skipReason));
    QVERIFY(setLayout(QStringLiteral("us")));
    m_balance = test::makeBalance();
    m_window = std::make_unique<e2e::KeyRecorder>();
    m_window->show();
}

void TestWedge::cleanup()
{
    m_program.reset();
    m_window.reset();
    m_balance.reset();
}

bool TestWedge::startProgram(bool f12ForPrint)
{
    m_program = std::make_unique<Program>();
    return m_program->start(m_balance->slavePath(), f12ForPrint) && e2e::focus(*m_window);
}

void TestWedge::weightsAreTypedIntoTheFocusedWindow_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("US layout") << "us";
    QTest::newRow("German layout") << "de";
    QTest::newRow("French layout") << "fr";
}

void TestWedge::weightsAreTypedIntoTheFocusedWindow()
{
    QFETCH(QString, layout);
    QVERIFY(startProgram(true));
    QVERIFY(setLayout(layout));

    m_balance->send("  -12.345 g\r\n");
    m_balance->send("+0.002 g\r\nOK\r\n\r\n");
    m_balance->send(" 1034,5 g\r\n");
    const QString expected = QStringLiteral("-12.345\n0.002\n1034,5\n");
    test::waitUntil([&] { return m_window->typed.size() >= expected.size(); }, 10000);
    QCOMPARE(m_window->typed, expected);
}

void TestWedge::f12MakesTheBalancePrint_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("prints");

    QTest::newRow("F12") << "F12" << true;
    QTest::newRow("Shift+F12") << "shift+F12" << true;
    QTest::newRow("Ctrl+F12") << "ctrl+F12" << true;
    QTest::newRow("Alt+F12") << "alt+F12" << false;
}

void TestWedge::f12MakesTheBalancePrint()
{
    QFETCH(QString, keys);
    QFETCH(bool, prints);
    QVERIFY(startProgram(true));

    QVERIFY(pressKeys(keys));
    // A plain F12 after it: its print command comes after anything the first press sent.
    QVERIFY(pressKeys(QStringLiteral("F12")));
    const QByteArray expected = prints ? kPrintCommand + kPrintCommand : kPrintCommand;
    test::waitUntil([&] { return m_balance->received().size() >= expected.size(); }, 10000);
    // The balance answers each print command with a weight, typed into the window.
    const int lines = prints ? 2 : 1;
    QVERIFY(
        test::waitUntil([&] { return m_window->typed.count(QLatin1Char('\n')) >= lines; }, 10000));
    QCOMPARE(m_balance->received(), expected);
    QCOMPARE(m_window->typed.count(QLatin1Char('\n')), lines);
    QVERIFY(!m_window->keys.contains(Qt::Key_F12));
}

void TestWedge::withF12ForPrintOffF12ReachesTheWindow()
{
    QVERIFY(startProgram(false));
    QVERIFY(pressKeys(QStringLiteral("F12")));
    QVERIFY(test::waitUntil([&] { return m_window->keys.contains(Qt::Key_F12); }));
    // The program is alive and typing, and has sent nothing.
    m_balance->send("5 g\r\n");
    QVERIFY(test::waitUntil([&] { return m_window->typed == QLatin1String("5\n"); }, 10000));
    QVERIFY(m_balance->received().isEmpty());
}

void TestWedge::weightsAreTypedWhileF12IsHeld()
{
    QVERIFY(startProgram(true));
    // The user holds F12 down: the balance's answer arrives and is typed before the key comes
    // up. Automatic repeats may print more; every print's weight reaches the window.
    QVERIFY(runTool(kXdotool, {QStringLiteral("keydown"), QStringLiteral("F12")}));
    const bool typedWhileHeld =
        test::waitUntil([&] { return m_window->typed.contains(QLatin1Char('\n')); }, 10000);
    QVERIFY(runTool(kXdotool, {QStringLiteral("keyup"), QStringLiteral("F12")}));
    QVERIFY(typedWhileHeld);
    const auto prints = [&] { return m_balance->received().count(kPrintCommand); };
    QVERIFY(test::waitUntil([&] { return m_window->typed.count(QLatin1Char('\n')) == prints(); },
                            10000));
    QVERIFY(prints() >= 1);
    QVERIFY(!m_window->keys.contains(Qt::Key_F12));
}

RZ_E2E_MAIN(TestWedge)
#include "test_wedge.moc"
