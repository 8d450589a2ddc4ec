// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <QStringList>

namespace rz {

// Where the system keeps a link to each serial device under a name made of the device's maker,
// model and serial number: the same whichever socket it is plugged into, and after a restart,
// while /dev/ttyUSB0 may become /dev/ttyUSB1.
inline const QString kStableDeviceFolder = QStringLiteral("/dev/serial/by-id");

// The devices in their order, each followed by the links in stableFolder that lead to it (sorted).
// Links to other devices and broken links are left out; a missing folder adds nothing.
QStringList withStableNames(const QStringList &devices,
                            const QString &stableFolder = kStableDeviceFolder);

} // namespace rz
