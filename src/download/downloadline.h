// SPDX-License-Identifier: MIT

#pragma once

#include "core/portsettings.h"

#include <QByteArray>
#include <QString>
#include <chrono>

namespace rz {

// The line as the download protocols use it, and all they use of it: the port stays behind this.
// Sends, pauses and reads let other handlers run as the program's waits do; a refused setting or
// write throws CommError. What is read may also go to the response pane (`show`).
class DownloadLine
{
public:
    virtual ~DownloadLine() = default;

    // Opens the port when it is closed; says "Selected Port not ready" when it cannot.
    virtual bool open() = 0;
    // The bytes straight to the port, without a trace line.
    virtual void send(const QByteArray &bytes) = 0;
    // A command as it is, traced in the watch pane.
    virtual void sendCommand(const QByteArray &command) = 0;
    // Waits while handling events; at least one pass, also for no time.
    virtual void pause(std::chrono::milliseconds time) = 0;
    // Reads what arrives for a time, and on past it until what was sent has left.
    virtual QByteArray collect(std::chrono::milliseconds time, bool show) = 0;
    // Reads until `expected` came (any letter case) or the time is up; everything read.
    virtual QByteArray waitFor(const QByteArray &expected, std::chrono::milliseconds time,
                               bool show) = 0;
    virtual void setSettings(const QString &settings) = 0;
    virtual void setHandshaking(Handshaking handshaking) = 0;
    virtual int receiveThreshold() = 0;
    virtual void setReceiveThreshold(int threshold) = 0;
    // Takes away and returns what waits in the receive buffer.
    virtual QByteArray drain() = 0;
    virtual int inputCount() = 0;
    virtual int outputCount() = 0;
};

} // namespace rz
