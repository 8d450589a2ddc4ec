// SPDX-License-Identifier: MIT

#include "download/portdownloadline.h"

#include "serial/commport.h"
#include "serial/globals.h"

namespace rz {

bool PortDownloadLine::open()
{
    return g.line().EnsurePortOpen();
}

void PortDownloadLine::send(const QByteArray &bytes)
{
    g.MSComm1.output(bytes);
}

void PortDownloadLine::sendCommand(const QByteArray &command)
{
    g.line().SendCommand(command);
}

void PortDownloadLine::pause(std::chrono::milliseconds time)
{
    g.line().PumpDelay(time);
}

QByteArray PortDownloadLine::collect(std::chrono::milliseconds time, bool show)
{
    return g.line().CollectInput(time, show);
}

QByteArray PortDownloadLine::waitFor(const QByteArray &expected, std::chrono::milliseconds time,
                                     bool show)
{
    return g.line().WaitForText(time, expected, show);
}

void PortDownloadLine::setSettings(const QString &settings)
{
    g.MSComm1.setSettings(settings);
}

void PortDownloadLine::setHandshaking(Handshaking handshaking)
{
    g.MSComm1.setHandshaking(static_cast<int>(handshaking));
}

int PortDownloadLine::receiveThreshold()
{
    return g.MSComm1.rThreshold();
}

void PortDownloadLine::setReceiveThreshold(int threshold)
{
    g.MSComm1.setRThreshold(threshold);
}

QByteArray PortDownloadLine::drain()
{
    return g.MSComm1.input();
}

int PortDownloadLine::inputCount()
{
    return g.MSComm1.inBufferCount();
}

int PortDownloadLine::outputCount()
{
    return g.MSComm1.outBufferCount();
}

} // namespace rz
