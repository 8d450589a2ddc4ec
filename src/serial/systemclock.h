#pragma once

#include "core/clock.h"

#include <QElapsedTimer>

namespace rz {

// The system's clock; waits sleep in the event loop until the next event or the deadline.
class SystemClock : public Clock
{
public:
    SystemClock();
    QDateTime currentDateTime() const override;
    qint64 elapsedMs() const override;
    void pumpEvents() override;
    void pumpEventsUntil(qint64 deadlineMs) override;

private:
    QElapsedTimer m_timer;
};

} // namespace rz
