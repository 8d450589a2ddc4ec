// SPDX-License-Identifier: MIT

#pragma once

#include "serial/hangupwatch.h"
#include "serial/os.h"
#include "serial/portbackend.h"

#include <QSerialPort>
#include <QTimer>

#ifdef Q_OS_WIN
#include "serial/os/overlappedreceiver.h"
#endif

namespace rz {

// A real serial device (or a pseudo-terminal) through QSerialPort.
class DevicePortBackend : public PortBackend
{
    Q_OBJECT
public:
    explicit DevicePortBackend(const QString &device, QObject *parent = nullptr);

    bool open(const PortSettings &settings, int handshaking, QString *error) override;
    void close() override;
    // False from the moment the device is found gone, before the component hears of it.
    bool isOpen() const override { return m_port.isOpen() && !m_gone; }
    bool applySettings(const PortSettings &settings, QString *error) override;
    bool applyHandshaking(int handshaking, QString *error) override;
    qint64 bytesAvailable() override;
    QByteArray readAll() override;
    bool write(const QByteArray &bytes, QString *error) override;
    qint64 pendingOutput() override;
    bool ctsHolding() override;
    bool waitForInput(int msecs) override;

private:
    void pollModemLines();
    void onError(QSerialPort::SerialPortError error);
    void onPortReadyRead();
    // The device has gone away: the port counts as closed from now on and the component hears
    // of it from the event loop, once.
    void markGone(const QString &description);
    QString hungUpDescription() const;
    // Handshaking 3 is RTS/CTS and Xon/Xoff together; the second is set beside the driver
    // interface, which knows one kind only, and set again after every change of settings.
    bool applyXonXoffAlso(QString *error);

    QString m_device;
    QSerialPort m_port;
    HangUpWatch m_hangUpWatch;
    QTimer m_modemPoll;
    bool m_hasModemLines = false;
    bool m_cts = false;
    int m_handshaking = 0;
    bool m_countsLineErrors = false;
    os::LineErrorCounts m_lineErrors;
    bool m_readyQueued = false;
    bool m_gone = false;
    // Why the device is gone, once it is.
    QString m_goneReason;
#ifdef Q_OS_WIN
    // Receives in place of the port, which does not on Windows (see the class).
    os::OverlappedReceiver m_receiver;
#endif
};

} // namespace rz
