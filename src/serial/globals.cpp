// SPDX-License-Identifier: MIT

#include "serial/globals.h"

#include "core/clock.h"
#include "core/deadline.h"
#include "core/hex.h"
#include "core/keystrokeoutput.h"
#include "core/messageboxes.h"
#include "serial/commport.h"
#include "serial/sendqueue.h"
#include "serial/systemclock.h"

#include <QLocale>
#include <QtDebug>
#include <algorithm>
#include <cmath>

namespace rz {

namespace {
// How long one pass sleeps while the transmit buffer drains or is full; a character takes about
// 1 ms at 9600 baud.
constexpr Deadline::Ms kDrainPoll{1};

// The waits' seconds as the time a deadline is set after.
Deadline::Ms toMs(float seconds)
{
    return Deadline::Ms(seconds > 0 ? std::llround(static_cast<double>(seconds) * 1000.0) : 0);
}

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

Globals::Globals(CommPort &port, Clock &clock_, MessageBoxes &boxes_, KeystrokeOutput &keys,
                 QObject *parent)
    : QObject(parent), MSComm1(port), clock(clock_), boxes(boxes_), keystrokes(keys)
{
}

float Globals::now() const
{
    return clock.secondsSinceMidnight();
}

bool Globals::openPortIfClosed(QString *why)
{
    if (!MSComm1.portOpen()) {
        try {
            MSComm1.setPortOpen(true);
        } catch (const CommError &e) {
            if (why)
                *why = QString::fromLocal8Bit(e.what());
        }
    }
    return MSComm1.portOpen();
}

void Globals::raiseExitStatus(int status)
{
    const auto weight = [](int s) {
        switch (s) {
        case 0:
            return 0;
        case kExitDownloadFailed:
            return 3;
        case kExitTextRescued:
            return 2;
        default:
            return 1;
        }
    };
    if (weight(status) > weight(exit_status))
        exit_status = status;
}

bool Globals::EnsurePortOpen()
{
    QString why;
    if (!openPortIfClosed(&why)) {
        // The second line says which device and why, so that the user can do something about it.
        QString text = QStringLiteral("Selected Port not ready");
        if (!why.isEmpty())
            text += QLatin1Char('\n') + why;
        boxes.show(text, QStringLiteral("Interface error"), MessageBoxes::Icon::Warning,
                   MessageBoxes::Buttons::Ok);
        return false;
    }
    return true;
}

void Globals::PumpDelay(float seconds)
{
    const Deadline deadline = Deadline::after(clock, toMs(seconds));
    clock.pumpEvents();
    TraceWatch(QByteArray());
    while (!ending && !deadline.expired()) {
        clock.pumpEventsUntil(deadline.atMs());
        TraceWatch(QByteArray());
    }
}

void Globals::SendCommand(const QByteArray &command)
{
    MSComm1.output(command);
    TraceWatch("\r\nSend-Cmd:>" + command + "<\r\n");
}

QByteArray Globals::readPass(bool append)
{
    QByteArray got;
    if (MSComm1.inBufferCount() > 0) {
        got = MSComm1.input();
        if (append)
            m_log.response().append(got);
    }
    TraceWatch(got);
    return got;
}

QByteArray Globals::CollectInput(float seconds, bool append)
{
    ThresholdGuard guard(MSComm1);
    const Deadline deadline = Deadline::after(clock, toMs(seconds));
    QByteArray result;
    for (;;) {
        const QByteArray got = readPass(append);
        result.append(got);
        const bool sending = MSComm1.outBufferCount() > 0;
        if (ending || (!sending && deadline.expired()))
            break;
        // Sleep in the port until bytes come, the time is up, or (while sending, also past the
        // deadline) a moment. Never a negative time: to the port that means no time limit.
        if (got.isEmpty())
            MSComm1.waitForInput(static_cast<int>(
                (sending ? kDrainPoll : deadline.remaining(Deadline::Ms(SystemClock::kMaxSleepMs)))
                    .count()));
    }
    clock.pumpEvents();
    return result;
}

QByteArray Globals::WaitForText(float seconds, const QByteArray &expected, bool append)
{
    ThresholdGuard guard(MSComm1);
    TraceWatch("\r\nWait on response: '" + expected + "' = ");
    Deadline deadline = Deadline::after(clock, toMs(seconds));
    QByteArray result;
    bool first = true;
    for (;;) {
        if (first)
            clock.pumpEvents();
        else if (MSComm1.outBufferCount() > 0 && deadline.expired())
            clock.pumpEventsUntil(clock.elapsedMs() + kDrainPoll.count());
        else
            clock.pumpEventsUntil(deadline.atMs());
        first = false;
        result.append(readPass(append));
        if (result.toLower().contains(expected.toLower()))
            deadline.expireNow();
        if (ending || (MSComm1.outBufferCount() <= 0 && deadline.expired()))
            break;
    }
    return result;
}

bool Globals::sendThroughBuffer(SendQueue &queue, qint64 maxWaitMs)
{
    const Deadline deadline =
        maxWaitMs < 0 ? Deadline::never(clock) : Deadline::after(clock, Deadline::Ms(maxWaitMs));
    try {
        while (!queue.isEmpty()) {
            // Closing ends the wait: the program must not stay behind, holding the port.
            if (ending || deadline.expired())
                return false;
            const int room = MSComm1.outBufferSize() - MSComm1.outBufferCount();
            if (room > 0) {
                MSComm1.output(queue.next(room));
                queue.dropNext();
                clock.pumpEvents();
            } else {
                // The buffer is full: sleep in the event loop while the line takes the bytes.
                clock.pumpEventsUntil(clock.elapsedMs() + kDrainPoll.count());
            }
        }
    } catch (const CommError &) {
        // The port went away while sending (device gone, or closed by a handler meanwhile): what
        // has not gone out stays in the queue. The receive handler reports a device that is gone.
        return false;
    }
    send_time = now();
    response_time = 0;
    return true;
}

bool Globals::sendThroughBuffer(const QByteArray &text, qint64 maxWaitMs)
{
    BytesQueue queue(text);
    return sendThroughBuffer(queue, maxWaitMs);
}

void Globals::TraceWatch(const QByteArray &text)
{
    if (!options.mnuWatchReceive.isChecked())
        return;
    // "0.00": the locale's decimal separator, no grouping of thousands.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    m_lblTime = clock.currentDateTime().toString(QStringLiteral("hh:mm:ss")) +
                QStringLiteral(" / ") + locale.toString(now(), 'f', 2) + QStringLiteral(" / ") +
                locale.toString(response_time, 'f', 2);
    emit lblTimeChanged(m_lblTime);
    if (options.mnuModeBinary.isChecked())
        m_log.watch().append(text);
    else
        m_log.watch().append(traceHex(text));
}

} // namespace rz
