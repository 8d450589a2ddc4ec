// SPDX-License-Identifier: MIT

#pragma once

#include "core/focusprobe.h"
#include "core/option.h"
#include "core/responselog.h"
#include "serial/downloadsession.h"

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

// The run's shared state and the procedures every part uses to reach the port. One instance,
// made in main and handed to whoever needs it.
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
    QString lblTime() const { return m_lblTime; }

    QString saved_settings;
    int saved_handshaking = 0;
    int receive_threshold = 1;
    float send_time = 0;
    float response_time = 0;
    bool line_end_sent = false;
    // Set once the program ends (its window closes, a signal): every wait for the line gives up.
    bool ending = false;
    // The program's exit status once the window has closed: not 0 when something went wrong.
    // Set through raiseExitStatus, which keeps the one that says most.
    int exit_status = 0;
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

    // Opens the port if it is closed, quietly; true when it is open. Why it could not be opened
    // goes to why, when given.
    bool openPortIfClosed(QString *why = nullptr);
    // Opens the port if needed; says "Selected Port not ready" when it cannot.
    bool EnsurePortOpen();
    // Waits while handling events; at least one pass, also for 0 seconds.
    void PumpDelay(float seconds);
    // Writes the command as it is (callers add CR LF) and traces it.
    void SendCommand(const QByteArray &command);
    // Reads what arrives for a time without handling events; returns it.
    QByteArray CollectInput(float seconds, bool append);
    // Reads what arrives, handling events, until the expected text came (any case) or the time is
    // up; returns everything read.
    QByteArray WaitForText(float seconds, const QByteArray &expected, bool append);
    // Sends what the queue holds through the transmit buffer, a piece as large as the room in it
    // at a time, handling events after every piece and while it waits for room. While the line
    // takes nothing (flow control holding it), the send waits: for at most maxWaitMs (negative: no
    // limit), and never once the program ends. The port must be open; a failure of the port ends
    // the send. True when the queue was emptied: then send_time is now and response_time 0.
    bool sendThroughBuffer(SendQueue &queue, qint64 maxWaitMs = -1);
    // The same for a text as it stands.
    bool sendThroughBuffer(const QByteArray &text, qint64 maxWaitMs = -1);
    // The traffic trace into the watch pane, when Watch Receive is on.
    void TraceWatch(const QByteArray &text);
    // Seconds since midnight on the program's clock.
    float now() const;

    // Tells whether one of our own windows has the keyboard focus (weights are not typed into
    // them). Until one is set, none can tell, and every weight is typed.
    FocusProbe &focusProbe() const { return *m_focusProbe; }
    void setFocusProbe(FocusProbe &probe) { m_focusProbe = &probe; }

    // The typing log's file for this run (--typing-log); empty for the usual place.
    QString typing_log_file;

signals:
    void lblTimeChanged(const QString &text);

private:
    QByteArray readPass(bool append);

    ResponseLog m_log;
    QString m_lblTime;
    NoFocusProbe m_noFocusProbe;
    FocusProbe *m_focusProbe = &m_noFocusProbe;
};

} // namespace rz
