// SPDX-License-Identifier: MIT

#include "serial/deviceportbackend.h"

#include "serial/commport.h"

#include <QtDebug>
#include <algorithm>

namespace rz {

namespace {
// How often the modem lines are looked at while the port is open; a few microseconds each.
constexpr int kModemPollMs = 50;

QSerialPort::Parity toQt(PortSettings::Parity parity)
{
    switch (parity) {
    case PortSettings::Parity::None:
        return QSerialPort::NoParity;
    case PortSettings::Parity::Even:
        return QSerialPort::EvenParity;
    case PortSettings::Parity::Odd:
        return QSerialPort::OddParity;
    case PortSettings::Parity::Mark:
        return QSerialPort::MarkParity;
    case PortSettings::Parity::Space:
        return QSerialPort::SpaceParity;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits toQt(PortSettings::StopBits stopBits)
{
    switch (stopBits) {
    case PortSettings::StopBits::One:
        return QSerialPort::OneStop;
    case PortSettings::StopBits::OneAndHalf:
        return QSerialPort::OneAndHalfStop;
    case PortSettings::StopBits::Two:
        return QSerialPort::TwoStop;
    }
    return QSerialPort::OneStop;
}

QSerialPort::FlowControl flowFor(int handshaking)
{
    // Both (3): RTS/CTS here, Xon/Xoff beside it.
    switch (handshaking) {
    case 1:
        return QSerialPort::SoftwareControl;
    case 2:
    case 3:
        return QSerialPort::HardwareControl;
    default:
        return QSerialPort::NoFlowControl;
    }
}
} // namespace

DevicePortBackend::DevicePortBackend(const QString &device, QObject *parent)
    : PortBackend(parent), m_device(device)
{
    m_port.setPortName(device);
    connect(&m_port, &QSerialPort::readyRead, this, &DevicePortBackend::onPortReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &DevicePortBackend::onError);
    connect(&m_hangUpWatch, &HangUpWatch::hungUp, this, [this] { markGone(hungUpDescription()); });
    m_modemPoll.setInterval(kModemPollMs);
    connect(&m_modemPoll, &QTimer::timeout, this, &DevicePortBackend::pollModemLines);
#ifdef Q_OS_WIN
    connect(&m_receiver, &os::OverlappedReceiver::received, this,
            &DevicePortBackend::onPortReadyRead);
    connect(&m_receiver, &os::OverlappedReceiver::failed, this, [this](const QString &why) {
        markGone(QStringLiteral("The device %1 has gone away (%2)").arg(m_device, why));
    });
#endif
}

bool DevicePortBackend::open(const PortSettings &settings, int handshaking, QString *error)
{
    if (!m_port.open(QIODevice::ReadWrite)) {
        *error = QStringLiteral("Cannot open %1: %2").arg(m_device, m_port.errorString());
        if (m_port.error() == QSerialPort::PermissionError)
            *error += os::permissionHint(m_device);
        return false;
    }
    // Settings the device refuses (a pseudo-terminal has no parity) leave it at what it can do;
    // the port opens all the same, and the error channel says what the line does not do, since
    // the captions and the Interface dialog show the settings as they were asked for.
    QString refused;
    if (!applySettings(settings, &refused))
        qWarning().noquote()
            << QStringLiteral("Rerezer: %1; the port works without it").arg(refused);
    if (!applyHandshaking(handshaking, &refused))
        qWarning().noquote()
            << QStringLiteral("Rerezer: %1; the port works without it").arg(refused);
    // What the device passed on before the port was opened is stale (an adapter's buffer, a
    // pseudo-terminal's queue): a port starts empty, as a line whose receiver was off.
    m_port.clear(QSerialPort::Input);
    m_port.clearError();
#ifdef Q_OS_WIN
    QString notReceiving;
    if (!m_receiver.start(m_port.handle(), &notReceiving)) {
        *error = QStringLiteral("Cannot open %1: %2").arg(m_device, notReceiving);
        m_port.close();
        return false;
    }
#endif
    m_hasModemLines = os::readCts(m_port.handle(), &m_cts);
    m_countsLineErrors = os::readLineErrorCounts(m_port.handle(), &m_lineErrors);
    if (m_hasModemLines || m_countsLineErrors)
        m_modemPoll.start();
    m_hangUpWatch.watch(m_port.handle());
    return true;
}

void DevicePortBackend::close()
{
    m_modemPoll.stop();
#ifdef Q_OS_WIN
    m_receiver.stop();
#endif
    m_hangUpWatch.stop();
    if (m_port.isOpen())
        m_port.close();
}

bool DevicePortBackend::applySettings(const PortSettings &settings, QString *error)
{
    // One at a time, so that the description names the first one refused and its reason.
    const auto refused = [&](const char *what) {
        *error = QStringLiteral("The device %1 refuses the %2 of \"%3\": %4")
                     .arg(m_device, QLatin1String(what), settings.toString(), m_port.errorString());
        m_port.clearError();
        return false;
    };
    if (!m_port.setBaudRate(settings.baud))
        return refused("speed");
    if (!m_port.setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits)))
        return refused("data bits");
    if (!m_port.setParity(toQt(settings.parity)))
        return refused("parity");
    if (!m_port.setStopBits(toQt(settings.stopBits)))
        return refused("stop bits");
    return m_handshaking != 3 || applyXonXoffAlso(error);
}

bool DevicePortBackend::applyXonXoffAlso(QString *error)
{
    if (os::setXonXoffAlso(m_port.handle()))
        return true;
    *error = QStringLiteral("The device %1 refuses Xon/Xoff beside RTS/CTS").arg(m_device);
    return false;
}

bool DevicePortBackend::applyHandshaking(int handshaking, QString *error)
{
    if (!m_port.setFlowControl(flowFor(handshaking))) {
        *error = QStringLiteral("The device %1 refuses handshaking %2: %3")
                     .arg(m_device)
                     .arg(handshaking)
                     .arg(m_port.errorString());
        m_port.clearError();
        return false;
    }
    m_handshaking = handshaking;
    return handshaking != 3 || applyXonXoffAlso(error);
}

qint64 DevicePortBackend::bytesAvailable()
{
#ifdef Q_OS_WIN
    return m_receiver.bytesAvailable();
#else
    // Take in what the driver holds, without waiting, so that counts are right also while no
    // events are handled.
    if (isOpen())
        m_port.waitForReadyRead(0);
    return m_port.bytesAvailable();
#endif
}

QByteArray DevicePortBackend::readAll()
{
#ifdef Q_OS_WIN
    return m_receiver.readAll();
#else
    return m_port.readAll();
#endif
}

bool DevicePortBackend::write(const QByteArray &bytes, QString *error)
{
    if (m_gone) {
        *error = m_goneReason;
        return false;
    }
    if (m_port.write(bytes) != bytes.size()) {
        *error = QStringLiteral("The device %1 does not take the bytes written: %2")
                     .arg(m_device, m_port.errorString());
        m_port.clearError();
        return false;
    }
    // A write the driver cannot take just now fails here too and leaves the bytes waiting; the
    // port's error handler tells that from a device that has gone.
    m_port.flush();
    if (m_gone) {
        *error = m_goneReason;
        return false;
    }
    return true;
}

qint64 DevicePortBackend::pendingOutput()
{
    if (m_port.bytesToWrite() > 0)
        m_port.flush();
    return m_port.bytesToWrite() + os::driverOutputQueue(m_port.handle());
}

bool DevicePortBackend::ctsHolding()
{
    bool cts = false;
    if (os::readCts(m_port.handle(), &cts))
        m_cts = cts;
    return m_cts;
}

bool DevicePortBackend::waitForInput(int msecs)
{
    if (m_gone)
        return false;
    if (m_port.bytesToWrite() > 0)
        m_port.flush();
    // Output the driver had no room for: back as soon as some of it has gone (the caller looks
    // again), not after the whole time, so that a sender that waits for its bytes to leave goes
    // on when they have. To the port a negative time means no limit at all.
    bool arrived = false;
    if (m_port.bytesToWrite() > 0) {
        m_port.waitForBytesWritten(std::max(0, msecs));
        arrived = bytesAvailable() > 0;
    } else {
#ifdef Q_OS_WIN
        arrived = m_receiver.waitForInput(std::max(0, msecs));
#else
        arrived = m_port.waitForReadyRead(std::max(0, msecs));
#endif
    }
    // A hung-up device wakes the wait at once with nothing to read, and some versions of the
    // port say no more; while the caller waits here no events are handled to tell it.
    if (!arrived && os::deviceGone(m_port.handle()))
        markGone(hungUpDescription());
    return arrived;
}

void DevicePortBackend::pollModemLines()
{
    bool cts = false;
    if (m_hasModemLines && !os::readCts(m_port.handle(), &cts))
        m_hasModemLines = false;
    if (m_hasModemLines && cts != m_cts) {
        m_cts = cts;
        emit ctsChanged();
    }
    // A line error between two looks raises its event once, however often it came.
    os::LineErrorCounts counts;
    if (m_countsLineErrors && !os::readLineErrorCounts(m_port.handle(), &counts))
        m_countsLineErrors = false;
    if (m_countsLineErrors) {
        const os::LineErrorCounts seen = m_lineErrors;
        m_lineErrors = counts;
        if (counts.breaks != seen.breaks)
            emit lineError(CommPort::comEventBreak);
        if (counts.frames != seen.frames)
            emit lineError(CommPort::comEventFrame);
        if (counts.parity != seen.parity)
            emit lineError(CommPort::comEventRxParity);
    }
    if (!m_hasModemLines && !m_countsLineErrors)
        m_modemPoll.stop();
}

void DevicePortBackend::onPortReadyRead()
{
    // Announced from the event loop, never from inside the port's own notifier: the receive
    // handler handles events while it runs, and inside the notifier the port announces nothing
    // more (a line arriving meanwhile would wait for the next one) and must not be closed.
    if (m_readyQueued)
        return;
    m_readyQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_readyQueued = false;
            if (isOpen())
                emit readyRead();
        },
        Qt::QueuedConnection);
}

void DevicePortBackend::onError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        // These also come for a write the driver cannot take just now (EAGAIN while output is
        // held back) and for a read that found nothing; only a hung-up device is gone.
        if (!os::deviceGone(m_port.handle())) {
            // A read that found nothing (its bytes were taken by a direct read just before)
            // makes the port stop watching for input; it must go on watching.
#ifndef Q_OS_WIN
            if (error != QSerialPort::WriteError)
                m_port.setReadBufferSize(m_port.readBufferSize());
#endif
            return;
        }
        break;
    case QSerialPort::PermissionError:
    case QSerialPort::DeviceNotFoundError:
        break;
    default:
        return;
    }
    // A hung-up terminal reads as end of file, which leaves no reason of its own.
    markGone(error == QSerialPort::ReadError
                 ? hungUpDescription()
                 : QStringLiteral("%1 (%2)").arg(hungUpDescription(), m_port.errorString()));
}

QString DevicePortBackend::hungUpDescription() const
{
    return QStringLiteral("The device %1 has gone away").arg(m_device);
}

void DevicePortBackend::markGone(const QString &description)
{
    if (!m_port.isOpen() || m_gone)
        return;
    m_gone = true;
    m_modemPoll.stop();
    m_hangUpWatch.stop();
    m_goneReason = description;
    // Told from the event loop: this may run inside the port's own notifier or inside a read of
    // the caller. What arrived before stays in the port's buffer until the component takes it.
    QMetaObject::invokeMethod(
        this, [this, description] { emit lost(description); }, Qt::QueuedConnection);
}

} // namespace rz
