// SPDX-License-Identifier: MIT

#pragma once

#include "core/portsettings.h"
#include "serial/commerror.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <stdexcept>

namespace rz {

class PortBackend;

// One event of the serial component, as its handler gets it: the reason, and what a receive
// event hands over.
struct PortEvent
{
    // What came with a receive event: nothing (its bytes stay in the receive buffer), its bytes
    // (emptied from the receive buffer), or why they could not be read (the device went away).
    enum class Input { Kept, Read, Failed };

    int commEvent = 0;
    Input input = Input::Kept;
    QByteArray bytes;
    QString failure;
};

// The serial communications component: one port, its line settings, its buffers and its one
// event. Calls that fail throw CommError. The event (portEvent, one notification each) is raised
// on the thread's event loop when received bytes reach the receive threshold, when CTS changes
// and on line errors. While an input handler is connected (handOverInputThrough), a receive
// event that comes while no other event is being handled reads its bytes at once and carries
// them to the handlers.
class CommPort : public QObject
{
    Q_OBJECT
public:
    // Reasons of the event.
    static constexpr int comEvSend = 1;
    static constexpr int comEvReceive = 2;
    static constexpr int comEvCTS = 3;
    static constexpr int comEventBreak = 1001;
    static constexpr int comEventFrame = 1004;
    static constexpr int comEventRxParity = 1009;

    static constexpr int kDefaultOutBufferSize = 512;

    // Makes the device behind a port number: the device path, or the simulated balance. A device
    // named by the caller is made instead of the one the number names; empty names none.
    using BackendFactory =
        std::function<PortBackend *(int portNumber, const QString &device, QString *error)>;

    explicit CommPort(BackendFactory factory, QObject *parent = nullptr);
    ~CommPort() override;

    int commPort() const { return m_commPort; }
    void setCommPort(int number);

    // "9600,e,7,1": the parity letter comes back in lower case.
    QString settings() const { return m_settings.toString(); }
    void setSettings(const QString &text);

    int handshaking() const { return m_handshaking; }
    void setHandshaking(int mode);

    int rThreshold() const { return m_rThreshold; }
    void setRThreshold(int threshold);

    int outBufferSize() const { return m_outBufferSize; }
    void setOutBufferSize(int size);
    int outBufferCount();
    int inBufferCount();

    bool portOpen() const;
    void setPortOpen(bool open);
    // Opens the port as setPortOpen(true) does, but on the named device instead of the one its
    // number names (an empty name names none): a device is tried this way before it is named
    // for the number.
    void openOnDevice(const QString &device);

    // All waiting bytes; empties the receive buffer.
    QByteArray input();
    // Hands the bytes to the device; throws when it refuses them (see PortBackend::write).
    void output(const QByteArray &bytes);
    bool ctsHolding();

    int commEvent() const { return m_commEvent; }

    // Blocks without handling events until input arrives or msecs have passed (the timed reads).
    void waitForInput(int msecs);

    // Makes the receiver of a connection to portEvent the input handler: while that connection
    // holds, receive events hand their bytes over. A receiver that only listens (a test's spy,
    // a timer) leaves them in the receive buffer.
    void handOverInputThrough(const QMetaObject::Connection &connection);
    // Whether a receive event hands its bytes over with it: an input handler is connected.
    bool handsOverInput() const;

signals:
    // The event: raised once for each, with everything its handler needs.
    void portEvent(const rz::PortEvent &event);

private:
    void requireOpen() const;
    void raise(int event);
    void raiseReceiveIfDue();
    void onBackendReadyRead();
    void onBackendLost(const QString &description);
    // Closes and lets go of the device, if there is one.
    void dropBackend();

    BackendFactory m_factory;
    QPointer<PortBackend> m_backend;
    int m_commPort = 1;
    PortSettings m_settings;
    int m_handshaking = 0;
    int m_rThreshold = 0;
    int m_outBufferSize = kDefaultOutBufferSize;
    int m_commEvent = 0;
    int m_raiseDepth = 0;
    // The connections of the input handlers; those that were undone count no more.
    QList<QMetaObject::Connection> m_inputHandlers;
    // Backends dropped while a handler ran, deleted when the outermost one is done.
    QList<QPointer<PortBackend>> m_retired;
    bool m_receiveQueued = false;
    // A receive event is owed once no handler runs: a busy handler skipped one, or the device
    // went away after its last bytes were read.
    bool m_eventDue = false;
    // What arrived before the device went away, and why it went.
    QByteArray m_rescued;
    QString m_lostReason;
};

} // namespace rz
