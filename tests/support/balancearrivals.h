// SPDX-License-Identifier: MIT

#pragma once

#include "sim/ptybalance.h"

#include <QLatin1Char>
#include <QString>
#include <QStringList>

namespace rz::test {

// What a balance on a pseudo-terminal was sent, one line per piece: speed, RTS/CTS, whether it
// came garbled, and the bytes percent-encoded (the first maxBytesEach of each piece, where given).
inline QString balanceArrivals(const sim::PtyBalance &balance, qsizetype maxBytesEach = -1)
{
    QStringList out;
    for (const auto &a : balance.arrivals()) {
        const QByteArray bytes = maxBytesEach < 0 ? a.bytes : a.bytes.left(maxBytesEach);
        out.append(QStringLiteral("%1 %2%3: %4")
                       .arg(a.baud)
                       .arg(a.rtsCts ? QStringLiteral("rts/cts") : QStringLiteral("none"))
                       .arg(a.garbled ? QStringLiteral(" garbled") : QString())
                       .arg(QString::fromLatin1(bytes.toPercentEncoding(" ^@"))));
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace rz::test
