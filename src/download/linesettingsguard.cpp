// SPDX-License-Identifier: MIT

#include "download/linesettingsguard.h"

#include "core/responsetext.h"
#include "serial/commport.h"

namespace rz {

LineSettingsGuard::~LineSettingsGuard()
{
    restore();
}

bool LineSettingsGuard::restore()
{
    if (m_restored)
        return m_error.isEmpty();
    m_restored = true;
    const auto attempt = [this](auto &&step) {
        try {
            step();
        } catch (const CommError &e) {
            if (m_error.isEmpty())
                m_error = QString::fromLocal8Bit(e.what());
        }
    };
    attempt([&] { m_line.setSettings(m_user.settings); });
    attempt([&] { m_line.setHandshaking(m_user.handshaking); });
    // What the balance sent during the download is the protocol's, not a weight: the line end
    // behind its checksum line must not reach the receive handler and be typed as an Enter into
    // the focused application once receive events are back. Line ends alone are dropped; any
    // other text goes to the response pane, untyped.
    attempt([&] {
        if (m_line.receiveThreshold() == 0 && m_line.inputCount() > 0) {
            const QByteArray rest = m_line.drain();
            if (rest.count('\r') + rest.count('\n') != rest.size())
                m_response.append(rest);
        }
    });
    attempt([&] { m_line.setReceiveThreshold(m_user.receiveThreshold); });
    return m_error.isEmpty();
}

} // namespace rz
