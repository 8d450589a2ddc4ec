// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

class QCommandLineParser;

namespace rz::bench {

// CPU time used so far and how often the thread gave up the CPU (each sleep that ends in a wake-up
// counts one voluntary switch).
struct CpuSample
{
    double threadSeconds = 0;  // the calling thread (the UI thread)
    double processSeconds = 0; // all threads of the process
    qint64 threadSwitches = 0;
};
CpuSample sampleCpu();

// Resident memory of the process.
qint64 residentBytes();

// One figure per line: what, value, unit, and the goal it is held against (if any).
void printFigure(const QString &what, double value, const QString &unit,
                 const QString &goal = QString());
void printNote(const QString &text);

// The value below which the given share (0 to 1) of the values lie: the median at 0.5, the
// largest at 1; 0 for no values.
double percentile(std::vector<double> values, double share);

// Makes widgets draw off screen unless the caller chose a platform.
void preferOffscreenPlatform();

// The value of a numeric option, or the fallback when absent or not a number.
double numberOption(const QCommandLineParser &parser, const QString &name, double fallback);

} // namespace rz::bench
