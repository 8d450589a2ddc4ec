#include "serial/portnaming.h"

#include "serial/deviceportbackend.h"
#include "serial/os.h"
#include "serial/simulatedportbackend.h"
#include "settings/settingsstore.h"

namespace rz {

QString deviceForPort(const SettingsStore &store, int portNumber)
{
    const QString stored =
        store.read(kSectionPorts, QStringLiteral("Com%1").arg(portNumber), QString()).trimmed();
    return stored.isEmpty() ? os::defaultDeviceName(portNumber) : stored;
}

CommPort::BackendFactory backendFactory(const SettingsStore &store, Clock &clock)
{
    return [&store, &clock](int portNumber, QString *) -> PortBackend * {
        const QString device = deviceForPort(store, portNumber);
        if (device.compare(kSimulatedDevice, Qt::CaseInsensitive) == 0)
            return new SimulatedPortBackend(clock, sim::BalanceModel::Options{});
        return new DevicePortBackend(device);
    };
}

} // namespace rz
