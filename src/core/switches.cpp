// SPDX-License-Identifier: MIT

#include "core/switches.h"

#include <QLocale>
#include <climits>
#include <cmath>

namespace rz {

namespace {
// A value ends this many characters before the "<" of the next switch: that switch's letter and
// the blank between the two.
constexpr qsizetype kNextSwitchOverhang = 2;
// What GetSwitch gives for a switch written with no value.
const QString kEmptyValue = QStringLiteral("empty");

// What no switch stands for: the value goes to the request's field.
const QString kNoSwitch;

// One long option and how translateArguments turns it into a switch: the marker it stands for,
// whether a value follows, and, for an option with no switch, the SwitchRequest field that gets
// its value.
struct LongOption
{
    const char *name;
    // Refers to one of the marker constants; it is kNoSwitch for the option whose value fills a
    // field instead.
    const QString &marker;
    bool takesValue;
    // A pointer to member, set only for --typing-log in the table, so that option's value goes
    // straight into the request rather than onto the joined command line.
    QString SwitchRequest::*field = nullptr;
};

const LongOption kLongOptions[] = {
    {"--response-file", kSwitchResponseFile, true},
    {"--autolog", kSwitchAutolog, true},
    {"--forward", kSwitchForward, false},
    {"--exit-after-idle", kSwitchExitAfterIdle, true},
    {"--command", kSwitchCommand, true},
    {"--delay", kSwitchDelay, true},
    {"--program", kSwitchProgram, true},
    {"--exit-after", kSwitchExitAfter, true},
    {"--typing-log", kNoSwitch, true, &SwitchRequest::typingLog},
};

// A linear search by exact, case-sensitive name, with any "=value" already cut off; it gives
// nullptr for an option not in the table.
const LongOption *findLongOption(const QString &name)
{
    for (const LongOption &option : kLongOptions)
        if (name == QLatin1String(option.name))
            return &option;
    return nullptr;
}

// What --help says of the case of values, for the system the program runs on.
const QString kValuesUpperCase =
    QStringLiteral("The letter of a switch may be written in lower case. All values but that of\n"
                   "C< are taken in upper case, file and folder names too.\n"
                   "A switch without a value gets the value EMPTY.\n");
// switchesHelp picks this note or the one above according to kUpperCaseSwitchValues.
const QString kValuesKeepCase =
    QStringLiteral("The letter of a switch may be written in lower case; values keep the case\n"
                   "they are given in, file and folder names too.\n"
                   "A switch without a value gets the value empty.\n");

// Builds a Fail request that carries only the error, so commandLine, start and typingLog keep
// their empty defaults.
SwitchRequest failure(const QString &error)
{
    SwitchRequest request;
    request.action = SwitchRequest::Action::Fail;
    request.error = error;
    return request;
}
} // namespace

QString GetSwitch(const QString &commandLine, const QString &marker, bool upper)
{
    QString result;
    // The first match counts, even inside a longer marker. Looking for "E<" in "E<R5000 E<100"
    // hits position 0 and gives "R5000", so unusedSwitchValues checks E< only when E<R is absent.
    const qsizetype p = commandLine.indexOf(marker, 0, Qt::CaseInsensitive);
    if (p >= 0) {
        result = commandLine.mid(p + marker.size());
        // The first later "<" is taken as the next switch's. For "R<LOG.TXT C<PRT" the rest after
        // "R<" is "LOG.TXT C<PRT", with "<" at 9, so keep is 7 and the value is "LOG.TXT".
        const qsizetype q = result.indexOf(QLatin1Char('<'));
        if (q >= 0) {
            const qsizetype keep = q - kNextSwitchOverhang;
            // keep is negative when "<" comes within two characters, as in "F<C<PRT" (rest
            // "C<PRT", "<" at 1). There is no blank to cut, so an empty string makes the switch
            // look absent.
            if (keep < 0)
                return QString();
            result.truncate(keep);
        }
        // For "F< R<X" the rest is " R<X", "<" is at 2 and keep is 0, so the empty value becomes
        // "empty". This lets callers tell a switch given without a value from one that is absent.
        if (result.isEmpty())
            result = kEmptyValue;
    }
    // Upper-casing comes after the cut and the "empty" substitution, so "empty" becomes "EMPTY"
    // and an absent switch stays an empty string.
    return upper ? result.toUpper() : result;
}

std::optional<int> switchMilliseconds(const QString &value)
{
    bool ok = false;
    // The C locale makes "." the decimal point whatever the system's locale, so "1.5" parses
    // everywhere; trimming lets " 500 " pass.
    const double number = QLocale::c().toDouble(value.trimmed(), &ok);
    // Infinity and NaN are refused here; a finite value that is too large is refused by the range
    // check below.
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    const double rounded = std::round(number);
    // The range is checked on the double before the cast, since converting an out-of-range double
    // to int is undefined; 3e9 gives nothing.
    if (rounded < INT_MIN || rounded > INT_MAX)
        return std::nullopt;
    return static_cast<int>(rounded);
}

// Builds one line per timing value that start-up would not use, reading each value exactly as
// GetSwitch gives it.
QStringList unusedSwitchValues(const QString &commandLine, bool upper)
{
    QStringList lines;
    const auto check = [&](const QString &marker, const QString &value, const QString &effect) {
        if (value.isEmpty())
            return; // not given
        // A usable value rounds to a whole number at 0 or above: "-0.4" rounds to 0 and passes,
        // while "-1" is reported.
        if (const auto ms = switchMilliseconds(value); ms && *ms >= 0)
            return;
        // The look-up says "empty" for a switch given without a value.
        if (value.compare(QLatin1String("empty"), Qt::CaseInsensitive) == 0)
            lines.append(QStringLiteral("%1: no number of milliseconds; %2").arg(marker, effect));
        else
            lines.append(QStringLiteral("%1%2: not a number of milliseconds; %3")
                             .arg(marker, value, effect));
    };
    const QString neverEnds = QStringLiteral("the run does not end by itself");
    // A< counts as given whatever its value, "empty" included; it only changes what an unusable
    // E<R is said to mean.
    const bool autolog = !GetSwitch(commandLine, kSwitchAutolog, upper).isEmpty();
    const QString idle = GetSwitch(commandLine, kSwitchExitAfterIdle, upper);
    // The effect text depends on A<. With it, the line says when the first log follows; without
    // it, the line says the run never ends by itself.
    check(kSwitchExitAfterIdle, idle,
          autolog ? QStringLiteral("the first log follows 2000 ms after the last line end")
                  : neverEnds);
    // D< is checked only when C< is present, since there is otherwise no command to delay.
    if (!GetSwitch(commandLine, kSwitchCommand, false).isEmpty())
        check(kSwitchDelay, GetSwitch(commandLine, kSwitchDelay, upper),
              QStringLiteral("the command is sent without a delay"));
    // "E<" counts only where neither "A<" nor "E<R" is given.
    if (!autolog && idle.isEmpty())
        check(kSwitchExitAfter, GetSwitch(commandLine, kSwitchExitAfter, upper), neverEnds);
    // Empty for a line such as "R<LOG.TXT E<R5000 C<PRT": E<R is usable, D< is absent, and E< is
    // skipped because E<R is given.
    return lines;
}

// Each field comes from one GetSwitch call on the same line, so it holds exactly what the look-up
// gives: an empty string when the switch is absent, and "empty" or "EMPTY" when it has no value.
StartRequest readStartRequest(const QString &commandLine, bool upper)
{
    StartRequest start;
    start.responseFile = GetSwitch(commandLine, kSwitchResponseFile, upper);
    start.autologPrefix = GetSwitch(commandLine, kSwitchAutolog, upper);
    // Any value switches forwarding on, because only an absent switch gives an empty string.
    start.forward = !GetSwitch(commandLine, kSwitchForward, upper).isEmpty();
    start.exitAfterIdle = GetSwitch(commandLine, kSwitchExitAfterIdle, upper);
    // Always read with upper false, so the command sent to the balance keeps its case whatever
    // kUpperCaseSwitchValues says.
    start.command = GetSwitch(commandLine, kSwitchCommand, false);
    start.delay = GetSwitch(commandLine, kSwitchDelay, upper);
    start.programFile = GetSwitch(commandLine, kSwitchProgram, upper);
    // Read unconditionally. When E<R comes first on the line this holds its value with the "R" in
    // front: "E<R5000" gives "R5000".
    start.exitAfter = GetSwitch(commandLine, kSwitchExitAfter, upper);
    // Worked out from the same line and the same upper, so its messages agree with the fields
    // above.
    start.unusedValues = unusedSwitchValues(commandLine, upper);
    return start;
}

// Works in two passes. The first only looks for the options that end parsing; the second turns
// options into switches and can fail on the first bad option.
SwitchRequest translateArguments(const QStringList &arguments)
{
    SwitchRequest request;
    for (const QString &argument : arguments) {
        // Checked before anything is parsed, so "--bogus --help" shows help, and so does
        // "--command --help", even though --help would otherwise be taken as the command.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            request.action = SwitchRequest::Action::Help;
            return request;
        }
        if (argument == QLatin1String("--version")) {
            request.action = SwitchRequest::Action::Version;
            return request;
        }
    }
    // Only an argument that is exactly --print counts. It wins over every switch and option except
    // --help and --version, and over any error the second pass would find.
    if (arguments.contains(QLatin1String("--print"))) {
        request.action = SwitchRequest::Action::Print;
        return request;
    }

    QStringList switches;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Anything not starting with "--" passes through as a switch exactly as written, for
        // example "R<LOG.TXT".
        if (!argument.startsWith(QLatin1String("--"))) {
            switches.append(argument);
            continue;
        }
        // The name ends at the first "=", so "--command=A=B" gives the name --command and the
        // value "A=B".
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? argument : argument.left(equals);
        const LongOption *option = findLongOption(name);
        if (!option)
            return failure(QStringLiteral("unknown option %1").arg(name));
        // An option without a value, such as --forward, fails when written with "=" and otherwise
        // becomes the bare marker "F<", which GetSwitch later reads as "empty".
        if (!option->takesValue) {
            if (equals >= 0)
                return failure(QStringLiteral("%1 takes no value").arg(name));
            switches.append(option->marker);
            continue;
        }
        QString value;
        if (equals >= 0) {
            value = argument.mid(equals + 1);
        } else {
            // As the last argument, an option that needs a value fails.
            if (i + 1 >= arguments.size())
                return failure(QStringLiteral("%1 needs a value").arg(name));
            // The next argument is taken as the value whatever it looks like: "--command
            // --forward" gives the command "--forward". The ++i then skips it in the loop.
            value = arguments.at(++i);
        }
        // The only option with a field is --typing-log, whose value must not be empty.
        if (option->field) {
            // Kept whole and in its case: it never goes through the switch look-up.
            if (value.isEmpty())
                return failure(QStringLiteral("%1 needs a value").arg(name));
            // Assigns through the pointer to member; a later --typing-log overwrites an earlier
            // one.
            request.*(option->field) = value;
            continue;
        }
        // A "<" would end the value early, where the next switch is looked for.
        if (value.contains(QLatin1Char('<')))
            return failure(QStringLiteral("the value of %1 cannot hold \"<\"").arg(name));
        // Marker and value are joined with no blank: --response-file=LOG.TXT becomes "R<LOG.TXT".
        // An empty value such as "--autolog=" gives a bare "A<", which reads as "empty".
        switches.append(option->marker + value);
    }
    // Switches and translated options keep their argument order, which matters because GetSwitch
    // takes the first occurrence.
    request.commandLine = switches.join(QLatin1Char(' '));
    // Start-up values are read with the build's case rule, while commandLine keeps the joined line
    // as given.
    request.start = readStartRequest(request.commandLine, kUpperCaseSwitchValues);
    return request;
}

QString switchesHelp(const QString &programName)
{
    // arg fills every %1 with the program name and puts the case note chosen by
    // kUpperCaseSwitchValues at %2.
    return QStringLiteral(
               "Usage: %1 [SWITCH]... [OPTION]...\n"
               "Links a PC with a laboratory balance over a serial port. Received weights are\n"
               "typed into the focused application; switches drive unattended runs.\n"
               "\n"
               "Switches: one letter and \"<\" with the value right after it, separated by\n"
               "single blanks. Shells read \"<\" as redirection, so quote them:\n"
               "  R<FILE      keep the received text in FILE, written when the exit timer fires\n"
               "  A<PREFIX    write each burst of lines to PREFIX, the date and time and "
               "\".txt\",\n"
               "              two seconds after the burst's last line; keep running\n"
               "  F<          type received weights into the focused application, this run only\n"
               "  E<RMS       end MS milliseconds after the last received line end\n"
               "  C<COMMAND   send COMMAND and CR LF to the balance at start; \\r inside it\n"
               "              separates two commands\n"
               "  D<MS        wait MS milliseconds before sending the C< command\n"
               "  P<FILE      download the program FILE into the balance at start; one line\n"
               "              on the error channel tells how it ended\n"
               "  E<MS        end MS milliseconds after start (not with A< or E<R)\n"
               "%2"
               "\n"
               "Options, the same without quoting:\n"
               "  --response-file=FILE    R<FILE\n"
               "  --autolog=PREFIX        A<PREFIX\n"
               "  --forward               F<\n"
               "  --exit-after-idle=MS    E<RMS\n"
               "  --command=COMMAND       C<COMMAND\n"
               "  --delay=MS              D<MS\n"
               "  --program=FILE          P<FILE\n"
               "  --exit-after=MS         E<MS\n"
               "  --typing-log=FILE       record every weight typed in FILE (CSV), this run "
               "only\n"
               "      --print             make the running Rerezer send the print command,\n"
               "                          as F12 does (bind it to a key where the desktop\n"
               "                          lets no program catch F12), and end\n"
               "  -h, --help              show this help and end\n"
               "      --version           show the version and end\n"
               "\n"
               "Port N's device is the key ComN of the settings' section [Ports]. The value\n"
               "simulated puts a simulated balance there: it sends a weight when asked (F12,\n"
               "or PRT from the command pane); simulated:interval=MS also sends one every MS\n"
               "milliseconds.\n"
               "\n"
               "Example: ask the balance to print, keep what it sends in LOG.TXT and end five\n"
               "seconds after the last line:\n"
               "  %1 'R<LOG.TXT' 'E<R5000' 'C<PRT'\n"
               "  %1 --response-file=LOG.TXT --exit-after-idle=5000 --command=PRT\n")
        .arg(programName, kUpperCaseSwitchValues ? kValuesUpperCase : kValuesKeepCase);
}

} // namespace rz
