// SPDX-License-Identifier: MIT

#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace rz {

// The system's general date-and-time text: its short date, a blank and its time with seconds
// (the long time without the time zone), e.g. 11.12.24 19:51:07.
QString generalDateTimeText(const QDateTime &when, const QLocale &locale);

// The text with every character that cannot stand in a file name on any of the systems the
// program runs on (".", ":", "/", "\", "*", "?", quotes, "<", ">", "|", control characters)
// replaced by "-".
QString fileNameSafe(const QString &text);

// The name of an automatic log: the prefix (a path as given), the date and time made safe for a
// file name, and ".txt", e.g. LOG_11-12-24 19-51-07.txt.
QString autologFileName(const QString &prefix, const QDateTime &when, const QLocale &locale);

// The name itself when no such file exists yet; otherwise the first free one of "NAME (2).txt",
// "NAME (3).txt", ..., so that a log never replaces an earlier one (two logs in one second, a
// clock set back).
QString unusedFileName(const QString &name);

} // namespace rz
