// SPDX-License-Identifier: MIT

#include "serialportbalance.h"

#include <algorithm>
#include <utility>

namespace {
// Maps each parity to QSerialPort's. The final return covers a value outside the enum and falls
// back to no parity.
QSerialPort::Parity toSerialPortParity(rz::PortSettings::Parity parity)
{
    switch (parity) {
    case rz::PortSettings::Parity::None:
        return QSerialPort::NoParity;
    case rz::PortSettings::Parity::Even:
        return QSerialPort::EvenParity;
    case rz::PortSettings::Parity::Odd:
        return QSerialPort::OddParity;
    case rz::PortSettings::Parity::Mark:
        return QSerialPort::MarkParity;
    case rz::PortSettings::Parity::Space:
        return QSerialPort::SpaceParity;
    }
    return QSerialPort::NoParity;
}

// The final return covers a value outside the enum and falls back to one stop bit.
QSerialPort::StopBits toSerialPortStopBits(rz::PortSettings::StopBits stopBits)
{
    switch (stopBits) {
    case rz::PortSettings::StopBits::One:
        return QSerialPort::OneStop;
    case rz::PortSettings::StopBits::OneAndHalf:
        return QSerialPort::OneAndHalfStop;
    case rz::PortSettings::StopBits::Two:
        return QSerialPort::TwoStop;
    }
    return QSerialPort::OneStop;
}
} // namespace

// m_normalLine is the line to go back to after a download. m_currentLine is what was last applied,
// so followBalanceLine only reconfigures on a change. The model is made in open, so onTick does
// nothing before that.
SerialPortBalance::SerialPortBalance(rz::sim::BalanceModel::Options options,
                                     rz::PortSettings initialLine, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_normalLine(initialLine),
      m_currentLine(initialLine)
{
    m_tick.setSingleShot(true);
    connect(&m_tick, &QTimer::timeout, this, &SerialPortBalance::onTick);
    connect(&m_port, &QSerialPort::readyRead, this, &SerialPortBalance::onReadable);
}

bool SerialPortBalance::open(const QString &portName, QString *error)
{
    m_port.setPortName(portName);
    if (!m_port.open(QIODevice::ReadWrite) || !applyLine(m_normalLine)) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(portName, m_port.errorString());
        return false;
    }
    m_clock.start();
    // The model starts at time 0, just after m_clock started, so every time it receives counts
    // milliseconds since open.
    m_model = std::make_unique<rz::sim::BalanceModel>(m_options, 0);
    // The first tick writes whatever the model has due at start and arms the timer for the next
    // output.
    onTick();
    return true;
}

bool SerialPortBalance::applyLine(const rz::PortSettings &line)
{
    m_currentLine = line;
    // The settings are applied in order and stop at the first failure. m_currentLine is set even
    // then, so a failed line is not retried until the wanted line changes.
    return m_port.setBaudRate(line.baud) &&
           m_port.setDataBits(static_cast<QSerialPort::DataBits>(line.dataBits)) &&
           m_port.setParity(toSerialPortParity(line.parity)) &&
           m_port.setStopBits(toSerialPortStopBits(line.stopBits)) &&
           m_port.setFlowControl(QSerialPort::NoFlowControl);
}

// The balance switches its line for a download and back after it; a real port follows it.
void SerialPortBalance::followBalanceLine()
{
    // An empty line from the model means it is on its normal line.
    const rz::PortSettings wanted = m_model->line().value_or(m_normalLine);
    if (!(wanted == m_currentLine))
        applyLine(wanted);
}

void SerialPortBalance::onReadable()
{
    const QByteArray bytes = m_port.readAll();
    const qint64 now = m_clock.elapsed();
    // The bytes are fed one at a time, so the port changes speed exactly between the bytes the
    // model sees.
    for (const char byte : bytes) {
        // A command may switch the balance's line between one byte and the next.
        m_model->receiveByte(byte, now);
        followBalanceLine();
    }
    onTick();
}

void SerialPortBalance::onTick()
{
    if (!m_model)
        return;
    const QByteArray due = m_model->takeOutput(m_clock.elapsed());
    if (!due.isEmpty())
        m_port.write(due);
    followBalanceLine();
    // A negative value means nothing is pending, so the timer stops. Otherwise the timer is armed
    // for the remaining delay, clamped to 0 when the output is already overdue.
    const qint64 next = m_model->nextDueMs();
    if (next < 0)
        m_tick.stop();
    else
        m_tick.start(static_cast<int>(std::max<qint64>(0, next - m_clock.elapsed())));
}
