#pragma once

#include "serial/portbackend.h"

#include <QSerialPort>
#include <QTimer>

namespace rz {

// A real serial device (or a pseudo-terminal) through QSerialPort.
class DevicePortBackend : public PortBackend
{
    Q_OBJECT
public:
    explicit DevicePortBackend(const QString &device, QObject *parent = nullptr);

    bool open(const PortSettings &settings, int handshaking, QString *error) override;
    void close() override;
    bool isOpen() const override { return m_port.isOpen(); }
    bool applySettings(const PortSettings &settings, QString *error) override;
    bool applyHandshaking(int handshaking, QString *error) override;
    qint64 bytesAvailable() override;
    QByteArray readAll() override;
    void write(const QByteArray &bytes) override;
    qint64 pendingOutput() override;
    bool ctsHolding() override;
    bool waitForInput(int msecs) override;

private:
    void pollModemLines();
    void onError(QSerialPort::SerialPortError error);

    QString m_device;
    QSerialPort m_port;
    QTimer m_modemPoll;
    bool m_hasModemLines = false;
    bool m_cts = false;
};

} // namespace rz
