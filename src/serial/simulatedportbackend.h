#pragma once

#include "serial/portbackend.h"
#include "sim/balancemodel.h"

#include <QTimer>
#include <memory>

namespace rz {

class Clock;

// The simulated balance inside the program, behind the serial component. The line is instant:
// what the program writes reaches the balance at once, and what the balance sends arrives when it
// is due on the program's clock.
class SimulatedPortBackend : public PortBackend
{
    Q_OBJECT
public:
    SimulatedPortBackend(Clock &clock, sim::BalanceModel::Options options,
                         QObject *parent = nullptr);

    bool open(const PortSettings &settings, int handshaking, QString *error) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool applySettings(const PortSettings &, QString *) override { return true; }
    bool applyHandshaking(int, QString *) override { return true; }
    qint64 bytesAvailable() override;
    QByteArray readAll() override;
    void write(const QByteArray &bytes) override;
    qint64 pendingOutput() override { return 0; }
    bool ctsHolding() override { return true; }
    bool waitForInput(int msecs) override;

private:
    // Moves what the balance has sent by now into the receive buffer.
    bool takeDue();
    void schedule();
    void onDue();

    Clock &m_clock;
    sim::BalanceModel::Options m_options;
    std::unique_ptr<sim::BalanceModel> m_model;
    QTimer m_due;
    QByteArray m_in;
    bool m_open = false;
};

} // namespace rz
