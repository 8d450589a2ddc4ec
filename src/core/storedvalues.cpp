// SPDX-License-Identifier: MIT

#include "core/storedvalues.h"

namespace rz::stored {

std::optional<bool> toBool(const QString &text)
{
    const QString t = text.trimmed();
    // The text is trimmed and compared without case, so " true " gives true and "FALSE" gives
    // false.
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    // Any number counts, not only whole ones: "0.0" gives false and "0.5" gives true.
    const double number = t.toDouble(&ok);
    if (ok)
        return number != 0.0;
    return std::nullopt;
}

std::optional<int> toInt(const QString &text, int min, int max)
{
    bool ok = false;
    // The text is parsed as 64-bit first, so a value beyond int such as 3000000000 fails the range
    // check instead of wrapping, and the later cast loses nothing.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<int> toInt16(const QString &text)
{
    return toInt(text, -32768, 32767);
}

std::optional<int> toByte(const QString &text)
{
    return toInt(text, 0, 255);
}

QString fromBool(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace rz::stored
