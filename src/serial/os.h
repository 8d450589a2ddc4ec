// SPDX-License-Identifier: MIT

#pragma once

#include <QSerialPort>
#include <QString>
#include <QtGlobal>

#include <utility>

// The little the serial layer needs of the operating system beyond Qt. One source file per
// system, chosen by the build.
namespace rz::os {

// An open port's handle as QSerialPort gives it: a file descriptor, or a Windows HANDLE.
using PortHandle = decltype(std::declval<QSerialPort &>().handle());

// The device a port number names when the settings store does not say: COMn or /dev/ttyS<n-1>.
// PortNaming is the one caller: the rest of the program asks it.
QString defaultDeviceName(int portNumber);
// Bytes in the driver's transmit queue of an open port handle; 0 when it cannot tell.
qint64 driverOutputQueue(PortHandle handle);
// The CTS line of an open port handle; false when the device has no modem lines.
bool readCts(PortHandle handle, bool *cts);
// Line errors the driver has counted on an open port handle since it was opened.
struct LineErrorCounts
{
    quint32 breaks = 0;
    quint32 frames = 0;
    quint32 parity = 0;
};
// False when the device does not count them (pseudo-terminals, and Windows, where the error
// flags are read and cleared by the status call the transmit queue needs).
bool readLineErrorCounts(PortHandle handle, LineErrorCounts *counts);
// Xon/Xoff on the line in both directions, on top of the other flow control that is set (the
// driver interface offers one kind at a time); false when the device refuses.
bool setXonXoffAlso(PortHandle handle);
// What to do about a device the user may not open, appended to the reason.
QString permissionHint(const QString &device);
// Whether the device behind an open port handle has gone away (adapter pulled, other side of a
// pseudo-terminal closed), as opposed to a read or write that merely could not go on just now.
bool deviceGone(PortHandle handle);
// A descriptor of its own for the device behind an open port handle, to watch it for a hang-up
// beside the port's own notifier; -1 where the system has none to watch (Windows).
qintptr duplicateForHangUpWatch(PortHandle handle);
void closeHangUpWatch(qintptr descriptor);
// Whether the device behind such a descriptor has hung up.
bool hangUpWatchSaysGone(qintptr descriptor);

} // namespace rz::os
