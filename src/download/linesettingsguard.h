// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

namespace rz {

class Globals;

// Puts the user's line settings back when it goes, however a download ends: settings from
// saved_settings, handshaking from saved_handshaking, the receive threshold from
// receive_threshold, in this order; input still pending from the download is taken away before the
// receive threshold comes back. restore() does it at once (again when it goes).
class LineSettingsGuard
{
public:
    explicit LineSettingsGuard(Globals &g) : g(g) {}
    ~LineSettingsGuard();
    LineSettingsGuard(const LineSettingsGuard &) = delete;
    LineSettingsGuard &operator=(const LineSettingsGuard &) = delete;

    // Each of the three is tried whatever became of the one before; false when one was refused
    // (error() says which and why).
    bool restore();
    QString error() const { return m_error; }

private:
    Globals &g;
    QString m_error;
};

} // namespace rz
