// SPDX-License-Identifier: MIT

#include "download/linesettingsguard.h"

namespace rz {

LineSettingsGuard::~LineSettingsGuard()
{
    restore();
}

bool LineSettingsGuard::restore()
{
    // A later call leaves the line alone and returns the first call's verdict.
    if (m_restored)
        return m_error.isEmpty();
    m_restored = true;
    const auto attempt = [this](const LineSwitch &to) {
        // Only the first refusal's reason is kept, so the reported cause is the earliest one.
        if (const LineStatus status = m_line.switchLine(to); !status.ok() && m_error.isEmpty())
            m_error = status.reason();
    };
    attempt({.settings = m_user.settings});
    attempt({.handshaking = m_user.handshaking});
    attempt({.receiveThreshold = m_user.receiveThreshold});
    if (m_failure)
        *m_failure = m_error;
    return m_error.isEmpty();
}

} // namespace rz
