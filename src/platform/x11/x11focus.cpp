// SPDX-License-Identifier: MIT

#include "platform/x11/x11focus.h"

#include <QFile>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <climits>
#include <unistd.h>

namespace rz::x11 {

namespace {
// How far up from the focus window a named window is looked for: toolkits that give the focus to
// a child of their top-level window (a focus proxy) name only the top-level one.
constexpr int kMaxAncestors = 8;
// How far down from the root the window under the pointer is looked for: a window manager's
// frame, then the application's window in it.
constexpr int kMaxPointerDepth = 4;
// Longest title read, in 32-bit units of the property.
constexpr long kMaxTitleUnits = 1024;
// Where Linux names the program of a process.
const QString kProcComm = QStringLiteral("/proc/%1/comm");

// Xlib's data, freed however the look-up ends.
struct XFreeGuard
{
    unsigned char *data = nullptr;
    ~XFreeGuard()
    {
        if (data)
            XFree(data);
    }
};
} // namespace

FocusProbeX11::FocusProbeX11(std::function<QList<quintptr>()> ownWindows)
    : m_ownWindows(std::move(ownWindows))
{
    QString reason;
    m_connection = Connection::open(&reason);
    if (!m_connection)
        return;
    Display *display = m_connection->display();
    // The atoms once, in one round trip: every look-up after that is one request each.
    char *names[] = {const_cast<char *>("_NET_WM_NAME"), const_cast<char *>("UTF8_STRING"),
                     const_cast<char *>("_NET_WM_PID")};
    Atom atoms[3] = {};
    XInternAtoms(display, names, 3, False, atoms);
    m_netWmName = atoms[0];
    m_utf8String = atoms[1];
    m_netWmPid = atoms[2];
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        m_hostName = QString::fromLocal8Bit(host);
}

FocusProbeX11::~FocusProbeX11() = default;

bool FocusProbeX11::isOurs(unsigned long window) const
{
    return window != None && m_ownWindows && m_ownWindows().contains(quintptr(window));
}

unsigned long FocusProbeX11::focusWindow()
{
    if (!m_connection || m_connection->dead())
        return None;
    Display *display = m_connection->display();
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(display, &focus, &revertTo);
    if (focus != PointerRoot)
        return focus;
    // The focus follows the pointer: keys go to the window under it. Down from the root to the
    // first of ours, or to the deepest.
    Window window = DefaultRootWindow(display);
    for (int depth = 0; depth < kMaxPointerDepth; ++depth) {
        Window root = None, child = None;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned mask = 0;
        if (!XQueryPointer(display, window, &root, &child, &rootX, &rootY, &x, &y, &mask) ||
            child == None)
            break;
        window = child;
        if (isOurs(window))
            break;
    }
    return window == DefaultRootWindow(display) ? None : window;
}

bool FocusProbeX11::ownWindowFocused()
{
    return isOurs(focusWindow());
}

QString FocusProbeX11::windowName(unsigned long window)
{
    Display *display = m_connection->display();
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        XFreeGuard data;
        if (XGetWindowProperty(display, window, m_netWmName, 0, kMaxTitleUnits, False, m_utf8String,
                               &type, &format, &items, &after, &data.data) == Success &&
            type == m_utf8String && format == 8 && items > 0)
            return QString::fromUtf8(reinterpret_cast<const char *>(data.data), qsizetype(items));
    }
    XTextProperty property{};
    if (!XGetWMName(display, window, &property) || !property.value)
        return QString();
    XFreeGuard data{property.value};
    if (property.encoding == XA_STRING && property.format == 8)
        return QString::fromLatin1(reinterpret_cast<const char *>(property.value),
                                   qsizetype(property.nitems));
    char **list = nullptr;
    int count = 0;
    QString name;
    if (Xutf8TextPropertyToTextList(display, &property, &list, &count) >= Success && list) {
        if (count > 0)
            name = QString::fromUtf8(list[0]);
        XFreeStringList(list);
    }
    return name;
}

QString FocusProbeX11::programOf(unsigned long window)
{
    Display *display = m_connection->display();
    // A process number means something only on the machine the window's client runs on.
    XTextProperty machine{};
    if (XGetWMClientMachine(display, window, &machine) && machine.value) {
        XFreeGuard data{machine.value};
        const QString name = QString::fromLatin1(reinterpret_cast<const char *>(machine.value),
                                                 qsizetype(machine.nitems));
        if (name != m_hostName)
            return QString();
    }
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    XFreeGuard data;
    if (XGetWindowProperty(display, window, m_netWmPid, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data.data) != Success ||
        type != XA_CARDINAL || format != 32 || items != 1)
        return QString();
    // Xlib hands 32-bit items over as longs.
    const long pid = *reinterpret_cast<const long *>(data.data);
    QFile comm(kProcComm.arg(pid));
    if (pid <= 0 || !comm.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(comm.readAll()).trimmed();
}

FocusedWindow FocusProbeX11::focusedWindow()
{
    FocusedWindow result;
    Window window = focusWindow();
    if (window == None)
        return result;
    result.ours = isOurs(window);
    Display *display = m_connection->display();
    // The window may go away meanwhile: its errors are collected here, not reported.
    Connection::ErrorTrap trap(*m_connection);
    for (int level = 0; level < kMaxAncestors && window != None; ++level) {
        result.title = windowName(window);
        if (!result.title.isEmpty()) {
            result.program = programOf(window);
            break;
        }
        Window root = None, parent = None;
        Window *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        window = parent == root ? None : parent;
    }
    trap.finish();
    return result;
}

} // namespace rz::x11
