// SPDX-License-Identifier: MIT

#include "serial/systemclock.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimeZone>
#include <QTimer>

namespace rz {

namespace {
// Daylight saving time and other changes of the local offset take effect at a whole minute, and
// a change of the system's time zone shows within a minute.
constexpr qint64 kOffsetMinuteMs = 60 * 1000;
} // namespace

SystemClock::SystemClock()
{
    m_timer.start();
}

SystemClock::~SystemClock()
{
    qDeleteAll(m_wakeUps);
}

QDateTime SystemClock::currentDateTime() const
{
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    const qint64 minuteMs = nowMs - nowMs % kOffsetMinuteMs;
    if (minuteMs != m_offsetMinuteMs) {
        m_offsetSeconds = QDateTime::fromMSecsSinceEpoch(nowMs).offsetFromUtc();
        m_offsetMinuteMs = minuteMs;
    }
    // The local date and time, without asking the time zone again.
    // Qt 6.5 has the offset as a time zone; the time-spec form is deprecated there.
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return QDateTime::fromMSecsSinceEpoch(nowMs, QTimeZone::fromSecondsAheadOfUtc(m_offsetSeconds));
#else
    return QDateTime::fromMSecsSinceEpoch(nowMs, Qt::OffsetFromUTC, m_offsetSeconds);
#endif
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

namespace rz {

void SystemClock::sleepUntil(qint64 deadlineMs)
{
    const qint64 left = deadlineMs - elapsedMs();
    if (left > 0)
        QThread::msleep(static_cast<unsigned long>(left));
}

Clock::WakeUpId SystemClock::wakeUpAt(qint64 atMs, std::function<void()> fn)
{
    const WakeUpId id = m_nextId++;
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, fn = std::move(fn)] {
        // Gone from the table before it runs: fn may schedule the next one.
        if (QTimer *t = m_wakeUps.take(id))
            t->deleteLater();
        fn();
    });
    m_wakeUps.insert(id, timer);
    timer->start(static_cast<int>(std::max<qint64>(0, atMs - elapsedMs())));
    return id;
}

void SystemClock::cancelWakeUp(WakeUpId id)
{
    // Not the one running now: that one has left the table already.
    delete m_wakeUps.take(id);
}

} // namespace rz
