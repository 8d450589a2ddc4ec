// SPDX-License-Identifier: MIT

#include "platform/backends.h"

#include <QtGlobal>

namespace rz {

// The one place that reads which kind of session this is.
bool waylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace rz
