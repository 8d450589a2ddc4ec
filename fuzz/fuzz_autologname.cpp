// SPDX-License-Identifier: MIT

// The name of an automatic log, for any prefix, any moment and every locale the system knows: the
// part after the prefix holds nothing a file name cannot, and ends in ".txt".

#include "fuzzcheck.h"
#include "logfiles/autologname.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QTimeZone>
#include <cstddef>
#include <cstdint>

namespace {
// What fileNameSafe must have replaced.
bool refusedInFileName(QChar c)
{
    return QStringLiteral(".:/\\*?\"<>|").contains(c) || c.category() == QChar::Other_Control;
}

// Milliseconds since 1970 from the year 1 to the year 9999.
constexpr qint64 kEarliestMs = -62135596800000;
constexpr qint64 kLatestMs = 253402300799999;
// Time zone offsets from UTC as far as they go, in seconds.
constexpr int kMaxOffsetSeconds = 14 * 3600;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Every locale Qt has data for, once per run of the fuzzer.
    static const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);

    FuzzedDataProvider input(data, size);
    const QLocale &locale = locales[input.ConsumeIntegralInRange<qsizetype>(0, locales.size() - 1)];
    const qint64 ms = input.ConsumeIntegralInRange<qint64>(kEarliestMs, kLatestMs);
    const int offset = input.ConsumeIntegralInRange<int>(-kMaxOffsetSeconds, kMaxOffsetSeconds);
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone(offset));
    const std::string prefixBytes = input.ConsumeRandomLengthString(40);
    const QString prefix =
        QString::fromUtf8(prefixBytes.data(), static_cast<qsizetype>(prefixBytes.size()));
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QString text = QString::fromUtf8(rest.data(), static_cast<qsizetype>(rest.size()));

    // Character for character, with the refused ones replaced.
    const QString safe = rz::fileNameSafe(text);
    FUZZ_CHECK(safe.size() == text.size());
    for (qsizetype i = 0; i < safe.size(); ++i) {
        FUZZ_CHECK(!refusedInFileName(safe[i]));
        FUZZ_CHECK(safe[i] == text[i] || safe[i] == u'-');
    }

    const QString name = rz::autologFileName(prefix, when, locale);
    FUZZ_CHECK(name.startsWith(prefix));
    FUZZ_CHECK(name.endsWith(QLatin1String(".txt")));
    const QString stamp = name.mid(prefix.size(), name.size() - prefix.size() - 4);
    FUZZ_CHECK(!stamp.isEmpty());
    for (const QChar c : stamp)
        FUZZ_CHECK(!refusedInFileName(c));
    return 0;
}
