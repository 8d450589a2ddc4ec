// SPDX-License-Identifier: MIT

#include "logfiles/watchtrace.h"

#include "core/hex.h"
#include "core/option.h"
#include "core/responselog.h"

#include <QLocale>

namespace rz {

WatchTrace::WatchTrace(const MenuOptions &options, ResponseLog &log, QObject *parent)
    : QObject(parent), m_options(options), m_log(log)
{
}

bool WatchTrace::watching() const
{
    // Reads the Watch Receive menu option at every call, so switching it takes effect on the next
    // traced chunk without any signal.
    return m_options.watchReceive.isChecked();
}

void WatchTrace::trace(const QByteArray &text, const WatchStamp &stamp)
{
    // "0.00": the locale's decimal separator, no grouping of thousands.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // The time line always shows two decimals and no thousands separator: now 1234.5 and response
    // 0.456 at 14:05:09 give "14:05:09 / 1234.50 / 0.46" in an English locale.
    m_timeText = stamp.timeOfDay.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(" / ") +
                 locale.toString(stamp.now, 'f', 2) + QStringLiteral(" / ") +
                 locale.toString(stamp.response, 'f', 2);
    emit timeTextChanged(m_timeText);
    // The time line is announced before the pane grows; binary mode appends the raw bytes,
    // otherwise traceHex's form of them.
    if (m_options.binaryMode.isChecked())
        m_log.watch().append(text);
    else
        m_log.watch().append(traceHex(text));
}

} // namespace rz
