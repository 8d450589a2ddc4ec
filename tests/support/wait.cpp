// SPDX-License-Identifier: MIT

#include "support/wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <algorithm>

namespace rz::test {

namespace {
// How often a wait looks at its condition when no event comes.
constexpr int kRecheckMs = 5;
} // namespace

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    if (condition())
        return true;
    QDeadlineTimer deadline(timeoutMs);
    // The thread sleeps until an event comes: most conditions change in a handler. A timer wakes
    // it now and then for one that changes without an event of this thread (in another thread or
    // process), and one more at the deadline.
    QTimer recheck;
    recheck.start(kRecheckMs);
    QTimer timeUp;
    timeUp.setSingleShot(true);
    timeUp.setTimerType(Qt::PreciseTimer);
    timeUp.start(static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace rz::test
