// SPDX-License-Identifier: MIT

#pragma once

#include "serial/commport.h"
#include "sim/balancemodel.h"

#include <QString>
#include <optional>

namespace rz {

class Clock;
class SettingsStore;

// The device value that puts the simulated balance behind the port. It sends a weight when asked
// (PRT); "simulated:interval=MS" also makes it send one every MS milliseconds.
inline const QString kSimulatedDevice = QStringLiteral("simulated");

// How a port number names a device. The settings store keeps the device of port N in section
// "Ports", key "ComN" (a path such as /dev/ttyUSB0, or "simulated"); without it, port N is the
// system's usual device for that number. Everything that reads or writes a port's device, or
// spells its name, goes through here.
class PortNaming
{
public:
    explicit PortNaming(SettingsStore &store) : m_store(store) {}

    // "ComN": the port as the Port list shows it, and its key in the store.
    static QString name(int portNumber);
    // The device the number names when the store does not say: COMN on Windows, /dev/ttyS<N-1>
    // elsewhere.
    static QString usualDevice(int portNumber);
    // Whether the device value stands for the in-process simulated balance (in any case).
    static bool isSimulated(const QString &device);
    // The simulated balance a device value asks for: "simulated", or "simulated:interval=MS"
    // (0 or more; 0 is the same as none). None when the value names no simulated balance, or
    // asks for it with an option it does not know.
    static std::optional<sim::BalanceModel::Options> simulatedOptions(const QString &device);

    // The device the store names for the port, trimmed; empty when it names none.
    QString storedDevice(int portNumber) const;
    // The device the port opens on: the stored one, else the usual one.
    QString device(int portNumber) const;
    // Names the device of the port in the store; an empty one stands for the usual device.
    void setDevice(int portNumber, const QString &device);

    // Makes the device the component asks for: the one it names, else the one the store names
    // for the port number at the time the port opens. The store and the clock must outlive the
    // component.
    CommPort::BackendFactory backendFactory(Clock &clock) const;

private:
    SettingsStore &m_store;
};

} // namespace rz
