// SPDX-License-Identifier: MIT

#include "core/typinglogformat.h"

#include <QStringList>
#include <cstdlib>

namespace rz {

namespace {
const QString kCsvLineEnd = QStringLiteral("\r\n");
constexpr int kSecondsPerMinute = 60;
constexpr int kMinutesPerHour = 60;
// The names of the ASCII control characters 0 to 31.
const char *const kControlNames[] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",
};
constexpr unsigned char kDel = 0x7f;
constexpr unsigned char kLastC1 = 0x9f;
} // namespace

QString csvField(const QString &text)
{
    // A field is quoted only when it needs it: 12.5 g stays as it is.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    // Each quote is doubled inside the surrounding quotes: a,"b becomes "a,""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString typingLogHeader()
{
    return QStringLiteral("time,text,received,port,device,window,program,status,note") +
           kCsvLineEnd;
}

QString typingLogRow(const TypedLine &line)
{
    const QStringList fields = {
        isoLocalTime(line.time),
        line.text,
        printableLine(line.received),
        QString::number(line.port),
        line.device,
        line.window.title,
        line.window.program,
        statusText(line.status),
        line.note,
    };
    QStringList quoted;
    for (const QString &field : fields)
        quoted.append(csvField(field));
    // Each field is quoted on its own before the join, and the row ends in CR LF like the header.
    return quoted.join(QLatin1Char(',')) + kCsvLineEnd;
}

QString isoLocalTime(const QDateTime &time)
{
    // offsetFromUtc is in seconds, and integer division drops any sub-minute part. For example,
    // -5400 s gives -90 minutes, which is written as -01:30.
    const int offsetMinutes = time.offsetFromUtc() / kSecondsPerMinute;
    const int magnitude = std::abs(offsetMinutes);
    // The date format carries no offset, so the sign and hh:mm are appended; a zero offset gets
    // "+", giving +00:00.
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           (offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2")
               .arg(magnitude / kMinutesPerHour, 2, 10, QLatin1Char('0'))
               .arg(magnitude % kMinutesPerHour, 2, 10, QLatin1Char('0'));
}

QString printableLine(const QByteArray &line)
{
    QString text;
    // Reserved at the byte count, the least possible length, since every byte gives at least one
    // character.
    text.reserve(line.size());
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0 to 31 are named from the table: 0x02 becomes <STX>.
        if (byte < std::size(kControlNames))
            text += QLatin1Char('<') + QLatin1String(kControlNames[byte]) + QLatin1Char('>');
        else if (byte == kDel)
            text += QStringLiteral("<DEL>");
        else if (byte > kDel && byte <= kLastC1)
            text += QStringLiteral("<%1>").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        else
            text += QChar(byte); // Latin-1: byte b is character b
    }
    return text;
}

QString statusText(TypedLine::Status status)
{
    switch (status) {
    case TypedLine::Status::Typed:
        return QStringLiteral("typed");
    case TypedLine::Status::NotTyped:
        return QStringLiteral("not typed");
    case TypedLine::Status::PartlyTyped:
        return QStringLiteral("partly typed");
    }
    // Reached only for a value outside the three enumerators, and gives an empty field.
    return QString();
}

} // namespace rz
