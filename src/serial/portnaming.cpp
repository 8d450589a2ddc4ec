// SPDX-License-Identifier: MIT

#include "serial/portnaming.h"

#include "serial/deviceportbackend.h"
#include "serial/os.h"
#include "serial/simulatedportbackend.h"
#include "settings/settingsstore.h"

namespace rz {

namespace {
// After the device value "simulated", this separates the options of the simulated balance.
constexpr QLatin1Char kSimulatedOptionsStart(':');
// The option that makes it send a weight every so many milliseconds.
constexpr QLatin1String kIntervalOption("interval=");
} // namespace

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
    return simulatedOptions(device).has_value();
}

std::optional<sim::BalanceModel::Options> PortNaming::simulatedOptions(const QString &device)
{
    const QString value = device.trimmed();
    if (!value.startsWith(kSimulatedDevice, Qt::CaseInsensitive))
        return std::nullopt;
    sim::BalanceModel::Options options;
    if (value.size() == kSimulatedDevice.size())
        return options;
    if (value.at(kSimulatedDevice.size()) != kSimulatedOptionsStart)
        return std::nullopt;
    const QString option = value.mid(kSimulatedDevice.size() + 1).trimmed();
    if (!option.startsWith(kIntervalOption, Qt::CaseInsensitive))
        return std::nullopt;
    bool ok = false;
    const int interval = option.mid(kIntervalOption.size()).trimmed().toInt(&ok);
    if (!ok || interval < 0)
        return std::nullopt;
    options.weightIntervalMs = interval;
    return options;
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
        if (const auto options = simulatedOptions(device))
            return new SimulatedPortBackend(clock, *options);
        return new DevicePortBackend(device);
    };
}

} // namespace rz
