// SPDX-License-Identifier: MIT

#pragma once

#include "core/deadline.h"
#include "core/portsettings.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

namespace rz {

class Clock;
class CommPort;
struct MenuOptions;
class MessageBoxes;
class ResponseLog;
class SendQueue;

// When the last command went out and how long its answer took, in seconds since midnight on the
// program's clock (the watch pane's time line shows them).
struct LineTimes
{
    float sent = 0;
    float response = 0;
    bool operator==(const LineTimes &) const = default;
};

// The serial line and everything about using it: the port, the user's line settings, the state
// the receive path carries, the program's end, and the waits and sends every part uses to reach
// the port. Each wait keeps its time with one Deadline; each gives up once the program ends.
class Line : public QObject
{
    Q_OBJECT
public:
    using Ms = std::chrono::milliseconds;

    Line(CommPort &port, Clock &clock, const MenuOptions &options, ResponseLog &log,
         MessageBoxes &boxes, QObject *parent = nullptr);

    CommPort &port() const { return m_port; }

    // The user's line: read from the store at start, set by the Interface dialog, put back by a
    // download.
    const UserLine &userLine() const { return m_userLine; }
    void setUserLine(const UserLine &line) { m_userLine = line; }

    LineTimes times() const { return m_times; }
    void setTimes(LineTimes times) { m_times = times; }
    // A line end came: the response time is the time since the last send (across midnight too).
    void answerReceived();

    // Whether the last keystroke typed from the line was an Enter: the forwarding filter's state
    // from one received piece to the next.
    bool lineEndSent() const { return m_lineEndSent; }
    void setLineEndSent(bool sent) { m_lineEndSent = sent; }

    // The program ends (its window closes, a signal): every wait for the line gives up.
    bool ending() const { return m_ending; }
    void setEnding(bool ending) { m_ending = ending; }

    // Opens the port if it is closed, quietly; true when it is open. Why it could not be opened
    // goes to why, when given.
    bool openPortIfClosed(QString *why = nullptr);
    // Opens the port if needed; says "Selected Port not ready" when it cannot.
    bool EnsurePortOpen();
    // The firmware download's own use of the port, which it has to itself while it runs. Each
    // throws CommError when the port refuses.
    // The bytes straight to the port, untraced.
    void write(const QByteArray &bytes);
    void setSettings(const QString &settings);
    void setHandshaking(Handshaking handshaking);
    int receiveThreshold() const;
    void setReceiveThreshold(int threshold);
    int inputCount();
    // Takes away and returns what waits in the receive buffer.
    QByteArray takeInput();
    // Waits while handling events; at least one pass, also for no time.
    void PumpDelay(Ms time);
    // Writes the command as it is (callers add CR LF) and traces it.
    void SendCommand(const QByteArray &command);
    // Reads what arrives for a time without handling events, and on past it until what was sent
    // has left; returns it.
    QByteArray CollectInput(Ms time, bool append);
    // Reads what arrives, handling events, until the expected text came (any case) or the time is
    // up; returns everything read.
    QByteArray WaitForText(Ms time, const QByteArray &expected, bool append);
    // Sends what the queue holds through the transmit buffer, a piece as large as the room in it
    // at a time, handling events after every piece and while it waits for room. While the line
    // takes nothing (flow control holding it), the send waits: for at most maxWait (none: no
    // limit), and never once the program ends. The port must be open; a failure of the port ends
    // the send. True when the queue was emptied: then the send time is now and the response time
    // 0.
    bool sendThroughBuffer(SendQueue &queue, std::optional<Ms> maxWait = std::nullopt);
    // The same for a text as it stands.
    bool sendThroughBuffer(const QByteArray &text, std::optional<Ms> maxWait = std::nullopt);
    // The traffic trace into the watch pane, when Watch Receive is on.
    void TraceWatch(const QByteArray &text);
    // The watch pane's time line: the time of day, now and the response time.
    QString lblTime() const { return m_lblTime; }
    // Seconds since midnight on the program's clock.
    float now() const;

signals:
    void lblTimeChanged(const QString &text);

private:
    QByteArray readPass(bool append);

    CommPort &m_port;
    Clock &m_clock;
    const MenuOptions &m_options;
    ResponseLog &m_log;
    MessageBoxes &m_boxes;
    UserLine m_userLine;
    LineTimes m_times;
    bool m_lineEndSent = false;
    bool m_ending = false;
    QString m_lblTime;
};

} // namespace rz
