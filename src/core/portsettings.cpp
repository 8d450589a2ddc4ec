// SPDX-License-Identifier: MIT

#include "core/portsettings.h"

#include <QStringList>

namespace rz {

namespace {
constexpr int kMinDataBits = 4;
constexpr int kMaxDataBits = 8;
} // namespace

std::optional<PortSettings> PortSettings::parse(const QString &text)
{
    const QStringList fields = text.split(QLatin1Char(','));
    // Anything but exactly four comma-separated fields is refused, e.g. "9600,E,7".
    if (fields.size() != 4)
        return std::nullopt;
    PortSettings s;
    bool ok = false;
    s.baud = fields[0].trimmed().toInt(&ok);
    // A speed that does not convert, or is zero or negative, rejects the whole text.
    if (!ok || s.baud <= 0)
        return std::nullopt;

    // Lower-casing first lets "E" and "e" both mean Even.
    const QString parity = fields[1].trimmed().toLower();
    if (parity == QLatin1String("n"))
        s.parity = Parity::None;
    else if (parity == QLatin1String("e"))
        s.parity = Parity::Even;
    else if (parity == QLatin1String("o"))
        s.parity = Parity::Odd;
    else if (parity == QLatin1String("m"))
        s.parity = Parity::Mark;
    else if (parity == QLatin1String("s"))
        s.parity = Parity::Space;
    else
        return std::nullopt;

    // toInt reuses ok, which the speed check left true, so ok is reset by this conversion.
    s.dataBits = fields[2].trimmed().toInt(&ok);
    if (!ok || s.dataBits < kMinDataBits || s.dataBits > kMaxDataBits)
        return std::nullopt;

    const QString stop = fields[3].trimmed();
    // Stop bits are matched as text, so "1.0" or "2.0" are refused.
    if (stop == QLatin1String("1"))
        s.stopBits = StopBits::One;
    else if (stop == QLatin1String("1.5"))
        s.stopBits = StopBits::OneAndHalf;
    else if (stop == QLatin1String("2"))
        s.stopBits = StopBits::Two;
    else
        return std::nullopt;
    return s;
}

char parityLetter(PortSettings::Parity parity)
{
    switch (parity) {
    case PortSettings::Parity::None: return 'n';
    case PortSettings::Parity::Even: return 'e';
    case PortSettings::Parity::Odd: return 'o';
    case PortSettings::Parity::Mark: return 'm';
    case PortSettings::Parity::Space: return 's';
    }
    // Reached only for a value outside the five named parities.
    return 'n';
}

QString PortSettings::toString() const
{
    QString stop;
    switch (stopBits) {
    case StopBits::One: stop = QStringLiteral("1"); break;
    case StopBits::OneAndHalf: stop = QStringLiteral("1.5"); break;
    case StopBits::Two: stop = QStringLiteral("2"); break;
    }
    // Parsing "9600, E ,7,1" and writing it back gives "9600,e,7,1": blanks dropped, parity
    // lower-cased.
    return QStringLiteral("%1,%2,%3,%4")
        .arg(baud)
        .arg(QLatin1Char(parityLetter(parity)))
        .arg(dataBits)
        .arg(stop);
}

} // namespace rz
