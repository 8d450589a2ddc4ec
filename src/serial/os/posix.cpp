#include "serial/os.h"

#include <sys/ioctl.h>
#include <termios.h>

namespace rz::os {

QString defaultDeviceName(int portNumber)
{
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
}

qint64 driverOutputQueue(qintptr handle)
{
    int queued = 0;
    if (handle < 0 || ::ioctl(static_cast<int>(handle), TIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}

bool readCts(qintptr handle, bool *cts)
{
    int lines = 0;
    if (handle < 0 || ::ioctl(static_cast<int>(handle), TIOCMGET, &lines) != 0)
        return false; // pseudo-terminals have no modem lines
    *cts = (lines & TIOCM_CTS) != 0;
    return true;
}

} // namespace rz::os
