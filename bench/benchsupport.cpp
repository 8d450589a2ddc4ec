// SPDX-License-Identifier: MIT

#include "benchsupport.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace rz::bench {

namespace {
// Converts a timeval to seconds, e.g. 2 s and 500000 µs give 2.5.
double seconds(const timeval &tv)
{
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}
} // namespace

CpuSample sampleCpu()
{
    CpuSample sample;
    rusage usage{};
    // Where a call fails, its fields stay at zero.
    if (::getrusage(RUSAGE_THREAD, &usage) == 0) {
        sample.threadSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        // ru_nvcsw counts only voluntary switches, so preemptions by the scheduler are not
        // included.
        sample.threadSwitches = usage.ru_nvcsw;
    }
    if (::getrusage(RUSAGE_SELF, &usage) == 0)
        sample.processSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return sample;
}

qint64 residentBytes()
{
    // statm: size resident shared ... in pages.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    // The second field is the resident size in pages, which is then multiplied by the page size;
    // -1 means the file could not be read or parsed.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return -1;
    return fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE);
}

void printFigure(const QString &what, double value, const QString &unit, const QString &goal)
{
    // Negative widths pad on the right, so labels and units line up left-aligned; the value takes
    // twelve places with three decimals.
    QString line = QStringLiteral("  %1 %2 %3")
                       .arg(what + QLatin1Char(':'), -44)
                       .arg(value, 12, 'f', 3)
                       .arg(unit, -8);
    if (!goal.isEmpty())
        line += QStringLiteral("  (goal: %1)").arg(goal);
    std::printf("%s\n", qPrintable(line));
    // Flushing each line makes figures appear at once even when stdout is a pipe.
    std::fflush(stdout);
}

void printNote(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

void preferOffscreenPlatform()
{
    // An unset or empty variable is the only case changed, so a caller's choice wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

double numberOption(const QCommandLineParser &parser, const QString &name, double fallback)
{
    if (!parser.isSet(name))
        return fallback;
    bool ok = false;
    const double value = parser.value(name).toDouble(&ok);
    return ok ? value : fallback;
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The index truncates: for 10 values and share 0.9 it is 8.1, so 8, the ninth smallest.
    const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    return values[index];
}

} // namespace rz::bench
