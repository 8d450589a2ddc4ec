// SPDX-License-Identifier: MIT

#include "serial/simulatedportbackend.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rz {

namespace {
constexpr double kNever = std::numeric_limits<double>::infinity();

// Whether two ends of a line can make out each other's bytes: the same speed and framing.
// Handshaking does not change the bytes, only when they may go.
bool sameFraming(const PortSettings &a, const PortSettings &b)
{
    return a.baud == b.baud && a.parity == b.parity && a.dataBits == b.dataBits &&
           a.stopBits == b.stopBits;
}
} // namespace

SimulatedPortBackend::SimulatedPortBackend(Clock &clock, sim::BalanceModel::Options options,
                                           QObject *parent)
    : PortBackend(parent), m_clock(clock), m_options(std::move(options))
{
}

// Cancels a pending wake-up, whose callback captures this, so it cannot run after destruction.
SimulatedPortBackend::~SimulatedPortBackend()
{
    if (m_wakeUp)
        m_clock.cancelWakeUp(m_wakeUp);
}

// Counts start bit, data bits, optional parity bit and stop bits, then divides by the speed. For
// example, 8 data bits, no parity and one stop bit give 10 bits, and at 9600 baud 10 * 1000 / 9600
// ≈ 1.042 ms. The max with 1 keeps a zero speed from dividing by zero.
double SimulatedPortBackend::characterMs(const PortSettings &settings)
{
    double bits = 1.0 + settings.dataBits; // start bit and data bits
    if (settings.parity != PortSettings::Parity::None)
        bits += 1.0;
    switch (settings.stopBits) {
    case PortSettings::StopBits::One:
        bits += 1.0;
        break;
    case PortSettings::StopBits::OneAndHalf:
        bits += 1.5;
        break;
    case PortSettings::StopBits::Two:
        bits += 2.0;
        break;
    }
    return bits * 1000.0 / std::max(1, settings.baud);
}

// Each open builds a fresh model starting at the clock's present, so nothing from an earlier
// session carries over. m_rxFree starts at now, so no answer is timed before the open. Opening
// never fails.
bool SimulatedPortBackend::open(const PortSettings &settings, int handshaking, QString *)
{
    const qint64 now = m_clock.elapsedMs();
    m_model = std::make_unique<sim::BalanceModel>(m_options, now);
    m_settings = settings;
    m_handshaking = handshaking;
    m_tx.clear();
    m_txPos = 0;
    m_rx.clear();
    m_in.clear();
    m_rxFree = static_cast<double>(now);
    m_open = true;
    schedule();
    return true;
}

// Drops bytes on the wire and in the receive buffer. The model, writes and arrivals are kept, so
// they can still be inspected after closing.
void SimulatedPortBackend::close()
{
    if (m_wakeUp) {
        m_clock.cancelWakeUp(m_wakeUp);
        m_wakeUp = 0;
    }
    m_open = false;
    m_tx.clear();
    m_txPos = 0;
    m_rx.clear();
    m_in.clear();
}

bool SimulatedPortBackend::applySettings(const PortSettings &settings, QString *error)
{
    // Checked before anything moves, so a refused speed leaves the line and its settings
    // untouched.
    if (refusedBaud && settings.baud == *refusedBaud) {
        *error = QStringLiteral("The simulated port refuses the speed of \"%1\"")
                     .arg(settings.toString());
        return false;
    }
    // What is complete on the wire by now went at the old settings; the rest goes at the new.
    advance();
    m_settings = settings;
    schedule();
    return true;
}

bool SimulatedPortBackend::applyHandshaking(int handshaking, QString *)
{
    // As in applySettings, bytes complete by now went at the old handshaking.
    advance();
    m_handshaking = handshaking;
    schedule();
    return true;
}

// Each query first brings the line up to the present and then re-arms the wake-up, since advance
// may have used up the event it was waiting for.
qint64 SimulatedPortBackend::bytesAvailable()
{
    advance();
    schedule();
    return m_in.size();
}

QByteArray SimulatedPortBackend::readAll()
{
    advance();
    schedule();
    QByteArray bytes;
    // The swap hands over the whole buffer and leaves m_in empty.
    bytes.swap(m_in);
    return bytes;
}

bool SimulatedPortBackend::write(const QByteArray &bytes, QString *error)
{
    if (!m_open) {
        *error = QStringLiteral("The simulated balance is not connected");
        return false;
    }
    // An empty write is not recorded in m_writes.
    if (bytes.isEmpty())
        return true;
    advance();
    const qint64 now = m_clock.elapsedMs();
    m_writes.push_back({now, bytes, m_settings, m_handshaking});
    // On an idle line the first new byte starts now; otherwise the bytes queue behind the byte
    // already on the wire, which keeps its start time.
    if (txEmpty()) {
        m_tx.clear();
        m_txPos = 0;
        m_txStart = static_cast<double>(now);
    }
    m_tx.append(bytes);
    schedule();
    return true;
}

qint64 SimulatedPortBackend::pendingOutput()
{
    advance();
    schedule();
    return m_tx.size() - m_txPos;
}

bool SimulatedPortBackend::waitForInput(int msecs)
{
    // A negative wait counts as zero, giving a single check.
    const qint64 deadline = m_clock.elapsedMs() + std::max(0, msecs);
    while (m_open) {
        advance();
        if (!m_in.isEmpty()) {
            schedule();
            return true;
        }
        const qint64 now = m_clock.elapsedMs();
        if (now >= deadline)
            break;
        const double next = nextEventMs();
        qint64 until = deadline;
        // Sleeps to the next line event or the deadline, whichever is sooner, and at least one
        // millisecond ahead, so each pass moves the clock forward.
        if (next < static_cast<double>(until))
            until = std::max(now + 1, static_cast<qint64>(std::ceil(next)));
        m_clock.sleepUntil(until);
    }
    schedule();
    return false;
}

bool SimulatedPortBackend::mismatched() const
{
    const std::optional<PortSettings> line = m_model->line();
    return line && !sameFraming(*line, m_settings);
}

void SimulatedPortBackend::deliverToBalance(char byte, double atMs)
{
    // A byte joins the last arrival while garbling, settings and handshaking are unchanged;
    // otherwise it opens a new piece. The arrival keeps the byte as sent, while the model gets the
    // garbled form.
    const bool garbled = mismatched();
    const auto at = static_cast<qint64>(std::ceil(atMs));
    Arrival *last = m_arrivals.empty() ? nullptr : &m_arrivals.back();
    if (last && last->garbled == garbled && last->settings == m_settings &&
        last->handshaking == m_handshaking) {
        last->bytes.append(byte);
        last->lastMs = at;
    } else {
        m_arrivals.push_back({at, at, QByteArray(1, byte), m_settings, m_handshaking, garbled});
    }
    m_model->receive(QByteArray(1, garbled ? sim::BalanceModel::garbled(byte) : byte), at);
}

void SimulatedPortBackend::takeFromBalance(qint64 dueMs)
{
    const QByteArray piece = m_model->takeOutput(dueMs);
    if (piece.isEmpty())
        return;
    // The balance talks at its own settings; the program makes out only what matches its own.
    const std::optional<PortSettings> line = m_model->line();
    const PortSettings talking = line ? *line : m_settings;
    const bool garbled = mismatched();
    const double characterTime = characterMs(talking);
    // Answers start when both the wire is free and they are due. For example, with due 100, free
    // 90 and 1.042 ms per character, three bytes complete at about 101.04, 102.08 and 103.13, and
    // m_rxFree becomes 103.13, so a later answer queues behind them.
    double at = std::max(m_rxFree, static_cast<double>(dueMs));
    for (const char c : piece) {
        at += characterTime;
        m_rx.push_back({at, garbled ? sim::BalanceModel::garbled(c) : c});
    }
    m_rxFree = at;
}

void SimulatedPortBackend::advance()
{
    if (!m_open)
        return;
    const auto now = static_cast<double>(m_clock.elapsedMs());
    const qsizetype inBefore = m_in.size();
    for (;;) {
        const double txDone = txEmpty() ? kNever : m_txStart + characterMs(m_settings);
        const qint64 due = m_model->nextDueMs();
        const double rxDue = due < 0 ? kNever : static_cast<double>(due);
        const double rxDone = m_rx.empty() ? kNever : m_rx.front().doneMs;
        // Handles the earliest event at or before now, one per pass. On equal times the order of
        // the branches decides: a transmitted byte first, then the balance's due output, then a
        // received byte.
        const double first = std::min({txDone, rxDue, rxDone});
        if (first > now)
            break;
        if (first == txDone) {
            const char byte = m_tx.at(m_txPos++);
            m_txStart = txDone;
            deliverToBalance(byte, txDone);
        } else if (first == rxDue) {
            takeFromBalance(due);
        } else {
            m_in.append(m_rx.front().byte);
            m_rx.pop_front();
        }
    }
    // Tells of input once per advance, however many bytes came in.
    if (m_in.size() > inBefore)
        announceInput();
}

double SimulatedPortBackend::nextEventMs() const
{
    if (!m_open)
        return kNever;
    // What the program sends matters to the balance when a line end or the last byte of a write
    // is through (a command is complete, a block or a byte it waits for has come); the bytes
    // before are handed over then, each with its own time, and whoever asks in between sees
    // the line as it is at that moment.
    double next = kNever;
    if (!txEmpty()) {
        qsizetype last = m_tx.size() - 1;
        for (qsizetype i = m_txPos; i < m_tx.size(); ++i) {
            if (m_tx.at(i) == '\r' || m_tx.at(i) == '\n') {
                last = i;
                break;
            }
        }
        // For example, with m_txPos 0 and m_tx "AB\rC", last is 2, so the event falls at m_txStart
        // plus three character times. Without a line end, last is the final byte.
        next = m_txStart + static_cast<double>(last - m_txPos + 1) * characterMs(m_settings);
    }
    const qint64 due = m_model->nextDueMs();
    if (due >= 0)
        next = std::min(next, static_cast<double>(due));
    if (!m_rx.empty())
        next = std::min(next, m_rx.front().doneMs);
    return next;
}

void SimulatedPortBackend::schedule()
{
    const double next = nextEventMs();
    // Rounded up so the wake-up never comes before the event; -1 means nothing is pending.
    const qint64 at = next == kNever ? -1 : static_cast<qint64>(std::ceil(next));
    if (m_wakeUp && at == m_wakeUpAt)
        return; // already asked for
    if (m_wakeUp) {
        m_clock.cancelWakeUp(m_wakeUp);
        m_wakeUp = 0;
    }
    if (at < 0)
        return;
    m_wakeUpAt = at;
    // m_wakeUp is cleared before onWakeUp, so the schedule call inside it does not cancel the id
    // that is running.
    m_wakeUp = m_clock.wakeUpAt(at, [this] {
        m_wakeUp = 0;
        onWakeUp();
    });
}

void SimulatedPortBackend::onWakeUp()
{
    advance();
    schedule();
}

void SimulatedPortBackend::announceInput()
{
    // Told from the event loop, as a real port does: the wake-up may come inside a wait that
    // must not run handlers.
    if (m_readyQueued)
        return;
    // Several announcements before the loop runs collapse into one readyRead. The lambda checks
    // again because a readAll or close may have emptied the buffer meanwhile.
    m_readyQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_readyQueued = false;
            if (m_open && !m_in.isEmpty())
                emit readyRead();
        },
        Qt::QueuedConnection);
}

void SimulatedPortBackend::goAway(const QString &description)
{
    // Brings the line up to the present before closing, so bytes complete by now are delivered and
    // recorded; lost is emitted later from the event loop.
    advance();
    close();
    QMetaObject::invokeMethod(
        this, [this, description] { emit lost(description); }, Qt::QueuedConnection);
}

void SimulatedPortBackend::injectReceived(const QByteArray &bytes)
{
    advance();
    // Injected bytes skip the wire's timing and are in the buffer at once.
    m_in.append(bytes);
    announceInput();
}

QByteArray SimulatedPortBackend::arrivedBytes() const
{
    // Joins the pieces in order, as sent, not as garbled.
    QByteArray all;
    for (const Arrival &a : m_arrivals)
        all.append(a.bytes);
    return all;
}

} // namespace rz
