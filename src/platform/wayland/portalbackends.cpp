// SPDX-License-Identifier: MIT

#include "platform/wayland/portalbackends.h"

#include "platform/wayland/portalkeystrokes.h"
#include "platform/wayland/portalprintkey.h"

namespace rz::wayland {

std::unique_ptr<KeystrokeOutput> makePortalKeystrokeOutput(PortalTokenStore tokens, Clock &clock,
                                                           bool askNow)
{
    // Thin factories: callers get the KeystrokeOutput and PrintKeyCatcher interfaces without the
    // portal classes. The token store is moved in.
    return std::make_unique<PortalKeystrokeOutput>(std::move(tokens), clock, askNow);
}

std::unique_ptr<PrintKeyCatcher> makePortalPrintKeyCatcher(Clock &clock)
{
    return std::make_unique<PortalPrintKeyCatcher>(clock);
}

} // namespace rz::wayland
