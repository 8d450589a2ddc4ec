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

qint64 driverOutputQueue(qintptr handle)
{
    COMSTAT status{};
    DWORD errors = 0;
    if (!::ClearCommError(reinterpret_cast<HANDLE>(handle), &errors, &status))
        return 0;
    return status.cbOutQue;
}

bool readCts(qintptr handle, bool *cts)
{
    DWORD lines = 0;
    if (!::GetCommModemStatus(reinterpret_cast<HANDLE>(handle), &lines))
        return false;
    *cts = (lines & MS_CTS_ON) != 0;
    return true;
}

bool readLineErrorCounts(qintptr, LineErrorCounts *)
{
    return false;
}

bool setXonXoffAlso(qintptr handle)
{
    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    if (!::GetCommState(reinterpret_cast<HANDLE>(handle), &dcb))
        return false;
    dcb.fOutX = TRUE;
    dcb.fInX = TRUE;
    return ::SetCommState(reinterpret_cast<HANDLE>(handle), &dcb) != 0;
}

bool deviceGone(qintptr handle)
{
    // A removed device fails every status call; a busy one does not.
    COMSTAT status{};
    DWORD errors = 0;
    return !::ClearCommError(reinterpret_cast<HANDLE>(handle), &errors, &status);
}

qintptr duplicateForHangUpWatch(qintptr)
{
    // Notifiers here watch sockets only; the port reports a removed device as an error.
    return -1;
}

void closeHangUpWatch(qintptr) {}

} // namespace rz::os
