// SPDX-License-Identifier: MIT

#include "sim/balancemodel.h"

#include "core/c161protocol.h"

#include <algorithm>

namespace rz::sim {

namespace {
// The print command: the balance answers with the weight it shows.
constexpr char kPrintCommand[] = "PRT";
// Reads the main board's identity, three characters told as six hex digits.
constexpr char kReadIdentity[] = "READE3F0";
// Asks the add-on board for its identity, three characters.
constexpr char kAddOnIdentity[] = "^CID";
// Send the main board and the add-on board into their download modes.
constexpr char kMainDownload[] = "DOWNLOAD";
constexpr char kAddOnDownload[] = "^DOWNLOAD";
// The size command of each board, then the padded size in hex digits.
constexpr char kMainSizeCommand[] = "WFADDR 0 ";
constexpr char kAddOnSizeCommand[] = "^WFADDR 0 ";
// The answer to a size command the board takes.
constexpr char kWriteOk[] = "WRITE OK\r\n";
// The last of the closing commands of both downloads: the board goes back to normal use (the
// "OFF" and "@N" before it are taken and change nothing here).
constexpr char kDownloadOff[] = "^OFF";
// How long a board takes to switch its line to another mode's settings: the rest of the line
// end of the command that asked for it still comes at the old ones.
constexpr qint64 kModeSwitchMs = 5;
// Largest step of the drift between two readings, in grams.
constexpr double kDriftStep = 0.002;
// Line settings of both C51 downloads.
constexpr int kC51Baud = 19200;
// Line settings of the C161 bootstrap loader.
constexpr int kC161LoaderBaud = 57600;
// A C161 balance told to download restarts through its watchdog: its loader listens this much
// later.
constexpr qint64 kC161WatchdogMs = 300;
// What the C161 firmware says before its watchdog restarts it.
constexpr char kC161Restarting[] = "RESTART\r\n";
// The C161 loader's acknowledgement of 64 KiB programmed (that of the bootstrap code is an option).
constexpr char kProgramAck[] = "P";
} // namespace

BalanceModel::BalanceModel(Options options, qint64 nowMs)
    : m_options(std::move(options)), m_weight(m_options.startWeight), m_random(m_options.seed)
{
    if (m_options.c161 == C161::Loader) {
        m_mode = Mode::C161Loader;
        return;
    }
    if (m_options.mute)
        return;
    if (!m_options.sendOnce.isEmpty())
        m_pending.push_back({nowMs, m_options.sendOnce});
    if (!m_options.silent && m_options.weightIntervalMs > 0)
        m_nextWeightMs = nowMs + m_options.weightIntervalMs;
}

PortSettings BalanceModel::c51DownloadLine()
{
    PortSettings line;
    line.baud = kC51Baud;
    line.parity = PortSettings::Parity::None;
    line.dataBits = 8;
    line.stopBits = PortSettings::StopBits::One;
    return line;
}

PortSettings BalanceModel::c161LoaderLine()
{
    PortSettings line = c51DownloadLine();
    line.baud = kC161LoaderBaud;
    return line;
}

std::optional<PortSettings> BalanceModel::line() const
{
    switch (m_mode) {
    case Mode::Normal:
        return m_options.line;
    case Mode::C51Main:
    case Mode::C51AddOn:
        return c51DownloadLine();
    case Mode::C161Loader:
        return c161LoaderLine();
    }
    return m_options.line;
}

QByteArray BalanceModel::weightLine(double grams)
{
    return QByteArray::number(grams, 'f', 3).rightJustified(9, ' ') + " g\r\n";
}

double BalanceModel::nextWeight()
{
    // A small linear congruential generator keeps the drift the same from run to run.
    m_random = m_random * 1664525u + 1013904223u;
    const int step = static_cast<int>((m_random >> 16) % 3) - 1; // -1, 0 or +1
    m_weight += step * kDriftStep;
    return m_weight;
}

char BalanceModel::garbled(char byte)
{
    // Bit patterns read at the wrong speed or framing: high bytes only.
    const auto b = static_cast<unsigned char>(byte);
    return static_cast<char>(0x80 | ((b * 37u + 11u) & 0x7F));
}

void BalanceModel::receive(const QByteArray &bytes, qint64 nowMs)
{
    for (const char c : bytes)
        receiveByte(c, nowMs);
}

void BalanceModel::receiveByte(char byte, qint64 nowMs)
{
    switchModeIfDue(nowMs);
    if (m_skipLf) {
        m_skipLf = false;
        if (byte == '\n')
            return;
    }
    switch (m_mode) {
    case Mode::Normal:
        commandByte(byte, nowMs);
        return;
    case Mode::C51Main:
    case Mode::C51AddOn:
        if (m_c51Left > 0)
            c51DataByte(byte, nowMs);
        else
            commandByte(byte, nowMs);
        return;
    case Mode::C161Loader:
        c161LoaderByte(byte, nowMs);
        return;
    }
}

void BalanceModel::commandByte(char byte, qint64 nowMs)
{
    if (byte == '\r' || byte == '\n') {
        const QByteArray command = m_commandLine;
        m_commandLine.clear();
        m_skipLf = byte == '\r';
        if (!command.isEmpty())
            handleCommand(command, nowMs);
    } else if (m_commandLine.size() < kMaxCommandLength) {
        m_commandLine.append(byte);
    }
}

void BalanceModel::answer(const QByteArray &bytes, qint64 nowMs)
{
    if (!m_options.mute)
        m_pending.push_back({nowMs + m_options.answerDelayMs, bytes});
}

void BalanceModel::enterMode(Mode mode, qint64 nowMs)
{
    m_nextMode = mode;
    m_modeSwitchMs = nowMs + kModeSwitchMs;
}

void BalanceModel::switchModeIfDue(qint64 nowMs)
{
    if (m_modeSwitchMs < 0 || m_modeSwitchMs > nowMs)
        return;
    const qint64 at = m_modeSwitchMs;
    m_modeSwitchMs = -1;
    m_mode = m_nextMode;
    m_commandLine.clear();
    m_c51Left = 0;
    if (m_mode == Mode::C161Loader) {
        // The loader starts afresh; its bytes are binary, no line ends among them.
        m_skipLf = false;
        m_loaderPhase = LoaderPhase::Sync;
        m_c161Bootcode.clear();
        m_c161Header.clear();
        m_c161Announced = -1;
        m_c161Data.clear();
        m_c161Sum = 0;
    }
    // Weights come in normal use only.
    m_nextWeightMs = -1;
    if (m_mode == Mode::Normal && !m_options.mute && !m_options.silent &&
        m_options.weightIntervalMs > 0)
        m_nextWeightMs = at + m_options.weightIntervalMs;
}

void BalanceModel::handleCommand(const QByteArray &command, qint64 nowMs)
{
    ++m_commandsReceived;
    m_commands.append({nowMs, m_mode, command});
    switch (m_mode) {
    case Mode::Normal:
        handleNormal(command, nowMs);
        return;
    case Mode::C51Main:
    case Mode::C51AddOn:
        handleC51(command, nowMs);
        return;
    case Mode::C161Loader:
        return; // takes no commands
    }
}

void BalanceModel::handleNormal(const QByteArray &command, qint64 nowMs)
{
    const QByteArray upper = command.trimmed().toUpper();
    if (upper == kPrintCommand) {
        answer(weightLine(nextWeight()), nowMs);
    } else if (command == kReadIdentity) {
        answer(m_options.identity.toHex().toUpper() + "\r\n", nowMs);
    } else if (command == kAddOnIdentity) {
        answer(m_options.addOnIdentity + "\r\n", nowMs);
    } else if (command == kMainDownload && m_options.c161 == C161::Firmware) {
        answer(kC161Restarting, nowMs);
        enterMode(Mode::C161Loader, nowMs + kC161WatchdogMs);
    } else if (command == kMainDownload) {
        enterMode(Mode::C51Main, nowMs);
    } else if (command == kAddOnDownload) {
        enterMode(Mode::C51AddOn, nowMs);
    }
}

void BalanceModel::handleC51(const QByteArray &command, qint64 nowMs)
{
    const bool main = m_mode == Mode::C51Main;
    const QByteArray sizeCommand = main ? kMainSizeCommand : kAddOnSizeCommand;
    if (command.startsWith(sizeCommand)) {
        if (m_options.noWriteOk)
            return;
        bool ok = false;
        const qint64 size = command.mid(sizeCommand.size()).toLongLong(&ok, 16);
        if (!ok || size < 0)
            return;
        m_c51Announced = size;
        m_c51Left = size;
        m_c51Data.clear();
        m_c51Sum = 0;
        answer(kWriteOk, nowMs);
        if (size == 0)
            c51DataByte(0, nowMs); // nothing to take: the checksum follows at once
        return;
    }
    if (command == kDownloadOff)
        enterMode(Mode::Normal, nowMs);
}

void BalanceModel::c51DataByte(char byte, qint64 nowMs)
{
    if (m_c51Left > 0) {
        m_c51Data.append(byte);
        m_c51Sum += static_cast<unsigned char>(byte);
        --m_c51Left;
    }
    if (m_c51Left > 0)
        return;
    tellChecksum(m_c51Sum, nowMs);
}

void BalanceModel::tellChecksum(quint32 sum, qint64 nowMs)
{
    quint32 told = sum & 0xFFFF;
    if (m_options.wrongChecksum)
        told = (told + 1) & 0xFFFF;
    QByteArray text = "CHK " + QByteArray::number(told, 16).rightJustified(4, '0').toUpper();
    if (m_options.lowerCaseChecksum)
        text = text.toLower();
    answer(text + "\r\n", nowMs);
}

void BalanceModel::c161LoaderByte(char byte, qint64 nowMs)
{
    switch (m_loaderPhase) {
    case LoaderPhase::Sync:
        // Until the bootstrap code begins, each zero byte asks for the sync byte; the code is
        // what follows from the first byte that is not zero.
        if (byte == kC161SyncRequest) {
            if (!m_options.loaderMute) {
                ++m_c161Syncs;
                answer(QByteArray(1, kC161SyncByte), nowMs);
            }
            return;
        }
        if (m_c161Syncs == 0)
            return; // not yet woken: the loader has not answered anybody
        m_loaderPhase = LoaderPhase::Bootcode;
        [[fallthrough]];
    case LoaderPhase::Bootcode:
        m_c161Bootcode.append(byte);
        if (m_c161Bootcode.size() < m_options.bootcodeLength)
            return;
        // The bootstrap code runs: it says so and waits for the size.
        m_loaderPhase = LoaderPhase::Header;
        if (!m_options.noBootAck)
            answer(m_options.bootAck, nowMs);
        return;
    case LoaderPhase::Header:
        m_c161Header.append(byte);
        if (m_c161Header.size() < 4)
            return;
        m_c161Announced = c161SizeFromHeader(m_c161Header);
        m_loaderPhase = LoaderPhase::Program;
        if (!m_options.noSizeReply)
            answer(c161SizeReply(static_cast<quint32>(m_c161Announced)), nowMs);
        if (m_c161Announced == 0) {
            m_loaderPhase = LoaderPhase::Done;
            tellChecksum(0, nowMs);
        }
        return;
    case LoaderPhase::Program:
        m_c161Data.append(byte);
        m_c161Sum += static_cast<unsigned char>(byte);
        if (m_c161Data.size() % kC161AckInterval == 0 && !m_options.noProgramAck)
            answer(kProgramAck, nowMs);
        if (m_c161Data.size() == m_c161Announced) {
            m_loaderPhase = LoaderPhase::Done;
            tellChecksum(m_c161Sum, nowMs);
        }
        return;
    case LoaderPhase::Done:
        return; // the new firmware starts when the balance is switched off and on
    }
}

QByteArray BalanceModel::takeOutput(qint64 nowMs)
{
    switchModeIfDue(nowMs);
    QByteArray out;
    while (m_nextWeightMs >= 0 && m_nextWeightMs <= nowMs) {
        m_pending.push_back({m_nextWeightMs, weightLine(nextWeight())});
        m_nextWeightMs += m_options.weightIntervalMs;
    }
    std::stable_sort(m_pending.begin(), m_pending.end(),
                     [](const Pending &a, const Pending &b) { return a.dueMs < b.dueMs; });
    while (!m_pending.empty() && m_pending.front().dueMs <= nowMs) {
        out.append(m_pending.front().bytes);
        m_pending.pop_front();
    }
    return out;
}

qint64 BalanceModel::nextDueMs() const
{
    qint64 next = m_nextWeightMs;
    if (m_modeSwitchMs >= 0 && (next < 0 || m_modeSwitchMs < next))
        next = m_modeSwitchMs;
    for (const Pending &p : m_pending)
        if (next < 0 || p.dueMs < next)
            next = p.dueMs;
    return next;
}

} // namespace rz::sim
