// SPDX-License-Identifier: MIT

#include "support/virtualclock.h"

#include <QCoreApplication>
#include <algorithm>

namespace rz {

VirtualClock::VirtualClock(QDateTime start) : m_start(std::move(start)) {}

void VirtualClock::pumpEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // This runs wake-ups due at the current moment, without moving the clock.
    advanceTo(m_now); // wake-ups that became due at this very moment
}

void VirtualClock::pumpEventsUntil(qint64 deadlineMs)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The clock stops at the earlier of the deadline and the next wake-up, so the caller's wait
    // loop sees each wake-up's effect.
    advanceTo(nextWakeUp(deadlineMs));
    // What the wake-ups announced is handled before the wait looks again.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void VirtualClock::sleepUntil(qint64 deadlineMs)
{
    advanceTo(nextWakeUp(deadlineMs));
}

qint64 VirtualClock::nextWakeUp(qint64 limit) const
{
    if (m_queue.empty())
        return limit;
    return std::min(limit, m_queue.begin()->first.first);
}

void VirtualClock::advanceTo(qint64 t)
{
    // steps counts only forward moves.
    if (t > m_now)
        ++m_steps;
    // The bound max(t, m_now) runs due wake-ups even for a t in the past. Each callback is taken
    // off the queue before it runs, so it can schedule or cancel others; new ones within the bound
    // run in this same call.
    while (!m_queue.empty() && m_queue.begin()->first.first <= std::max(t, m_now)) {
        auto first = m_queue.begin();
        // m_now is set to the wake-up's due time before it runs, so elapsedMs inside the callback
        // reads that time.
        m_now = std::max(m_now, first->first.first);
        const std::function<void()> fn = std::move(first->second);
        m_queue.erase(first);
        fn();
    }
    m_now = std::max(m_now, t);
}

Clock::WakeUpId VirtualClock::wakeUpAt(qint64 atMs, std::function<void()> fn)
{
    const WakeUpId id = m_nextId++;
    // Past times are clamped to now. Ids only increase, so wake-ups at the same time run in the
    // order they were asked for.
    m_queue.emplace(std::make_pair(std::max(atMs, m_now), id), std::move(fn));
    return id;
}

void VirtualClock::cancelWakeUp(WakeUpId id)
{
    // This is a linear scan; an unknown or already-run id is ignored.
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (it->first.second == id) {
            m_queue.erase(it);
            return;
        }
    }
}

} // namespace rz
