// SPDX-License-Identifier: MIT

#include "platform/versioninfo.h"

namespace rz {

// The texts come from the build (CMakeLists.txt) instead.
std::optional<QString> programVersionInfo(const QString &)
{
    return std::nullopt;
}

} // namespace rz
