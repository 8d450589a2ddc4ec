#include "sim/balancemodel.h"

#include <algorithm>

namespace rz::sim {

namespace {
// The print command: the balance answers with the weight it shows.
constexpr char kPrintCommand[] = "PRT";
// How long the balance takes to answer a command.
constexpr qint64 kAnswerDelayMs = 5;
// Largest step of the drift between two readings, in grams.
constexpr double kDriftStep = 0.002;
} // namespace

BalanceModel::BalanceModel(Options options, qint64 nowMs)
    : m_options(std::move(options)), m_weight(m_options.startWeight), m_random(m_options.seed)
{
    if (!m_options.sendOnce.isEmpty())
        m_pending.push_back({nowMs, m_options.sendOnce});
    if (!m_options.silent && m_options.weightIntervalMs > 0)
        m_nextWeightMs = nowMs + m_options.weightIntervalMs;
}

QByteArray BalanceModel::weightLine(double grams)
{
    return QByteArray::number(grams, 'f', 3).rightJustified(9, ' ') + " g\r\n";
}

double BalanceModel::nextWeight()
{
    // A small linear congruential generator keeps the drift the same from run to run.
    m_random = m_random * 1664525u + 1013904223u;
    const int step = static_cast<int>((m_random >> 16) % 3) - 1; // -1, 0 or +1
    m_weight += step * kDriftStep;
    return m_weight;
}

void BalanceModel::receive(const QByteArray &bytes, qint64 nowMs)
{
    for (const char c : bytes) {
        if (c == '\r' || c == '\n') {
            if (!m_commandLine.isEmpty())
                handleCommand(m_commandLine, nowMs);
            m_commandLine.clear();
        } else if (m_commandLine.size() < kMaxCommandLength) {
            m_commandLine.append(c);
        }
    }
}

void BalanceModel::handleCommand(const QByteArray &command, qint64 nowMs)
{
    ++m_commandsReceived;
    if (command.trimmed().toUpper() == kPrintCommand)
        m_pending.push_back({nowMs + kAnswerDelayMs, weightLine(nextWeight())});
}

QByteArray BalanceModel::takeOutput(qint64 nowMs)
{
    QByteArray out;
    while (m_nextWeightMs >= 0 && m_nextWeightMs <= nowMs) {
        m_pending.push_back({m_nextWeightMs, weightLine(nextWeight())});
        m_nextWeightMs += m_options.weightIntervalMs;
    }
    std::stable_sort(m_pending.begin(), m_pending.end(),
                     [](const Pending &a, const Pending &b) { return a.dueMs < b.dueMs; });
    while (!m_pending.empty() && m_pending.front().dueMs <= nowMs) {
        out.append(m_pending.front().bytes);
        m_pending.pop_front();
    }
    return out;
}

qint64 BalanceModel::nextDueMs() const
{
    qint64 next = m_nextWeightMs;
    for (const Pending &p : m_pending)
        if (next < 0 || p.dueMs < next)
            next = p.dueMs;
    return next;
}

} // namespace rz::sim
