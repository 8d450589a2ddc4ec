// SPDX-License-Identifier: MIT

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace rz::test {

// Reads CSV as RFC 4180 has it, on its own, to check what the typing log writes: records end in
// CR LF, a quoted field may hold commas, CR, LF and doubled quotes. ok turns false at anything
// else (a bare quote, a lone line break, text after a closing quote).
inline QList<QStringList> readCsv(const QString &text, bool *ok)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool afterQuote = false;
    *ok = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c != QLatin1Char('"')) {
                field += c;
            } else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else {
                quoted = false;
                afterQuote = true;
            }
            continue;
        }
        if (c == QLatin1Char(',')) {
            record.append(field);
            field.clear();
            afterQuote = false;
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                   text.at(i + 1) == QLatin1Char('\n')) {
            record.append(field);
            records.append(record);
            record.clear();
            field.clear();
            afterQuote = false;
            ++i;
        } else if (c == QLatin1Char('"') && field.isEmpty() && !afterQuote) {
            quoted = true;
        } else if (afterQuote || c == QLatin1Char('"') || c == QLatin1Char('\r') ||
                   c == QLatin1Char('\n')) {
            *ok = false;
            return records;
        } else {
            field += c;
        }
    }
    // Every record ends with its line break.
    if (quoted || !field.isEmpty() || !record.isEmpty())
        *ok = false;
    return records;
}

} // namespace rz::test
