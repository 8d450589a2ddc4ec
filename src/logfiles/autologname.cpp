// SPDX-License-Identifier: MIT

#include "logfiles/autologname.h"

#include <QFileInfo>
#include <algorithm>

namespace rz {

namespace {
// Stands in for every character a file name cannot hold.
constexpr QChar kReplacement = u'-';
// Characters that some file system refuses in a name, besides control characters.
const QString kRefused = QStringLiteral(".:/\\*?\"<>|");
// The extension of automatic logs.
const QString kLogExtension = QStringLiteral(".txt");
// First number added to a name that is taken.
constexpr int kFirstDuplicate = 2;

// The locale's time format as this Qt reads it: without its time-zone field (unquoted runs of
// "t") and the brackets or blanks that were only there for it, and with the day-period letters
// of the locale data ("B", "b": morning, afternoon...) as the locale's own AM/PM text ("Ap").
// Qt 6.8's locale data has the latter already; Qt 6.4's passes them on as they are, which would
// print a literal "B" before a 24-hour hour ("B19:51:07" for 7:51:07 PM in zh_TW).
QString usableTimeFormat(const QString &format)
{
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        if (!quoted && (c == u'B' || c == u'b')) {
            out.append(QLatin1String("Ap"));
            continue;
        }
        out.append(c);
    }
    for (const QString &emptied : {QStringLiteral("()"), QStringLiteral("[]")})
        out.replace(emptied, QString());
    return out.simplified();
}
} // namespace

QString generalDateTimeText(const QDateTime &when, const QLocale &locale)
{
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), usableTimeFormat(locale.timeFormat(QLocale::LongFormat)));
}

QString fileNameSafe(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (kRefused.contains(c) || c.category() == QChar::Other_Control)
            c = kReplacement;
    return out;
}

QString autologFileName(const QString &prefix, const QDateTime &when, const QLocale &locale)
{
    return prefix + fileNameSafe(generalDateTimeText(when, locale)) + kLogExtension;
}

QString unusedFileName(const QString &name)
{
    if (!QFileInfo::exists(name))
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const bool hasExtension = dot > slash;
    const QString stem = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    for (int n = kFirstDuplicate;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

} // namespace rz
