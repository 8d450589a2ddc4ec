// SPDX-License-Identifier: MIT

#include "download/portdownloadline.h"

#include "download/responsesink.h"
#include "serial/commerror.h"
#include "serial/line.h"

namespace rz {

namespace {
// What the line's own waits and sends add to what they read: shown in the response pane.
constexpr bool kShown = true;
constexpr bool kUnshown = false;

// Runs a call on the line; a refusal of the port comes back with its reason.
template <typename Call> LineStatus attempt(Call &&call)
{
    try {
        call();
    } catch (const CommError &e) {
        return LineStatus::refused(QString::fromLocal8Bit(e.what()));
    }
    return {};
}

template <typename Call> LineRead attemptRead(Call &&call)
{
    LineRead read;
    read.status = attempt([&] { read.bytes = call(); });
    if (!read.status.ok())
        read.bytes.clear();
    return read;
}
} // namespace

bool PortDownloadLine::open()
{
    return m_line.ensurePortOpen();
}

LineStatus PortDownloadLine::send(const QByteArray &bytes, Trace trace)
{
    return attempt([&] {
        if (trace == Trace::Command)
            m_line.sendCommand(bytes);
        else
            m_line.write(bytes);
    });
}

LineStatus PortDownloadLine::pause(std::chrono::milliseconds time)
{
    return attempt([&] { m_line.pauseHandlingEvents(time); });
}

LineRead PortDownloadLine::collect(std::chrono::milliseconds time)
{
    return attemptRead([&] { return m_line.collectInput(time, kShown); });
}

LineRead PortDownloadLine::waitFor(const QByteArray &expected, std::chrono::milliseconds time)
{
    return attemptRead([&] { return m_line.waitForText(time, expected, kShown); });
}

LineStatus PortDownloadLine::switchLine(const LineSwitch &to)
{
    if (to.settings) {
        if (LineStatus status = attempt([&] { m_line.setSettings(*to.settings); }); !status.ok())
            return status;
    }
    if (to.handshaking) {
        if (LineStatus status = attempt([&] { m_line.setHandshaking(*to.handshaking); });
            !status.ok())
            return status;
    }
    if (to.receiveThreshold) {
        // The threshold is set whatever became of the leftover; the first refusal is told.
        LineStatus leftover;
        if (*to.receiveThreshold > 0)
            leftover = attempt([&] { takeLeftover(); });
        LineStatus set = attempt([&] { m_line.setReceiveThreshold(*to.receiveThreshold); });
        return leftover.ok() ? set : leftover;
    }
    return {};
}

void PortDownloadLine::takeLeftover()
{
    // What the balance sent during the download is the protocol's, not a weight: the line end
    // behind its checksum line must not reach the receive handler and be typed as an Enter into
    // the focused application once receive events are back. Line ends alone are dropped; any
    // other text goes to the response pane, untyped.
    if (m_line.receiveThreshold() == 0 && m_line.inputCount() > 0) {
        const QByteArray rest = m_line.takeInput();
        if (rest.count('\r') + rest.count('\n') != rest.size())
            m_response.append(rest);
    }
}

LineRead PortDownloadLine::drain(std::chrono::milliseconds time)
{
    if (time > std::chrono::milliseconds::zero())
        return attemptRead([&] { return m_line.collectInput(time, kUnshown); });
    return attemptRead([&] { return m_line.takeInput(); });
}

} // namespace rz
