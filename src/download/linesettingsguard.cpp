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
    attempt([&] { port.setRThreshold(g.receive_threshold); });
    return m_error.isEmpty();
}

} // namespace rz
