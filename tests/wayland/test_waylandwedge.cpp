// SPDX-License-Identifier: MIT

// The whole program on a Wayland desktop, as a user meets it: headless sway, a native Wayland
// window of another application (the observer) with the keyboard focus, the real rerezer
// started inside the session with the simulated balance on a pseudo-terminal. Weights go out
// through the compositor's virtual keyboard, F12 through sway's key bindings.

#include "support/csvreader.h"
#include "support/testsupport.h"
#include "wayland/swaysession.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <memory>

using namespace rz;

namespace {
const QByteArray kPrintCommand = "PRT\r\n";
// Qt's key codes as the observer prints them.
const QString kF12Key = QStringLiteral("KEY:100003b:");
const QString kF10Key = QStringLiteral("KEY:1000039:");
// How long the test waits to be sure that nothing more comes.
constexpr int kQuietMs = 1500;
// A focus change reaches the window that loses the focus a moment after the one that gains it
// (Qt on Wayland takes it in after a round trip to the compositor): as a user does, the test
// lets that moment pass before the balance sends, and after a window opens before the focus
// moves on.
constexpr int kFocusSettleMs = 1000;

// The programs the test runs: the build's, or copies of them elsewhere (RZ_REREZER,
// RZ_WLOBSERVER), as test_anyfolder runs them from a folder only its owner may enter.
QString rerezerProgram()
{
    return qEnvironmentVariable("RZ_REREZER", QStringLiteral(REREZER_PROGRAM));
}
QString observerProgram()
{
    return qEnvironmentVariable("RZ_WLOBSERVER", QStringLiteral(REREZER_OBSERVER));
}
} // namespace

class TestWaylandWedge : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void weightsArriveExactly_data();
    void weightsArriveExactly();
    void f12PrintsAndDoesNotReachTheWindow();
    void nothingIsTypedWhileRerezerHasTheFocus();
    void withXWaylandWeightsStillGoThroughWayland();
    void printCommandLine();

private:
    struct Settings
    {
        bool decimalPoint = true;
        bool f12ForPrint = true;
    };
    bool startSession(const wl::SwaySession::Options &options);
    bool startObserver();
    // Starts rerezer in the session; its stderr is kept in m_programErrors.
    bool startProgram(const Settings &settings, const QStringList &arguments = {});
    bool focusObserver();
    QString programErrors();
    // What the test saw, for a failure's message.
    QString diagnosis();

    std::unique_ptr<wl::SwaySession> m_session;
    std::unique_ptr<sim::PtyBalance> m_balance;
    std::unique_ptr<QProcess> m_observer;
    std::unique_ptr<wl::LineReader> m_observed;
    std::unique_ptr<QProcess> m_program;
    QByteArray m_programErrors;
    QString m_configHome;
    QString m_typingLog;
};

void TestWaylandWedge::init()
{
    const QString missing = wl::SwaySession::missingTool();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    m_balance = test::makeBalance();
}

void TestWaylandWedge::cleanup()
{
    for (auto *process : {m_program.get(), m_observer.get()})
        if (process) {
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished();
            }
        }
    m_program.reset();
    m_observed.reset();
    m_observer.reset();
    m_session.reset();
    m_balance.reset();
    m_programErrors.clear();
}

bool TestWaylandWedge::startSession(const wl::SwaySession::Options &options)
{
    m_session = std::make_unique<wl::SwaySession>();
    QString error;
    if (!m_session->start(options, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    m_session->handOver(m_balance->slavePath());
    return true;
}

bool TestWaylandWedge::startObserver()
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    m_observer = m_session->launch(observerProgram(), {QStringLiteral("observer")}, env);
    m_observed = std::make_unique<wl::LineReader>(*m_observer);
    if (m_observed->waitFor(QStringLiteral("PLATFORM:wayland")) < 0)
        return false;
    return !m_session->waitForWindow(m_observer->processId()).isEmpty();
}

bool TestWaylandWedge::focusObserver()
{
    const qsizetype from = m_observed->count();
    if (!m_session->focusProcess(m_observer->processId()))
        return false;
    // Active already, or it becomes so.
    bool active = false;
    const QStringList lines = m_observed->lines();
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (lines.at(i).startsWith(QLatin1String("STATE:"))) {
            active = lines.at(i) == QLatin1String("STATE:4");
            break;
        }
    if (!active && m_observed->waitFor(QStringLiteral("STATE:4"), 10000, from) < 0)
        return false;
    QTest::qWait(kFocusSettleMs);
    return true;
}

bool TestWaylandWedge::startProgram(const Settings &settings, const QStringList &arguments)
{
    m_configHome = m_session->makeFolder(QStringLiteral("config"));
    const QString dir = m_session->makeFolder(QStringLiteral("config/Rerezer"));
    QFile conf(dir + QStringLiteral("/Rerezer.conf"));
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    const auto word = [](bool on) { return QByteArray(on ? "True" : "False"); };
    // The port by a name of this run's own: the serial port's lock file is named after it, and
    // one left behind by a killed program of root's for a reused /dev/pts/N could not be taken
    // over by the test user (the lock folder is sticky).
    const QString device = m_session->makeFolder(QStringLiteral("port")) + QStringLiteral("/tty");
    QFile::remove(device);
    if (!QFile::link(m_balance->slavePath(), device))
        return false;
    // Pseudo-terminals take no parity: N,8.
    conf.write("[Ports]\nCom1=" + device.toLocal8Bit() +
               "\n\n[Properties]\nCommPort=1\nSettings=9600,N,8,1\nForward=True\nF12forPrint=" +
               word(settings.f12ForPrint) + "\nDezimalpunkt=" + word(settings.decimalPoint) + "\n");
    conf.close();
    m_session->handOver(conf.fileName());
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_configHome);
    // The typing log tells a failure's story, where the test does not keep one itself.
    QStringList withLog = arguments;
    const QStringList given = withLog.filter(QStringLiteral("--typing-log="));
    m_typingLog = given.isEmpty() ? m_configHome + QStringLiteral("/typing-log.csv")
                                  : given.first().section(QLatin1Char('='), 1);
    if (given.isEmpty())
        withLog.append(QStringLiteral("--typing-log=") + m_typingLog);
    const qsizetype observedBefore = m_observed ? m_observed->count() : 0;
    m_program = m_session->launch(rerezerProgram(), withLog, env, true);
    QObject::connect(m_program.get(), &QProcess::readyReadStandardError, m_program.get(),
                     [this] { m_programErrors += m_program->readAllStandardError(); });
    // It says which backends it uses once start-up is done, just before its window shows.
    if (!test::waitUntil([this] { return m_programErrors.contains("F12:"); }, 20000))
        return false;
    if (m_session->waitForWindow(m_program->processId()).isEmpty())
        return false;
    // The new window takes the focus from the observer. As a user looks at a window that just
    // opened before clicking elsewhere, the test lets the program take that in first: Qt 6.4 on
    // Wayland misses a deactivation that comes within the same round trip as the activation
    // (its window then counts as active until the focus changes again), so a focus change at
    // once would test that, not the program.
    if (m_observed) {
        m_observed->waitFor(QStringLiteral("STATE:2"), 10000, observedBefore);
        QTest::qWait(kFocusSettleMs);
    }
    return true;
}

QString TestWaylandWedge::programErrors()
{
    return QString::fromLocal8Bit(m_programErrors);
}

QString TestWaylandWedge::diagnosis()
{
    QFile log(m_typingLog);
    if (log.exists())
        log.open(QIODevice::ReadOnly);
    return QStringLiteral("rerezer said:\n%1\nthe observer said:\n%2\nthe balance got: "
                          "%3\nsway: %4\ntyping log:\n%5")
        .arg(programErrors(), m_observed ? m_observed->lines().join(QLatin1Char('\n')) : QString(),
             QString::fromLatin1(m_balance->received().toPercentEncoding()),
             m_session ? m_session->log().right(1500) : QString(),
             QString::fromUtf8(log.isOpen() ? log.readAll() : QByteArray()));
}

void TestWaylandWedge::weightsArriveExactly_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("decimalPoint");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("US layout") << "us" << true << QStringList{"LINE:-12.345", "LINE:0.5"};
    QTest::newRow("German layout, comma")
        << "de" << false << QStringList{"LINE:-12,345", "LINE:0,5"};
}

void TestWaylandWedge::weightsArriveExactly()
{
    QFETCH(QString, layout);
    QFETCH(bool, decimalPoint);
    QFETCH(QStringList, expected);
    QVERIFY(startSession({layout, false, {}}));
    QVERIFY(startObserver());
    QVERIFY2(startProgram({decimalPoint, true}), qPrintable(programErrors()));
    QVERIFY2(programErrors().contains(
                 QLatin1String("Typing: through the compositor's virtual-keyboard protocol.")),
             qPrintable(programErrors()));
    QVERIFY2(programErrors().contains(QLatin1String("F12: caught through sway's key bindings.")),
             qPrintable(programErrors()));
    QVERIFY(focusObserver());

    const qsizetype from = m_observed->count();
    m_balance->send("  -12.345 g\r\n");
    QVERIFY2(m_observed->waitFor(QStringLiteral("LINE:"), 10000, from) >= 0,
             qPrintable(diagnosis()));
    m_balance->send("0.5 g\r\n");
    QVERIFY(test::waitUntil(
        [&] { return m_observed->lines().mid(from).filter(QStringLiteral("LINE:")).size() >= 2; }));
    QCOMPARE(m_observed->lines().mid(from).filter(QStringLiteral("LINE:")), expected);
    // Nothing went back to the balance.
    QCOMPARE(m_balance->received(), QByteArray());
}

void TestWaylandWedge::f12PrintsAndDoesNotReachTheWindow()
{
    QVERIFY(startSession({}));
    QVERIFY(startObserver());
    QVERIFY2(startProgram({}), qPrintable(programErrors()));
    QVERIFY(focusObserver());
    const qsizetype from = m_observed->count();
    QVERIFY(m_session->run(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("F12")}));
    QVERIFY2(test::waitUntil([&] { return m_balance->received().contains(kPrintCommand); }),
             qPrintable(programErrors()));
    // F10 reaches the window; the F12 pressed before it did not.
    QVERIFY(m_session->run(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("F10")}));
    QVERIFY(m_observed->waitFor(kF10Key, 10000, from) >= 0);
    QVERIFY2(m_observed->lines().mid(from).filter(kF12Key).isEmpty(),
             qPrintable(m_observed->lines().join('\n')));
    QCOMPARE(m_balance->received(), kPrintCommand);
    // With Shift held F12 prints too.
    m_balance->clearReceived();
    QVERIFY(m_session->run(QStringLiteral("wtype"),
                           {QStringLiteral("-M"), QStringLiteral("shift"), QStringLiteral("-k"),
                            QStringLiteral("F12"), QStringLiteral("-m"), QStringLiteral("shift")}));
    QVERIFY(test::waitUntil([&] { return m_balance->received() == kPrintCommand; }));
    QVERIFY(m_observed->lines().mid(from).filter(kF12Key).isEmpty());

    // The bindings go with the program: F12 reaches the window again.
    m_program->terminate();
    QVERIFY(m_program->waitForFinished(10000));
    QVERIFY(focusObserver());
    QVERIFY(m_session->run(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("F12")}));
    QVERIFY(m_observed->waitFor(kF12Key, 10000, from) >= 0);
}

void TestWaylandWedge::nothingIsTypedWhileRerezerHasTheFocus()
{
    QVERIFY(startSession({}));
    QVERIFY(startObserver());
    QVERIFY2(startProgram({}), qPrintable(programErrors()));
    QVERIFY(m_session->focusProcess(m_program->processId()));
    const qsizetype from = m_observed->count();
    QVERIFY(m_observed->waitFor(QStringLiteral("STATE:2"), 10000) >= 0);
    QTest::qWait(kFocusSettleMs);
    m_balance->send("  -12.345 g\r\n");
    QTest::qWait(kQuietMs);
    // Not typed into Rerezer's command pane, whose Enter would send it to the balance, nor
    // anywhere else.
    QCOMPARE(m_balance->received(), QByteArray());
    QVERIFY(m_observed->lines().mid(from).filter(QStringLiteral("LINE:")).isEmpty());
    // Back in the other application, the next weight is typed.
    QVERIFY(focusObserver());
    m_balance->send("0.5 g\r\n");
    QVERIFY(m_observed->waitFor(QStringLiteral("LINE:0.5"), 10000, from) >= 0);
    QCOMPARE(m_balance->received(), QByteArray());
}

void TestWaylandWedge::withXWaylandWeightsStillGoThroughWayland()
{
    QVERIFY(startSession({QStringLiteral("us"), true, {}}));
    QVERIFY(!m_session->xDisplay().isEmpty());
    QVERIFY(startObserver());
    const QString log =
        m_session->makeFolder(QStringLiteral("log")) + QStringLiteral("/typing-log.csv");
    QVERIFY2(startProgram({}, {QStringLiteral("--typing-log=") + log}),
             qPrintable(programErrors()));
    // The program itself runs on Wayland, not under XWayland.
    QCOMPARE(m_session->waitForWindow(m_program->processId()), QStringLiteral("xdg_shell"));
    QVERIFY2(programErrors().contains(
                 QLatin1String("Typing: through the compositor's virtual-keyboard protocol.")),
             qPrintable(programErrors()));
    QVERIFY(focusObserver());
    const qsizetype from = m_observed->count();
    m_balance->send("  -12.345 g\r\n");
    QVERIFY2(m_observed->waitFor(QStringLiteral("LINE:-12.345"), 10000, from) >= 0,
             qPrintable(diagnosis()));
    m_balance->send("0.5 g\r\n");
    QVERIFY(m_observed->waitFor(QStringLiteral("LINE:0.5"), 10000, from) >= 0);

    // The typing log says "typed" for what went out through Wayland and reached the window.
    QFile file(log);
    QVERIFY(test::waitUntil([&] { return file.exists() && file.size() > 0; }));
    QVERIFY(test::waitUntil([&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) && f.readAll().count('\n') >= 3;
    }));
    QVERIFY(file.open(QIODevice::ReadOnly));
    bool ok = false;
    const QList<QStringList> rows = test::readCsv(QString::fromUtf8(file.readAll()), &ok);
    QVERIFY(ok);
    QCOMPARE(rows.size(), 3);
    const qsizetype status = rows.first().indexOf(QStringLiteral("status"));
    const qsizetype text = rows.first().indexOf(QStringLiteral("text"));
    QCOMPARE(rows.at(1).at(text), QStringLiteral("-12.345"));
    QCOMPARE(rows.at(1).at(status), QStringLiteral("typed"));
    QCOMPARE(rows.at(2).at(text), QStringLiteral("0.5"));
    QCOMPARE(rows.at(2).at(status), QStringLiteral("typed"));
}

void TestWaylandWedge::printCommandLine()
{
    QVERIFY(startSession({}));
    const QString program = rerezerProgram();
    // With none running it says so and fails.
    QString said;
    int status = -1;
    QVERIFY(!m_session->run(program, {QStringLiteral("--print")}, &said, &status));
    QCOMPARE(status, 1);
    QVERIFY2(said.contains(QLatin1String("no Rerezer is running")), qPrintable(said));

    QVERIFY(startObserver());
    QVERIFY2(startProgram({}), qPrintable(programErrors()));
    QVERIFY2(m_session->run(program, {QStringLiteral("--print")}, &said, &status),
             qPrintable(said));
    QVERIFY(test::waitUntil([&] { return m_balance->received() == kPrintCommand; }));

    // F12 for Print off: the running program says so and sends nothing.
    m_program->terminate();
    QVERIFY(m_program->waitForFinished(10000));
    m_balance->clearReceived();
    m_programErrors.clear();
    QVERIFY2(startProgram({true, false}), qPrintable(programErrors()));
    QVERIFY(!m_session->run(program, {QStringLiteral("--print")}, &said, &status));
    QCOMPARE(status, 1);
    QVERIFY2(said.contains(QLatin1String("F12 for Print is off")), qPrintable(said));
    QTest::qWait(300);
    QCOMPARE(m_balance->received(), QByteArray());
}

QTEST_GUILESS_MAIN(TestWaylandWedge)
#include "test_waylandwedge.moc"
