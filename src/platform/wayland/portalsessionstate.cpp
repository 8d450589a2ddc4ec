// SPDX-License-Identifier: MIT

#include "platform/wayland/portalsessionstate.h"

namespace rz::wayland {

bool portalSessionMayGo(PortalSessionState from, PortalSessionState to)
{
    using S = PortalSessionState;
    switch (from) {
    case S::Closed:
        // Asked for; or no bus to ask on. Asking again while closed keeps it closed.
        return to == S::Opening || to == S::Failed || to == S::Closed;
    case S::Opening:
        return to == S::Open || to == S::Refused || to == S::Failed || to == S::Closed;
    case S::Open:
        // A keystroke refused, or the session (or the whole portal) gone.
        return to == S::Failed || to == S::Closed;
    case S::Refused:
    case S::Failed:
        // Only by asking again.
        return to == S::Closed;
    }
    return false;
}

QString portalSessionStateName(PortalSessionState state)
{
    switch (state) {
    case PortalSessionState::Closed:
        return QStringLiteral("closed");
    case PortalSessionState::Opening:
        return QStringLiteral("opening");
    case PortalSessionState::Open:
        return QStringLiteral("open");
    case PortalSessionState::Refused:
        return QStringLiteral("refused");
    case PortalSessionState::Failed:
        return QStringLiteral("failed");
    }
    return QString();
}

} // namespace rz::wayland
