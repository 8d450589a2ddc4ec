#pragma once

#include <QString>
#include <QtGlobal>

// The little the serial layer needs of the operating system beyond Qt. One source file per
// system, chosen by the build.
namespace rz::os {

// The device a port number names when the settings store does not say: COMn or /dev/ttyS<n-1>.
QString defaultDeviceName(int portNumber);
// Bytes in the driver's transmit queue of an open port handle; 0 when it cannot tell.
qint64 driverOutputQueue(qintptr handle);
// The CTS line of an open port handle; false when the device has no modem lines.
bool readCts(qintptr handle, bool *cts);
// Whether the device behind an open port handle has gone away (adapter pulled, other side of a
// pseudo-terminal closed), as opposed to a read or write that merely could not go on just now.
bool deviceGone(qintptr handle);

} // namespace rz::os
