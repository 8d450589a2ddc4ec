// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

// Xlib's types, without pulling its macros into every file that includes this one.
struct _XDisplay;
union _XEvent;

class QSocketNotifier;

namespace rz::x11 {

// One error the X server answered a request with.
struct XError
{
    unsigned long serial = 0; // low 16 bits of the request's sequence number
    int errorCode = 0;        // BadAccess, BadValue, ...
    int majorCode = 0;        // the request
};

// A connection of our own to the X server, independent of the toolkit's. Its events are read
// on the user-interface thread as they arrive. X errors never end the program: they are
// collected by an ErrorTrap or reported as warnings; a lost connection makes it dead().
class Connection : public QObject
{
    Q_OBJECT
public:
    // The display named by DISPLAY; null with the reason when there is none to be had.
    static std::unique_ptr<Connection> open(QString *reason);
    ~Connection() override;

    _XDisplay *display() const { return m_display; }
    bool dead() const { return m_dead; }
    QString name() const { return m_name; }

    // Called for every event read from the server.
    void setEventHandler(std::function<void(_XEvent &)> handler) { m_handler = std::move(handler); }
    // Reads what the server has sent (without blocking) and handles every queued event.
    void drain();

    // The sequence number the next request will get.
    unsigned long nextRequest() const;
    // Errors seen so far, trapped or not.
    int errorCount() const;

    // Collects the errors of the requests made while it lives.
    class ErrorTrap
    {
    public:
        explicit ErrorTrap(Connection &connection);
        ~ErrorTrap();
        ErrorTrap(const ErrorTrap &) = delete;
        ErrorTrap &operator=(const ErrorTrap &) = delete;
        // Waits until the server has handled every request so far; the errors they gave.
        QVector<XError> finish();

    private:
        Connection &m_connection;
        bool m_finished = false;
    };

private:
    Connection(_XDisplay *display, const QString &name);
    void onError(const XError &error);
    void onConnectionLost();

    _XDisplay *m_display = nullptr;
    QString m_name;
    bool m_dead = false;
    int m_extension = 0; // our private extension number, the key of the error hook's lookup
    QSocketNotifier *m_notifier = nullptr;
    std::function<void(_XEvent &)> m_handler;
    int m_errorCount = 0;
    int m_trapDepth = 0;
    QVector<XError> m_trapped;

    friend struct ConnectionHooks; // Xlib's callbacks, in the source file
};

} // namespace rz::x11
