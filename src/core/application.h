// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

namespace rz {

// The program's name: window titles, box titles, the settings store's organisation and
// application, the version line.
inline const QString kApplication = QStringLiteral("Rerezer");

} // namespace rz
