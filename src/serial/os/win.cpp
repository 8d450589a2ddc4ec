// SPDX-License-Identifier: MIT

#include "serial/os.h"

#include <windows.h>

namespace rz::os {

QString defaultDeviceName(int portNumber)
{
    return QStringLiteral("COM%1").arg(portNumber);
}

QString permissionHint(const QString &)
{
    // Windows refuses a port that another program holds open.
    return QStringLiteral(". Another program may be using it: close that program first");
}

qint64 driverOutputQueue(PortHandle handle)
{
    COMSTAT status{};
    DWORD errors = 0;
    if (!::ClearCommError(handle, &errors, &status))
        return 0;
    return status.cbOutQue;
}

bool readCts(PortHandle handle, bool *cts)
{
    DWORD lines = 0;
    if (!::GetCommModemStatus(handle, &lines))
        return false;
    *cts = (lines & MS_CTS_ON) != 0;
    return true;
}

bool readLineErrorCounts(PortHandle, LineErrorCounts *)
{
    return false;
}

bool setXonXoffAlso(PortHandle handle)
{
    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    if (!::GetCommState(handle, &dcb))
        return false;
    dcb.fOutX = TRUE;
    dcb.fInX = TRUE;
    return ::SetCommState(handle, &dcb) != 0;
}

bool deviceGone(PortHandle handle)
{
    // A removed device fails every status call; a busy one does not.
    COMSTAT status{};
    DWORD errors = 0;
    return !::ClearCommError(handle, &errors, &status);
}

qintptr duplicateForHangUpWatch(PortHandle)
{
    // Notifiers here watch sockets only; the port reports a removed device as an error.
    return -1;
}

void closeHangUpWatch(qintptr) {}

bool hangUpWatchSaysGone(qintptr)
{
    return false;
}

} // namespace rz::os
