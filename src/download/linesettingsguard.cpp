// SPDX-License-Identifier: MIT

#include "download/linesettingsguard.h"

#include "serial/commport.h"
#include "serial/globals.h"

namespace rz {

LineSettingsGuard::~LineSettingsGuard()
{
    restore();
}

bool LineSettingsGuard::restore()
{
    CommPort &port = g.MSComm1;
    m_error.clear();
    const auto attempt = [this](auto &&step) {
        try {
            step();
        } catch (const CommError &e) {
            if (m_error.isEmpty())
                m_error = QString::fromLocal8Bit(e.what());
        }
    };
    attempt([&] { port.setSettings(g.saved_settings); });
    attempt([&] { port.setHandshaking(g.saved_handshaking); });
    // What the balance sent during the download is the protocol's, not a weight: the line end
    // behind its checksum line must not reach the receive handler and be typed as an Enter into
    // the focused application once receive events are back. Line ends alone are dropped; any
    // other text goes to the response pane, untyped.
    attempt([&] {
        if (port.rThreshold() == 0 && port.inBufferCount() > 0) {
            const QByteArray rest = port.input();
            if (rest.count('\r') + rest.count('\n') != rest.size())
                g.log().response().append(rest);
        }
    });
    attempt([&] { port.setRThreshold(g.receive_threshold); });
    return m_error.isEmpty();
}

} // namespace rz
