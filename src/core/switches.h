// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace rz {

// Switches of the command line: one letter and "<" (or "E<R"), the value right after it, switches
// separated by single blanks, e.g. R<C:\DATA\LOG.TXT E<R5000 C<PRT.
inline const QString kSwitchResponseFile = QStringLiteral("R<");   // response file
inline const QString kSwitchAutolog = QStringLiteral("A<");        // prefix of dated log files
inline const QString kSwitchForward = QStringLiteral("F<");        // forwarding on for this run
inline const QString kSwitchExitAfterIdle = QStringLiteral("E<R"); // ms after the last line end
inline const QString kSwitchCommand = QStringLiteral("C<");        // command sent at start
inline const QString kSwitchDelay = QStringLiteral("D<");          // ms before that command
inline const QString kSwitchProgram = QStringLiteral("P<");        // program file to download
inline const QString kSwitchExitAfter = QStringLiteral("E<");      // ms after start

// Whether switch values (all but that of C<) are taken in upper case. Upper-casing suits a system
// whose file names ignore case; where case matters ("/home/lab/log.txt"), a value keeps the case
// it was given in. A value whose case matters beyond the file system is compared in upper case
// where it is used.
inline constexpr bool kUpperCaseSwitchValues = REREZER_FILE_NAMES_IGNORE_CASE;

// The value of a switch on the command line (the program's arguments joined by single blanks).
// The first occurrence counts, the marker in any case. Empty when the switch is absent; the word
// "empty" when it is given with no value; otherwise the value up to the blank before the next
// switch. upper converts the result to upper case ("EMPTY" too). When the next switch follows
// with neither blank nor value between, there is no value to cut: the switch counts as absent.
QString GetSwitch(const QString &commandLine, const QString &marker, bool upper);

// A switch value as whole milliseconds (blanks around it ignored, a fraction rounded); nothing
// when it is not a number or does not fit.
std::optional<int> switchMilliseconds(const QString &value);

// The values of a command line that switch nothing on: where start-up wants milliseconds ("E<R",
// "D<" with "C<", "E<" when it applies) and gets no number it can use (none, not a number, below
// 0), it leaves the timer or the delay off as it always has. One line each, saying what that
// means for the run; empty when every such value is usable.
QStringList unusedSwitchValues(const QString &commandLine, bool upper);

// What a run's switches ask of start-up, each read once from the command line: the values as
// GetSwitch gives them (empty when the switch is absent, "empty" when it has no value), so that
// start-up decides on them exactly as it would on the line itself.
struct StartRequest
{
    QString responseFile;  // R<
    QString autologPrefix; // A<
    bool forward = false;  // F< (any value, "empty" too)
    QString exitAfterIdle; // E<R, milliseconds after the last line end
    QString command;       // C<, in the case given
    QString delay;         // D<, milliseconds before the command
    QString programFile;   // P<
    QString exitAfter;     // E<, milliseconds after start (read only without E<R)
    // What unusedSwitchValues says of the command line.
    QStringList unusedValues;
};

// Reads the switches of a command line (the arguments joined by single blanks) once; upper as
// for GetSwitch (the command keeps its case).
StartRequest readStartRequest(const QString &commandLine, bool upper);

// What the arguments ask for, once the conventional options are turned into switches.
struct SwitchRequest
{
    enum class Action { Run, Help, Version, Print, Fail };
    Action action = Action::Run;
    // The switches, joined by single blanks (Action::Run).
    QString commandLine;
    // What they ask of start-up (Action::Run).
    StartRequest start;
    // What was wrong (Action::Fail).
    QString error;
    // The typing log's file for this run (--typing-log), which also turns the log on; empty
    // when not given.
    QString typingLog;
};

// Turns the long options (--response-file=X, --autolog=X, --forward, --exit-after-idle=X,
// --command=X, --delay=X, --program=X, --exit-after=X; the value may also follow as the next
// argument) into the switches they stand for, in place, and joins everything with single blanks.
// --typing-log=X stands for no switch: its value goes to typingLog, kept as given.
// --help (-h) and --version win over everything else, then --print (the running program is to
// send the print command).
SwitchRequest translateArguments(const QStringList &arguments);

// What --help prints.
QString switchesHelp(const QString &programName);

} // namespace rz
