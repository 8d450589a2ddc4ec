// SPDX-License-Identifier: MIT

#pragma once

#include "core/clock.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace rz {

// The moment a wait ends, on the clock's monotonic time: the one way the line's waits keep their
// time. A wait makes its first pass before it asks; expired() then says whether to stop.
class Deadline
{
public:
    using Ms = std::chrono::milliseconds;

    // After the duration from now; a negative one counts as none.
    static Deadline after(const Clock &clock, Ms duration)
    {
        return Deadline(clock, clock.elapsedMs() + std::max<qint64>(duration.count(), 0));
    }
    // A wait with no limit of time.
    static Deadline never(const Clock &clock) { return Deadline(clock, kNever); }

    bool isNever() const { return m_atMs == kNever; }
    bool expired() const { return !isNever() && m_clock->elapsedMs() >= m_atMs; }
    // Time left, at most cap (all of cap for a wait with no limit); none once expired.
    Ms remaining(Ms cap) const
    {
        if (isNever())
            return cap;
        return Ms(std::clamp<qint64>(m_atMs - m_clock->elapsedMs(), 0, cap.count()));
    }
    // The moment on the clock, for the clock's own waits.
    qint64 atMs() const { return m_atMs; }
    // The wait got what it waited for: it ends now.
    void expireNow() { m_atMs = m_clock->elapsedMs(); }

private:
    static constexpr qint64 kNever = std::numeric_limits<qint64>::max();
    Deadline(const Clock &clock, qint64 atMs) : m_clock(&clock), m_atMs(atMs) {}

    const Clock *m_clock;
    qint64 m_atMs;
};

} // namespace rz
