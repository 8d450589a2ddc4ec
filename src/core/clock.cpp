// SPDX-License-Identifier: MIT

#include "core/clock.h"

namespace rz {

float Clock::secondsSinceMidnight() const
{
    const QTime t = currentDateTime().time();
    // Milliseconds since midnight divided by 1000; e.g. 01:00:00.500 gives 3600.5.
    return static_cast<float>(t.msecsSinceStartOfDay()) / 1000.0f;
}

} // namespace rz
