// SPDX-License-Identifier: MIT

// The switch look-up, switch numbers and the long options that stand for switches.

#include "core/switches.h"

#include <QTest>

using namespace rz;

// Most checks are data-driven pairs. helpAndVersionWin has no table; it checks which action wins
// when several are asked for together.
class TestSwitches : public QObject
{
    Q_OBJECT
private slots:
    void lookUp_data();
    void lookUp();
    void milliseconds_data();
    void milliseconds();
    void unusedValues_data();
    void unusedValues();
    void longOptions_data();
    void longOptions();
    void startRequest_data();
    void startRequest();
    void typingLogOption_data();
    void typingLogOption();
    void refusedArguments_data();
    void refusedArguments();
    void helpAndVersionWin();
};

using Millis = std::optional<int>;
// The metatype declaration lets a QTest column hold std::optional<int>. An empty Millis means no
// usable number.
Q_DECLARE_METATYPE(Millis)

void TestSwitches::lookUp_data()
{
    // clang-format off
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("marker");
    // When upper is true, GetSwitch returns the value in upper case; false keeps it as written.
    QTest::addColumn<bool>("upper");
    QTest::addColumn<QString>("expected");

    // Three switches with a single blank between each, the usual form.
    const QString example = QStringLiteral("R<C:\\DATA\\log.txt E<R5000 C<PRT");
    QTest::newRow("first of three") << example << "R<" << true << "C:\\DATA\\LOG.TXT";
    QTest::newRow("kept as written") << example << "R<" << false << "C:\\DATA\\log.txt";
    QTest::newRow("middle") << example << "E<R" << true << "5000";
    QTest::newRow("last runs to the end") << example << "C<" << false << "PRT";
    // An absent switch gives an empty string, unlike a present switch with no value.
    QTest::newRow("absent") << example << "A<" << true << "";
    QTest::newRow("empty command line") << "" << "R<" << true << "";
    QTest::newRow("given twice: the first counts") << "C<ONE C<TWO" << "C<" << false << "ONE";
    // The marker is found whatever the case of its letter on the command line.
    QTest::newRow("lower-case letter found") << "r<log.txt" << "R<" << true << "LOG.TXT";
    QTest::newRow("lower-case letter, kept") << "e<r300" << "E<R" << false << "300";
    // A switch with nothing after it gives the word EMPTY, in upper or lower case according to
    // upper.
    QTest::newRow("no value, last") << "R<" << "R<" << true << "EMPTY";
    QTest::newRow("no value, not upper") << "C<" << "C<" << false << "empty";
    // The value is cut two characters before the next <. Here that < is at 4, so the value
    // starting at 2 has length 4-2-2 = 0 and reads as EMPTY.
    QTest::newRow("no value before the next switch") << "F< E<100" << "F<" << true << "EMPTY";
    // The next < is at 8, so the value starting at 2 has length 4: PRT and one of the two blanks.
    QTest::newRow("two blanks keep one") << "C<PRT  E<100" << "C<" << false << "PRT ";
    // The next < is at 6, so the length is 6-2-2 = 2, giving PR. The cut counts on one blank and
    // one letter before each <.
    QTest::newRow("no blank loses a character") << "C<PRTE<100" << "C<" << false << "PR";
    QTest::newRow("blanks inside a value") << "C<SET 1 2 E<9" << "C<" << false << "SET 1 2";
    // The first match wins, and E< also matches the start of E<R, so the value is R5000.
    QTest::newRow("E< matches inside E<R") << "E<R5000" << "E<" << true << "R5000";
    QTest::newRow("E< after E<R: still the first")
        << "E<R5000 E<100" << "E<" << true << "R5000";
    // E<100 does not hold E<R, so the search goes on to the second switch.
    QTest::newRow("E<R not confused with E<") << "E<100 E<R5000" << "E<R" << true << "5000";
    // The next "<" at the value's first or second character: no value to cut, the switch is
    // taken as absent.
    QTest::newRow("negative length: < second") << "C<E<100" << "C<" << false << "";
    QTest::newRow("negative length: < first") << "C<<" << "C<" << false << "";
    // clang-format on
}

void TestSwitches::lookUp()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, marker);
    QFETCH(bool, upper);
    QFETCH(QString, expected);
    QCOMPARE(GetSwitch(commandLine, marker, upper), expected);
}

void TestSwitches::milliseconds_data()
{
    // clang-format off
    QTest::addColumn<QString>("value");
    QTest::addColumn<Millis>("expected");
    QTest::newRow("whole") << "5000" << Millis(5000);
    QTest::newRow("blanks around") << " 500 " << Millis(500);
    // A fraction is rounded to the nearest whole number.
    QTest::newRow("fraction rounded") << "1999.6" << Millis(2000);
    // A negative value still parses. The unusedValues rows show that below 0 is reported
    // elsewhere.
    QTest::newRow("negative is a number") << "-5" << Millis(-5);
    QTest::newRow("the word EMPTY") << "EMPTY" << Millis();
    // Anything left after the number, like the word EMPTY itself, leaves no value.
    QTest::newRow("letters after digits") << "500MS" << Millis();
    // 99999999999 is above the int limit of 2147483647, so there is no value.
    QTest::newRow("too large") << "99999999999" << Millis();
    QTest::newRow("nothing") << "" << Millis();
    // clang-format on
}

void TestSwitches::milliseconds()
{
    QFETCH(QString, value);
    QFETCH(Millis, expected);
    QCOMPARE(switchMilliseconds(value), expected);
}

void TestSwitches::unusedValues_data()
{
    // This is the shared end of the E< and E<R messages when no other switch ends the run.
    const QString neverEnds = QStringLiteral("the run does not end by itself");
    // clang-format off
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("usable values") << "E<R5000 D<0 C<PRT" << QStringList();
    // The exponent form is taken as a number, here 1000.
    QTest::newRow("exponent is a number") << "D<1e3 C<PRT E<0" << QStringList();
    QTest::newRow("E< not a number")
        << "E<abc" << QStringList{"E<abc: not a number of milliseconds; " + neverEnds};
    QTest::newRow("E< without a value")
        << "E<" << QStringList{"E<: no number of milliseconds; " + neverEnds};
    // -1 parses as a number, yet a value below 0 gets the same message as one that does not parse.
    QTest::newRow("E< below 0")
        << "R<OUT.TXT E<-1" << QStringList{"E<-1: not a number of milliseconds; " + neverEnds};
    // Beside E<R or A<, the plain E< value is not checked, so even abc gives no line.
    QTest::newRow("E< not applied beside E<R") << "E<R500 E<abc" << QStringList();
    QTest::newRow("E< not applied beside A<") << "A<LOG_ E<abc" << QStringList();
    QTest::newRow("E<R below 0")
        << "E<R-5" << QStringList{"E<R-5: not a number of milliseconds; " + neverEnds};
    // With A<, a bad E<R gets a message about the first log's timing instead of neverEnds.
    QTest::newRow("E<R beside A<: the log interval stays")
        << "A<LOG_ E<Rx"
        << QStringList{"E<Rx: not a number of milliseconds; the first log follows 2000 ms after "
                       "the last line end"};
    // D< is checked only when C< is there, the command it would delay.
    QTest::newRow("D< with C<")
        << "D<abc C<PRT E<1000"
        << QStringList{"D<abc: not a number of milliseconds; the command is sent without a delay"};
    QTest::newRow("D< alone does nothing anyway") << "D<abc E<1000" << QStringList();
    // The D< line comes before the E< line, though E<x is written first.
    QTest::newRow("two at once")
        << "E<x D<y C<PRT"
        << QStringList{"D<y: not a number of milliseconds; the command is sent without a delay",
                       "E<x: not a number of milliseconds; " + neverEnds};
    // clang-format on
}

void TestSwitches::unusedValues()
{
    QFETCH(QString, commandLine);
    QFETCH(QStringList, lines);
    QCOMPARE(unusedSwitchValues(commandLine, false), lines);
}

void TestSwitches::longOptions_data()
{
    // clang-format off
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("commandLine");

    // translateArguments joins its arguments with single blanks. Arguments already in switch form
    // pass as they are.
    QTest::newRow("switches pass unchanged")
        << QStringList{"R<LOG.TXT", "E<R5000", "C<PRT"} << "R<LOG.TXT E<R5000 C<PRT";
    QTest::newRow("the worked example")
        << QStringList{"--response-file=LOG.TXT", "--exit-after-idle=5000", "--command=PRT"}
        << "R<LOG.TXT E<R5000 C<PRT";
    // --forward takes no value and becomes F<. --exit-after-idle maps to E<R, and --exit-after
    // maps to E<.
    QTest::newRow("every option")
        << QStringList{"--autolog=LOG_", "--forward", "--delay=500", "--command=PRT",
                       "--program=X.HEX", "--exit-after=2000"}
        << "A<LOG_ F< D<500 C<PRT P<X.HEX E<2000";
    // An option without = takes the next argument as its value.
    QTest::newRow("value as the next argument")
        << QStringList{"--response-file", "LOG.TXT", "--command", "PRT"} << "R<LOG.TXT C<PRT";
    QTest::newRow("mixed with switches, in place")
        << QStringList{"R<A.TXT", "--exit-after=100", "C<PRT"} << "R<A.TXT E<100 C<PRT";
    QTest::newRow("a blank inside a value") << QStringList{"--command=SET 1"} << "C<SET 1";
    // An empty value gives the bare switch, which GetSwitch reads as EMPTY.
    QTest::newRow("empty value: the switch without one") << QStringList{"--command="} << "C<";
    QTest::newRow("nothing") << QStringList{} << "";
    // clang-format on
}

void TestSwitches::longOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, commandLine);
    const SwitchRequest request = translateArguments(arguments);
    QCOMPARE(request.action, SwitchRequest::Action::Run);
    QCOMPARE(request.commandLine, commandLine);
}

// Each switch lands in its own field, read as GetSwitch reads it: the command in its case, and
// E< at the first "E<", which is E<R's when that comes first (start-up looks at E< only without
// E<R). The long options arrive there too.
void TestSwitches::startRequest_data()
{
    QTest::addColumn<QStringList>("arguments");
    // responseFile, autologPrefix, forward, exitAfterIdle, command, delay, programFile, exitAfter
    QTest::addColumn<QStringList>("fields");
    // unusedValues is the number of lines readStartRequest reports for unusable values.
    QTest::addColumn<int>("unusedValues");

    // clang-format off
    QTest::newRow("nothing") << QStringList{}
        << QStringList{"", "", "off", "", "", "", "", ""} << 0;
    // exitAfter reads R5000 because E<R5000 comes before E<100. The values keep their case because
    // the case flag below is false.
    QTest::newRow("every switch")
        << QStringList{"R<log.txt", "A<day_", "F<", "E<R5000", "C<prt", "D<250", "P<x.hex",
                       "E<100"}
        << QStringList{"log.txt", "day_", "on", "5000", "prt", "250", "x.hex", "R5000"} << 0;
    // With E<100 first, E< finds that one, so the two fields part.
    QTest::newRow("E< and E<R apart, either order")
        << QStringList{"E<100", "E<R5000"}
        << QStringList{"", "", "off", "5000", "", "", "", "100"} << 0;
    // --exit-after-idle=abc becomes E<Rabc, so exitAfter holds Rabc, and abc is the one unusable
    // value.
    QTest::newRow("long options")
        << QStringList{"--forward", "--command=SET 1", "--exit-after-idle=abc"}
        << QStringList{"", "", "on", "abc", "SET 1", "", "", "Rabc"} << 1;
    // clang-format on
}

void TestSwitches::startRequest()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, fields);
    QFETCH(int, unusedValues);
    // false keeps the values in their case, so the fields compare as written.
    const StartRequest start = readStartRequest(translateArguments(arguments).commandLine, false);
    const QStringList got{
        start.responseFile,  start.autologPrefix, QLatin1String(start.forward ? "on" : "off"),
        start.exitAfterIdle, start.command,       start.delay,
        start.programFile,   start.exitAfter};
    QCOMPARE(got, fields);
    QCOMPARE(start.unusedValues.size(), unusedValues);
    // What main hands on is the same reading, with the platform's case rule.
    const SwitchRequest request = translateArguments(arguments);
    // Only the command is compared: request.start must match a reading of the same command line
    // with kUpperCaseSwitchValues.
    QCOMPARE(request.start.command,
             readStartRequest(request.commandLine, kUpperCaseSwitchValues).command);
}

void TestSwitches::typingLogOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("typingLog");

    QTest::newRow("absent") << QStringList{"C<PRT"} << "C<PRT"
                            << "";
    // No switch: the name keeps its case, and may hold what a switch value may not.
    QTest::newRow("beside switches, case kept")
        << QStringList{"C<PRT", "--typing-log=/home/lab/Typed <1>.csv", "E<R500"} << "C<PRT E<R500"
        << "/home/lab/Typed <1>.csv";
    // The option adds no switch, so with no others the command line is empty.
    QTest::newRow("as the next argument") << QStringList{"--typing-log", "log.csv"} << ""
                                          << "log.csv";
}

void TestSwitches::typingLogOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, commandLine);
    QFETCH(QString, typingLog);
    const SwitchRequest request = translateArguments(arguments);
    QCOMPARE(request.action, SwitchRequest::Action::Run);
    QCOMPARE(request.commandLine, commandLine);
    QCOMPARE(request.typingLog, typingLog);
}

void TestSwitches::refusedArguments_data()
{
    // clang-format off
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown") << QStringList{"C<PRT", "--bogus=1"} << "unknown option --bogus";
    // Option names are matched whole: --exit is refused though --exit-after begins with it.
    QTest::newRow("prefix of a name") << QStringList{"--exit"} << "unknown option --exit";
    QTest::newRow("value missing at the end")
        << QStringList{"--command"} << "--command needs a value";
    QTest::newRow("value where none is taken")
        << QStringList{"--forward=yes"} << "--forward takes no value";
    // GetSwitch cuts a value at a <, as lookUp shows, so a value holding one is refused.
    QTest::newRow("a < would end the value")
        << QStringList{"--command=A<B"} << "the value of --command cannot hold \"<\"";
    // Unlike --command=, an empty --typing-log= is refused.
    QTest::newRow("typing log without a file")
        << QStringList{"--typing-log="} << "--typing-log needs a value";
    // clang-format on
}

void TestSwitches::refusedArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const SwitchRequest request = translateArguments(arguments);
    QCOMPARE(request.action, SwitchRequest::Action::Fail);
    QCOMPARE(request.error, error);
}

void TestSwitches::helpAndVersionWin()
{
    // --help wins even over an unknown option that alone would give Fail.
    QCOMPARE(translateArguments({"C<PRT", "--bogus", "--help"}).action,
             SwitchRequest::Action::Help);
    QCOMPARE(translateArguments({"-h"}).action, SwitchRequest::Action::Help);
    QCOMPARE(translateArguments({"C<PRT", "--version"}).action, SwitchRequest::Action::Version);
    // --print asks the running program and ends; only --help and --version win over it.
    QCOMPARE(translateArguments({"--print"}).action, SwitchRequest::Action::Print);
    // --print also wins over an unknown option.
    QCOMPARE(translateArguments({"C<PRT", "--bogus", "--print"}).action,
             SwitchRequest::Action::Print);
    QCOMPARE(translateArguments({"--print", "--version"}).action, SwitchRequest::Action::Version);
    // Every long option is in the help, next to the switch it stands for.
    const QString help = switchesHelp(QStringLiteral("rerezer"));
    // Each string holds the help's exact padding, so changing its column widths fails here. The
    // last two check only the start of their description.
    for (const char *line : {"--response-file=FILE    R<FILE", "--autolog=PREFIX        A<PREFIX",
                             "--forward               F<", "--exit-after-idle=MS    E<RMS",
                             "--command=COMMAND       C<COMMAND", "--delay=MS              D<MS",
                             "--program=FILE          P<FILE", "--exit-after=MS         E<MS",
                             "--typing-log=FILE       record", "--print             make"})
        QVERIFY2(help.contains(QLatin1String(line)), line);
}

// QTEST_APPLESS_MAIN creates no QCoreApplication, so these checks run without one.
QTEST_APPLESS_MAIN(TestSwitches)
#include "test_switches.moc"
