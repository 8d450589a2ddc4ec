// SPDX-License-Identifier: MIT

#include "serial/exittimer.h"

namespace rz {

ExitTimer::ExitTimer(QObject *parent) : QObject(parent)
{
    // A precise timer keeps the interval to the millisecond instead of letting it drift.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ExitTimer::Timer);
}

bool ExitTimer::setInterval(int milliseconds)
{
    if (milliseconds < 0)
        return false;
    m_interval = milliseconds;
    // Every accepted interval, even the one already held, starts a full interval anew; 0 stops the
    // timer.
    restart();
    emit changed();
    return true;
}

void ExitTimer::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    restart();
    emit changed();
}

void ExitTimer::setMode(Mode mode)
{
    // A new mode leaves the timer running or stopped as it was.
    m_mode = mode;
    emit changed();
}

void ExitTimer::restart()
{
    // Interval 0 stops the timer, since a zero-interval QTimer would fire on every pass of the
    // event loop.
    if (m_enabled && m_interval > 0)
        m_timer.start(m_interval);
    else
        m_timer.stop();
}

} // namespace rz
