// SPDX-License-Identifier: MIT

#pragma once

#include "core/clock.h"
#include "serial/portbackend.h"
#include "sim/balancemodel.h"

#include <deque>
#include <memory>
#include <vector>

namespace rz {

// The simulated balance inside the program, behind the serial component, on a simulated line.
//
// The line honours its settings: each byte takes its time on the wire (start bit, data bits,
// parity, stop bits at the speed in force), so the output drains at the line rate and the output
// buffer count is what has not yet gone out; a byte sent at settings other than the receiving
// side's arrives garbled. What the balance sends crosses the line the same way. All time comes
// from the program's clock: on a virtual clock a whole download runs at once, its timing intact.
class SimulatedPortBackend : public PortBackend
{
    Q_OBJECT
public:
    SimulatedPortBackend(Clock &clock, sim::BalanceModel::Options options,
                         QObject *parent = nullptr);
    ~SimulatedPortBackend() override;

    bool open(const PortSettings &settings, int handshaking, QString *error) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool applySettings(const PortSettings &settings, QString *error) override;
    bool applyHandshaking(int handshaking, QString *error) override;
    qint64 bytesAvailable() override;
    QByteArray readAll() override;
    bool write(const QByteArray &bytes, QString *error) override;
    qint64 pendingOutput() override;
    bool ctsHolding() override { return true; }
    bool waitForInput(int msecs) override;

    // A write of the program, with the line settings in force when it was made.
    struct Write
    {
        qint64 atMs;
        QByteArray bytes;
        PortSettings settings;
        int handshaking;
    };
    // Bytes as they reached the balance, one piece per run of equal line settings.
    struct Arrival
    {
        qint64 firstMs;   // when the first byte of the piece was complete
        qint64 lastMs;    // ... and the last
        QByteArray bytes; // as sent; the balance got them garbled when `garbled`
        PortSettings settings;
        int handshaking;
        bool garbled;
    };
    const std::vector<Write> &writes() const { return m_writes; }
    const std::vector<Arrival> &arrivals() const { return m_arrivals; }
    // Everything the balance received, as sent, in order.
    QByteArray arrivedBytes() const;
    // Null until the port is opened.
    sim::BalanceModel *model() { return m_model.get(); }

    // Faults of the port itself, as a real device shows them: a speed it refuses, and going away
    // (an adapter pulled): it reads as closed and says so from the event loop.
    std::optional<int> refusedBaud;
    void goAway(const QString &description);
    // Bytes in the receive buffer at once, as if they had come before (an answer already
    // waiting when the program looks).
    void injectReceived(const QByteArray &bytes);

    // Milliseconds one character takes on a line at these settings.
    static double characterMs(const PortSettings &settings);

private:
    // Moves the line on to the clock's present: bytes of the program reach the balance, the
    // balance's answers cross to the receive buffer, in the order of their times.
    void advance();
    void deliverToBalance(char byte, double atMs);
    void takeFromBalance(qint64 dueMs);
    bool mismatched() const;
    double nextEventMs() const;
    void schedule();
    void onWakeUp();
    void announceInput();

    Clock &m_clock;
    sim::BalanceModel::Options m_options;
    std::unique_ptr<sim::BalanceModel> m_model;
    bool m_open = false;
    PortSettings m_settings;
    int m_handshaking = 0;

    // Program to balance: bytes not yet complete on the wire; the first started at m_txStart.
    QByteArray m_tx;
    qsizetype m_txPos = 0;
    double m_txStart = 0;
    bool txEmpty() const { return m_txPos >= m_tx.size(); }
    // Balance to program: bytes on the wire with the time each is complete.
    struct OnWire
    {
        double doneMs;
        char byte;
    };
    std::deque<OnWire> m_rx;
    double m_rxFree = 0; // when the balance's side of the wire is free again
    QByteArray m_in;     // the receive buffer

    Clock::WakeUpId m_wakeUp = 0;
    qint64 m_wakeUpAt = -1;
    bool m_readyQueued = false;
    std::vector<Write> m_writes;
    std::vector<Arrival> m_arrivals;
};

} // namespace rz
