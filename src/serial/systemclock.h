#pragma once

#include "core/clock.h"

#include <QElapsedTimer>
#include <QHash>

class QTimer;

namespace rz {

// The system's clock; waits sleep in the event loop until the next event or the deadline.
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
    QHash<WakeUpId, QTimer *> m_wakeUps;
    WakeUpId m_nextId = 1;
};

} // namespace rz
