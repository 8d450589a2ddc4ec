// SPDX-License-Identifier: MIT

#include "core/keystring.h"

#include "core/keystrokeoutput.h"

namespace rz {

namespace {
// The one spelling of the Enter token; parse() takes it in any case.
QString enterToken()
{
    return QStringLiteral("{ENTER}");
}
} // namespace

KeyString KeyString::parse(const QString &keys)
{
    if (keys.compare(enterToken(), Qt::CaseInsensitive) == 0)
        return {Kind::Enter, QString()};
    if (keys.size() > 1 && keys.front() == QLatin1Char('{') && keys.back() == QLatin1Char('}'))
        return {Kind::UnknownName, QString()};
    return {Kind::Characters, keys};
}

KeyString KeyString::toType(const QString &keys)
{
    KeyString parsed = parse(keys);
    if (parsed.kind == Kind::UnknownName)
        throw KeystrokeError("Unknown key name: " + keys.toStdString());
    return parsed;
}

QString KeyString::enter()
{
    return enterToken();
}

} // namespace rz
