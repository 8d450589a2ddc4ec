#include "serial/portnaming.h"

#include "serial/deviceportbackend.h"
#include "serial/os.h"
#include "serial/simulatedportbackend.h"
#include "settings/settingsstore.h"

namespace rz {

QString PortNaming::name(int portNumber)
{
    return QStringLiteral("Com%1").arg(portNumber);
}

QString PortNaming::usualDevice(int portNumber)
{
    return os::defaultDeviceName(portNumber);
}

bool PortNaming::isSimulated(const QString &device)
{
    return device.compare(kSimulatedDevice, Qt::CaseInsensitive) == 0;
}

QString PortNaming::storedDevice(int portNumber) const
{
    return m_store.read(kSectionPorts, name(portNumber), QString()).trimmed();
}

QString PortNaming::device(int portNumber) const
{
    const QString stored = storedDevice(portNumber);
    return stored.isEmpty() ? usualDevice(portNumber) : stored;
}

void PortNaming::setDevice(int portNumber, const QString &device)
{
    m_store.write(kSectionPorts, name(portNumber), device);
}

CommPort::BackendFactory PortNaming::backendFactory(Clock &clock) const
{
    // The store itself is held, not this object: a naming made for the call may go at once.
    return [&store = m_store, &clock](int portNumber, const QString &named,
                                      QString *) -> PortBackend * {
        const QString device = named.isEmpty() ? PortNaming(store).device(portNumber) : named;
        if (isSimulated(device))
            return new SimulatedPortBackend(clock, sim::BalanceModel::Options{});
        return new DevicePortBackend(device);
    };
}

} // namespace rz
