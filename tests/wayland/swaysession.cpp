// SPDX-License-Identifier: MIT

#include "wayland/swaysession.h"

#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QThread>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rz::wl {

namespace {
// The account looked up with getpwnam and, when absent, created with useradd.
const char kTestUser[] = "rztest";
// Bound for each run of a short tool.
constexpr int kToolMs = 10000;
// Bound for each stage of sway's start-up.
constexpr int kStartMs = 20000;
// A virtual keyboard held on the seat for the whole session: on a seat without a keyboard the
// first keys of a new one are lost while clients learn that the seat has gained one.
constexpr char kHolderSleepMs[] = "86400000";

// The test user's ids, the user made first where it is not there yet.
bool testUser(uid_t *uid, gid_t *gid, QString *error)
{
    // getpwnam returns static storage, so the ids are copied out before returning.
    passwd *entry = getpwnam(kTestUser);
    // Another test may make it at the same moment (useradd then fails on its lock): look again
    // whatever useradd says, a few times.
    for (int attempt = 0; !entry && attempt < 10; ++attempt) {
        // useradd's exit code is ignored: only a later getpwnam decides, across up to 10 attempts
        // 500 ms apart.
        QProcess::execute(QStringLiteral("useradd"),
                          {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                           QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                           QString::fromLatin1(kTestUser)});
        entry = getpwnam(kTestUser);
        if (!entry)
            QThread::msleep(500);
    }
    if (!entry) {
        *error = QStringLiteral("the test user %1 cannot be made").arg(kTestUser);
        return false;
    }
    *uid = entry->pw_uid;
    *gid = entry->pw_gid;
    return true;
}
} // namespace

// Returns the first of sway, swaymsg and wtype not found on PATH, then checks for Qt's Wayland
// platform plugin; empty when everything is present.
QString SwaySession::missingTool()
{
    for (const char *tool : {"sway", "swaymsg", "wtype"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return rz::test::missingTool(QStringLiteral("%1 (scripts/install-deps.sh installs it)")
                                             .arg(QString::fromLatin1(tool)));
    // Qt's Wayland platform, which the observer and the program run on.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                       QStringLiteral("/platforms/libqwayland-generic.so")))
        return rz::test::missingTool(
            QStringLiteral("qt6-wayland (scripts/install-deps.sh installs it)"));
    return QString();
}

SwaySession::SwaySession() = default;

SwaySession::~SwaySession()
{
    stop();
}

void SwaySession::stop()
{
    // The holder ends before sway. Each process gets terminate, up to 5 s, then kill.
    for (auto *process : {m_holder.get(), m_sway.get()}) {
        // Null or already ended processes are skipped, so stop may run again from the destructor.
        if (!process || process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished();
        }
    }
}

QString SwaySession::makeFolder(const QString &name) const
{
    // mkpath may create parents, but only the named folder itself is handed over.
    const QString path = m_runtime.filePath(name);
    QDir().mkpath(path);
    handOver(path);
    return path;
}

void SwaySession::handOver(const QString &path) const
{
    // Without dropped privileges nothing changes owner; a failed chown is only warned about.
    if (m_dropPrivileges && ::chown(QFile::encodeName(path).constData(), m_uid, m_gid) != 0)
        qWarning("cannot hand %s over to the test user", qPrintable(path));
}

QString SwaySession::reachableProgram(const QString &program, QString *error) const
{
    // Bare names are found on PATH and paths are used directly when the session runs as the test's
    // own user.
    if (!m_dropPrivileges || !QDir::isAbsolutePath(program))
        return program;
    // A program already copied reuses its copy, so each path is copied once.
    const auto known = m_programCopies.constFind(program);
    if (known != m_programCopies.constEnd())
        return *known;
    // A folder each, as two programs may have the same name.
    makeFolder(QStringLiteral("programs"));
    // The folder number is the count of copies so far: the first program goes to programs/0, the
    // second to programs/1.
    const QString folder = makeFolder(QStringLiteral("programs/%1").arg(m_programCopies.size()));
    const QString copy = folder + QLatin1Char('/') + QFileInfo(program).fileName();
    if (!QFile::copy(program, copy)) {
        *error = QStringLiteral("cannot copy %1 into %2 for the test user %3")
                     .arg(program, folder, QLatin1String(kTestUser));
        return QString();
    }
    // Owner-only read, write and execute; handOver then makes the test user that owner.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    handOver(copy);
    m_programCopies.insert(program, copy);
    return copy;
}

QString SwaySession::whyUnreachable(const QString &path) const
{
    // As the session's user, from a folder it may enter.
    const auto userMay = [this](const QString &target) {
        // Runs test -x as the session's user, with errors read rather than forwarded; "test" is a
        // bare name, so it is not copied.
        auto process = prepare(QStringLiteral("test"), {QStringLiteral("-x"), target}, {}, true);
        // The root folder is the working directory, since the runtime folder may itself be what
        // cannot be entered.
        process->setWorkingDirectory(QStringLiteral("/"));
        process->start();
        return process->waitForFinished(kToolMs) && process->exitStatus() == QProcess::NormalExit &&
               process->exitCode() == 0;
    };
    if (userMay(path))
        return QString();
    // The first folder on the way that it cannot enter, or the file itself.
    QString partial;
    // For /tmp/a/b the checks are /tmp, then /tmp/a, then /tmp/a/b, stopping at the first refused
    // one.
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        partial += QLatin1Char('/') + part;
        if (userMay(partial))
            continue;
        struct stat status = {};
        const bool known = ::stat(QFile::encodeName(partial).constData(), &status) == 0;
        const QString what =
            QFileInfo(partial).isDir() ? QStringLiteral("enter") : QStringLiteral("run");
        // Permission bits are printed in octal, so mode 040700 shows as 700; "?" is shown when
        // stat fails.
        return QStringLiteral("%1 cannot %2 %3 (owner %4, mode %5)")
            .arg(QLatin1String(kTestUser), what, partial, QFileInfo(partial).owner(),
                 known ? QString::number(status.st_mode & 07777, 8) : QStringLiteral("?"));
    }
    // Reached when every step passes alone but the whole path failed.
    return QStringLiteral("%1 cannot enter %2").arg(QLatin1String(kTestUser), path);
}

QString SwaySession::log() const
{
    QFile file(m_runtime.filePath(QStringLiteral("sway.log")));
    // Only the last 4000 bytes are kept, enough for the tail of sway's errors.
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(4000))
                                          : QString();
}

bool SwaySession::start(const Options &options, QString *error)
{
    if (!m_runtime.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // As root, compositor and clients run as the test user; otherwise the current ids are used and
    // handOver does nothing.
    m_dropPrivileges = ::geteuid() == 0;
    if (m_dropPrivileges) {
        if (!testUser(&m_uid, &m_gid, error))
            return false;
    } else {
        m_uid = ::geteuid();
        m_gid = ::getegid();
    }
    // The runtime folder is owner-only and handed to the session's user, who is then the only one
    // able to use it.
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    handOver(m_runtime.path());
    if (m_dropPrivileges) {
        // Checked before anything is written, so an unreachable folder fails with the reason
        // named.
        const QString why = whyUnreachable(m_runtime.path());
        if (!why.isEmpty()) {
            *error = why;
            return false;
        }
    }
    const QString config = m_runtime.filePath(QStringLiteral("sway.config"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1").arg(config);
        return false;
    }
    // One headless output, the chosen layout for every keyboard, XWayland on or off, then the
    // caller's extra lines appended as given.
    file.write("output HEADLESS-1 resolution 1024x768\n"
               "input type:keyboard xkb_layout " +
               options.layout.toLatin1() + "\nxwayland " +
               (options.xwayland ? "enable" : "disable") + "\n" + options.extraConfig);
    file.close();
    handOver(config);

    QProcessEnvironment env;
    // These wlroots variables select the headless backend, no input devices and the software
    // renderer, so no GPU or input hardware is needed.
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    m_sway = prepare(QStringLiteral("sway"), {QStringLiteral("-c"), config}, env, true);
    // sway's errors go to sway.log, which log() adds to each failure below.
    m_sway->setStandardErrorFile(m_runtime.filePath(QStringLiteral("sway.log")));
    m_sway->start();
    if (!m_sway->waitForStarted()) {
        *error = QStringLiteral("sway does not start");
        return false;
    }
    // The sockets appear in the runtime folder, which serves as XDG_RUNTIME_DIR.
    if (!test::waitUntil([this] { return findSockets(); }, kStartMs)) {
        *error = QStringLiteral("sway made no sockets: ") + log();
        return false;
    }
    // A socket can exist before sway answers on it, so a real request must succeed too.
    if (!test::waitUntil(
            [this] {
                return swaymsg({QStringLiteral("-t"), QStringLiteral("get_version")});
            },
            kStartMs)) {
        *error = QStringLiteral("sway does not answer: ") + log();
        return false;
    }
    if (options.xwayland) {
        // sway hands its DISPLAY to the programs it starts.
        const QString file = m_runtime.filePath(QStringLiteral("display"));
        // The shell run by exec expands $DISPLAY, so the file receives sway's value.
        swaymsg({QStringLiteral("exec"), QStringLiteral("echo $DISPLAY > ") + file});
        // echo always writes a newline, so a size above 1 means a value arrived; a timeout is
        // caught by the emptiness check below.
        test::waitUntil([&] { return QFile(file).size() > 1; }, kStartMs);
        QFile displayFile(file);
        if (displayFile.open(QIODevice::ReadOnly))
            m_xDisplay = QString::fromLocal8Bit(displayFile.readAll().trimmed());
        if (m_xDisplay.isEmpty()) {
            *error = QStringLiteral("sway started no XWayland: ") + log();
            return false;
        }
    }
    // wtype -s sleeps for the given milliseconds, a full day here, keeping its virtual keyboard on
    // the seat.
    m_holder =
        launch(QStringLiteral("wtype"), {QStringLiteral("-s"), QLatin1String(kHolderSleepMs)});
    if (!m_holder->waitForStarted()) {
        *error = QStringLiteral("wtype does not start");
        return false;
    }
    // Until the holder's keyboard is on the seat.
    QThread::msleep(300);
    return true;
}

// System must be listed to see sockets; any wayland-* file not ending in .lock is the display,
// sway-ipc.* is the IPC socket, and the last match of each wins.
bool SwaySession::findSockets()
{
    const QDir dir(m_runtime.path());
    for (const QString &name : dir.entryList(QDir::System | QDir::Files | QDir::Hidden)) {
        if (name.startsWith(QLatin1String("wayland-")) && !name.endsWith(QLatin1String(".lock")))
            m_waylandDisplay = name;
        if (name.startsWith(QLatin1String("sway-ipc.")))
            m_swaySocket = dir.filePath(name);
    }
    return !m_waylandDisplay.isEmpty() && !m_swaySocket.isEmpty();
}

QProcessEnvironment SwaySession::environment() const
{
    // Built from nothing rather than inherited: PATH (default /usr/bin:/bin), HOME and
    // XDG_RUNTIME_DIR set to the runtime folder, the known sockets, and LANG plus sanitizer
    // options when set.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"),
               qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    env.insert(QStringLiteral("HOME"), m_runtime.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    if (!m_waylandDisplay.isEmpty())
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay);
    if (!m_swaySocket.isEmpty())
        env.insert(QStringLiteral("SWAYSOCK"), m_swaySocket);
    if (!m_xDisplay.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), m_xDisplay);
    for (const char *name : {"LANG", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (qEnvironmentVariableIsSet(name))
            env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    return env;
}

std::unique_ptr<QProcess> SwaySession::launch(const QString &program, const QStringList &arguments,
                                              const QProcessEnvironment &extra,
                                              bool readErrors) const
{
    // Start failures are not checked here; callers use waitForStarted.
    auto process = prepare(program, arguments, extra, readErrors);
    process->start();
    return process;
}

std::unique_ptr<QProcess> SwaySession::prepare(const QString &program, const QStringList &arguments,
                                               const QProcessEnvironment &extra,
                                               bool readErrors) const
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = environment();
    // insert replaces keys that already exist, so extra overrides the session's values.
    env.insert(extra);
    process->setProcessEnvironment(env);
    QString error;
    const QString reachable = reachableProgram(program, &error);
    // When no copy can be made, a warning is logged and the given path is used as is.
    if (reachable.isEmpty())
        qWarning("%s", qPrintable(error));
    process->setProgram(reachable.isEmpty() ? program : reachable);
    process->setArguments(arguments);
    process->setWorkingDirectory(m_runtime.path());
    // Unless errors are to be read, the child's standard error goes straight to the test's own.
    if (!readErrors)
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (m_dropPrivileges) {
        const uid_t uid = m_uid;
        const gid_t gid = m_gid;
        // Runs in the child before exec: supplementary groups, then gid, then uid, since after
        // setuid the gid can no longer be changed. Exit code 127 signals that any step failed.
        process->setChildProcessModifier([uid, gid] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(127);
        });
    }
    return process;
}

bool SwaySession::run(const QString &program, const QStringList &arguments, QString *output,
                      int *exitCode, const QProcessEnvironment &extra) const
{
    const auto process = launch(program, arguments, extra, true);
    // A program still running after 10 s is killed and reported as failed, with no output.
    if (!process->waitForFinished(kToolMs)) {
        process->kill();
        process->waitForFinished();
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process->readAllStandardOutput() +
                                         process->readAllStandardError());
    if (exitCode)
        *exitCode = process->exitCode();
    // exitCode is filled even for a nonzero code, but true needs a normal exit with 0.
    return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

bool SwaySession::swaymsg(const QStringList &arguments, QString *output) const
{
    return run(QStringLiteral("swaymsg"), arguments, output);
}

bool SwaySession::focusProcess(qint64 pid) const
{
    // A criteria command: the window whose process id matches takes the focus.
    return swaymsg({QStringLiteral("[pid=%1] focus").arg(pid)});
}

QString SwaySession::waitForWindow(qint64 pid, int timeoutMs) const
{
    QString shell;
    test::waitUntil(
        [&] {
            QString tree;
            if (!swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")}, &tree))
                return false;
            // The trailing comma keeps pid 12 from matching 123; the spacing follows swaymsg's
            // printed JSON.
            const QString key = QStringLiteral("\"pid\": %1,").arg(pid);
            const qsizetype at = tree.indexOf(key);
            if (at < 0)
                return false;
            const qsizetype shellAt = tree.indexOf(QLatin1String("\"shell\": \""), at);
            // 10 is the length of "shell": " so the value starts there. The result is "?" if no
            // shell follows the pid, and empty if the window never appears.
            shell = shellAt < 0
                        ? QStringLiteral("?")
                        : tree.mid(shellAt + 10,
                                   tree.indexOf(QLatin1Char('"'), shellAt + 10) - shellAt - 10);
            return true;
        },
        timeoutMs);
    return shell;
}

LineReader::LineReader(QProcess &process) : m_process(process)
{
    // The process serves as context, so the connection ends when the process is destroyed.
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [this] { read(); });
}

void LineReader::read()
{
    m_buffer += m_process.readAllStandardOutput();
    qsizetype end;
    // Only complete lines are taken; a trailing partial line waits in the buffer for its newline.
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_buffer.left(end)));
        m_buffer.remove(0, end + 1);
    }
}

qsizetype LineReader::waitFor(const QString &prefix, int timeoutMs, qsizetype from)
{
    qsizetype found = -1;
    test::waitUntil(
        [&] {
            // Reads directly on each poll, so lines count even if the signal has not been handled
            // yet.
            read();
            // Lines before from are skipped; passing count() taken before an action finds only
            // lines that came after it.
            for (qsizetype i = from; i < m_lines.size(); ++i)
                if (m_lines.at(i).startsWith(prefix)) {
                    found = i;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

} // namespace rz::wl
