// SPDX-License-Identifier: MIT

#include "sim/ptybalance.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace rz::sim {

namespace {
// Upper bound on bytes taken per readable event; any rest stays in the pseudo-terminal and makes
// the read notifier fire again.
constexpr qsizetype kReadChunk = 65536;

struct Speed
{
    speed_t code;
    int baud;
};
constexpr Speed kSpeeds[] = {
    {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},     {B150, 150},
    {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},   {B1800, 1800},
    {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200}, {B38400, 38400},
    {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
};

// Maps a termios speed code to its rate, e.g. B9600 gives 9600; a code not in kSpeeds gives 0,
// which callers treat as an unknown speed and never as a mismatch.
int baudOf(speed_t code)
{
    for (const Speed &s : kSpeeds)
        if (s.code == code)
            return s.baud;
    return 0;
}

QString errnoText(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(strerror(errno)));
}
} // namespace

PtyBalance::PtyBalance(BalanceModel::Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
}

PtyBalance::~PtyBalance()
{
    // closeMaster leaves the slave open, so the destructor closes it separately.
    closeMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

bool PtyBalance::open(QString *error)
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        if (error)
            *error = errnoText("openpty");
        return false;
    }
    m_slavePath = QString::fromLocal8Bit(name);

    // Raw on both sides: no echo, no line editing, no CR/LF translation.
    termios tio{};
    // Raw mode is set on the slave only if its attributes can be read; a failure here does not
    // fail open().
    if (::tcgetattr(m_slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyBalance::onReadable);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // Stays off until flushOut leaves bytes queued, so an always-writable master does not keep
    // waking the loop.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyBalance::onWritable);

    m_clock.start();
    // The model's clock starts at 0 together with m_clock, and every time passed to it comes from
    // m_clock.elapsed().
    m_model = std::make_unique<BalanceModel>(m_options, 0);
    m_tick = new QTimer(this);
    m_tick->setSingleShot(true);
    m_tick->setTimerType(Qt::PreciseTimer);
    connect(m_tick, &QTimer::timeout, this, &PtyBalance::onTick);
    // Runs the first tick at once, so output already due goes out and the timer gets its first
    // deadline.
    onTick();
    return true;
}

void PtyBalance::send(const QByteArray &bytes)
{
    m_out.append(bytes);
    flushOut();
}

void PtyBalance::holdProgramOutput(bool hold)
{
    // TCOOFF on the slave suspends what the program writes, and TCOON resumes it; no effect before
    // open() or after the destructor.
    if (m_slave >= 0)
        ::tcflow(m_slave, hold ? TCOOFF : TCOON);
}

// The slave stays open, so the program keeps its descriptor while reads and writes on the master
// side stop.
void PtyBalance::closeMaster()
{
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    if (m_tick)
        m_tick->stop();
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}

bool PtyBalance::programLine(int *baud, bool *rtsCts) const
{
    termios tio{};
    if (m_master < 0 || ::tcgetattr(m_master, &tio) != 0)
        return false;
    *baud = baudOf(::cfgetospeed(&tio));
    *rtsCts = (tio.c_cflag & CRTSCTS) != 0;
    return true;
}

void PtyBalance::onReadable()
{
    QByteArray buffer(kReadChunk, Qt::Uninitialized);
    const ssize_t n = ::read(m_master, buffer.data(), static_cast<size_t>(buffer.size()));
    // On n == 0 or EAGAIN the notifier is left as it is.
    if (n <= 0) {
        // EIO: nobody has the slave open; wait for the next open.
        if (n < 0 && errno != EAGAIN && m_readNotifier)
            m_readNotifier->setEnabled(true);
        return;
    }
    buffer.truncate(n);
    m_received.append(buffer);
    int baud = 0;
    bool rtsCts = false;
    // The result is ignored; if the settings cannot be read, baud stays 0, and no byte counts as
    // garbled.
    programLine(&baud, &rtsCts);
    const qint64 now = m_clock.elapsed();
    for (const char c : std::as_const(buffer)) {
        // Looked at for each byte: a command may switch the balance's line mid-piece.
        const std::optional<PortSettings> line = m_model->line();
        const bool garbled = line && baud != 0 && line->baud != baud;
        Arrival *last = m_arrivals.empty() ? nullptr : &m_arrivals.back();
        // A new piece starts whenever speed, RTS/CTS or garbling changes, e.g. three bytes at 9600
        // and then a switch to 19200 give two arrivals.
        if (last && last->baud == baud && last->rtsCts == rtsCts && last->garbled == garbled) {
            last->bytes.append(c);
            last->lastMs = now;
        } else {
            m_arrivals.push_back({now, now, QByteArray(1, c), baud, rtsCts, garbled});
        }
        m_model->receiveByte(garbled ? BalanceModel::garbled(c) : c, now);
    }
    emit bytesReceived(buffer);
    // Received bytes may make the model due to answer, so the tick runs now and not at its old
    // deadline.
    onTick();
}

void PtyBalance::onWritable()
{
    flushOut();
}

void PtyBalance::onTick()
{
    // Before open() or after closeMaster there is nothing to send or schedule.
    if (!m_model || m_master < 0)
        return;
    QByteArray due = m_model->takeOutput(m_clock.elapsed());
    // The program makes out what the balance says only at the balance's speed.
    int baud = 0;
    bool rtsCts = false;
    const std::optional<PortSettings> line = m_model->line();
    if (line && programLine(&baud, &rtsCts) && baud != 0 && baud != line->baud) {
        for (char &c : due)
            c = BalanceModel::garbled(c);
    }
    // A line that takes nothing more (no program has the port open and reads) loses what the
    // balance sends meanwhile, as a real line does; it is not stored up for later.
    if (!due.isEmpty() && m_out.isEmpty())
        send(due);
    scheduleTick();
}

void PtyBalance::scheduleTick()
{
    const qint64 next = m_model->nextDueMs();
    // A negative time from the model means nothing is due, so no tick is pending until the next
    // read.
    if (next < 0) {
        m_tick->stop();
        return;
    }
    // A deadline already past fires at once, e.g. next 1500 at elapsed 1620 gives start(0).
    m_tick->start(static_cast<int>(std::max<qint64>(0, next - m_clock.elapsed())));
}

void PtyBalance::flushOut()
{
    // Partial writes advance m_outPos; a failed or zero write, such as EAGAIN on the non-blocking
    // master, stops the loop and leaves the rest queued.
    while (m_outPos < m_out.size() && m_master >= 0) {
        const ssize_t n = ::write(m_master, m_out.constData() + m_outPos,
                                  static_cast<size_t>(m_out.size() - m_outPos));
        if (n <= 0)
            break;
        m_outPos += n;
    }
    // The buffer is dropped only once every byte has gone, so m_outPos always indexes the unsent
    // tail.
    if (m_outPos == m_out.size()) {
        m_out.clear();
        m_outPos = 0;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_out.isEmpty());
}

} // namespace rz::sim
