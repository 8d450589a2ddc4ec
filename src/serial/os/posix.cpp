// SPDX-License-Identifier: MIT

#include "serial/os.h"

#include <QFileInfo>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/serial.h>
#endif

namespace rz::os {

// Port numbers count from 1 and the system's devices from 0, so port 1 opens /dev/ttyS0 and port 3
// opens /dev/ttyS2.
QString defaultDeviceName(int portNumber)
{
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
}

// The hint starts with ". " because it is appended to the reason. It names the group that owns the
// device, read from the file system.
QString permissionHint(const QString &device)
{
    // Serial devices belong to a group (dialout on Debian) whose members may open them.
    QString group = QFileInfo(device).group();
    // A device whose group cannot be read, or is root, gives no group worth joining, so dialout is
    // named instead.
    if (group.isEmpty() || group == QLatin1String("root"))
        group = QStringLiteral("dialout");
    return QStringLiteral(". Only members of the group %1 may open it: add your user with "
                          "\"sudo usermod -aG %1 $USER\", then log out and in again")
        .arg(group);
}

// TIOCOUTQ asks for the bytes still waiting in the driver's output queue. A negative handle (no
// open port) or a refused call gives 0 rather than an error.
qint64 driverOutputQueue(PortHandle handle)
{
    int queued = 0;
    if (handle < 0 || ::ioctl(handle, TIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}

// TIOCMGET fills a bit set of the modem lines. *cts is written only when the call succeeds, so on
// false the caller's value is left as it was.
bool readCts(PortHandle handle, bool *cts)
{
    int lines = 0;
    if (handle < 0 || ::ioctl(handle, TIOCMGET, &lines) != 0)
        return false; // pseudo-terminals have no modem lines
    *cts = (lines & TIOCM_CTS) != 0;
    return true;
}

// TIOCGICOUNT exists only where the Linux serial header defines it. Elsewhere this always reports
// that the device does not count errors.
bool readLineErrorCounts(PortHandle handle, LineErrorCounts *counts)
{
#ifdef TIOCGICOUNT
    serial_icounter_struct icount{};
    if (handle < 0 || ::ioctl(handle, TIOCGICOUNT, &icount) != 0)
        return false; // pseudo-terminals and USB adapters without counters
    counts->breaks = static_cast<quint32>(icount.brk);
    counts->frames = static_cast<quint32>(icount.frame);
    counts->parity = static_cast<quint32>(icount.parity);
    return true;
#else
    Q_UNUSED(handle)
    Q_UNUSED(counts)
    return false;
#endif
}

// IXON makes output stop on a received Xoff, and IXOFF makes the driver send Xoff when its input
// fills. Other c_iflag bits, and c_cflag with any hardware flow control, stay as they were.
bool setXonXoffAlso(PortHandle handle)
{
    termios t{};
    if (handle < 0 || ::tcgetattr(handle, &t) != 0)
        return false;
    t.c_iflag |= IXON | IXOFF;
    // Without IXANY, only Xon restarts stopped output, not any character that arrives.
    t.c_iflag &= ~static_cast<tcflag_t>(IXANY);
    return ::tcsetattr(handle, TCSANOW, &t) == 0;
}

// A negative handle counts as gone. poll with a timeout of 0 only looks and never blocks.
bool deviceGone(PortHandle handle)
{
    if (handle < 0)
        return true;
    // A hung-up terminal reports HUP (and ERR) at once; a full or stopped one only not-writable.
    pollfd fd{handle, POLLIN | POLLOUT, 0};
    // If poll itself fails, the device is not reported gone, so a passing error does not close the
    // port.
    if (::poll(&fd, 1, 0) < 0)
        return false;
    return (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// The new descriptor refers to the same open device but is not inherited by started programs. It
// is -1 when fcntl fails, and the caller closes it through closeHangUpWatch.
qintptr duplicateForHangUpWatch(PortHandle handle)
{
    if (handle < 0)
        return -1;
    return ::fcntl(static_cast<int>(handle), F_DUPFD_CLOEXEC, 0);
}

void closeHangUpWatch(qintptr descriptor)
{
    ::close(static_cast<int>(descriptor));
}

// The same test as for the port's own handle, made on the duplicate.
bool hangUpWatchSaysGone(qintptr descriptor)
{
    return deviceGone(static_cast<PortHandle>(descriptor));
}

} // namespace rz::os
