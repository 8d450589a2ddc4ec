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

// Flow control on the line, as the serial component numbers it.
enum class Handshaking : int { None = 0, XonXoff = 1, RtsCts = 2, XonXoffAndRtsCts = 3 };

// The user's line, as stored and as the Interface dialog sets it; a download finds it so and must
// leave it so. The settings stay the text the store and the component hold ("9600,N,8,1"): a
// stored text the component refuses stays what it was, and framing() reads it.
struct UserLine
{
    QString settings;
    Handshaking handshaking = Handshaking::None;
    int receiveThreshold = 1;

    std::optional<PortSettings> framing() const { return PortSettings::parse(settings); }
};

} // namespace rz
