// SPDX-License-Identifier: MIT

#pragma once

#include "core/clock.h"

#include <map>
#include <utility>

namespace rz {

// A clock that only moves when something waits on it: a queue of wake-up times. A wait advances
// to its deadline or to the next wake-up, whichever comes first, and runs the wake-ups that are
// due, so that the simulated balance answers at its exact virtual time. Timed protocols with
// seconds of pauses run against the in-process simulated balance in milliseconds, and a test can
// still say when each byte went out. Events of the thread are handled as on the system clock.
class VirtualClock : public Clock
{
public:
    explicit VirtualClock(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(10, 0)));

    QDateTime currentDateTime() const override { return m_start.addMSecs(m_now); }
    qint64 elapsedMs() const override { return m_now; }
    void pumpEvents() override;
    void pumpEventsUntil(qint64 deadlineMs) override;
    void sleepUntil(qint64 deadlineMs) override;
    WakeUpId wakeUpAt(qint64 atMs, std::function<void()> fn) override;
    void cancelWakeUp(WakeUpId id) override;

    // Moves time on by ms, running the wake-ups on the way (without handling events).
    void advance(qint64 ms) { advanceTo(m_now + ms); }
    // How many times a wait moved the clock on (a figure for tests and benchmarks).
    qint64 steps() const { return m_steps; }

private:
    // Runs the wake-ups due by t in their order, then stands at t.
    void advanceTo(qint64 t);
    // The next wake-up's time, or `limit` when none comes before it.
    qint64 nextWakeUp(qint64 limit) const;

    QDateTime m_start;
    qint64 m_now = 0;
    qint64 m_steps = 0;
    WakeUpId m_nextId = 1;
    // Ordered by time, then by when they were asked for.
    std::map<std::pair<qint64, WakeUpId>, std::function<void()>> m_queue;
};

} // namespace rz
