// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

#include <optional>

namespace rz {

// An entry of the running program's own version information ("Comments", "LegalCopyright", ...),
// in its first language; none where the system keeps no such information with a program (only
// Windows does) or the program carries none.
std::optional<QString> programVersionInfo(const QString &entry);

} // namespace rz
