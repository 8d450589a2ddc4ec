// SPDX-License-Identifier: MIT

#pragma once

#include "core/clock.h"

#include <QElapsedTimer>
#include <QHash>

class QTimer;

namespace rz {

// The system's clock; waits sleep in the event loop until the next event or the deadline. Reading
// the time of day is one read of the system's clock.
class SystemClock : public Clock
{
public:
    // The longest single sleep of a wait. The kernel lets a sleep in poll() run late by a
    // thousandth of its length (10 ms on a 10 s wait); sleeping in slices of at most this long
    // keeps every wait within a millisecond of its deadline, for one wake-up a second.
    static constexpr qint64 kMaxSleepMs = 1000;

    SystemClock();
    ~SystemClock() override;
    SystemClock(const SystemClock &) = delete;
    SystemClock &operator=(const SystemClock &) = delete;
    QDateTime currentDateTime() const override;
    qint64 elapsedMs() const override;
    void pumpEvents() override;
    void pumpEventsUntil(qint64 deadlineMs) override;
    void sleepUntil(qint64 deadlineMs) override;
    WakeUpId wakeUpAt(qint64 atMs, std::function<void()> fn) override;
    void cancelWakeUp(WakeUpId id) override;

private:
    QElapsedTimer m_timer;
    // The local time's offset from UTC, as read for the UTC minute that starts at
    // m_offsetMinuteMs. Reading it goes through the C library's time zone code, which looks at
    // the time zone file each time; the offset is read again once a minute instead.
    mutable qint64 m_offsetMinuteMs = -1;
    mutable int m_offsetSeconds = 0;
    QHash<WakeUpId, QTimer *> m_wakeUps;
    WakeUpId m_nextId = 1;
};

} // namespace rz
