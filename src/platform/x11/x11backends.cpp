#include "platform/backends.h"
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

} // namespace rz
