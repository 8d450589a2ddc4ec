// SPDX-License-Identifier: MIT

// Start-up never waits for the desktop. The real program in a Wayland session whose compositor
// offers no virtual keyboard and no key bindings, so that the selector picks the desktop portal
// for typing and for F12; the portal is the test's own, on a private session bus, and answers
// only when the test says. Before any answer the program's window is up, the print request
// reaches the balance and its weight arrives; when the portal answers, the error channel says
// how the program types and catches F12, once, with the hint on what to do instead said once.
//
// Run by dbus-run-session with a bus that starts no services; the window on an X server of the
// test's own (the Wayland session is one in name only: its compositor is not there).

#include "e2e/xserver.h"
#include "portal/fakeportal.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace rz;
using e2e::runTool;

namespace {
const QString kGlobalShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QByteArray kPrintCommand = "PRT\r\n";
// The desktop refuses the shortcut (GNOME 48 without a user who allows it): the line as a user
// reads it, the hint on what to do instead in it once.
const QString kF12Refused = QStringLiteral(
    "Rerezer: F12: not caught: the desktop did not bind F12 (the desktop refused BindShortcuts); "
    "put \"rerezer --print\" on F12 in the desktop's keyboard settings instead.");
// The user declines typing: the reason, then why the compositor's way was not to be had either.
const QString kTypingDeclined =
    QStringLiteral("Rerezer: Typing: off: the desktop did not allow remote interaction; turn "
                   "Forward on again to be asked again (No virtual keyboard either: ");
// The program's steps on a busy machine.
constexpr int kProgramMs = 30000;

// The real program, with a settings store and a runtime folder of its own, in a Wayland session
// without a compositor, its window on the test's X server.
class Program
{
public:
    bool start(const QString &device)
    {
        const QString dir = m_config.path() + QStringLiteral("/Rerezer");
        QDir().mkpath(dir);
        QFile conf(dir + QStringLiteral("/Rerezer.conf"));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        conf.write("[Ports]\nCom1=" + device.toLocal8Bit() +
                   "\n\n[Properties]\nCommPort=1\nSettings=9600,N,8,1\nForward=True\n"
                   "F12forPrint=True\n");
        conf.close();
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        // A Wayland session in name: the compositor's socket is not there.
        m_environment.insert(QStringLiteral("WAYLAND_DISPLAY"),
                             QStringLiteral("rerezer-no-compositor"));
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("Test"));
        m_environment.remove(QStringLiteral("SWAYSOCK"));
        m_process.setProcessEnvironment(m_environment);
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] {
            m_errors += QString::fromLocal8Bit(m_process.readAllStandardError());
        });
        m_process.start(QStringLiteral(REREZER_PROGRAM),
                        {QStringLiteral("--typing-log=") + typingLog()});
        return m_process.waitForStarted();
    }

    ~Program() { e2e::endProcess(m_process); }

    // Whether its main window is on the screen.
    static bool windowShown()
    {
        return runTool(QStringLiteral("xdotool"),
                       {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"), QStringLiteral("^Rerezer$")},
                       nullptr, true);
    }

    // "rerezer --print", as a desktop shortcut runs it.
    bool requestPrint()
    {
        QProcess print;
        print.setProcessEnvironment(m_environment);
        print.start(QStringLiteral(REREZER_PROGRAM), {QStringLiteral("--print")});
        // Its answer comes from the running program's event loop.
        return test::waitUntil([&] { return print.state() == QProcess::NotRunning; }, kProgramMs) &&
               print.exitStatus() == QProcess::NormalExit && print.exitCode() == 0;
    }

    QString typingLog() const { return m_runtime.filePath(QStringLiteral("typing.csv")); }
    QString typingLogText() const
    {
        QFile file(typingLog());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The error channel's lines so far.
    QStringList errorLines() const { return m_errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    bool saidLine(const QString &line) const { return errorLines().contains(line); }
    qsizetype linesStartingWith(const QString &prefix) const
    {
        qsizetype count = 0;
        for (const QString &line : errorLines())
            count += line.startsWith(prefix) ? 1 : 0;
        return count;
    }
    QString errors() const { return m_errors; }

private:
    QTemporaryDir m_config;
    QTemporaryDir m_runtime;
    QProcessEnvironment m_environment;
    QProcess m_process;
    QString m_errors;
};
} // namespace

class TestPortalStartup : public QObject
{
    Q_OBJECT
public:
    explicit TestPortalStartup(const QString &skipReason) : m_skipReason(skipReason) {}

private slots:
    void initTestCase()
    {
        if (!m_skipReason.isEmpty())
            QSKIP(qPrintable(m_skipReason));
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP(qPrintable(test::missingTool(
                QStringLiteral("run by dbus-run-session, on a session bus of its own"))));
    }

    // The portal answers nothing at first: the program works; then it answers, and the program
    // says so.
    void startUpGoesOnWhileTheDesktopIsAsked()
    {
        test::FakePortal portal(QDBusConnection::sessionBus());
        QString why;
        QVERIFY2(portal.start(&why), qPrintable(why));
        const auto balance = test::makeBalance();
        Program program;
        QVERIFY(program.start(balance->slavePath()));

        // The program asks for the shortcut and for the keyboard, and gets no answer...
        QVERIFY2(test::waitUntil(
                     [&] {
                         return portal.has(kGlobalShortcuts, QStringLiteral("CreateSession")) &&
                                portal.has(kRemoteDesktop, QStringLiteral("CreateSession"));
                     },
                     kProgramMs),
                 qPrintable(program.errors()));
        // ...and meanwhile its window is up and the line answers: a print request reaches the
        // balance, whose weight arrives (not typed: typing is not allowed yet).
        QVERIFY2(test::waitUntil(&Program::windowShown, kProgramMs), qPrintable(program.errors()));
        QVERIFY(program.requestPrint());
        QVERIFY(test::waitUntil([&] { return balance->received() == kPrintCommand; }, kProgramMs));
        QVERIFY2(test::waitUntil(
                     [&] { return program.typingLogText().contains(QLatin1String("not typed")); },
                     kProgramMs),
                 qPrintable(program.typingLogText() + program.errors()));
        // Nothing said yet of how it types or catches F12: the desktop has not answered.
        QCOMPARE(program.linesStartingWith(QStringLiteral("Rerezer: F12:")), 0);
        QCOMPARE(program.linesStartingWith(QStringLiteral("Rerezer: Typing:")), 0);
        QCOMPARE(portal.questions().size(), 2);

        // The desktop answers: a session for the shortcuts, none bound yet, and the binding
        // refused.
        QVERIFY(portal.answer(
            kGlobalShortcuts, QStringLiteral("CreateSession"), 0,
            {{QStringLiteral("session_handle"), portal.sessionPath(QStringLiteral("rerezer"))}}));
        QVERIFY(test::waitUntil(
            [&] { return portal.has(kGlobalShortcuts, QStringLiteral("ListShortcuts")); },
            kProgramMs));
        QVERIFY(portal.answer(kGlobalShortcuts, QStringLiteral("ListShortcuts"), 0));
        QVERIFY(test::waitUntil(
            [&] { return portal.has(kGlobalShortcuts, QStringLiteral("BindShortcuts")); },
            kProgramMs));
        QVERIFY(portal.answer(kGlobalShortcuts, QStringLiteral("BindShortcuts"), 2));
        QVERIFY2(test::waitUntil([&] { return program.saidLine(kF12Refused); }, kProgramMs),
                 qPrintable(program.errors()));
        QCOMPARE(program.errors().count(QLatin1String("rerezer --print")), 1);

        // The user declines typing.
        QVERIFY(portal.answer(kRemoteDesktop, QStringLiteral("CreateSession"), 1));
        QVERIFY2(test::waitUntil([&] { return program.linesStartingWith(kTypingDeclined) == 1; },
                                 kProgramMs),
                 qPrintable(program.errors()));
        // Each said once.
        QCOMPARE(program.linesStartingWith(QStringLiteral("Rerezer: F12:")), 1);
        QCOMPARE(program.linesStartingWith(QStringLiteral("Rerezer: Typing:")), 1);
        // Still running, and still answering.
        balance->clearReceived();
        QVERIFY(program.requestPrint());
        QVERIFY(test::waitUntil([&] { return balance->received() == kPrintCommand; }, kProgramMs));
    }

private:
    QString m_skipReason;
};

RZ_E2E_MAIN(TestPortalStartup)
#include "test_portalstartup.moc"
