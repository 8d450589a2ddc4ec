#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace rz {

class Globals;
class ResponseFiles;
class Terminal;

// What the exit timer does when it fires: writes the response file when one is set, then either
// writes the received burst to a dated log file and waits for the next burst, or ends the program.
//
// No received text is given up unwritten: when the file that keeps it cannot be written (the log
// with automatic logging, the response file otherwise), the response pane keeps its text (the
// next write holds it and what came since), the timer tries again after kRetryMs, and the program
// does not end. Each failure is reported on the standard error channel, since unattended runs
// have nobody to click a box.
class ExitTimerTick : public QObject
{
    Q_OBJECT
public:
    // closeMainWindow ends the program as the Exit command does.
    ExitTimerTick(Globals &globals, Terminal &terminal, ResponseFiles &files,
                  std::function<void()> closeMainWindow, QObject *parent = nullptr);

    // Connected to the exit timer's tick.
    void Exit_Timer_Timer();
    // Closing while logging automatically: a burst still in the pane (its log due within the
    // interval, or its last write failed) goes to its log now. False when that write fails; the
    // pane keeps the text and response_file names the log, so that closing can offer Save As.
    bool logBeforeClosing();

    // The interval of automatic logging, and of the next try after a failed write.
    static constexpr int kAutologIntervalMs = 2000;
    static constexpr int kRetryMs = kAutologIntervalMs;
    // The exit timer's tag while received line ends restart it.
    static inline const QString kTagRestartedByLineEnds = QStringLiteral("1");

private:
    // Writes the response text to response_file; reports a failure.
    bool write();
    void writeAutolog();
    // Writes the pane to a new dated log; response_file names it meanwhile.
    bool writeLog();
    void retryLater();

    Globals &g;
    Terminal &m_terminal;
    ResponseFiles &m_files;
    std::function<void()> m_closeMainWindow;
    // A tick came during a download and runs when it has ended.
    bool m_waitingForDownload = false;
};

} // namespace rz
