// SPDX-License-Identifier: MIT

#include "serial/commport.h"

#include "serial/portbackend.h"

#include <QTimer>

#include <algorithm>

namespace rz {

namespace {
constexpr int kMinPortNumber = 1;
constexpr int kMaxPortNumber = 32767;
constexpr int kMaxHandshaking = 3;

const char *const kNotOpen = "Operation valid only when the port is open";
} // namespace

CommPort::CommPort(BackendFactory factory, QObject *parent)
    : QObject(parent), m_factory(std::move(factory))
{
}

CommPort::~CommPort()
{
    delete m_backend.data();
    for (const QPointer<PortBackend> &retired : std::as_const(m_retired))
        delete retired.data();
}

void CommPort::requireOpen() const
{
    if (!portOpen())
        throw CommError(kNotOpen);
}

void CommPort::setCommPort(int number)
{
    if (portOpen())
        throw CommError("Port already open");
    if (number < kMinPortNumber || number > kMaxPortNumber)
        throw CommError("Invalid port number");
    m_commPort = number;
}

void CommPort::setSettings(const QString &text)
{
    const auto parsed = PortSettings::parse(text);
    if (!parsed)
        throw CommError("Invalid property value");
    if (portOpen()) {
        QString error;
        if (!m_backend->applySettings(*parsed, &error)) {
            QString ignored;
            m_backend->applySettings(m_settings, &ignored); // keep the line as it was
            throw CommError(error.toStdString());
        }
    }
    m_settings = *parsed;
}

void CommPort::setHandshaking(int mode)
{
    if (mode < 0 || mode > kMaxHandshaking)
        throw CommError("Invalid property value");
    if (portOpen()) {
        QString error;
        if (!m_backend->applyHandshaking(mode, &error))
            throw CommError(error.toStdString());
    }
    m_handshaking = mode;
}

void CommPort::setRThreshold(int threshold)
{
    if (threshold < 0)
        throw CommError("Invalid property value");
    m_rThreshold = threshold;
    // Bytes that wait while no events were raised must not wait for more to come.
    raiseReceiveIfDue();
}

void CommPort::setOutBufferSize(int size)
{
    if (size < 1)
        throw CommError("Invalid property value");
    m_outBufferSize = size;
}

int CommPort::outBufferCount()
{
    requireOpen();
    return static_cast<int>(m_backend->pendingOutput());
}

int CommPort::inBufferCount()
{
    // What was kept from a device that went away can still be read.
    if (!portOpen() && !m_rescued.isEmpty())
        return static_cast<int>(m_rescued.size());
    requireOpen();
    return static_cast<int>(m_rescued.size() + m_backend->bytesAvailable());
}

bool CommPort::portOpen() const
{
    return m_backend && m_backend->isOpen();
}

void CommPort::dropBackend()
{
    if (!m_backend)
        return;
    PortBackend *backend = m_backend.data();
    m_backend.clear();
    disconnect(backend, nullptr, this, nullptr);
    backend->close();
    // The backend may be in the middle of raising an event further up the stack: it goes once
    // the outermost handler is done.
    if (m_raiseDepth > 0)
        m_retired.append(backend);
    else
        backend->deleteLater();
}

void CommPort::setPortOpen(bool open)
{
    if (!open) {
        dropBackend();
        m_rescued.clear();
        m_lostReason.clear();
        return;
    }
    openOnDevice(QString());
}

void CommPort::openOnDevice(const QString &device)
{
    if (portOpen())
        throw CommError("Port already open");
    // A device found gone before is done with; what it left unread is still read first.
    if (m_backend)
        m_rescued.append(m_backend->readAll());
    dropBackend();
    m_lostReason.clear();
    QString error;
    PortBackend *backend = m_factory(m_commPort, device, &error);
    if (!backend)
        throw CommError(error.toStdString());
    if (!backend->open(m_settings, m_handshaking, &error)) {
        delete backend;
        throw CommError(error.toStdString());
    }
    backend->setParent(this);
    m_backend = backend;
    connect(backend, &PortBackend::readyRead, this, &CommPort::onBackendReadyRead);
    connect(backend, &PortBackend::ctsChanged, this, [this] { raise(comEvCTS); });
    connect(backend, &PortBackend::lineError, this, [this](int event) { raise(event); });
    connect(backend, &PortBackend::lost, this, &CommPort::onBackendLost);
}

QByteArray CommPort::input()
{
    if (!m_rescued.isEmpty()) {
        QByteArray bytes;
        bytes.swap(m_rescued);
        if (portOpen())
            bytes.append(m_backend->readAll());
        else if (!m_lostReason.isEmpty())
            m_eventDue = true; // the next event tells why the device went
        return bytes;
    }
    if (!m_lostReason.isEmpty()) {
        const QString reason = m_lostReason;
        m_lostReason.clear();
        throw CommError(reason.toStdString());
    }
    requireOpen();
    return m_backend->readAll();
}

void CommPort::output(const QByteArray &bytes)
{
    requireOpen();
    // Noticed where it happens: what the caller sends next would not arrive either. A device
    // found gone is also reported as lost, once, by the event that follows.
    QString error;
    if (!m_backend->write(bytes, &error))
        throw CommError(error.toStdString());
}

bool CommPort::ctsHolding()
{
    requireOpen();
    return m_backend->ctsHolding();
}

void CommPort::waitForInput(int msecs)
{
    requireOpen();
    m_backend->waitForInput(msecs);
}

void CommPort::raise(int event)
{
    // Raised while a handler runs: that handler is busy and leaves the bytes unread.
    if (m_raiseDepth > 0 && event == comEvReceive)
        m_eventDue = true;
    m_commEvent = event;
    ++m_raiseDepth;
    PortEvent raised;
    raised.commEvent = event;
    if (event == comEvReceive && m_raiseDepth == 1 && handsOverInput()) {
        try {
            raised.bytes = input();
            raised.input = PortEvent::Input::Read;
        } catch (const CommError &e) {
            raised.failure = QString::fromLocal8Bit(e.what());
            raised.input = PortEvent::Input::Failed;
        }
    }
    emit portEvent(raised);
    --m_raiseDepth;
    if (m_raiseDepth == 0) {
        for (const QPointer<PortBackend> &retired : std::as_const(m_retired))
            if (retired)
                retired->deleteLater();
        m_retired.clear();
    }
    // Bytes a busy handler left unread get one event of their own once the outermost handler is
    // done, instead of waiting for more bytes to arrive. A handler that simply does not read
    // gets no more events until more bytes come, so nothing goes round in circles.
    if (m_raiseDepth == 0 && m_eventDue) {
        m_eventDue = false;
        raiseReceiveIfDue();
    }
}

void CommPort::handOverInputThrough(const QMetaObject::Connection &connection)
{
    m_inputHandlers.removeIf([](const QMetaObject::Connection &held) { return !held; });
    if (connection)
        m_inputHandlers.append(connection);
}

bool CommPort::handsOverInput() const
{
    return std::any_of(m_inputHandlers.cbegin(), m_inputHandlers.cend(),
                       [](const QMetaObject::Connection &connection) { return bool(connection); });
}

void CommPort::raiseReceiveIfDue()
{
    if (m_receiveQueued || m_rThreshold <= 0)
        return;
    // Looked at from the event loop, so that the event comes only while events are handled.
    m_receiveQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_receiveQueued = false;
        if (m_raiseDepth > 0)
            m_eventDue = true; // a handler is running; try again when it is done
        else
            onBackendReadyRead();
    });
}

void CommPort::onBackendReadyRead()
{
    if (m_rThreshold <= 0)
        return;
    const bool due = !m_rescued.isEmpty() || !m_lostReason.isEmpty() ||
                     (portOpen() && m_backend->bytesAvailable() >= m_rThreshold);
    if (due)
        raise(comEvReceive);
}

void CommPort::onBackendLost(const QString &description)
{
    // Keep what arrived before the device went; the handler reads it, then learns why.
    if (!m_backend || sender() != m_backend.data())
        return;
    m_rescued.append(m_backend->readAll());
    m_lostReason = description;
    dropBackend();
    if (m_rThreshold > 0)
        raise(comEvReceive);
}

} // namespace rz
