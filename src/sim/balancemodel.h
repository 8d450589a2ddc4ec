#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <deque>

namespace rz::sim {

// A laboratory balance as seen from its serial line. It sends a weight line at an interval, with
// values that drift a little, answers the print command with one more, and ignores what it does
// not know. Time comes from the caller (milliseconds on any monotonic clock), so the same model
// runs in real time on a pseudo-terminal and on a virtual clock inside the program.
class BalanceModel
{
public:
    struct Options
    {
        int weightIntervalMs = 2000; // 0: no periodic weights
        bool silent = false;         // sends nothing by itself
        QByteArray sendOnce;         // bytes sent once, at the start
        quint32 seed = 12345;        // of the drift
        double startWeight = -12.345;
    };

    static constexpr int kMaxCommandLength = 256;

    explicit BalanceModel(Options options, qint64 nowMs = 0);

    // Bytes from the PC.
    void receive(const QByteArray &bytes, qint64 nowMs);
    // Everything due by nowMs, removed from what the balance still has to send.
    QByteArray takeOutput(qint64 nowMs);
    // When the next bytes are due; -1 when nothing is planned.
    qint64 nextDueMs() const;

    // A weight line for a value, e.g. "  -12.345 g" CR LF.
    static QByteArray weightLine(double grams);
    // The weight the balance shows now (drifts with each reading).
    double nextWeight();

    int commandsReceived() const { return m_commandsReceived; }

private:
    void handleCommand(const QByteArray &command, qint64 nowMs);

    struct Pending
    {
        qint64 dueMs;
        QByteArray bytes;
    };

    Options m_options;
    std::deque<Pending> m_pending;
    QByteArray m_commandLine;
    qint64 m_nextWeightMs = -1;
    double m_weight;
    quint32 m_random;
    int m_commandsReceived = 0;
};

} // namespace rz::sim
