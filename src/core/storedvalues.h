// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <optional>

namespace rz {

// Conversions of stored texts. A text that does not convert gives nothing, and the property it
// was meant for stays as it was.
namespace stored {

// "True"/"False" in any case, or a whole number (0 is false, anything else true).
std::optional<bool> toBool(const QString &text);
// A whole number in [min, max]; blanks around it are ignored.
std::optional<int> toInt(const QString &text, int min, int max);
std::optional<int> toInt16(const QString &text);
std::optional<int> toByte(const QString &text);

QString fromBool(bool value);

} // namespace stored
} // namespace rz
