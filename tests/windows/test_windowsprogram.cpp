// SPDX-License-Identifier: MIT

// The Windows program (rerezer.exe) end to end under wine, as a user meets it: the simulated
// balance on a pseudo-terminal here, on the Linux side, reached by the program as a COM port that
// wine maps to it; weights typed into another application's window (the test's own Win32 window,
// keywindow.exe); F12 pressed there making the balance print; an unattended run driven by its
// switches; firmware downloads at start. The settings are the program's per-user registry branch.
//
// scripts/test-windows.sh builds everything, makes the wine prefix and the X server, maps the COM
// port to a symbolic link and runs this with:
//   WINEPREFIX, DISPLAY           the prefix and display to use
//   REREZER_WINE                  the wine program (default: wine)
//   REREZER_WIN_PROGRAM_DIR       the folder with rerezer.exe and its DLLs
//   REREZER_WIN_KEY_WINDOW        keywindow.exe
//   REREZER_WIN_PORT              the COM port's number, and
//   REREZER_WIN_PORT_LINK         the link it is mapped to: each test points it at its balance
//   REREZER_WIN_WORK              a folder for files

#include "sim/ptybalance.h"
#include "support/balancearrivals.h"
#include "support/csvreader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

using namespace rz;

namespace {

// Generous: wine is slow to start a program, and the machine may be busy. No test waits this long
// when the program behaves.
constexpr int kPatienceMs = 60000;
constexpr int kWaitMs = 20000;
const QByteArray kPrintCommand = "PRT\r\n";
// A command the simulated balance ignores: its arrival says that start-up got to the "C<" step.
const QByteArray kHello = "HELLO\r\n";
// The key window's title: one that the typing log's CSV must quote.
const QString kKeyWindowTitle = QStringLiteral("Lab \"A\", scale 1");
const QString kMainWindowTitle = QStringLiteral("Rerezer");
// Virtual-key codes.
constexpr int kVkShift = 0x10;
constexpr int kVkControl = 0x11;
constexpr int kVkAlt = 0x12;
constexpr int kVkF10 = 0x79;
constexpr int kVkF12 = 0x7B;

// Columns of the typing log.
enum Column { ColTime, ColText, ColReceived, ColPort, ColDevice, ColWindow, ColProgram, ColStatus };

bool waitUntil(const std::function<bool()> &condition, int timeoutMs = kWaitMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(5);
    }
    return true;
}

QString fromEnvironment(const char *name, const QString &fallback = QString())
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QString wineProgram()
{
    return fromEnvironment("REREZER_WINE", QStringLiteral("wine"));
}

// A Linux path as the Windows program sees it: wine's drive Z: is the root.
QString windowsPath(const QString &path)
{
    QString absolute = QFileInfo(path).absoluteFilePath();
    return QStringLiteral("Z:") + absolute.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray bytesFrom(int length, int first, int step)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * step + first) & 0xFF);
    return bytes;
}

// Runs a wine tool (reg, taskkill) to its end.
bool runWine(const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(wineProgram(), arguments);
    const bool done = process.waitForFinished(kPatienceMs);
    if (output)
        *output = process.readAll();
    if (!done) {
        process.kill();
        process.waitForFinished();
    }
    return done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The program's settings in its per-user registry branch, replaced as a whole: port N on the
// balance's link (COMN, the default device name for port N), at 9600,N,8,1 (pseudo-terminals
// take no parity), plus the given properties; device, when given, names port N's device instead.
bool storeSettings(const QString &work, const QList<QPair<QString, QString>> &properties,
                   const QString &device = QString())
{
    QByteArray reg = "REGEDIT4\r\n\r\n[-HKEY_CURRENT_USER\\Software\\Rerezer]\r\n\r\n"
                     "[HKEY_CURRENT_USER\\Software\\Rerezer\\Rerezer\\Properties]\r\n";
    QList<QPair<QString, QString>> all{
        {QStringLiteral("CommPort"), fromEnvironment("REREZER_WIN_PORT")},
        {QStringLiteral("Settings"), QStringLiteral("9600,N,8,1")}};
    all += properties;
    for (const auto &[key, value] : all)
        reg += "\"" + key.toLatin1() + "\"=\"" + value.toLatin1() + "\"\r\n";
    if (!device.isEmpty())
        reg += "\r\n[HKEY_CURRENT_USER\\Software\\Rerezer\\Rerezer\\Ports]\r\n\"Com" +
               fromEnvironment("REREZER_WIN_PORT").toLatin1() + "\"=\"" + device.toLatin1() +
               "\"\r\n";
    const QString file = QDir(work).filePath(QStringLiteral("settings.reg"));
    QByteArray output;
    if (!writeFile(file, reg) ||
        !runWine({QStringLiteral("reg"), QStringLiteral("import"), windowsPath(file)}, &output)) {
        qWarning("reg import failed: %s", output.constData());
        return false;
    }
    return true;
}

// Points the COM port's link at the balance's pseudo-terminal.
bool linkPort(const sim::PtyBalance &balance)
{
    const QString link = fromEnvironment("REREZER_WIN_PORT_LINK");
    QFile::remove(link);
    return QFile::link(balance.slavePath(), link);
}

std::unique_ptr<sim::PtyBalance> makeBalance(sim::BalanceModel::Options options = {})
{
    options.silent = true;
    auto balance = std::make_unique<sim::PtyBalance>(options);
    QString error;
    if (!balance->open(&error) || !linkPort(*balance)) {
        qWarning("cannot make the balance: %s", qPrintable(error));
        return nullptr;
    }
    return balance;
}

// The test's own Windows window: it reports every key its edit field gets and runs commands
// (see keywindow.cpp).
class KeyWindow
{
public:
    bool start()
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readLines(); });
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(wineProgram(), {fromEnvironment("REREZER_WIN_KEY_WINDOW")});
        return m_process.waitForStarted() &&
               waitUntil([this] { return !linesFrom(0, QStringLiteral("ready")).isEmpty(); },
                         kPatienceMs);
    }

    ~KeyWindow()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("quit\n");
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Sends a command and waits for its answer, the first new line that starts with the prefix.
    QString ask(const QString &command, const QString &answerPrefix, int timeoutMs = kWaitMs)
    {
        const qsizetype from = m_lines.size();
        m_process.write(command.toUtf8() + '\n');
        QString answer;
        waitUntil(
            [&] {
                const QStringList answers = linesFrom(from, answerPrefix);
                answer = answers.value(0);
                return !answers.isEmpty();
            },
            timeoutMs);
        return answer;
    }
    bool toFront() { return ask(QStringLiteral("front"), QStringLiteral("front ")) == "front ok"; }
    // Brings another window to the front, waiting for it to show first.
    bool toFront(const QString &title)
    {
        return waitUntil(
            [&] {
                return ask(QStringLiteral("front-title ") + title,
                           QStringLiteral("front-title ")) == "front-title ok";
            },
            kPatienceMs);
    }
    bool shown(const QString &title)
    {
        return ask(QStringLiteral("shown ") + title, QStringLiteral("shown ")) == "shown yes";
    }
    // Presses a key, modifiers held; true when SendInput took every event.
    bool press(int vk, const QList<int> &modifiers = {})
    {
        QString command = QStringLiteral("press %1").arg(vk);
        for (int modifier : modifiers)
            command += QStringLiteral(" %1").arg(modifier);
        const QString answer = ask(command, QStringLiteral("pressed "));
        return answer == QStringLiteral("pressed %1 %2").arg(vk).arg(2 * (modifiers.size() + 1));
    }

    // From here on, typed() and keysDown() start afresh.
    void mark() { m_mark = m_lines.size(); }
    // The characters the edit field got, Enter as a line feed.
    QString typed() const
    {
        QString text;
        for (const QString &line : linesFrom(m_mark, QStringLiteral("char "))) {
            const int code = line.section(QLatin1Char(' '), 1).toInt();
            text += code == '\r' ? QChar(u'\n') : QChar(code);
        }
        return text;
    }
    // The virtual-key codes of its key-down messages (system keys included).
    QList<int> keysDown() const
    {
        QList<int> keys;
        for (qsizetype i = m_mark; i < m_lines.size(); ++i) {
            const QString &line = m_lines.at(i);
            if (line.startsWith(QLatin1String("keydown ")) ||
                line.startsWith(QLatin1String("syskeydown ")))
                keys.append(line.section(QLatin1Char(' '), 1).toInt());
        }
        return keys;
    }
    QStringList lines() const { return m_lines; }

private:
    void readLines()
    {
        m_partial += m_process.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = m_partial.indexOf('\n')) >= 0) {
            m_lines.append(QString::fromUtf8(m_partial.left(end)).trimmed());
            m_partial.remove(0, end + 1);
        }
    }
    QStringList linesFrom(qsizetype from, const QString &prefix) const
    {
        QStringList found;
        for (qsizetype i = from; i < m_lines.size(); ++i)
            if (m_lines.at(i).startsWith(prefix))
                found.append(m_lines.at(i));
        return found;
    }

    QProcess m_process;
    QByteArray m_partial;
    QStringList m_lines;
    qsizetype m_mark = 0;
};

// The real rerezer.exe under wine, started in a working directory.
class Program
{
public:
    void start(const QStringList &arguments, const QString &workingDirectory)
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_errors += m_process.readAllStandardError(); });
        m_process.setWorkingDirectory(workingDirectory);
        m_process.start(wineProgram(), QStringList{QDir(fromEnvironment("REREZER_WIN_PROGRAM_DIR"))
                                                       .filePath(QStringLiteral("rerezer.exe"))} +
                                           arguments);
    }
    ~Program()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // The wine loader's process is the Windows process.
        m_process.kill();
        m_process.waitForFinished();
    }
    bool finishes(int timeoutMs = kPatienceMs)
    {
        return waitUntil([this] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    }
    bool endedWith(int status) const
    {
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == status;
    }
    int exitCode() const { return m_process.exitCode(); }
    QByteArray errors() const { return m_errors; }

private:
    QProcess m_process;
    QByteArray m_errors;
};

QList<QStringList> typingLog(const QString &path)
{
    bool ok = false;
    const auto records = test::readCsv(QString::fromUtf8(readFile(path)), &ok);
    return ok ? records : QList<QStringList>{{QStringLiteral("not CSV")}};
}

} // namespace

class TestWindowsProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void comPortIsListed();
    void weightsAreTypedIntoTheFocusedWindow_data();
    void weightsAreTypedIntoTheFocusedWindow();
    void nothingIsTypedWhileRerezerHasTheFocus();
    void f12MakesTheBalancePrint();
    void withF12ForPrintOffF12ReachesTheWindow();
    void keysWithTheBuiltInBalance_data();
    void keysWithTheBuiltInBalance();
    void unattendedRun_data();
    void unattendedRun();
    void firmwareDownloadAtStart_data();
    void firmwareDownloadAtStart();

private:
    // Starts the program on the balance with these properties, and gives the key window the
    // front once the program's window shows.
    bool startProgram(const QList<QPair<QString, QString>> &properties,
                      const QStringList &arguments = {}, const QString &device = QString());

    KeyWindow m_window;
    std::unique_ptr<QTemporaryDir> m_work; // per test
    std::unique_ptr<sim::PtyBalance> m_balance;
    std::unique_ptr<Program> m_program;
};

void TestWindowsProgram::initTestCase()
{
    for (const char *name : {"REREZER_WIN_PROGRAM_DIR", "REREZER_WIN_KEY_WINDOW",
                             "REREZER_WIN_PORT", "REREZER_WIN_PORT_LINK", "REREZER_WIN_WORK"})
        QVERIFY2(!qEnvironmentVariableIsEmpty(name), name);
    QVERIFY2(m_window.start(), "the key window does not start");
}

void TestWindowsProgram::init()
{
    m_work = std::make_unique<QTemporaryDir>(
        QDir(fromEnvironment("REREZER_WIN_WORK")).filePath(QStringLiteral("run-XXXXXX")));
    QVERIFY(m_work->isValid());
    m_window.mark();
}

void TestWindowsProgram::cleanup()
{
    m_program.reset();
    m_balance.reset();
    m_work.reset();
}

bool TestWindowsProgram::startProgram(const QList<QPair<QString, QString>> &properties,
                                      const QStringList &arguments, const QString &device)
{
    if (!m_balance)
        m_balance = makeBalance();
    if (!m_balance || !storeSettings(m_work->path(), properties, device))
        return false;
    m_program = std::make_unique<Program>();
    m_program->start(arguments, m_work->path());
    // Its window shows once start-up, the print key's hook included, is done.
    if (!m_window.toFront(kMainWindowTitle)) {
        qWarning("the program's window did not show: %s\nthe balance got:\n%s",
                 m_program->errors().constData(),
                 qPrintable(test::balanceArrivals(*m_balance, 200)));
        return false;
    }
    return m_window.toFront();
}

void TestWindowsProgram::comPortIsListed()
{
    // The COM port mapped to the balance is one the system names, where the Interface dialog's
    // device list (the serial ports the system knows) finds it.
    const QString port = QStringLiteral("COM") + fromEnvironment("REREZER_WIN_PORT");
    m_window.ask(QStringLiteral("ports"), QStringLiteral("ports done"));
    const QStringList lines = m_window.lines();
    const auto has = [&](const QString &prefix) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QString &line) { return line.startsWith(prefix); });
    };
    QVERIFY2(has(QStringLiteral("port %1 ").arg(port)), qPrintable(lines.join('\n')));
    QVERIFY2(has(QStringLiteral("serialcomm %1 ").arg(port)), qPrintable(lines.join('\n')));
}

void TestWindowsProgram::weightsAreTypedIntoTheFocusedWindow_data()
{
    QTest::addColumn<QString>("decimalPoint");
    QTest::addColumn<QString>("expected");
    QTest::newRow("decimal point") << "True"
                                   << "-12.345\n0.002\n1034,5\n";
    QTest::newRow("decimal comma") << "False"
                                   << "-12,345\n0,002\n1034,5\n";
}

void TestWindowsProgram::weightsAreTypedIntoTheFocusedWindow()
{
    QFETCH(QString, decimalPoint);
    QFETCH(QString, expected);
    QVERIFY(startProgram({{QStringLiteral("Forward"), QStringLiteral("True")},
                          {QStringLiteral("Dezimalpunkt"), decimalPoint},
                          {QStringLiteral("F12forPrint"), QStringLiteral("False")}}));
    m_window.mark();
    m_balance->send("  -12.345 g\r\n");
    m_balance->send("+0.002 g\r\nOK\r\n\r\n");
    m_balance->send(" 1034,5 g\r\n");
    waitUntil([&] { return m_window.typed().size() >= expected.size(); });
    QCOMPARE(m_window.typed(), expected);
    QCOMPARE(m_balance->received(), QByteArray());
}

void TestWindowsProgram::nothingIsTypedWhileRerezerHasTheFocus()
{
    // The weights come from the program's built-in simulated balance, asked by F12 (the print key
    // works whichever window is in front).
    const QString log = m_work->filePath(QStringLiteral("typed.csv"));
    QVERIFY(startProgram({{QStringLiteral("Forward"), QStringLiteral("True")},
                          {QStringLiteral("F12forPrint"), QStringLiteral("True")}},
                         {QStringLiteral("--typing-log=") + windowsPath(log)},
                         QStringLiteral("simulated")));
    const auto waitForRecords = [&](int count) {
        return waitUntil([&] { return typingLog(log).size() >= count + 1; }) &&
               typingLog(log).size() == count + 1;
    };
    sim::BalanceModel model({});
    const auto typedForm = [](const QByteArray &line) {
        QString text;
        for (const char c : line)
            if ((c >= '0' && c <= '9') || c == '-' || c == '.' || c == ',')
                text += QLatin1Char(c);
        return text;
    };
    const QString first = typedForm(sim::BalanceModel::weightLine(model.nextWeight()));
    const QString second = typedForm(sim::BalanceModel::weightLine(model.nextWeight()));

    // Rerezer in front: shown and logged, not typed (its command pane would send it back).
    QVERIFY(m_window.toFront(kMainWindowTitle));
    m_window.mark();
    QVERIFY(m_window.press(kVkF12));
    QVERIFY2(waitForRecords(1), qPrintable(QString::fromUtf8(readFile(log))));

    // The key window in front: the weight arrives there, and only it.
    QVERIFY(m_window.toFront());
    QVERIFY(m_window.press(kVkF12));
    QVERIFY2(waitForRecords(2), qPrintable(QString::fromUtf8(readFile(log))));
    QVERIFY(waitUntil([&] { return m_window.typed().size() > second.size(); }));
    QCOMPARE(m_window.typed(), second + QLatin1Char('\n'));

    const auto records = typingLog(log);
    QCOMPARE(records.at(1).value(ColText), first);
    QCOMPARE(records.at(1).value(ColStatus), QStringLiteral("not typed"));
    QCOMPARE(records.at(1).value(ColWindow), kMainWindowTitle);
    QCOMPARE(records.at(2).value(ColText), second);
    QCOMPARE(records.at(2).value(ColStatus), QStringLiteral("typed"));
    QCOMPARE(records.at(2).value(ColWindow), kKeyWindowTitle);
    QCOMPARE(records.at(2).value(ColProgram).toLower(), QStringLiteral("keywindow.exe"));
}

void TestWindowsProgram::f12MakesTheBalancePrint()
{
    QVERIFY(startProgram({{QStringLiteral("Forward"), QStringLiteral("True")},
                          {QStringLiteral("F12forPrint"), QStringLiteral("True")}}));
    m_window.mark();
    // F12, with Shift and with Ctrl: a print command each. Each waits for the one before: a key
    // that comes while a print command is going out sends its own nested in it.
    const QList<QList<int>> printing{{}, {kVkShift}, {kVkControl}};
    for (const QList<int> &modifiers : printing) {
        const qsizetype before = m_balance->received().count(kPrintCommand);
        QVERIFY(m_window.press(kVkF12, modifiers));
        QVERIFY2(waitUntil([&] { return m_balance->received().count(kPrintCommand) > before; }),
                 m_balance->received().constData());
    }
    // With Alt (a system key) none. F10 after it reaches the window; any F12 would have come
    // before it.
    QVERIFY(m_window.press(kVkF12, {kVkAlt}));
    QVERIFY(m_window.press(kVkF10));
    QVERIFY(waitUntil([&] { return m_window.keysDown().contains(kVkF10); }));
    const QByteArray expected = kPrintCommand + kPrintCommand + kPrintCommand;
    waitUntil([&] { return m_balance->received().size() >= expected.size(); });
    QCOMPARE(m_balance->received(), expected);
    // The balance answers each print command with a weight, typed into the window.
    QVERIFY2(waitUntil([&] { return m_window.typed().count(QLatin1Char('\n')) >= 3; }),
             qPrintable(m_window.typed()));
    QCOMPARE(m_window.typed().count(QLatin1Char('\n')), 3);
    QVERIFY2(!m_window.keysDown().contains(kVkF12), qPrintable(m_window.lines().join('\n')));
}

void TestWindowsProgram::withF12ForPrintOffF12ReachesTheWindow()
{
    QVERIFY(startProgram({{QStringLiteral("Forward"), QStringLiteral("True")},
                          {QStringLiteral("F12forPrint"), QStringLiteral("False")}}));
    m_window.mark();
    QVERIFY(m_window.press(kVkF12));
    QVERIFY(waitUntil([&] { return m_window.keysDown().contains(kVkF12); }));
    // The program is alive and typing, and has sent nothing.
    m_balance->send("5 g\r\n");
    QVERIFY(waitUntil([&] { return m_window.typed() == QLatin1String("5\n"); }));
    QCOMPARE(m_balance->received(), QByteArray());
}

void TestWindowsProgram::keysWithTheBuiltInBalance_data()
{
    QTest::addColumn<QString>("decimalPoint");
    QTest::newRow("decimal point") << "True";
    QTest::newRow("decimal comma") << "False";
}

void TestWindowsProgram::keysWithTheBuiltInBalance()
{
    // The program's own simulated balance behind the port ("simulated"): the print key and the
    // typing with no serial line under them.
    QFETCH(QString, decimalPoint);
    QVERIFY(startProgram({{QStringLiteral("Forward"), QStringLiteral("True")},
                          {QStringLiteral("Dezimalpunkt"), decimalPoint},
                          {QStringLiteral("F12forPrint"), QStringLiteral("True")}},
                         {}, QStringLiteral("simulated")));
    m_window.mark();
    QVERIFY(m_window.press(kVkF12));
    // The first weight of a fresh balance, as the forwarding filter types it.
    sim::BalanceModel model({});
    QString expected;
    for (const char c : sim::BalanceModel::weightLine(model.nextWeight())) {
        if (c == '.' && decimalPoint == QLatin1String("False"))
            expected += QLatin1Char(',');
        else if ((c >= '0' && c <= '9') || c == '-' || c == '.' || c == ',')
            expected += QLatin1Char(c);
    }
    expected += QLatin1Char('\n');
    waitUntil([&] { return m_window.typed().size() >= expected.size(); });
    QCOMPARE(m_window.typed(), expected);
    QVERIFY(m_window.press(kVkF10));
    QVERIFY(waitUntil([&] { return m_window.keysDown().contains(kVkF10); }));
    QVERIFY2(!m_window.keysDown().contains(kVkF12), qPrintable(m_window.lines().join('\n')));
}

void TestWindowsProgram::unattendedRun_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");        // the response file, in the working directory
    QTest::addColumn<QByteArray>("command");  // what the balance gets at start
    QTest::addColumn<QByteArray>("lines");    // what it then sends
    QTest::addColumn<QByteArray>("expected"); // the response file; empty: the first weight line

    QTest::newRow("R< C< E<") << QStringList{"R<OUT.TXT", "C<PRT", "E<2000"} << "OUT.TXT"
                              << kPrintCommand << QByteArray() << QByteArray();
    // A Windows path, drive letter and backslashes; upper-cased as the switch has it.
    QTest::newRow("R< with a drive letter") << QStringList{"R<%1", "C<PRT", "E<2000"} << "LOG.TXT"
                                            << kPrintCommand << QByteArray() << QByteArray();
    QTest::newRow("E<R ends when the balance is quiet")
        << QStringList{"R<OUT.TXT", "E<R1500", "C<HELLO"} << "OUT.TXT" << kHello
        << QByteArray("1.5 g\r\n2\r\n") << QByteArray("1.5 g\r\n2\r\n\r\n");
}

void TestWindowsProgram::unattendedRun()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, lines);
    QFETCH(QByteArray, expected);
    const QString path = m_work->filePath(file);
    arguments.replaceInStrings(QStringLiteral("%1"), windowsPath(path));

    m_balance = makeBalance();
    QVERIFY(m_balance);
    if (expected.isEmpty()) {
        sim::BalanceModel model({});
        expected = sim::BalanceModel::weightLine(model.nextWeight()) + "\r\n";
    }
    QVERIFY(
        storeSettings(m_work->path(), {{QStringLiteral("Forward"), QStringLiteral("False")},
                                       {QStringLiteral("F12forPrint"), QStringLiteral("False")}}));
    m_program = std::make_unique<Program>();
    m_program->start(arguments, m_work->path());
    waitUntil([&] { return m_balance->received().size() >= command.size(); }, kPatienceMs);
    QCOMPARE(m_balance->received(), command);
    if (!lines.isEmpty())
        m_balance->send(lines);
    QVERIFY2(m_program->finishes(), m_program->errors().constData());
    QVERIFY2(m_program->endedWith(0),
             qPrintable(QStringLiteral("exit status %1: %2")
                            .arg(m_program->exitCode())
                            .arg(QString::fromLocal8Bit(m_program->errors()))));
    QCOMPARE(readFile(path), expected);
}

void TestWindowsProgram::firmwareDownloadAtStart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("C51 main board") << "C51";
    QTest::newRow("C161 bootstrap loader") << "C161";
}

void TestWindowsProgram::firmwareDownloadAtStart()
{
    QFETCH(QString, kind);
    const bool c161 = kind == QLatin1String("C161");
    sim::BalanceModel::Options options;
    options.line = PortSettings::parse(QStringLiteral("9600,N,8,1"));
    // The identity tells the file's kind: N for the main board, X for a C161.
    options.identity = c161 ? "X12" : "N12";
    // A C161 running its firmware: it answers the identity query (a waiting loader would not,
    // and the program would ask whether to download all the same), and the restart commands
    // bring up its loader.
    if (c161)
        options.c161 = sim::BalanceModel::C161::Firmware;
    m_balance = makeBalance(options);
    QVERIFY(m_balance);

    // Over 64 KiB for the C161: one programming acknowledge on the way.
    const QByteArray firmware = c161 ? bytesFrom(70000, 3, 7) : bytesFrom(1000, 5, 13);
    const QString name = c161 ? QStringLiteral("X1234567.P01") : QStringLiteral("N1234567.P01");
    QVERIFY(writeFile(m_work->filePath(name), firmware));
    // The C161 bootstrap code: beside the program, in its own folder.
    const QByteArray bootcode = bytesFrom(32, 0x41, 7);
    const QString bootcodeFile =
        QDir(fromEnvironment("REREZER_WIN_PROGRAM_DIR")).filePath(QStringLiteral("Bootcode.cod"));
    if (c161)
        QVERIFY(writeFile(bootcodeFile, bootcode));
    const auto removeBootcode = qScopeGuard([&] { QFile::remove(bootcodeFile); });

    // The program ends by itself a while after start-up, which the download is part of.
    QVERIFY(startProgram({{QStringLiteral("Forward"), QStringLiteral("False")},
                          {QStringLiteral("F12forPrint"), QStringLiteral("False")}},
                         {QStringLiteral("P<") + name, QStringLiteral("E<5000")}));
    // The user's line settings put back while the program still has the port open (on closing
    // it, the serial port puts back what it found on opening).
    int baud = 0;
    bool rtsCts = true;
    QVERIFY2(waitUntil(
                 [&] { return m_balance->programLine(&baud, &rtsCts) && baud == 9600 && !rtsCts; }),
             qPrintable(QStringLiteral("%1 %2").arg(baud).arg(rtsCts)));
    QVERIFY2(m_program->finishes(), qPrintable(test::balanceArrivals(*m_balance, 200)));
    QVERIFY2(m_program->endedWith(0), qPrintable(QStringLiteral("exit status %1: %2")
                                                     .arg(m_program->exitCode())
                                                     .arg(test::balanceArrivals(*m_balance, 200))));

    const auto &pieces = m_balance->arrivals();
    if (c161) {
        QCOMPARE(m_balance->model().c161Bootcode(), bootcode);
        QCOMPARE(m_balance->model().c161Data(), firmware);
        QVERIFY2(!pieces.empty() && pieces.back().baud == 57600 && pieces.back().rtsCts,
                 qPrintable(test::balanceArrivals(*m_balance, 200)));
    } else {
        QCOMPARE(m_balance->model().c51Data(), firmware + QByteArray(24, '\0'));
        QCOMPARE(m_balance->model().c51Announced(), 1024);
        QVERIFY2(pieces.size() >= 2, qPrintable(test::balanceArrivals(*m_balance, 200)));
        QCOMPARE(pieces[0].baud, 9600);
        QCOMPARE(pieces[0].bytes, QByteArray("\r\nREADE3F0\r\n\r\nQAXRS\r\nDOWNLOAD\r\n"));
        QCOMPARE(pieces[1].baud, 19200);
        QVERIFY(pieces[1].bytes.endsWith("\r\nOFF\r\n@N\r\n\r\n^OFF\r\n"));
        // The main board is back at its firmware; a C161 starts its new firmware only when the
        // balance is switched off and on.
        QCOMPARE(m_balance->model().mode(), sim::BalanceModel::Mode::Normal);
    }
}

QTEST_GUILESS_MAIN(TestWindowsProgram)
#include "test_windowsprogram.moc"
