// SPDX-License-Identifier: MIT

#pragma once

#include "core/portsettings.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace rz {

// What the serial component needs of a device: a real port or the in-process simulated balance.
// Failures come back as false with a description in *error.
class PortBackend : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool open(const PortSettings &settings, int handshaking, QString *error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    virtual bool applySettings(const PortSettings &settings, QString *error) = 0;
    virtual bool applyHandshaking(int handshaking, QString *error) = 0;

    // Bytes received and not yet read; looks at the driver first.
    virtual qint64 bytesAvailable() = 0;
    virtual QByteArray readAll() = 0;
    // Hands the bytes to the driver at once, also when no events are pumped. Bytes the line cannot
    // take just now (flow control holding it) wait in the port's buffer. False, with why in
    // *error, when the device refuses them: the port is closed, does not take them, or is found
    // gone by this write.
    virtual bool write(const QByteArray &bytes, QString *error) = 0;
    // Bytes not yet gone out to the line: our buffer plus the driver's queue.
    virtual qint64 pendingOutput() = 0;
    virtual bool ctsHolding() = 0;
    // Blocks, without handling events, until bytes arrive or msecs have passed.
    virtual bool waitForInput(int msecs) = 0;

signals:
    void readyRead();
    void ctsChanged();
    // A line error, as the component's event number (break, framing, parity).
    void lineError(int commEvent);
    // The device went away (adapter pulled, other side closed). Raised from the event loop; the
    // backend reads as closed from then on, but still hands out what it received before.
    void lost(const QString &description);
};

} // namespace rz
