// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

namespace rz::wayland {

// Where a remote-desktop session with the portal stands.
enum class PortalSessionState {
    Closed,  // none yet, or the desktop ended it: asked for at the next weight
    Opening, // CreateSession, SelectDevices, Start (a dialog may be open), the first key
    Open,    // typing
    Refused, // the user declined: off until asked again
    Failed,  // the portal cannot type here: off until asked again
};

// Whether a session may go from one state to the other. A session is asked for only when
// closed; only one being asked for can open; the user's or the desktop's no ends one being asked
// for; the desktop may end or refuse one at any time while it exists; asking again starts over
// from closed.
bool portalSessionMayGo(PortalSessionState from, PortalSessionState to);

QString portalSessionStateName(PortalSessionState state);

} // namespace rz::wayland
