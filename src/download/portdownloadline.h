// SPDX-License-Identifier: MIT

#pragma once

#include "download/downloadline.h"

namespace rz {

class Line;

// The download's line in the program: the serial component and the waits of the run's Line.
class PortDownloadLine : public DownloadLine
{
public:
    explicit PortDownloadLine(Line &line) : m_line(line) {}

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
    Line &m_line;
};

} // namespace rz
