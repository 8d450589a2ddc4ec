// SPDX-License-Identifier: MIT

#include "serial/line.h"

#include "core/clock.h"
#include "core/messageboxes.h"
#include "core/responselog.h"
#include "serial/commport.h"
#include "serial/portnaming.h"
#include "serial/sendqueue.h"
#include "serial/systemclock.h"

#include <algorithm>

namespace rz {

namespace {
// The clock goes back to 0 at midnight.
constexpr float kSecondsPerDay = 86400.0f;
// How long one pass sleeps while the transmit buffer drains or is full; a character takes about
// 1 ms at 9600 baud.
constexpr Deadline::Ms kDrainPoll{1};

// Puts the receive threshold back however the timed read ends, so that receive events come
// again.
class ThresholdGuard
{
public:
    explicit ThresholdGuard(CommPort &port) : m_port(port), m_saved(port.rThreshold())
    {
        m_port.setRThreshold(0);
    }
    ~ThresholdGuard() { m_port.setRThreshold(m_saved); }
    ThresholdGuard(const ThresholdGuard &) = delete;
    ThresholdGuard &operator=(const ThresholdGuard &) = delete;

private:
    CommPort &m_port;
    int m_saved;
};

// A text as it stands, sent from its front.
class BytesQueue : public SendQueue
{
public:
    explicit BytesQueue(const QByteArray &text) : m_rest(text) {}
    bool isEmpty() const override { return m_rest.isEmpty(); }
    QByteArray next(int room) override
    {
        m_next = std::min<qsizetype>(room, m_rest.size());
        return m_rest.left(m_next);
    }
    void dropNext() override
    {
        m_rest.remove(0, m_next);
        m_next = 0;
    }

private:
    QByteArray m_rest;
    qsizetype m_next = 0;
};
} // namespace

Line::Line(CommPort &port, Clock &clock, ResponseLog &log, MessageBoxes &boxes, QObject *parent)
    : QObject(parent), m_port(port), m_clock(clock), m_log(log), m_boxes(boxes)
{
}

Line::Line(SettingsStore &store, Clock &clock, ResponseLog &log, MessageBoxes &boxes,
           QObject *parent)
    : QObject(parent),
      m_ownPort(std::make_unique<CommPort>(PortNaming(store).backendFactory(clock))),
      m_port(*m_ownPort), m_clock(clock), m_log(log), m_boxes(boxes)
{
}

Line::~Line() = default;

std::optional<QString> Line::startUserLine(const UserLine &line)
{
    m_userLine = line;
    const auto skipOnFailure = [](auto &&step) {
        try {
            step();
        } catch (const CommError &) {
        }
    };
    skipOnFailure([&] { m_port.setSettings(line.settings); });
    skipOnFailure([&] { m_port.setHandshaking(static_cast<int>(line.handshaking)); });
    skipOnFailure([&] { m_port.setRThreshold(line.receiveThreshold); });
    skipOnFailure([&] { m_port.setOutBufferSize(1); });
    try {
        if (m_port.portOpen())
            m_port.setPortOpen(false);
        m_port.setPortOpen(true);
    } catch (const CommError &e) {
        return QString::fromLocal8Bit(e.what());
    }
    return std::nullopt;
}

void Line::applyUserLine(const QString &settings, Handshaking handshaking)
{
    m_port.setSettings(settings);
    m_port.setHandshaking(static_cast<int>(handshaking));
    m_userLine.settings = m_port.settings();
    m_userLine.handshaking = static_cast<Handshaking>(m_port.handshaking());
}

int Line::portNumber() const
{
    return m_port.commPort();
}

void Line::setPortNumber(int number)
{
    m_port.setCommPort(number);
}

QString Line::settings() const
{
    return m_port.settings();
}

int Line::handshaking() const
{
    return m_port.handshaking();
}

bool Line::portOpen() const
{
    return m_port.portOpen();
}

bool Line::ctsHolding()
{
    return m_port.ctsHolding();
}

int Line::outBufferCount()
{
    return m_port.outBufferCount();
}

bool Line::changePort(int newPort, const QString &deviceToTry,
                      const std::function<void(const CommError &)> &refused)
{
    const int oldPort = m_port.commPort();
    const bool newDevice = !deviceToTry.isEmpty();
    if (newPort == oldPort && !newDevice)
        return true;
    const bool wasOpen = m_port.portOpen();
    try {
        if (wasOpen)
            m_port.setPortOpen(false);
        m_port.setCommPort(newPort);
        if (newDevice) {
            // Tried before it is named for the number: a closed port closes again after.
            m_port.openOnDevice(deviceToTry);
            if (!wasOpen)
                m_port.setPortOpen(false);
        } else if (wasOpen) {
            m_port.setPortOpen(true);
        }
    } catch (const CommError &error) {
        refused(error);
        // The old number comes back; a port that was open stays closed.
        try {
            m_port.setCommPort(oldPort);
        } catch (const CommError &) {
        }
        return false;
    }
    return true;
}

void Line::answerReceived()
{
    m_times.response = now() - m_times.sent;
    // An answer after midnight to a command sent before it.
    if (m_times.response < 0)
        m_times.response += kSecondsPerDay;
}

float Line::now() const
{
    return m_clock.secondsSinceMidnight();
}

bool Line::openPortIfClosed(QString *why)
{
    if (!m_port.portOpen()) {
        try {
            m_port.setPortOpen(true);
        } catch (const CommError &e) {
            if (why)
                *why = QString::fromLocal8Bit(e.what());
        }
    }
    return m_port.portOpen();
}

bool Line::ensurePortOpen()
{
    QString why;
    if (!openPortIfClosed(&why)) {
        // The second line says which device and why, so that the user can do something about it.
        QString text = QStringLiteral("Selected Port not ready");
        if (!why.isEmpty())
            text += QLatin1Char('\n') + why;
        m_boxes.show(text, QStringLiteral("Interface error"), MessageBoxes::Icon::Warning,
                     MessageBoxes::Buttons::Ok);
        return false;
    }
    return true;
}

void Line::write(const QByteArray &bytes)
{
    m_port.output(bytes);
}

void Line::setSettings(const QString &settings)
{
    m_port.setSettings(settings);
}

void Line::setHandshaking(Handshaking handshaking)
{
    m_port.setHandshaking(static_cast<int>(handshaking));
}

int Line::receiveThreshold() const
{
    return m_port.rThreshold();
}

void Line::setReceiveThreshold(int threshold)
{
    m_port.setRThreshold(threshold);
}

int Line::inputCount()
{
    return m_port.inBufferCount();
}

QByteArray Line::takeInput()
{
    return m_port.input();
}

void Line::pauseHandlingEvents(Ms time)
{
    const Deadline deadline = Deadline::after(m_clock, time);
    m_clock.pumpEvents();
    traceToWatch(QByteArray());
    while (!m_ending && !deadline.expired()) {
        m_clock.pumpEventsUntil(deadline.atMs());
        traceToWatch(QByteArray());
    }
}

void Line::sendCommand(const QByteArray &command)
{
    m_port.output(command);
    traceToWatch("\r\nSend-Cmd:>" + command + "<\r\n");
}

QByteArray Line::readPass(bool append)
{
    QByteArray got;
    if (m_port.inBufferCount() > 0) {
        got = m_port.input();
        if (append)
            m_log.response().append(got);
    }
    traceToWatch(got);
    return got;
}

QByteArray Line::collectInput(Ms time, bool append)
{
    ThresholdGuard guard(m_port);
    const Deadline deadline = Deadline::after(m_clock, time);
    QByteArray result;
    for (;;) {
        const QByteArray got = readPass(append);
        result.append(got);
        const bool sending = m_port.outBufferCount() > 0;
        if (m_ending || (!sending && deadline.expired()))
            break;
        // Sleep in the port until bytes come, the time is up, or (while sending, also past the
        // deadline) a moment. Never a negative time: to the port that means no time limit.
        if (got.isEmpty())
            m_port.waitForInput(static_cast<int>(
                (sending ? kDrainPoll : deadline.remaining(Ms(SystemClock::kMaxSleepMs))).count()));
    }
    m_clock.pumpEvents();
    return result;
}

QByteArray Line::waitForText(Ms time, const QByteArray &expected, bool append)
{
    ThresholdGuard guard(m_port);
    traceToWatch("\r\nWait on response: '" + expected + "' = ");
    Deadline deadline = Deadline::after(m_clock, time);
    QByteArray result;
    bool first = true;
    for (;;) {
        if (first)
            m_clock.pumpEvents();
        else if (m_port.outBufferCount() > 0 && deadline.expired())
            m_clock.pumpEventsUntil(m_clock.elapsedMs() + kDrainPoll.count());
        else
            m_clock.pumpEventsUntil(deadline.atMs());
        first = false;
        result.append(readPass(append));
        if (result.toLower().contains(expected.toLower()))
            deadline.expireNow();
        if (m_ending || (m_port.outBufferCount() <= 0 && deadline.expired()))
            break;
    }
    return result;
}

bool Line::sendThroughBuffer(SendQueue &queue, std::optional<Ms> maxWait)
{
    const Deadline deadline =
        maxWait ? Deadline::after(m_clock, *maxWait) : Deadline::never(m_clock);
    try {
        while (!queue.isEmpty()) {
            // Closing ends the wait: the program must not stay behind, holding the port.
            if (m_ending || deadline.expired())
                return false;
            const int room = m_port.outBufferSize() - m_port.outBufferCount();
            if (room > 0) {
                m_port.output(queue.next(room));
                queue.dropNext();
                m_clock.pumpEvents();
            } else {
                // The buffer is full: sleep in the event loop while the line takes the bytes.
                m_clock.pumpEventsUntil(m_clock.elapsedMs() + kDrainPoll.count());
            }
        }
    } catch (const CommError &) {
        // The port went away while sending (device gone, or closed by a handler meanwhile): what
        // has not gone out stays in the queue. The receive handler reports a device that is gone.
        return false;
    }
    m_times = {now(), 0};
    return true;
}

bool Line::sendThroughBuffer(const QByteArray &text, std::optional<Ms> maxWait)
{
    BytesQueue queue(text);
    return sendThroughBuffer(queue, maxWait);
}

void Line::traceToWatch(const QByteArray &text)
{
    if (!m_watch || !m_watch->watching())
        return;
    m_watch->trace(text, WatchStamp{m_clock.currentDateTime(), now(), m_times.response});
}

} // namespace rz
