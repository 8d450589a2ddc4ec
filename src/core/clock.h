// SPDX-License-Identifier: MIT

#pragma once

#include <QDateTime>
#include <QtGlobal>
#include <functional>

namespace rz {

// The program's view of time, and the one way it waits.
//
// Waits are measured on a monotonic clock so that a wait spanning midnight or a change of the
// system time still ends. The time of day (seconds since midnight, single precision) is what the
// user sees and what send and response times are kept in.
//
// Waiting is part of the clock: the production clock sleeps in the event loop until the next event
// or the deadline; a virtual clock in tests jumps to the deadline instead of sleeping.
class Clock
{
public:
    virtual ~Clock() = default;

    // Local date and time, as the user's calendar shows it.
    virtual QDateTime currentDateTime() const = 0;
    // Milliseconds on a monotonic clock; never goes back.
    virtual qint64 elapsedMs() const = 0;
    // Lets the thread handle everything queued for it once, without waiting.
    virtual void pumpEvents() = 0;
    // Handles events as they come, sleeping in between, and returns after at least one event was
    // handled or when deadlineMs (on elapsedMs()) has come.
    virtual void pumpEventsUntil(qint64 deadlineMs) = 0;
    // Blocks without handling events until deadlineMs (the timed reads that must not pump). A
    // virtual clock advances to the deadline or to the next wake-up, whichever comes first, and
    // runs the wake-ups that are due.
    virtual void sleepUntil(qint64 deadlineMs) = 0;

    // Runs fn once, when the clock has reached atMs: from the event loop on the system clock;
    // from whichever wait advances a virtual clock past it. Callers that go away first cancel it.
    // Wake-ups drive the simulated balance; fn must not wait itself.
    using WakeUpId = quint64;
    virtual WakeUpId wakeUpAt(qint64 atMs, std::function<void()> fn) = 0;
    virtual void cancelWakeUp(WakeUpId id) = 0;

    // Seconds since midnight, single precision.
    float secondsSinceMidnight() const;
};

} // namespace rz
