// SPDX-License-Identifier: MIT

#pragma once

#include "core/runstate.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace rz {

class Clock;
class DownloadSession;
class ResponseLog;
class ResponseFiles;
class ReceiveHandler;

// What the exit timer does when it fires: writes the response file when one is set, then either
// writes the received burst to a dated log file and waits for the next burst, or ends the program.
//
// No received text is given up unwritten: when the file that keeps it cannot be written (the log
// with automatic logging, the response file otherwise), the response pane keeps its text (the
// next write holds it and what came since) and a timer of its own tries again every kRetryMs; the
// exit timer keeps its interval, so that a run still ends its interval after the last line end.
// An exit that is due does not wait for ever: after kRescueAfterMs of failed tries the text goes
// to a rescue file in the per-user data folder and the program ends with kExitTextRescued. Each
// failure is reported on the standard error channel, since unattended runs have nobody to click a
// box.
class ExitTimerTick : public QObject
{
    Q_OBJECT
public:
    // closeMainWindow ends the program as the Exit command does.
    ExitTimerTick(ResponseLog &log, DownloadSession &session, RunState &run, Clock &clock,
                  ReceiveHandler &receiveHandler, ResponseFiles &files,
                  std::function<void()> closeMainWindow, QObject *parent = nullptr);

    // Connected to the exit timer's tick.
    void Exit_Timer_Timer();
    // Closing while logging automatically: a burst still in the pane (its log due within the
    // interval, or its last write failed) goes to its log now. False when that write fails; the
    // pane keeps the text and response_file names the log, so that closing can offer Save As.
    bool logBeforeClosing();
    // Ending with nobody to ask (a signal): writes what must be written (the burst to its log,
    // unsaved text to the response file) and, where that fails, to a rescue file.
    void writeBeforeEnding();

    // The interval of automatic logging, and of the tries after a failed write.
    static constexpr int kAutologIntervalMs = 2000;
    static constexpr int kRetryMs = kAutologIntervalMs;
    // How long an exit that is due waits for a file that cannot be written.
    static constexpr int kRescueAfterMs = 30000;
    // The exit status of a run whose text went to a rescue file.
    static constexpr int kExitTextRescued = RunState::kExitTextRescued;

private:
    // Writes the response text to response_file; reports a failure.
    bool write();
    void writeAutolog();
    // Writes the pane to a new dated log; response_file names it meanwhile.
    bool writeLog();
    void retryLater();
    void retry();
    void exitNow();
    // Writes the text to a new file in the per-user data folder and says so; false when even
    // that fails.
    bool rescue();

    ResponseLog &m_log;
    DownloadSession &m_session;
    RunState &m_run;
    Clock &m_clock;
    ReceiveHandler &m_receiveHandler;
    ResponseFiles &m_files;
    std::function<void()> m_closeMainWindow;
    QTimer m_retry;
    // Since when (the clock's milliseconds) an exit has been due and held by a failed write; -1
    // while none is due. While line ends restart the exit timer, received bytes take it back.
    qint64 m_exitDueSince = -1;
    // A tick came during a download and runs when it has ended.
    bool m_waitingForDownload = false;
};

} // namespace rz
