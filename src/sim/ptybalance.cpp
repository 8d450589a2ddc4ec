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
constexpr qsizetype kReadChunk = 65536;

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
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyBalance::onWritable);

    m_clock.start();
    m_model = std::make_unique<BalanceModel>(m_options, 0);
    m_tick = new QTimer(this);
    m_tick->setSingleShot(true);
    m_tick->setTimerType(Qt::PreciseTimer);
    connect(m_tick, &QTimer::timeout, this, &PtyBalance::onTick);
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
    if (m_slave >= 0)
        ::tcflow(m_slave, hold ? TCOOFF : TCOON);
}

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

void PtyBalance::onReadable()
{
    QByteArray buffer(kReadChunk, Qt::Uninitialized);
    const ssize_t n = ::read(m_master, buffer.data(), static_cast<size_t>(buffer.size()));
    if (n <= 0) {
        // EIO: nobody has the slave open; wait for the next open.
        if (n < 0 && errno != EAGAIN && m_readNotifier)
            m_readNotifier->setEnabled(true);
        return;
    }
    buffer.truncate(n);
    m_received.append(buffer);
    m_model->receive(buffer, m_clock.elapsed());
    emit bytesReceived(buffer);
    onTick();
}

void PtyBalance::onWritable()
{
    flushOut();
}

void PtyBalance::onTick()
{
    if (!m_model || m_master < 0)
        return;
    const QByteArray due = m_model->takeOutput(m_clock.elapsed());
    // A line that takes nothing more (no program has the port open and reads) loses what the
    // balance sends meanwhile, as a real line does; it is not stored up for later.
    if (!due.isEmpty() && m_out.isEmpty())
        send(due);
    scheduleTick();
}

void PtyBalance::scheduleTick()
{
    const qint64 next = m_model->nextDueMs();
    if (next < 0) {
        m_tick->stop();
        return;
    }
    m_tick->start(static_cast<int>(std::max<qint64>(0, next - m_clock.elapsed())));
}

void PtyBalance::flushOut()
{
    while (m_outPos < m_out.size() && m_master >= 0) {
        const ssize_t n = ::write(m_master, m_out.constData() + m_outPos,
                                  static_cast<size_t>(m_out.size() - m_outPos));
        if (n <= 0)
            break;
        m_outPos += n;
    }
    if (m_outPos == m_out.size()) {
        m_out.clear();
        m_outPos = 0;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_out.isEmpty());
}

} // namespace rz::sim
