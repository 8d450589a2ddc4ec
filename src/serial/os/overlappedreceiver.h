// SPDX-License-Identifier: MIT

#pragma once

#include "serial/os.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QWinEventNotifier>

#include <memory>

struct _OVERLAPPED;

namespace rz::os {

// Receives from an open Windows port handle on its own: one overlapped read always waiting on
// the driver, its completion watched by the event loop, the bytes kept here. The read is set to
// wait for the first byte without a time limit and to end at a short pause after it, so it
// costs nothing while the line is quiet. QSerialPort keeps opening, setting and writing the
// port; its own receiving is stopped by start(), so that there is one reader and bytes keep
// their order. (QSerialPort's wait for a receive event is ended by any write under wine and
// does not start again, which leaves it receiving nothing.)
class OverlappedReceiver : public QObject
{
    Q_OBJECT
public:
    explicit OverlappedReceiver(QObject *parent = nullptr);
    ~OverlappedReceiver() override;

    // Takes over receiving on the handle of a port that has just been opened and cleared.
    // False, with why in *error, when the driver refuses.
    bool start(PortHandle handle, QString *error);
    // Ends the waiting read, before the handle is closed. The bytes kept stay.
    void stop();
    bool isReceiving() const { return m_pending; }

    // Takes in a read that has ended, without waiting.
    qint64 bytesAvailable();
    QByteArray readAll();
    // Blocks, without handling events, until bytes are kept or msecs have passed (negative: no
    // limit).
    bool waitForInput(int msecs);

signals:
    // New bytes are kept; raised from whichever call took them in.
    void received();
    // The driver refused a read: the device is gone or no longer works. Raised from the event
    // loop.
    void failed(const QString &description);

private:
    // Takes in ended reads and starts the next; true when bytes came.
    bool collect();
    bool startRead();
    void onReadEnded();

    PortHandle m_handle = nullptr;
    std::unique_ptr<_OVERLAPPED> m_overlapped;
    QWinEventNotifier m_notifier;
    // Where the waiting read puts its bytes: not touched, nor resized, while it waits.
    QByteArray m_chunk;
    QByteArray m_received;
    bool m_pending = false;
};

} // namespace rz::os
