// SPDX-License-Identifier: MIT

#pragma once

#include "core/portsettings.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <deque>
#include <optional>

namespace rz::sim {

// A laboratory balance as seen from its serial line. In normal use it answers the print command
// with a weight line, with values that drift a little from one reading to the next (and, when
// asked to, also sends one at an interval, as a balance does in its continuous mode), tells its
// identity, and ignores what it does not know. Asked to, it goes into one of its download modes
// and takes new firmware. Time comes from the caller (milliseconds on any monotonic clock), so
// the same model runs in real time on a pseudo-terminal and on a virtual clock inside the
// program.
//
// The model also says which line settings it listens and talks at (line()); whoever carries its
// bytes garbles them when the other side uses different ones, as a real line does.
class BalanceModel
{
public:
    // What the balance is doing; each mode reads the bytes from the PC its own way.
    enum class Mode {
        Normal,     // weights, the print command, the identity queries
        C51Main,    // the main board takes new firmware (19200,N,8,1, no handshaking)
        C51AddOn,   // the add-on board takes new firmware (19200,N,8,1, RTS/CTS)
        C161Loader, // the C161 processor's bootstrap loader (57600,N,8,1)
    };

    // Whether the balance has a C161 processor, and what it runs when the line opens.
    enum class C161 {
        None,     // no C161: zero bytes and the restart commands mean nothing to it
        Loader,   // its bootstrap loader waits from the start
        Firmware, // it runs its firmware; the restart commands bring up the loader
    };

    struct Options
    {
        int weightIntervalMs = 0; // a weight every this many ms; 0: only when asked (PRT)
        bool silent = false;      // sends nothing by itself (still answers what it is asked)
        QByteArray sendOnce;      // bytes sent once, at the start
        quint32 seed = 12345;     // of the drift
        double startWeight = -12.345;
        // The balance's own line settings in normal use; none: whatever the PC uses.
        std::optional<PortSettings> line;
        // Told in hex digits in answer to "READE3F0" (the main board's identity)...
        QByteArray identity = "N12";
        // ...and as it is in answer to "^CID" (the add-on board's).
        QByteArray addOnIdentity = "R0X";
        // How long the balance takes to answer a command.
        qint64 answerDelayMs = 5;

        // Faults, as real ones look from the PC.
        bool mute = false;              // answers nothing at all (switched off, wrong cable)
        bool noWriteOk = false;         // ignores the size command of a download
        bool wrongChecksum = false;     // tells a checksum one off the bytes it took
        bool lowerCaseChecksum = false; // "chk 1a2b"

        // The C161 processor and its bootstrap loader.
        C161 c161 = C161::None;
        // Bytes of bootstrap code the loader takes before it runs them (its fixed length).
        int bootcodeLength = 32;
        bool loaderMute = false;   // the loader never answers a zero byte
        QByteArray bootAck = "S";  // said when the bootstrap code runs ("s", "ERR": faults)
        bool noBootAck = false;    // no "S" after the bootstrap code
        bool noSizeReply = false;  // no answer to the size header
        bool noProgramAck = false; // no "P" after each 64 KiB
    };

    // A command line the balance took, and the mode it was in when it came.
    struct Command
    {
        qint64 atMs;
        Mode mode;
        QByteArray text;
    };

    static constexpr int kMaxCommandLength = 256;

    explicit BalanceModel(Options options, qint64 nowMs = 0);

    // Bytes from the PC, as the balance's receiver makes them out.
    void receive(const QByteArray &bytes, qint64 nowMs);
    void receiveByte(char byte, qint64 nowMs);
    // Everything due by nowMs, removed from what the balance still has to send.
    QByteArray takeOutput(qint64 nowMs);
    // When the next bytes are due (or the balance's line changes); -1 when nothing is planned.
    qint64 nextDueMs() const;

    Mode mode() const { return m_mode; }
    // The line settings the balance uses now; none: whatever the PC uses.
    std::optional<PortSettings> line() const;
    // The line settings of both C51 downloads.
    static PortSettings c51DownloadLine();
    // The line settings of the C161 bootstrap loader.
    static PortSettings c161LoaderLine();

    // A weight line for a value, e.g. "  -12.345 g" CR LF.
    static QByteArray weightLine(double grams);
    // The weight the balance shows now (drifts with each reading).
    double nextWeight();
    // What a byte sent at other line settings than the receiver's arrives as: never a letter,
    // digit or line end, so it cannot make up a command.
    static char garbled(char byte);

    int commandsReceived() const { return m_commandsReceived; }
    const QList<Command> &commands() const { return m_commands; }
    // The last C51 download: the size announced (-1: none yet) and the bytes taken after it.
    qint64 c51Announced() const { return m_c51Announced; }
    const QByteArray &c51Data() const { return m_c51Data; }
    // The C161 loader: zero bytes answered with the sync byte, the bootstrap code taken, the size
    // announced (-1: none yet) and the program bytes taken after it.
    int c161SyncsAnswered() const { return m_c161Syncs; }
    const QByteArray &c161Bootcode() const { return m_c161Bootcode; }
    qint64 c161Announced() const { return m_c161Announced; }
    const QByteArray &c161Data() const { return m_c161Data; }

private:
    void commandByte(char byte, qint64 nowMs);
    void handleCommand(const QByteArray &command, qint64 nowMs);
    void handleNormal(const QByteArray &command, qint64 nowMs);
    void handleC51(const QByteArray &command, qint64 nowMs);
    void c51DataByte(char byte, qint64 nowMs);
    void c161LoaderByte(char byte, qint64 nowMs);
    void tellChecksum(quint32 sum, qint64 nowMs);
    void answer(const QByteArray &bytes, qint64 nowMs);
    // A command asks for another mode: it comes a moment later.
    void enterMode(Mode mode, qint64 nowMs);
    void switchModeIfDue(qint64 nowMs);

    struct Pending
    {
        qint64 dueMs;
        QByteArray bytes;
    };

    Options m_options;
    Mode m_mode = Mode::Normal;
    Mode m_nextMode = Mode::Normal;
    qint64 m_modeSwitchMs = -1;
    std::deque<Pending> m_pending;
    QByteArray m_commandLine;
    // A command line ended by CR: an LF right after it belongs to the same line end.
    bool m_skipLf = false;
    qint64 m_nextWeightMs = -1;
    double m_weight;
    quint32 m_random;
    int m_commandsReceived = 0;
    QList<Command> m_commands;
    qint64 m_c51Announced = -1;
    qint64 m_c51Left = 0; // bytes of firmware still to come
    QByteArray m_c51Data;
    quint32 m_c51Sum = 0;

    // Where the C161 loader is in its exchange.
    enum class LoaderPhase { Sync, Bootcode, Header, Program, Done };
    LoaderPhase m_loaderPhase = LoaderPhase::Sync;
    int m_c161Syncs = 0;
    QByteArray m_c161Bootcode;
    QByteArray m_c161Header;
    qint64 m_c161Announced = -1;
    QByteArray m_c161Data;
    quint32 m_c161Sum = 0;
};

} // namespace rz::sim
