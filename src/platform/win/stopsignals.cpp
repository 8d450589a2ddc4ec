// SPDX-License-Identifier: MIT

#include "platform/stopsignals.h"

#include "platform/backends.h"

#include <QSocketNotifier>

namespace rz {

// Windows asks a windowed program to end by closing its window, which runs the closing steps.
StopSignals::StopSignals() = default;
StopSignals::~StopSignals() = default;

void StopSignals::watch(std::function<void(int)> onSignal)
{
    m_onSignal = std::move(onSignal);
}

QString missingDisplayReason()
{
    return QString();
}

bool waylandSession()
{
    return false;
}

} // namespace rz
