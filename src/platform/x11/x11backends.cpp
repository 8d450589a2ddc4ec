#include "platform/backends.h"
#include "platform/x11/x11focus.h"
#include "platform/x11/x11keystrokes.h"
#include "platform/x11/x11printkey.h"

namespace rz {

std::unique_ptr<KeystrokeOutput> makeKeystrokeOutput()
{
    return std::make_unique<x11::KeystrokeOutputX11>();
}

std::unique_ptr<PrintKeyGrab> makePrintKeyGrab()
{
    return std::make_unique<x11::PrintKeyGrabX11>();
}

std::unique_ptr<FocusProbe> makeFocusProbe(std::function<QList<quintptr>()> ownWindows)
{
    return std::make_unique<x11::FocusProbeX11>(std::move(ownWindows));
}

} // namespace rz
