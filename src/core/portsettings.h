// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <optional>

namespace rz {

// A port settings string: speed, parity letter, data bits, stop bits, e.g. "9600,E,7,1".
struct PortSettings
{
    enum class Parity { None, Even, Odd, Mark, Space };
    enum class StopBits { One, OneAndHalf, Two };

    int baud = 9600;
    Parity parity = Parity::Even;
    int dataBits = 7;
    StopBits stopBits = StopBits::One;

    bool operator==(const PortSettings &) const = default;

    // Accepts upper- or lower-case parity letters (N, E, O, M, S), data bits 4 to 8 and stop bits
    // 1, 1.5 or 2; blanks around the fields are ignored. Nothing for anything else.
    static std::optional<PortSettings> parse(const QString &text);
    // As the component reports it back: the parity letter in lower case, e.g. "9600,e,7,1".
    QString toString() const;
};

char parityLetter(PortSettings::Parity parity); // lower case

} // namespace rz
