#include "serial/simulatedportbackend.h"

#include "core/clock.h"

#include <QThread>
#include <algorithm>

namespace rz {

SimulatedPortBackend::SimulatedPortBackend(Clock &clock, sim::BalanceModel::Options options,
                                           QObject *parent)
    : PortBackend(parent), m_clock(clock), m_options(std::move(options))
{
    m_due.setSingleShot(true);
    m_due.setTimerType(Qt::PreciseTimer);
    connect(&m_due, &QTimer::timeout, this, &SimulatedPortBackend::onDue);
}

bool SimulatedPortBackend::open(const PortSettings &, int, QString *)
{
    m_model = std::make_unique<sim::BalanceModel>(m_options, m_clock.elapsedMs());
    m_open = true;
    schedule();
    return true;
}

void SimulatedPortBackend::close()
{
    m_due.stop();
    m_open = false;
    m_in.clear();
}

bool SimulatedPortBackend::takeDue()
{
    if (!m_open)
        return false;
    const QByteArray due = m_model->takeOutput(m_clock.elapsedMs());
    m_in.append(due);
    return !due.isEmpty();
}

qint64 SimulatedPortBackend::bytesAvailable()
{
    takeDue();
    return m_in.size();
}

QByteArray SimulatedPortBackend::readAll()
{
    takeDue();
    QByteArray bytes;
    bytes.swap(m_in);
    return bytes;
}

void SimulatedPortBackend::write(const QByteArray &bytes)
{
    if (!m_open)
        return;
    m_model->receive(bytes, m_clock.elapsedMs());
    schedule();
}

bool SimulatedPortBackend::waitForInput(int msecs)
{
    const qint64 deadline = m_clock.elapsedMs() + msecs;
    while (m_open) {
        if (takeDue())
            return true;
        const qint64 now = m_clock.elapsedMs();
        if (now >= deadline)
            return false;
        qint64 until = deadline;
        const qint64 next = m_model->nextDueMs();
        if (next >= 0)
            until = std::min(until, next);
        QThread::msleep(static_cast<unsigned long>(std::max<qint64>(1, until - now)));
    }
    return false;
}

void SimulatedPortBackend::schedule()
{
    if (!m_open)
        return;
    const qint64 next = m_model->nextDueMs();
    if (next < 0) {
        m_due.stop();
        return;
    }
    m_due.start(static_cast<int>(std::max<qint64>(0, next - m_clock.elapsedMs())));
}

void SimulatedPortBackend::onDue()
{
    const bool arrived = takeDue();
    schedule();
    if (arrived)
        emit readyRead();
}

} // namespace rz
