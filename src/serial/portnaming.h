#pragma once

#include "serial/commport.h"

#include <QString>

namespace rz {

class Clock;
class SettingsStore;

// The device behind a port number: section "Ports", key "ComN" of the settings store, else the
// system's usual name for port N.
QString deviceForPort(const SettingsStore &store, int portNumber);

// The device value that puts the simulated balance behind the port.
inline const QString kSimulatedDevice = QStringLiteral("simulated");

// Makes the device for a port number as the settings store names it, at the time the port opens.
CommPort::BackendFactory backendFactory(const SettingsStore &store, Clock &clock);

} // namespace rz
