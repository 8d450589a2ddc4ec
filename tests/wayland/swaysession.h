// SPDX-License-Identifier: MIT

#pragma once

#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <sys/types.h>

namespace rz::wl {

// A headless sway of the test's own, and the programs the test runs inside it as a desktop
// would start them. Compositors refuse to run as root: under root everything in the session
// runs as an unprivileged user of the tests' own (made once, "rztest"); otherwise as the user.
// That user may not enter the checkout (a clone in a folder only its owner may enter): the
// build's programs it runs are copied into the session's own folder first.
class SwaySession
{
public:
    struct Options
    {
        QString layout = QStringLiteral("us"); // the seat's keyboard layout
        bool xwayland = false;                 // XWayland beside it, DISPLAY set
        QByteArray extraConfig;                // more lines of sway's configuration
    };

    // Empty when sway and the tools the tests use are installed; otherwise what is missing,
    // starting with the missing-tool marker (support/testsupport.h).
    static QString missingTool();

    SwaySession();
    ~SwaySession();
    SwaySession(const SwaySession &) = delete;
    SwaySession &operator=(const SwaySession &) = delete;

    // Starts sway and waits until it answers on its socket, with a keyboard held on its seat.
    bool start(const Options &options, QString *error);
    // Ends sway (and the keyboard held on its seat).
    void stop();

    // The environment of a program in the session (WAYLAND_DISPLAY, SWAYSOCK, XDG_RUNTIME_DIR,
    // HOME, and DISPLAY with XWayland).
    QProcessEnvironment environment() const;
    // Starts a program in the session as the session's user; its standard error goes to the
    // test's unless it is read. A program given by its path (one of the build's) runs from a copy
    // in the session's folder when the session's user is another.
    std::unique_ptr<QProcess> launch(const QString &program, const QStringList &arguments,
                                     const QProcessEnvironment &extra = {},
                                     bool readErrors = false) const;
    // Runs a program in the session to its end; false when it failed.
    bool run(const QString &program, const QStringList &arguments, QString *output = nullptr,
             int *exitCode = nullptr, const QProcessEnvironment &extra = {}) const;
    bool swaymsg(const QStringList &arguments, QString *output = nullptr) const;
    // Gives the window of the process the keyboard focus.
    bool focusProcess(qint64 pid) const;
    // Waits until sway shows a window of the process; its "shell" (xdg_shell or xwayland).
    QString waitForWindow(qint64 pid, int timeoutMs = 20000) const;

    // A folder of the test that the session's user may write in.
    QString makeFolder(const QString &name) const;
    // Lets the session's user use a path (a pseudo-terminal, a file) the test made.
    void handOver(const QString &path) const;

    QString runtimeDir() const { return m_runtime.path(); }
    // The compositor's socket, by its whole path.
    QString waylandSocket() const { return m_runtime.filePath(m_waylandDisplay); }
    QString xDisplay() const { return m_xDisplay; }
    QString log() const;

private:
    bool findSockets();
    // The path the session's user runs a program by: the program's name or path as given, or
    // the path of its copy in the session's folder; empty, with the reason, when it cannot be
    // copied there.
    QString reachableProgram(const QString &program, QString *error) const;
    // Empty when the session's user may use path; otherwise which folder it cannot enter, or
    // that it cannot use the file itself.
    QString whyUnreachable(const QString &path) const;
    std::unique_ptr<QProcess> prepare(const QString &program, const QStringList &arguments,
                                      const QProcessEnvironment &extra, bool readErrors) const;

    QTemporaryDir m_runtime;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    bool m_dropPrivileges = false;
    std::unique_ptr<QProcess> m_sway;
    std::unique_ptr<QProcess> m_holder;
    QString m_waylandDisplay;
    QString m_swaySocket;
    QString m_xDisplay;
    // The build's programs by their path, and the copies of them the session's user runs.
    mutable QHash<QString, QString> m_programCopies;
};

// A program's standard output read line by line as it comes (the observer's LINE:, STATE:, KEY:
// lines).
class LineReader
{
public:
    explicit LineReader(QProcess &process);
    // Waits until a line that starts with prefix has come after the first `from` lines; its
    // index, or -1 when none came in time.
    qsizetype waitFor(const QString &prefix, int timeoutMs = 10000, qsizetype from = 0);
    QStringList lines() const { return m_lines; }
    qsizetype count() const { return m_lines.size(); }

private:
    void read();
    QProcess &m_process;
    QByteArray m_buffer;
    QStringList m_lines;
};

} // namespace rz::wl
