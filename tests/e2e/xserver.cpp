// SPDX-License-Identifier: MIT

#include "e2e/xserver.h"

#include "support/testsupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rz::e2e {

namespace {
// How long the server may take to come up.
constexpr int kStartTimeoutMs = 20000;
// How long an X tool may take.
constexpr int kToolTimeoutMs = 20000;
} // namespace

XServer::~XServer()
{
    // A positive pid exists only after a successful fork. The server is sent SIGTERM and reaped,
    // so no zombie is left.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

bool XServer::start(QString *error)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        *error = QStringLiteral("Xvfb is not installed (scripts/install-deps.sh installs it)");
        return false;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        *error = QStringLiteral("no pipe for Xvfb");
        return false;
    }
    const QByteArray program = xvfb.toLocal8Bit();
    // The number of the pipe's write end is passed to Xvfb as the -displayfd argument.
    const QByteArray fd = QByteArray::number(fds[1]);
    m_pid = ::fork();
    // In the child, stdin, stdout and stderr go to /dev/null. If execl fails, _exit(127) ends the
    // child without running the parent's cleanup.
    if (m_pid == 0) {
        ::close(fds[0]);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        // The server writes the display number it chose to the pipe once it takes connections.
        ::execl(program.constData(), "Xvfb", "-displayfd", fd.constData(), "-screen", "0",
                "1024x768x24", "-nolisten", "tcp", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (m_pid < 0) {
        ::close(fds[0]);
        *error = QStringLiteral("cannot start Xvfb");
        return false;
    }
    // The parent closed its write end above. If Xvfb exits without writing, read returns 0 and the
    // loop stops instead of waiting out the timeout.
    QByteArray number;
    pollfd p{fds[0], POLLIN, 0};
    // Each poll waits up to 20 seconds for more bytes. The loop stops at the newline that ends the
    // display number.
    while (!number.endsWith('\n') && ::poll(&p, 1, kStartTimeoutMs) > 0) {
        char buffer[16];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, n);
    }
    ::close(fds[0]);
    if (!number.endsWith('\n')) {
        *error = QStringLiteral("Xvfb did not come up");
        return false;
    }
    // For example, "1\n" from the pipe becomes ":1".
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    return true;
}

// The process is terminated first and killed only if it outlasts the grace period. The final wait
// after a kill has no limit.
void endProcess(QProcess &process, int graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished();
    }
}

// The result is false on a timeout, a crash or a nonzero exit code. Output is filled only on
// success, and quiet suppresses the warning for callers that poll.
bool runTool(const QString &program, const QStringList &arguments, QString *output, bool quiet)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kToolTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        if (!quiet)
            qWarning("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(' ')),
                     process.readAllStandardError().constData());
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return true;
}

bool focus(QWidget &window)
{
    window.show();
    window.raise();
    // winId needs the native window, so focusing waits until the widget is visible and has a
    // window handle.
    if (!test::waitUntil([&] { return window.isVisible() && window.windowHandle(); }))
        return false;
    const QString id = QString::number(window.winId());
    // Mapping takes a round trip or two; windowfocus fails on a window not yet viewable.
    if (!test::waitUntil([&] {
            return runTool(QStringLiteral("xdotool"),
                           {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}, nullptr,
                           true);
        }))
        return false;
    // Both are required: the window must be active and the recorder itself must hold the keyboard
    // focus.
    return test::waitUntil([&] { return window.isActiveWindow() && window.hasFocus(); });
}

KeyRecorder::KeyRecorder()
{
    // StrongFocus lets the recorder take focus itself, which focus() checks with hasFocus.
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QStringLiteral("Key recorder"));
    resize(300, 200);
}

void KeyRecorder::clear()
{
    typed.clear();
    keys.clear();
}

void KeyRecorder::keyPressEvent(QKeyEvent *event)
{
    // Every key code is recorded, including F12, which adds no text. The keys list is how tests
    // see that F12 got through.
    keys.append(event->key());
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        typed += QLatin1Char('\n');
    else
        typed += event->text();
}

} // namespace rz::e2e
