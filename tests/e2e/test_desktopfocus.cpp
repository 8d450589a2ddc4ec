// SPDX-License-Identifier: MIT

// Weights go only where the user means them, on a desktop as users have it: the real rerezer
// under Xvfb with a window manager (openbox), where a new window takes the focus. While Rerezer
// has the focus, weights are not typed (its command pane would send them back to the balance);
// with the test's window in front they arrive there; back and forth in one run. The typing log
// records each line with the window it went to. And a first run as a new user has it: on the
// built-in simulated balance nothing is typed into the window in front until F12 asks for a weight.

#include "e2e/xserver.h"
#include "support/csvreader.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace rz;
using e2e::runTool;

namespace {
const QString kXdotool = QStringLiteral("xdotool");
// A title that CSV must quote: a comma and quotes.
const QString kObserverTitle = QStringLiteral("Lab \"A\", scale 1");
// Generous: the machine may be busy.
constexpr int kWaitMs = 20000;

// Columns of the typing log.
// (Xlib's macros take the plain names.)
enum Column {
    ColTime,
    ColText,
    ColReceived,
    ColPort,
    ColDevice,
    ColWindow,
    ColProgram,
    ColStatus,
    ColNote
};

// True once a window manager runs on the display: it names its check window on the root.
bool windowManagerRuns()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    const bool runs =
        XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &items, &after, &data) == Success &&
        items == 1;
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return runs;
}

// The name of the window with the keyboard focus.
QString focusedWindowName()
{
    QString name;
    runTool(kXdotool, {QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")}, &name,
            true);
    return name.trimmed();
}

// Brings a window to the front through the window manager, as a click on it would.
bool activate(const QString &id, const QString &name)
{
    return test::waitUntil(
        [&] {
            runTool(kXdotool, {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id},
                    nullptr, true);
            return focusedWindowName() == name;
        },
        kWaitMs);
}

QString ownProgramName()
{
    QFile comm(QStringLiteral("/proc/self/comm"));
    return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
}
} // namespace

class TestDesktopFocus : public QObject
{
    Q_OBJECT
public:
    explicit TestDesktopFocus(const QString &skipReason) : m_skipReason(skipReason) {}

private slots:
    void initTestCase();
    void cleanupTestCase();
    void weightsGoOnlyToOtherWindows();
    void firstRunTypesOnlyWhenAsked();

private:
    // The typing log's records, header first.
    QList<QStringList> records() const;
    // Waits until the log holds this many records after the header.
    bool waitForRecords(int count) const;

    QString m_skipReason;
    QProcess m_windowManager;
    QTemporaryDir m_home;
    QString m_log;
};

void TestDesktopFocus::initTestCase()
{
    if (!m_skipReason.isEmpty())
        QSKIP(qPrintable(m_skipReason));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty())
        QSKIP(qPrintable(
            test::missingTool("openbox is not installed (scripts/install-deps.sh installs it)")));
    QVERIFY(
        runTool(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("us")}));
    m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager.start(openbox, {QStringLiteral("--sm-disable")});
    QVERIFY(m_windowManager.waitForStarted());
    QVERIFY(test::waitUntil(windowManagerRuns, kWaitMs));
    m_log = m_home.filePath(QStringLiteral("typed, \"today\".csv"));
}

void TestDesktopFocus::cleanupTestCase()
{
    e2e::endProcess(m_windowManager);
}

QList<QStringList> TestDesktopFocus::records() const
{
    QFile file(m_log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool ok = false;
    const auto result = test::readCsv(QString::fromUtf8(file.readAll()), &ok);
    return ok ? result : QList<QStringList>{{QStringLiteral("not CSV")}};
}

bool TestDesktopFocus::waitForRecords(int count) const
{
    return test::waitUntil([&] { return records().size() >= count + 1; }, kWaitMs) &&
           records().size() == count + 1;
}

void TestDesktopFocus::weightsGoOnlyToOtherWindows()
{
    const auto balance = test::makeBalance();
    e2e::KeyRecorder observer;
    observer.setWindowTitle(kObserverTitle);
    observer.show();
    QVERIFY(test::waitUntil([&] { return observer.isVisible() && observer.windowHandle(); }));
    const QString observerId = QString::number(observer.winId());

    // The program with a settings store of its own that names the balance's pseudo-terminal.
    const QString conf = m_home.filePath(QStringLiteral("config/Rerezer"));
    QVERIFY(QDir().mkpath(conf));
    QFile settings(conf + QStringLiteral("/Rerezer.conf"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Ports]\nCom1=" + balance->slavePath().toLocal8Bit() +
                   "\n\n[Properties]\nCommPort=1\nSettings=9600,N,8,1\nF12forPrint=False\n");
    settings.close();
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(REREZER_PROGRAM), {QStringLiteral("--typing-log=") + m_log});
    QVERIFY(program.waitForStarted());
    const auto stop = qScopeGuard([&] { e2e::endProcess(program); });

    // As on a desktop, the new window has the focus.
    QVERIFY2(
        test::waitUntil([] { return focusedWindowName() == QLatin1String("Rerezer"); }, kWaitMs),
        qPrintable(focusedWindowName()));
    QString programId;
    // Its main window: mapped, of its process (the toolkit names hidden helper windows too).
    QVERIFY(runTool(kXdotool,
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--pid"), QString::number(program.processId()),
                     QStringLiteral("--name"), QStringLiteral("^Rerezer$")},
                    &programId));
    programId = programId.section(QLatin1Char('\n'), 0, 0).trimmed();

    // Rerezer focused: shown and logged, not typed.
    balance->send("  -12.345 g\r\n");
    QVERIFY(waitForRecords(1));

    // The observer in front: the weights arrive there.
    QVERIFY(activate(observerId, kObserverTitle));
    balance->send("  1.5 g\r\n");
    balance->send("+2.5 g\r\n 3.5 g\r\n");
    const QString expected = QStringLiteral("1.5\n2.5\n3.5\n");
    test::waitUntil([&] { return observer.typed.size() >= expected.size(); }, kWaitMs);
    QCOMPARE(observer.typed, expected);
    QVERIFY(waitForRecords(4));

    // Back to Rerezer, and to the observer once more.
    QVERIFY(activate(programId, QStringLiteral("Rerezer")));
    balance->send("4.5 g\r\n");
    QVERIFY(waitForRecords(5));
    QVERIFY(activate(observerId, kObserverTitle));
    balance->send("5.5 g\r\n");
    // The whole line: a wait that wakes with each keystroke may see it in part.
    const QString more = expected + QStringLiteral("5.5\n");
    test::waitUntil([&] { return observer.typed.size() >= more.size(); }, kWaitMs);
    QCOMPARE(observer.typed, more);
    QVERIFY(waitForRecords(6));

    // Nothing went back to the balance: no weight reached the command pane.
    QCOMPARE(balance->received(), QByteArray());

    const auto log = records();
    QCOMPARE(log.at(0).value(ColTime), QStringLiteral("time"));
    struct Expected
    {
        const char *text;
        bool typed;
    };
    const Expected rows[] = {{"-12.345", false}, {"1.5", true},  {"2.5", true},
                             {"3.5", true},      {"4.5", false}, {"5.5", true}};
    for (int i = 0; i < 6; ++i) {
        const QStringList &r = log.at(i + 1);
        QCOMPARE(r.size(), 9);
        QCOMPARE(r.at(ColText), QString::fromLatin1(rows[i].text));
        QCOMPARE(r.at(ColDevice), balance->slavePath());
        if (rows[i].typed) {
            QCOMPARE(r.at(ColStatus), QStringLiteral("typed"));
            QCOMPARE(r.at(ColWindow), kObserverTitle);
            QCOMPARE(r.at(ColProgram), ownProgramName());
        } else {
            QCOMPARE(r.at(ColStatus), QStringLiteral("not typed"));
            QCOMPARE(r.at(ColWindow), QStringLiteral("Rerezer"));
            QCOMPARE(r.at(ColProgram), QStringLiteral("rerezer"));
        }
    }
}

void TestDesktopFocus::firstRunTypesOnlyWhenAsked()
{
    // Long enough for a balance that sends by itself to have sent twice at its usual 2 s.
    constexpr int kQuietMs = 6000;

    e2e::KeyRecorder editor;
    editor.setWindowTitle(QStringLiteral("Untitled - editor"));
    editor.show();
    QVERIFY(test::waitUntil([&] { return editor.isVisible() && editor.windowHandle(); }));
    const QString editorId = QString::number(editor.winId());

    // What a first run sets up: port 1 names the simulated balance; every option at its default
    // (Forward and F12 for Print on).
    QTemporaryDir home;
    const QString conf = home.filePath(QStringLiteral("config/Rerezer"));
    QVERIFY(QDir().mkpath(conf));
    QFile settings(conf + QStringLiteral("/Rerezer.conf"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Ports]\nCom1=simulated\n");
    settings.close();
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(REREZER_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    const auto stop = qScopeGuard([&] { e2e::endProcess(program); });
    // Its window shows once start-up, the print key's grab included, is done.
    QVERIFY2(
        test::waitUntil([] { return focusedWindowName() == QLatin1String("Rerezer"); }, kWaitMs),
        qPrintable(focusedWindowName()));

    // The user clicks back into the editor, and waits: nothing arrives there.
    QVERIFY(activate(editorId, editor.windowTitle()));
    QTest::qWait(kQuietMs);
    QCOMPARE(editor.keys, QList<int>());
    QCOMPARE(focusedWindowName(), editor.windowTitle());

    // F12 in the editor: one weight and one Enter, and F12 itself stays away from it.
    QVERIFY(runTool(kXdotool, {QStringLiteral("key"), QStringLiteral("F12")}));
    test::waitUntil([&] { return editor.typed.endsWith(QLatin1Char('\n')); }, kWaitMs);
    QTest::qWait(1000); // anything more would come now
    const QRegularExpression oneWeight(QStringLiteral("^-?[0-9]+\\.[0-9]+\n$"));
    QVERIFY2(oneWeight.match(editor.typed).hasMatch(), qPrintable(editor.typed));
    QVERIFY(!editor.keys.contains(Qt::Key_F12));
}

RZ_E2E_MAIN(TestDesktopFocus)
#include "test_desktopfocus.moc"
