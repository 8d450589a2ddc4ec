// SPDX-License-Identifier: MIT

#include "platform/x11/x11connection.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QSocketNotifier>
#include <QtDebug>

#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <cstdlib>

namespace rz::x11 {

// Xlib's callbacks. Xlib offers per-display error hooks but no pointer of ours with them, so the
// connection hangs a pointer to itself on the display's private data list and the hooks look it
// up there: no state outside the connection.
struct ConnectionHooks
{
    static Connection *owner(Display *display, int extension)
    {
        XEDataObject object;
        object.display = display;
        XExtData *data = XFindOnExtensionList(XEHeadOfExtensionList(object), extension);
        return data ? reinterpret_cast<Connection *>(data->private_data) : nullptr;
    }

    // Every error on the connection ends here instead of in Xlib's default handler, which would
    // end the program.
    static int error(Display *display, xError *error, XExtCodes *codes, int *returnCode)
    {
        *returnCode = 0;
        if (Connection *connection = owner(display, codes->extension))
            connection->onError({error->sequenceNumber, error->errorCode, error->majorCode});
        return 1;
    }

    // The private data points at the connection, which is not Xlib's to free.
    static int keepPrivate(XExtData *) { return 0; }

    // Called instead of exit() when the server goes away.
    static void lost(Display *, void *connection)
    {
        static_cast<Connection *>(connection)->onConnectionLost();
    }
};

std::unique_ptr<Connection> Connection::open(QString *reason)
{
    const QByteArray name = qgetenv("DISPLAY");
    if (name.isEmpty()) {
        *reason = QStringLiteral("there is no X display (DISPLAY is not set).");
        return nullptr;
    }
    Display *display = XOpenDisplay(name.constData());
    if (!display) {
        *reason = QStringLiteral("the X display \"%1\" cannot be reached.")
                      .arg(QString::fromLocal8Bit(name));
        return nullptr;
    }
    return std::unique_ptr<Connection>(new Connection(display, QString::fromLocal8Bit(name)));
}

Connection::Connection(Display *display, const QString &name) : m_display(display), m_name(name)
{
    XExtCodes *codes = XAddExtension(display);
    m_extension = codes->extension;
    XESetError(display, m_extension, &ConnectionHooks::error);
    auto *data = static_cast<XExtData *>(std::calloc(1, sizeof(XExtData)));
    data->number = m_extension;
    data->private_data = reinterpret_cast<XPointer>(this);
    data->free_private = &ConnectionHooks::keepPrivate;
    XEDataObject object;
    object.display = display;
    XAddToExtensionList(XEHeadOfExtensionList(object), data);
    XSetIOErrorExitHandler(display, &ConnectionHooks::lost, this);

    m_notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &Connection::drain);
    // Xlib may read events into its queue while it waits for a reply; the socket then has nothing
    // more to say, so look at the queue whenever the thread is about to sleep.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance()) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (!m_dead && XEventsQueued(m_display, QueuedAlready) > 0)
                drain();
        });
    }
}

Connection::~Connection()
{
    // After a lost connection Xlib's state is not to be trusted; leave it alone.
    if (!m_dead)
        XCloseDisplay(m_display);
}

void Connection::drain()
{
    // One event at a time: a handler that waits in the event loop may drain again meanwhile.
    while (!m_dead && XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (m_handler)
            m_handler(event);
    }
}

unsigned long Connection::nextRequest() const
{
    return NextRequest(m_display);
}

int Connection::errorCount() const
{
    return m_errorCount;
}

void Connection::onError(const XError &error)
{
    ++m_errorCount;
    if (m_trapDepth > 0) {
        m_trapped.append(error);
        return;
    }
    qWarning("X display %s: error %d on request %d", qPrintable(m_name), error.errorCode,
             error.majorCode);
}

void Connection::onConnectionLost()
{
    m_dead = true;
    if (m_notifier)
        m_notifier->setEnabled(false);
    qWarning("X display %s: connection lost", qPrintable(m_name));
}

Connection::ErrorTrap::ErrorTrap(Connection &connection) : m_connection(connection)
{
    // Errors of earlier requests are not this trap's.
    if (!m_connection.m_dead)
        XSync(m_connection.m_display, False);
    if (m_connection.m_trapDepth++ == 0)
        m_connection.m_trapped.clear();
}

Connection::ErrorTrap::~ErrorTrap()
{
    if (!m_finished)
        finish();
}

QVector<XError> Connection::ErrorTrap::finish()
{
    if (m_finished)
        return {};
    m_finished = true;
    if (!m_connection.m_dead)
        XSync(m_connection.m_display, False);
    --m_connection.m_trapDepth;
    return m_connection.m_trapped;
}

} // namespace rz::x11
