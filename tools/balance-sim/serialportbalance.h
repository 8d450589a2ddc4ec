// SPDX-License-Identifier: MIT

#pragma once

#include "core/portsettings.h"
#include "sim/balancemodel.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QTimer>

#include <memory>

// The simulated balance on a real serial port (on Windows, one end of a null-modem pair such as
// COM7 to COM8; the program opens the other end). The port takes the balance's own line settings:
// `initialLine` in normal use, the download lines when the balance switches to them.
class SerialPortBalance : public QObject
{
    Q_OBJECT
public:
    SerialPortBalance(rz::sim::BalanceModel::Options options, rz::PortSettings initialLine,
                      QObject *parent = nullptr);

    bool open(const QString &portName, QString *error);

private:
    void onReadable();
    void onTick();
    void followBalanceLine();
    bool applyLine(const rz::PortSettings &line);

    rz::sim::BalanceModel::Options m_options;
    rz::PortSettings m_normalLine;
    rz::PortSettings m_currentLine;
    std::unique_ptr<rz::sim::BalanceModel> m_model;
    QSerialPort m_port;
    QTimer m_tick;
    QElapsedTimer m_clock;
};
