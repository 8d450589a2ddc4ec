// SPDX-License-Identifier: MIT

// The real program driven by the keyboard as a user drives it: menus by their access keys, the
// command pane, and Exit while a command waits for the line.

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
// Long enough for the program to do its part on a busy machine.
constexpr int kPatienceMs = 20000;

// The program with a settings store of its own that names the balance's pseudo-terminal, started
// in a working folder of its own.
class Program
{
public:
    bool start(const QString &device)
    {
        const QString dir = m_config.path() + QStringLiteral("/Rerezer");
        QDir().mkpath(dir);
        QFile conf(confPath());
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        // Pseudo-terminals take no parity: N,8. No print key: the test's keys stay its own.
        conf.write("[Ports]\nCom1=" + device.toLocal8Bit() +
                   "\n\n[Properties]\nCommPort=1\nSettings=9600,N,8,1\nF12forPrint=False\n"
                   "Forward=False\nDezimalpunkt=True\n");
        conf.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(m_work.path());
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(REREZER_PROGRAM), {});
        if (!m_process.waitForStarted())
            return false;
        QString id;
        if (!test::waitUntil(
                [&] {
                    return runTool(kXdotool,
                                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), QStringLiteral("^Rerezer$")},
                                   &id, true);
                },
                kPatienceMs))
            return false;
        m_window = id.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
        return focus();
    }

    // Gives the program's window the keyboard focus.
    bool focus()
    {
        return test::waitUntil(
            [&] {
                return runTool(kXdotool,
                               {QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window},
                               nullptr, true);
            },
            kPatienceMs);
    }

    // Presses keys one after the other, with a pause for the menus to open.
    static bool press(const QStringList &keys)
    {
        QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"),
                              QStringLiteral("300")};
        return runTool(kXdotool, arguments + keys);
    }

    bool ends(int timeoutMs = kPatienceMs)
    {
        return test::waitUntil([&] { return m_process.state() == QProcess::NotRunning; },
                               timeoutMs);
    }

    QByteArray conf() const
    {
        QFile file(confPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString workPath(const QString &name) const { return m_work.filePath(name); }

    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QString confPath() const { return m_config.path() + QStringLiteral("/Rerezer/Rerezer.conf"); }

    QTemporaryDir m_config;
    QTemporaryDir m_work;
    QProcess m_process;
    QString m_window;
};
} // namespace

class TestMenuKeys : public QObject
{
    Q_OBJECT
public:
    explicit TestMenuKeys(const QString &skipReason) : m_skipReason(skipReason) {}

private slots:
    void init();
    void cleanup();
    void altFOpensFileEveryTime();
    void storedOptionChangesOnlyByItsOwnItem_data();
    void storedOptionChangesOnlyByItsOwnItem();
    void exitEndsASendThatWaitsForTheLine();

private:
    QString m_skipReason;
    std::unique_ptr<sim::PtyBalance> m_balance;
    std::unique_ptr<Program> m_program;
};

void TestMenuKeys::init()
{
    if (!m_skipReason.isEmpty())
        QSKIP(qPrintable(m_skipReason));
    QVERIFY(
        runTool(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("us")}));
    m_balance = test::makeBalance();
    m_program = std::make_unique<Program>();
    QVERIFY(m_program->start(m_balance->slavePath()));
}

void TestMenuKeys::cleanup()
{
    m_program.reset();
    m_balance.reset();
}

void TestMenuKeys::altFOpensFileEveryTime()
{
    // File > New, File > Save, File > Exit: all by access keys.
    QVERIFY(Program::press({"alt+f", "n"}));
    QVERIFY(Program::press({"alt+f", "s"}));
    QVERIFY(Program::press({"alt+f", "x"}));
    QVERIFY(m_program->ends());
    // Save wrote the file New named, and the decimal point was left alone.
    QVERIFY(QFile::exists(m_program->workPath(QStringLiteral("RECEIVED.TXT"))));
    QVERIFY2(!m_program->conf().contains("Dezimalpunkt=False"), m_program->conf().constData());
}

void TestMenuKeys::storedOptionChangesOnlyByItsOwnItem_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QByteArray>("stored"); // a line of the settings file afterwards
    // Alt+O opens Options with its first item, Forward, picked.
    QTest::newRow("Forward by Enter")
        << QStringList{"alt+o", "Return"} << QByteArray("Forward=True");
    QTest::newRow("a letter of no item")
        << QStringList{"alt+o", "s", "Escape", "Escape"} << QByteArray("Forward=False");
    // "&Forward" and "&F12 for Print": the letter moves between them and chooses neither.
    QTest::newRow("a letter two items share")
        << QStringList{"alt+o", "f", "Escape", "Escape"} << QByteArray("Forward=False");
}

void TestMenuKeys::storedOptionChangesOnlyByItsOwnItem()
{
    QFETCH(QStringList, keys);
    QFETCH(QByteArray, stored);
    QVERIFY(Program::press(keys));
    QVERIFY(m_program->focus());
    QVERIFY(Program::press({"alt+f", "x"}));
    QVERIFY(m_program->ends());
    QVERIFY2(m_program->conf().contains(stored), m_program->conf().constData());
    // F12 for Print is never chosen by these keys.
    QVERIFY2(m_program->conf().contains("F12forPrint=False"), m_program->conf().constData());
}

void TestMenuKeys::exitEndsASendThatWaitsForTheLine()
{
    // The line takes nothing (flow control holding it): the command waits in the program.
    m_balance->holdProgramOutput(true);
    QVERIFY(runTool(kXdotool, {QStringLiteral("type"), QStringLiteral("PRT")}));
    QVERIFY(Program::press({"Return"}));
    QVERIFY(Program::press({"alt+f", "x"}));
    // The program ends and lets go of the port.
    QVERIFY(m_program->ends());
}

RZ_E2E_MAIN(TestMenuKeys)
#include "test_menukeys.moc"
