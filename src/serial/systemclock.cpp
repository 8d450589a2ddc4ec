#include "serial/systemclock.h"

#include <QCoreApplication>
#include <QTimer>

namespace rz {

SystemClock::SystemClock()
{
    m_timer.start();
}

QDateTime SystemClock::currentDateTime() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::elapsedMs() const
{
    return m_timer.elapsed();
}

void SystemClock::pumpEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void SystemClock::pumpEventsUntil(qint64 deadlineMs)
{
    const qint64 left = deadlineMs - elapsedMs();
    if (left <= 0) {
        pumpEvents();
        return;
    }
    // The timer is the event that wakes the thread at the deadline when nothing else does.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(static_cast<int>(std::min(left, kMaxSleepMs)));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace rz
