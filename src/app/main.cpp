#include "app/frmmain.h"
#include "app/qtfiledialogs.h"
#include "app/qtmessageboxes.h"
#include "core/filedialogs.h"
#include "core/keystrokeoutput.h"
#include "core/switches.h"
#include "logfiles/responsefiles.h"
#include "platform/backends.h"
#include "platform/keyhook.h"
#include "platform/printkey.h"
#include "serial/commport.h"
#include "serial/globals.h"
#include "serial/portnaming.h"
#include "serial/systemclock.h"
#include "serial/terminal.h"
#include "settings/settingsstore.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <optional>

namespace {
// Exit status for a command line the program cannot take.
constexpr int kExitUsage = 2;
// Exit status when the answer to --help or --version could not be written (a full disk, a closed
// pipe).
constexpr int kExitWriteFailed = 1;

// 0 when everything printed reached its destination.
int printedStatus()
{
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : kExitWriteFailed;
}

QString programName(const char *argv0)
{
    return QFileInfo(QString::fromLocal8Bit(argv0)).fileName();
}

// --help and --version are answered before the window system is needed, so that they also work
// where no display is at hand.
std::optional<int> answerHelpOrVersion(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    switch (rz::translateArguments(arguments).action) {
    case rz::SwitchRequest::Action::Help:
        std::fputs(qPrintable(rz::switchesHelp(programName(argv[0]))), stdout);
        return printedStatus();
    case rz::SwitchRequest::Action::Version:
        std::printf("%s %s\n%s\n", qPrintable(rz::kApplication), REREZER_VERSION,
                    REREZER_COPYRIGHT);
        return printedStatus();
    default:
        return std::nullopt;
    }
}
} // namespace

int main(int argc, char *argv[])
{
    if (const auto status = answerHelpOrVersion(argc, argv))
        return *status;
    QApplication app(argc, argv);
    QApplication::setOrganizationName(rz::kApplication);
    QApplication::setApplicationName(rz::kApplication);
    QApplication::setApplicationVersion(QStringLiteral(REREZER_VERSION));
    // The arguments Qt left (it takes its own, such as -platform), the long options turned into
    // the switches they stand for.
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const rz::SwitchRequest request = rz::translateArguments(arguments);
    if (request.action == rz::SwitchRequest::Action::Fail) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n",
                     qPrintable(programName(argv[0])), qPrintable(request.error),
                     qPrintable(programName(argv[0])));
        return kExitUsage;
    }

    rz::SystemClock clock;
    rz::QtSettingsStore store;
    rz::CommPort port(rz::backendFactory(store, clock));
    rz::QtMessageBoxes boxes;
    const auto keystrokes = rz::makeKeystrokeOutput();
    rz::Globals globals(port, clock, boxes, *keystrokes);
    rz::Terminal terminal(globals);
    rz::ResponseFiles files(globals, terminal);
    rz::QtFileDialogs dialogs;
    const auto printKey = rz::makePrintKeyGrab();
    rz::Keyhook keyhook(*printKey, boxes);
    rz::frmMain window({globals, terminal, store, files, dialogs, keyhook, request.commandLine});
    boxes.setParent(&window);
    dialogs.setParent(&window);

    window.Form_Load();
    window.show();
    const int status = QApplication::exec();
    return status != 0 ? status : globals.exit_status;
}
