// SPDX-License-Identifier: MIT

#include "download/portdownloadline.h"

#include "serial/commport.h"
#include "serial/line.h"

namespace rz {

bool PortDownloadLine::open()
{
    return m_line.EnsurePortOpen();
}

void PortDownloadLine::send(const QByteArray &bytes)
{
    m_line.port().output(bytes);
}

void PortDownloadLine::sendCommand(const QByteArray &command)
{
    m_line.SendCommand(command);
}

void PortDownloadLine::pause(std::chrono::milliseconds time)
{
    m_line.PumpDelay(time);
}

QByteArray PortDownloadLine::collect(std::chrono::milliseconds time, bool show)
{
    return m_line.CollectInput(time, show);
}

QByteArray PortDownloadLine::waitFor(const QByteArray &expected, std::chrono::milliseconds time,
                                     bool show)
{
    return m_line.WaitForText(time, expected, show);
}

void PortDownloadLine::setSettings(const QString &settings)
{
    m_line.port().setSettings(settings);
}

void PortDownloadLine::setHandshaking(Handshaking handshaking)
{
    m_line.port().setHandshaking(static_cast<int>(handshaking));
}

int PortDownloadLine::receiveThreshold()
{
    return m_line.port().rThreshold();
}

void PortDownloadLine::setReceiveThreshold(int threshold)
{
    m_line.port().setRThreshold(threshold);
}

QByteArray PortDownloadLine::drain()
{
    return m_line.port().input();
}

int PortDownloadLine::inputCount()
{
    return m_line.port().inBufferCount();
}

int PortDownloadLine::outputCount()
{
    return m_line.port().outBufferCount();
}

} // namespace rz
