// SPDX-License-Identifier: MIT

// What the program costs in its steady state: the real rerezer (built in release) under an X
// server of the bench's own (Xvfb), fed weight lines at a steady rate over a pseudo-terminal from
// the simulated balance, typing them into a window of the bench's own that has the focus.
//
// Figures come from the kernel's accounting of the program's process: its CPU time from
// /proc/PID/stat (all threads, those that ended included) and its wake-ups as the voluntary and
// involuntary context switches of each of its threads (/proc/PID/task/*/status), with a table of
// which threads woke. A quiet spell before the lines come gives the idle figures beside them.
//
// CPU per line and wake-ups are counts of the program's own; they hold on a loaded machine.
// The share of a core is against wall-clock time. Each line's own CPU (read just before the next
// line comes) gives the median and the 90th percentile beside the mean: on a virtual machine the
// host now and then takes the processor from a line, which the guest counts as the line's.
//
// Each line's read latency is the time from its bytes going into the pseudo-terminal to the
// program having read them all from its side: the slave's input queue empty (looked at every
// 20 us through a descriptor of the bench's own that reads nothing) once it held them, or once
// the program's count of bytes read (/proc/PID/io) went up by the line's length.
//
//   bench_steady [--seconds N] [--rate N] [--idle N] [--forward on|off|both] [--program PATH]
//                [--per-line] [--prefill N] [--reference PATH [--rounds N]]
//     --seconds   how long the lines come (default 30)
//     --rate      weight lines per second (default 10)
//     --idle      seconds measured before the lines come, nothing arriving (default 5)
//     --forward   Forward on (typing), off, or one run of each (default both)
//     --program   the program to measure (default: the rerezer of this build)
//     --per-line  each line's CPU in milliseconds, in the order they came
//     --prefill   weight lines sent at once before the measured ones, for a long response pane
//                 (default 0)
//     --reference another program measured the same way, in turns with --program (Forward
//                 off), --rounds times each (default 3); the medians of the rounds side by side
//
// bench/reference-terminal.sh, given as --program or --reference, runs a reference serial
// terminal in the program's place (Forward off), for its figures beside these on the same
// machine. A pane that already holds 200,000 lines, against the reference, in five rounds
// (one command line):
//
//   bench_steady --prefill 200000 --idle 0 --seconds 20 --rounds 5
//                --reference bench/reference-terminal.sh

#include "benchsupport.h"
#include "e2e/xserver.h"
#include "sim/ptybalance.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace rz;

namespace {

constexpr double kDefaultSeconds = 30;
constexpr double kDefaultRate = 10;
constexpr double kDefaultIdleSeconds = 5;
// Lines before the measured ones: the first lines pay once for what every later one finds ready
// (glyphs drawn, the keyboard map read, buffers grown), which is not the steady state.
constexpr double kDefaultWarmUpSeconds = 3;
// After the window shows: start-up's last work (layout, first paints) is not the steady state.
constexpr int kSettleMs = 2000;
// How long the program may take to show its window, and the last lines to be typed.
constexpr int kStartTimeoutMs = 30000;
constexpr int kDrainTimeoutMs = 10000;
// The threads are looked at this often, so that one that ends during the run still counts.
constexpr int kSampleMs = 1000;
// Threads that woke less often than this are summed up in one row of the table.
constexpr double kMinRowWakeupsPerSecond = 0.5;
const QString kXdotool = QStringLiteral("xdotool");
// The prefill goes out in pieces of this many lines, each once the pseudo-terminal took the last.
constexpr int kPrefillChunkLines = 2000;
// After the prefill the program is settled once it used no CPU for this long.
constexpr int kPrefillQuietMs = 1000;
constexpr int kPrefillTimeoutMs = 600000;
// A line's read is looked for this often, for at most this long.
constexpr long kReadPollNs = 20000;
constexpr qint64 kReadTimeoutNs = 200000000;

// One thread of the program, as its counters stood when last looked at.
struct ThreadCounters
{
    QString name;
    qint64 switches = 0;    // voluntary + involuntary
    qint64 involuntary = 0; // taken off the CPU while it still had work (a busy machine)
    qint64 cpuNs = 0;       // time on a CPU
};

QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll(); // proc files report a size of 0: read to the end
}

// The fields of a stat line after "pid (comm)"; the command name may hold spaces and brackets.
QList<QByteArray> statFields(const QByteArray &stat)
{
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    return stat.mid(close + 2).trimmed().split(' ');
}

// utime + stime of a stat line, in seconds: fields 14 and 15 of the line, 12 and 13 after comm.
double statCpuSeconds(const QByteArray &stat)
{
    const QList<QByteArray> fields = statFields(stat);
    if (fields.size() < 13)
        return -1;
    const double ticks = static_cast<double>(fields[11].toLongLong() + fields[12].toLongLong());
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

qint64 statusValue(const QByteArray &status, const QByteArray &key)
{
    const qsizetype at = status.indexOf('\n' + key + ':');
    if (at < 0)
        return 0;
    const qsizetype start = at + key.size() + 2;
    const qsizetype end = status.indexOf('\n', start);
    return status.mid(start, end - start).trimmed().toLongLong();
}

// The process's CPU time and the counters of every thread it has now.
class ProcessWatch
{
public:
    explicit ProcessWatch(qint64 pid) : m_dir(QStringLiteral("/proc/%1").arg(pid)) {}

    // The CPU time of the threads alive now, to the nanosecond where the system keeps it (stat's
    // figure counts clock ticks, which a process that runs a few microseconds at a time catches
    // only now and then).
    double cpuSeconds() const
    {
        qint64 ns = 0;
        for (const auto &[tid, counters] : threads())
            ns += counters.cpuNs;
        return static_cast<double>(ns) / 1e9;
    }

    std::map<qint64, ThreadCounters> threads() const
    {
        std::map<qint64, ThreadCounters> result;
        const QStringList tids =
            QDir(m_dir + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &tid : tids) {
            const QString task = m_dir + QStringLiteral("/task/") + tid;
            const QByteArray status = readProcFile(task + QStringLiteral("/status"));
            if (status.isEmpty())
                continue; // it has just ended
            ThreadCounters counters;
            counters.name =
                QString::fromLocal8Bit(readProcFile(task + QStringLiteral("/comm")).trimmed());
            counters.involuntary = statusValue(status, "nonvoluntary_ctxt_switches");
            counters.switches =
                statusValue(status, "voluntary_ctxt_switches") + counters.involuntary;
            // schedstat: nanoseconds on a CPU first; stat's clock ticks where it is missing.
            const QList<QByteArray> sched =
                readProcFile(task + QStringLiteral("/schedstat")).split(' ');
            if (sched.size() >= 1 && !sched[0].trimmed().isEmpty())
                counters.cpuNs = sched[0].trimmed().toLongLong();
            else
                counters.cpuNs = static_cast<qint64>(
                    statCpuSeconds(readProcFile(task + QStringLiteral("/stat"))) * 1e9);
            result[tid.toLongLong()] = counters;
        }
        return result;
    }

private:
    QString m_dir;
};

// What the threads did between a start and the latest look: threads born meanwhile count from
// zero, threads that ended count to where they were last seen.
class ThreadLedger
{
public:
    void start(const std::map<qint64, ThreadCounters> &now)
    {
        m_first = now;
        m_last = now;
    }
    void update(const std::map<qint64, ThreadCounters> &now)
    {
        for (const auto &[tid, counters] : now)
            m_last[tid] = counters;
    }

    struct Row
    {
        QString name;
        int threads = 0;
        qint64 switches = 0;
        qint64 involuntary = 0;
        qint64 cpuNs = 0;
    };
    // Per thread name (a pool's threads share theirs), most wake-ups first.
    std::vector<Row> rows() const
    {
        std::map<QString, Row> byName;
        for (const auto &[tid, last] : m_last) {
            const auto first = m_first.find(tid);
            Row &row = byName[last.name];
            row.name = last.name;
            row.threads += 1;
            row.switches += last.switches - (first == m_first.end() ? 0 : first->second.switches);
            row.cpuNs += last.cpuNs - (first == m_first.end() ? 0 : first->second.cpuNs);
            row.involuntary +=
                last.involuntary - (first == m_first.end() ? 0 : first->second.involuntary);
        }
        std::vector<Row> result;
        for (const auto &[name, row] : byName)
            result.push_back(row);
        std::sort(result.begin(), result.end(),
                  [](const Row &a, const Row &b) { return a.switches > b.switches; });
        return result;
    }
    qint64 totalSwitches() const
    {
        qint64 total = 0;
        for (const Row &row : rows())
            total += row.switches;
        return total;
    }
    qint64 totalInvoluntary() const
    {
        qint64 total = 0;
        for (const Row &row : rows())
            total += row.involuntary;
        return total;
    }

private:
    std::map<qint64, ThreadCounters> m_first;
    std::map<qint64, ThreadCounters> m_last;
};

// The program with a settings store of its own that names the balance's pseudo-terminal.
class Program
{
public:
    bool start(const QString &executable, const QString &device, bool forward, QString *error)
    {
        const QString dir = m_config.path() + QStringLiteral("/Rerezer");
        QDir().mkpath(dir);
        QFile conf(dir + QStringLiteral("/Rerezer.conf"));
        if (!conf.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("cannot write the settings file");
            return false;
        }
        // Pseudo-terminals take no parity: N,8. No print key: the bench presses none.
        conf.write("[Ports]\nCom1=" + device.toLocal8Bit() +
                   "\n\n[Properties]\nCommPort=1\nSettings=9600,N,8,1\nF12forPrint=False\n"
                   "Forward=" +
                   (forward ? "True" : "False") + "\n");
        conf.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(executable, {});
        if (!m_process.waitForStarted()) {
            *error = QStringLiteral("cannot start %1: %2").arg(executable, m_process.errorString());
            return false;
        }
        // Its window shows when start-up is done.
        const bool shown = test::waitUntil(
            [] {
                return e2e::runTool(kXdotool,
                                    {QStringLiteral("search"), QStringLiteral("--name"),
                                     QStringLiteral("^Rerezer$")},
                                    nullptr, true);
            },
            kStartTimeoutMs);
        if (!shown)
            *error = QStringLiteral("the program's window did not show");
        return shown;
    }

    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }

    ~Program() { e2e::endProcess(m_process); }

private:
    QTemporaryDir m_config;
    QProcess m_process;
};

// Handles events for a time, the bench's own thread sleeping in between.
void pumpFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    test::waitUntil([&] { return timer.elapsed() >= ms; }, ms + 1000);
}

// How long the program takes to read what arrives on its side of the pseudo-terminal: the
// slave's input queue, seen through a descriptor of the bench's own that reads nothing.
class ReadWatch
{
public:
    ReadWatch(const QString &slavePath, qint64 pid)
        : m_fd(::open(QFile::encodeName(slavePath).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK)),
          m_io(QStringLiteral("/proc/%1/io").arg(pid))
    {
        // The looks every few microseconds come when asked, not up to 50 us later.
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    }
    ~ReadWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReadWatch(const ReadWatch &) = delete;
    ReadWatch &operator=(const ReadWatch &) = delete;

    qsizetype queued() const
    {
        int count = 0;
        return m_fd >= 0 && ::ioctl(m_fd, FIONREAD, &count) == 0 ? count : 0;
    }

    // Bytes the program has read so far, from any file.
    qint64 bytesRead() const
    {
        const QByteArray io = readProcFile(m_io);
        const qsizetype at = io.indexOf("rchar:");
        if (at < 0)
            return 0;
        const qsizetype end = io.indexOf('\n', at);
        return io.mid(at + 6, end - at - 6).trimmed().toLongLong();
    }

    // Milliseconds from `sent` until the queue, once it held the bytes, is empty again, or the
    // program read as many bytes as the line has since `readBefore` (a line read before the
    // queue was first looked at).
    double latencyMs(const QElapsedTimer &sent, qint64 readBefore, qsizetype length) const
    {
        const timespec pause{0, kReadPollNs};
        bool seen = false;
        for (;;) {
            const qsizetype now = queued();
            const qint64 ns = sent.nsecsElapsed();
            if (now > 0)
                seen = true;
            else if (seen || bytesRead() - readBefore >= length)
                return static_cast<double>(ns) / 1e6;
            if (ns >= kReadTimeoutNs)
                return static_cast<double>(ns) / 1e6;
            ::nanosleep(&pause, nullptr);
        }
    }

private:
    int m_fd = -1;
    QString m_io;
};

// The figures of one run, for the medians of several.
struct Figures
{
    double cpuPerLineMs = 0;
    double medianLineMs = 0;
    double medianReadMs = 0;
    double readP90Ms = 0;
};

struct Options
{
    QString program;
    QString reference;
    int rounds = 3;
    int prefill = 0;
    double seconds = kDefaultSeconds;
    double rate = kDefaultRate;
    double idleSeconds = kDefaultIdleSeconds;
    double warmUpSeconds = kDefaultWarmUpSeconds;
    bool perLine = false;
};

void printThreads(const ThreadLedger &ledger, double seconds)
{
    qint64 restSwitches = 0;
    qint64 restNs = 0;
    int restThreads = 0;
    for (const ThreadLedger::Row &row : ledger.rows()) {
        const double perSecond = static_cast<double>(row.switches) / seconds;
        if (perSecond < kMinRowWakeupsPerSecond) {
            restSwitches += row.switches;
            restNs += row.cpuNs;
            restThreads += row.threads;
            continue;
        }
        bench::printNote(QStringLiteral("    %1 %2 wake-ups/s  %3 ms CPU")
                             .arg(QStringLiteral("%1 (%2):").arg(row.name).arg(row.threads), -30)
                             .arg(perSecond, 9, 'f', 1)
                             .arg(static_cast<double>(row.cpuNs) / 1e6, 9, 'f', 1));
    }
    if (restThreads > 0)
        bench::printNote(QStringLiteral("    %1 %2 wake-ups/s  %3 ms CPU")
                             .arg(QStringLiteral("%1 other threads:").arg(restThreads), -30)
                             .arg(static_cast<double>(restSwitches) / seconds, 9, 'f', 1)
                             .arg(static_cast<double>(restNs) / 1e6, 9, 'f', 1));
}

// Sends lines at once and waits until the program has taken them all and gone quiet.
bool prefill(sim::PtyBalance &balance, const ReadWatch &reads, const ProcessWatch &watch,
             int lines)
{
    QElapsedTimer wall;
    wall.start();
    int sent = 0;
    while (sent < lines) {
        QByteArray chunk;
        const int count = std::min(kPrefillChunkLines, lines - sent);
        for (int i = 0; i < count; ++i)
            chunk += sim::BalanceModel::weightLine(balance.model().nextWeight());
        balance.send(chunk);
        sent += count;
        if (!test::waitUntil([&] { return balance.pendingOutput() == 0; }, kPrefillTimeoutMs))
            return false;
    }
    double lastCpu = -1;
    QElapsedTimer quiet;
    quiet.start();
    const bool settled = test::waitUntil(
        [&] {
            const double cpu = watch.cpuSeconds();
            if (cpu != lastCpu || balance.pendingOutput() > 0 || reads.queued() > 0) {
                lastCpu = cpu;
                quiet.restart();
            }
            return quiet.elapsed() >= kPrefillQuietMs;
        },
        kPrefillTimeoutMs);
    bench::printFigure(QStringLiteral("prefill: lines in the pane before the measured ones"),
                       lines, QString());
    bench::printFigure(QStringLiteral("prefill: seconds until the program went quiet"),
                       static_cast<double>(wall.elapsed()) / 1000.0, QStringLiteral("s"));
    return settled;
}

// One run of the program: a quiet spell, then the lines. Nothing when it could not be measured.
std::optional<Figures> measure(const Options &options, const QString &executable, bool forward,
                               e2e::KeyRecorder &window)
{
    auto balance = test::makeBalance();
    Program program;
    QString error;
    if (!program.start(executable, balance->slavePath(), forward, &error)) {
        bench::printNote(QStringLiteral("bench_steady: ") + error);
        return std::nullopt;
    }
    window.clear();
    if (!e2e::focus(window)) {
        bench::printNote(QStringLiteral("bench_steady: the bench's window did not get the focus"));
        return std::nullopt;
    }
    pumpFor(kSettleMs);
    ProcessWatch watch(program.pid());
    ReadWatch reads(balance->slavePath(), program.pid());

    bench::printNote(QStringLiteral("%1, Forward %2: pid %3 on %4")
                         .arg(QFileInfo(executable).fileName(),
                              forward ? QStringLiteral("on (typing into the bench's window)")
                                      : QStringLiteral("off"))
                         .arg(program.pid())
                         .arg(balance->slavePath()));
    if (options.prefill > 0 && !prefill(*balance, reads, watch, options.prefill)) {
        bench::printNote(QStringLiteral("bench_steady: the program did not take the prefill"));
        return std::nullopt;
    }

    // Idle: the port open, nothing arriving.
    if (options.idleSeconds > 0) {
        ThreadLedger idle;
        idle.start(watch.threads());
        const double cpuBefore = watch.cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        pumpFor(static_cast<int>(options.idleSeconds * 1000));
        idle.update(watch.threads());
        const double wallSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        const double cpu = watch.cpuSeconds() - cpuBefore;
        bench::printFigure(QStringLiteral("idle: CPU"), cpu * 1000.0, QStringLiteral("ms"));
        bench::printFigure(QStringLiteral("idle: wake-ups per second"),
                           static_cast<double>(idle.totalSwitches()) / wallSeconds, QString());
        printThreads(idle, wallSeconds);
    }

    // The lines, at a steady rate; the threads looked at once a second.
    const int lines = static_cast<int>(options.seconds * options.rate);
    const auto intervalMs = static_cast<int>(1000.0 / options.rate);
    const int warmUpLines = static_cast<int>(options.warmUpSeconds * options.rate);
    for (int i = 0; i < warmUpLines; ++i) {
        balance->send(sim::BalanceModel::weightLine(balance->model().nextWeight()));
        pumpFor(intervalMs);
    }
    if (forward)
        test::waitUntil([&] { return window.typed.count(QLatin1Char('\n')) >= warmUpLines; },
                        kDrainTimeoutMs);
    window.clear();
    ThreadLedger ledger;
    ledger.start(watch.threads());
    const double cpuBefore = watch.cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    int sent = 0;
    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    feed.setInterval(intervalMs);
    // The program's CPU just before each line: what it used since the line before (long handled
    // by then) is that line's cost. On a virtual machine a line now and then costs many times
    // the rest (the host took the processor meanwhile, and the guest counts that as running):
    // the median shows what a line costs, the mean what the lines cost together.
    std::vector<double> perLineMs;
    perLineMs.reserve(static_cast<size_t>(lines));
    std::vector<double> readMs;
    readMs.reserve(static_cast<size_t>(lines));
    double lastCpu = cpuBefore;
    QObject::connect(&feed, &QTimer::timeout, [&] {
        if (sent < lines) {
            if (sent > 0) {
                const double now = watch.cpuSeconds();
                perLineMs.push_back((now - lastCpu) * 1000.0);
                lastCpu = now;
            }
            const QByteArray line = sim::BalanceModel::weightLine(balance->model().nextWeight());
            const qint64 readBefore = reads.bytesRead();
            QElapsedTimer sentAt;
            sentAt.start();
            balance->send(line);
            readMs.push_back(reads.latencyMs(sentAt, readBefore, line.size()));
            ++sent;
        }
    });
    QTimer look;
    look.setInterval(kSampleMs);
    QObject::connect(&look, &QTimer::timeout, [&] { ledger.update(watch.threads()); });
    feed.start();
    look.start();
    // One interval after the last line: its handling belongs to the run.
    test::waitUntil([&] { return sent >= lines && wall.elapsed() >= (lines + 1) * intervalMs; },
                    static_cast<int>(options.seconds * 1000) + kDrainTimeoutMs);
    feed.stop();
    look.stop();
    ledger.update(watch.threads());
    const double cpu = watch.cpuSeconds() - cpuBefore;
    perLineMs.push_back((cpuBefore + cpu - lastCpu) * 1000.0);
    const double wallSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    if (forward)
        test::waitUntil([&] { return window.typed.count(QLatin1Char('\n')) >= sent; },
                        kDrainTimeoutMs);
    const auto typed = window.typed.count(QLatin1Char('\n'));

    bench::printFigure(QStringLiteral("lines sent"), sent, QString());
    bench::printFigure(QStringLiteral("lines typed into the bench's window"),
                       static_cast<double>(typed), QString());
    bench::printFigure(QStringLiteral("CPU per line"), sent ? cpu * 1000.0 / sent : 0,
                       QStringLiteral("ms"), QStringLiteral("< 0.8 ms"));
    if (options.perLine) {
        QStringList each;
        for (const double ms : perLineMs)
            each << QString::number(ms, 'f', 3);
        bench::printNote(QStringLiteral("CPU of each line (ms): ") + each.join(QLatin1Char(' ')));
    }
    std::sort(perLineMs.begin(), perLineMs.end());
    const auto quantile = [&](double q) {
        return perLineMs.empty()
                   ? 0.0
                   : perLineMs[std::min(
                         perLineMs.size() - 1,
                         static_cast<size_t>(q * static_cast<double>(perLineMs.size())))];
    };
    bench::printFigure(QStringLiteral("  median line"), quantile(0.5), QStringLiteral("ms"));
    bench::printFigure(QStringLiteral("  line at the 90th percentile"), quantile(0.9),
                       QStringLiteral("ms"));
    Figures figures;
    figures.cpuPerLineMs = sent ? cpu * 1000.0 / sent : 0;
    figures.medianLineMs = quantile(0.5);
    figures.medianReadMs = bench::percentile(readMs, 0.5);
    figures.readP90Ms = bench::percentile(readMs, 0.9);
    bench::printFigure(QStringLiteral("read latency, median line"), figures.medianReadMs,
                       QStringLiteral("ms"));
    bench::printFigure(QStringLiteral("read latency, line at the 90th percentile"),
                       figures.readP90Ms, QStringLiteral("ms"));
    bench::printFigure(QStringLiteral("share of one core (wall clock)"), 100.0 * cpu / wallSeconds,
                       QStringLiteral("%"));
    bench::printFigure(QStringLiteral("wake-ups per second"),
                       static_cast<double>(ledger.totalSwitches()) / wallSeconds, QString(),
                       QStringLiteral("< 100"));
    bench::printFigure(QStringLiteral("  of which involuntary (preempted)"),
                       static_cast<double>(ledger.totalInvoluntary()) / wallSeconds, QString());
    printThreads(ledger, wallSeconds);
    if (!program.running()) {
        bench::printNote(QStringLiteral("bench_steady: the program ended during the run"));
        return std::nullopt;
    }
    return figures;
}

// Ours and the reference in turns, Forward off, and the medians of the rounds side by side.
bool compare(const Options &options, e2e::KeyRecorder &window)
{
    std::vector<Figures> ours;
    std::vector<Figures> theirs;
    for (int round = 1; round <= options.rounds; ++round) {
        bench::printNote(QStringLiteral("-- round %1 of %2").arg(round).arg(options.rounds));
        if (const auto f = measure(options, options.program, false, window))
            ours.push_back(*f);
        if (const auto f = measure(options, options.reference, false, window))
            theirs.push_back(*f);
    }
    if (ours.empty() || theirs.empty())
        return false;
    const auto median = [](const std::vector<Figures> &runs, double Figures::*field) {
        std::vector<double> values;
        for (const Figures &f : runs)
            values.push_back(f.*field);
        return bench::percentile(values, 0.5);
    };
    bench::printNote(QStringLiteral("Medians of %1 and %2 rounds, %3 lines in the pane before: "
                                    "%4 | %5 | ratio")
                         .arg(ours.size())
                         .arg(theirs.size())
                         .arg(options.prefill)
                         .arg(QFileInfo(options.program).fileName(),
                              QFileInfo(options.reference).fileName()));
    const struct
    {
        const char *what;
        double Figures::*field;
    } rows[] = {{"CPU per line (ms)", &Figures::cpuPerLineMs},
                {"median line's CPU (ms)", &Figures::medianLineMs},
                {"read latency, median (ms)", &Figures::medianReadMs},
                {"read latency, 90th percentile (ms)", &Figures::readP90Ms}};
    for (const auto &row : rows) {
        const double a = median(ours, row.field);
        const double b = median(theirs, row.field);
        bench::printNote(QStringLiteral("  %1 %2 | %3 | %4")
                             .arg(QString::fromLatin1(row.what), -36)
                             .arg(a, 8, 'f', 3)
                             .arg(b, 8, 'f', 3)
                             .arg(b > 0 ? a / b : 0.0, 5, 'f', 2));
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    e2e::XServer server;
    QString error;
    if (!server.start(&error)) {
        bench::printNote(QStringLiteral("no X server: ") + error);
        return 1;
    }
    qputenv("DISPLAY", server.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The real program's CPU and wake-ups at a steady rate of weight lines"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("How long the lines come."),
                      QStringLiteral("N"), QString::number(kDefaultSeconds)});
    parser.addOption({QStringLiteral("rate"), QStringLiteral("Weight lines per second."),
                      QStringLiteral("N"), QString::number(kDefaultRate)});
    parser.addOption({QStringLiteral("idle"),
                      QStringLiteral("Seconds measured with nothing arriving, before the lines."),
                      QStringLiteral("N"), QString::number(kDefaultIdleSeconds)});
    parser.addOption({QStringLiteral("warm-up"),
                      QStringLiteral("Seconds of lines, not measured, before the measured ones."),
                      QStringLiteral("N"), QString::number(kDefaultWarmUpSeconds)});
    parser.addOption({QStringLiteral("forward"), QStringLiteral("Forward on, off or both."),
                      QStringLiteral("on|off|both"), QStringLiteral("both")});
    parser.addOption({QStringLiteral("program"), QStringLiteral("The program to measure."),
                      QStringLiteral("PATH"), QStringLiteral(REREZER_PROGRAM)});
    parser.addOption({QStringLiteral("per-line"),
                      QStringLiteral("Each line's CPU in milliseconds, in the order they came.")});
    parser.addOption({QStringLiteral("prefill"),
                      QStringLiteral("Lines sent at once before the measured ones."),
                      QStringLiteral("N"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("reference"),
                      QStringLiteral("Another program measured in turns with --program."),
                      QStringLiteral("PATH")});
    parser.addOption({QStringLiteral("rounds"),
                      QStringLiteral("Runs of each program with --reference."),
                      QStringLiteral("N"), QStringLiteral("3")});
    parser.process(app);

    Options options;
    options.program = parser.value(QStringLiteral("program"));
    options.seconds = bench::numberOption(parser, QStringLiteral("seconds"), kDefaultSeconds);
    options.rate = std::max(0.1, bench::numberOption(parser, QStringLiteral("rate"), kDefaultRate));
    options.idleSeconds = bench::numberOption(parser, QStringLiteral("idle"), kDefaultIdleSeconds);
    options.warmUpSeconds =
        bench::numberOption(parser, QStringLiteral("warm-up"), kDefaultWarmUpSeconds);
    options.perLine = parser.isSet(QStringLiteral("per-line"));
    options.prefill =
        static_cast<int>(bench::numberOption(parser, QStringLiteral("prefill"), 0));
    options.reference = parser.value(QStringLiteral("reference"));
    options.rounds =
        std::max(1, static_cast<int>(bench::numberOption(parser, QStringLiteral("rounds"), 3)));
    const QString forward = parser.value(QStringLiteral("forward"));
    std::vector<bool> runs;
    if (forward != QLatin1String("off"))
        runs.push_back(true);
    if (forward != QLatin1String("on"))
        runs.push_back(false);

    if (!e2e::runTool(QStringLiteral("setxkbmap"),
                      {QStringLiteral("-layout"), QStringLiteral("us")}))
        return 1;
    e2e::KeyRecorder window;
    window.show();
    bench::printNote(QStringLiteral("bench_steady: %1 under Xvfb %2, %3 weight lines per second "
                                    "for %4 s over a pseudo-terminal at 9600 baud")
                         .arg(options.program, server.display())
                         .arg(options.rate)
                         .arg(options.seconds));
    if (!options.reference.isEmpty())
        return compare(options, window) ? 0 : 1;
    bool ok = true;
    for (const bool on : runs)
        ok = measure(options, options.program, on, window).has_value() && ok;
    return ok ? 0 : 1;
}
