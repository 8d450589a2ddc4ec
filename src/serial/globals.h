// SPDX-License-Identifier: MIT

#pragma once

#include "core/focusprobe.h"
#include "core/option.h"
#include "core/responselog.h"
#include "serial/downloadsession.h"
#include "serial/line.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

namespace rz {

class Clock;
class CommPort;
class KeystrokeOutput;
class MessageBoxes;
class SendQueue;

// The run's wiring: the services every part reaches through it, the menu options, the response
// log, the line and the download session. One instance, made in main and handed to whoever needs
// it; what it holds changes only through the procedures of the objects it holds.
class Globals : public QObject
{
    Q_OBJECT
public:
    Globals(CommPort &port, Clock &clock, MessageBoxes &boxes, KeystrokeOutput &keystrokes,
            QObject *parent = nullptr);

    CommPort &MSComm1;
    Clock &clock;
    MessageBoxes &boxes;
    KeystrokeOutput &keystrokes;

    MenuOptions options;

    // The response pane's text (the pane is its view), the watch pane's text and what is kept
    // about them.
    ResponseLog &log() { return m_log; }
    const ResponseLog &log() const { return m_log; }

    // The serial line, its waits and sends.
    Line &line() { return m_line; }
    const Line &line() const { return m_line; }

    // The program's exit status once the window has closed: not 0 when something went wrong.
    int exitStatus() const { return m_exitStatus; }
    // Exit statuses of runs that went wrong, beside 128 + N for a signal N.
    // Text that could not be written to its file went to a rescue file.
    static constexpr int kExitTextRescued = 3;
    // The firmware download asked for on the command line did not succeed (refused, not
    // compatible, no answer, an error, stopped).
    static constexpr int kExitDownloadFailed = 4;
    // Takes the status when it says more than the one held: a failed download before a rescue
    // file, a rescue file before a signal, any of them before 0.
    void raiseExitStatus(int status);
    // Whether a firmware download runs; while it does, nothing else uses the line.
    DownloadSession downloadSession;

    // Tells whether one of our own windows has the keyboard focus (weights are not typed into
    // them). Until one is set, none can tell, and every weight is typed.
    FocusProbe &focusProbe() const { return *m_focusProbe; }
    void setFocusProbe(FocusProbe &probe) { m_focusProbe = &probe; }

    // The typing log's file for this run (--typing-log); empty for the usual place.
    QString typingLogFile() const { return m_typingLogFile; }
    void setTypingLogFile(const QString &file) { m_typingLogFile = file; }

private:
    ResponseLog m_log;
    Line m_line;
    int m_exitStatus = 0;
    QString m_typingLogFile;
    NoFocusProbe m_noFocusProbe;
    FocusProbe *m_focusProbe = &m_noFocusProbe;
};

} // namespace rz
