// SPDX-License-Identifier: MIT

#pragma once

#include "download/downloadline.h"

namespace rz {

class Globals;

// The download's line in the program: the serial component and the waits of the run's Globals.
class PortDownloadLine : public DownloadLine
{
public:
    explicit PortDownloadLine(Globals &g) : g(g) {}

    bool open() override;
    void send(const QByteArray &bytes) override;
    void sendCommand(const QByteArray &command) override;
    void pause(std::chrono::milliseconds time) override;
    QByteArray collect(std::chrono::milliseconds time, bool show) override;
    QByteArray waitFor(const QByteArray &expected, std::chrono::milliseconds time,
                       bool show) override;
    void setSettings(const QString &settings) override;
    void setHandshaking(Handshaking handshaking) override;
    int receiveThreshold() override;
    void setReceiveThreshold(int threshold) override;
    QByteArray drain() override;
    int inputCount() override;
    int outputCount() override;

private:
    Globals &g;
};

} // namespace rz
