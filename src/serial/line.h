// SPDX-License-Identifier: MIT

#pragma once

#include "core/deadline.h"
#include "core/portsettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace rz {

// The keys under which the user's line is kept between runs (the settings' "Properties"
// section): the port's number, its settings string and its handshaking.
inline const QString kStoredPortNumberKey = QStringLiteral("CommPort");
inline const QString kStoredSettingsKey = QStringLiteral("Settings");
inline const QString kStoredHandshakingKey = QStringLiteral("Handshaking");

class Clock;
class CommError;
class CommPort;
class MessageBoxes;
class ResponseLog;
class SendQueue;
class SettingsStore;

// When the last command went out and how long its answer took, in seconds since midnight on the
// program's clock (the watch pane's time line shows them).
struct LineTimes
{
    float sent = 0;
    float response = 0;
    bool operator==(const LineTimes &) const = default;
};

// When a trace entry was made: the time of day, now and the last response time (seconds since
// midnight on the program's clock).
struct WatchStamp
{
    QDateTime timeOfDay;
    float now = 0;
    float response = 0;
};

// Where the line's traffic trace goes (the watch pane). The sink decides whether it is wanted
// and how it is shown.
class LineWatch
{
public:
    virtual ~LineWatch() = default;
    // Whether a trace is wanted now; the line reads the clock only then.
    virtual bool watching() const = 0;
    virtual void trace(const QByteArray &text, const WatchStamp &stamp) = 0;
};

// The serial line and everything about using it: the port, the user's line settings, the state
// the receive path carries, the program's end, and the waits and sends every part uses to reach
// the port. Each wait keeps its time with one Deadline; each gives up once the program ends.
class Line : public QObject
{
    Q_OBJECT
public:
    using Ms = std::chrono::milliseconds;

    Line(CommPort &port, Clock &clock, ResponseLog &log, MessageBoxes &boxes,
         QObject *parent = nullptr);
    // The line of the program: it owns its port, on the devices the store names.
    Line(SettingsStore &store, Clock &clock, ResponseLog &log, MessageBoxes &boxes,
         QObject *parent = nullptr);
    ~Line() override;

    // The port itself, for the serial layer's own parts and the download's line.
    CommPort &port() const { return m_port; }
    // The trace goes to the sink from now on; none: no trace.
    void setWatch(LineWatch *watch) { m_watch = watch; }

    // The user's line: read from the store at start, set by the Interface dialog, put back by a
    // download.
    const UserLine &userLine() const { return m_userLine; }
    // Start-up: keeps the user's line as given and puts it on the port with a transmit buffer of
    // one byte, skipping each step the port refuses; then (re)opens the port. Why it could not be
    // opened, or nothing when it is open.
    std::optional<QString> startUserLine(const UserLine &line);
    // The Interface dialog: puts the settings and the handshaking on the port; the first step the
    // port refuses throws (CommError) and the user's line stays as it was. Otherwise the user's
    // line is kept as the port now reports it.
    void applyUserLine(const QString &settings, Handshaking handshaking);

    // The port as the rest of the program sees it.
    int portNumber() const;
    // Throws (CommError) when the port refuses the number.
    void setPortNumber(int number);
    QString settings() const;
    int handshaking() const;
    bool portOpen() const;
    bool ctsHolding();
    int outBufferCount();
    // Puts the port on another number (and, when given, tries the device named first): a port
    // that was open is open again after. When the port refuses, refused hears why, then the old
    // number comes back and a port that was open stays closed; false then.
    bool changePort(int newPort, const QString &deviceToTry,
                    const std::function<void(const CommError &)> &refused);

    LineTimes times() const { return m_times; }
    void setTimes(LineTimes times) { m_times = times; }
    // A line end came: the response time is the time since the last send (across midnight too).
    void answerReceived();

    // The program ends (its window closes, a signal): every wait for the line gives up.
    bool ending() const { return m_ending; }
    void setEnding(bool ending) { m_ending = ending; }

    // Opens the port if it is closed, quietly; true when it is open. Why it could not be opened
    // goes to why, when given.
    bool openPortIfClosed(QString *why = nullptr);
    // Opens the port if needed; says "Selected Port not ready" when it cannot.
    bool ensurePortOpen();
    // The port used directly (the command pane's raw bytes; the firmware download, which has the
    // port to itself while it runs). Each throws CommError when the port refuses.
    // Hands the bytes to the port as they are, untraced.
    void write(const QByteArray &bytes);
    void setSettings(const QString &settings);
    void setHandshaking(Handshaking handshaking);
    int receiveThreshold() const;
    void setReceiveThreshold(int threshold);
    int inputCount();
    // Takes away and returns what waits in the receive buffer.
    QByteArray takeInput();
    // Waits while handling events; at least one pass, also for no time.
    void pauseHandlingEvents(Ms time);
    // Writes the command as it is (callers add CR LF) and traces it.
    void sendCommand(const QByteArray &command);
    // Reads what arrives for a time without handling events, and on past it until what was sent
    // has left; returns it.
    QByteArray collectInput(Ms time, bool append);
    // Reads what arrives, handling events, until the expected text came (any case) or the time is
    // up; returns everything read.
    QByteArray waitForText(Ms time, const QByteArray &expected, bool append);
    // Sends what the queue holds through the transmit buffer, a piece as large as the room in it
    // at a time, handling events after every piece and while it waits for room. While the line
    // takes nothing (flow control holding it), the send waits: for at most maxWait (none: no
    // limit), and never once the program ends. The port must be open; a failure of the port ends
    // the send. True when the queue was emptied: then the send time is now and the response time
    // 0.
    bool sendThroughBuffer(SendQueue &queue, std::optional<Ms> maxWait = std::nullopt);
    // The same for a text as it stands.
    bool sendThroughBuffer(const QByteArray &text, std::optional<Ms> maxWait = std::nullopt);
    // The traffic trace, to the watch sink when it wants it.
    void traceToWatch(const QByteArray &text);
    // Seconds since midnight on the program's clock.
    float now() const;

private:
    QByteArray readPass(bool append);

    std::unique_ptr<CommPort> m_ownPort;
    CommPort &m_port;
    Clock &m_clock;
    ResponseLog &m_log;
    MessageBoxes &m_boxes;
    LineWatch *m_watch = nullptr;
    UserLine m_userLine;
    LineTimes m_times;
    bool m_ending = false;
};

} // namespace rz
