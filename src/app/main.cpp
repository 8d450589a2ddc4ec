// SPDX-License-Identifier: MIT

#include "app/framecaptions.h"
#include "app/frmmain.h"
#include "app/mainmenus.h"
#include "app/platformreport.h"
#include "app/qtfiledialogs.h"
#include "app/qtmessageboxes.h"
#include "app/startuprunner.h"
#include "app/toolkitmessages.h"
#include "app/windowlessmessageboxes.h"
#include "core/filedialogs.h"
#include "core/focusprobe.h"
#include "core/keystrokeoutput.h"
#include "core/option.h"
#include "core/responselog.h"
#include "core/runstate.h"
#include "core/services.h"
#include "core/switches.h"
#include "logfiles/responsefiles.h"
#include "logfiles/watchtrace.h"
#include "platform/backends.h"
#include "platform/printkey.h"
#include "platform/printkeycatcher.h"
#include "platform/printrequests.h"
#include "platform/stopsignals.h"
#include "serial/downloadsession.h"
#include "serial/line.h"
#include "serial/portnaming.h"
#include "serial/receivehandler.h"
#include "serial/systemclock.h"
#include "settings/settingsstore.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QWindow>
#include <cstdio>
#include <optional>

namespace {
// Exit status for a command line the program cannot take.
constexpr int kExitUsage = 2;
// Exit status when the answer to --help or --version could not be written (a full disk, a closed
// pipe).
constexpr int kExitWriteFailed = 1;
// Exit status when there is no display and nothing to do without one.
constexpr int kExitNoDisplay = 1;
// The platform plugin of runs without a display.
constexpr char kWindowlessPlatform[] = "offscreen";
// The platform plugins of a Wayland session: Wayland's own, else XWayland where Qt's Wayland
// plugin is not installed.
constexpr char kWaylandPlatform[] = "wayland;xcb";
// Exit status of "--print" when no print command went out.
constexpr int kExitNotPrinted = 1;
// Where the desktop portal's permission to type is kept between runs.
const QString kWaylandSection = QStringLiteral("Wayland");
const QString kPortalTokenKey = QStringLiteral("PortalRestoreToken");

// 0 when everything printed reached its destination.
int printedStatus()
{
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : kExitWriteFailed;
}

QString programName(const char *argv0)
{
    return QFileInfo(QString::fromLocal8Bit(argv0)).fileName();
}

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void reportUsageError(const char *argv0, const QString &error)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n",
                 qPrintable(programName(argv0)), qPrintable(error), qPrintable(programName(argv0)));
}

// The command line is read before anything needs the window system, so that --help, --version
// and mistakes are answered where no display is at hand (cron, a service). Nothing when the
// program is to run.
std::optional<int> answerCommandLine(int argc, char *argv[])
{
    const rz::SwitchRequest request = rz::translateArguments(argumentsOf(argc, argv));
    switch (request.action) {
    case rz::SwitchRequest::Action::Help:
        std::fputs(qPrintable(rz::switchesHelp(programName(argv[0]))), stdout);
        return printedStatus();
    case rz::SwitchRequest::Action::Version:
        std::printf("%s %s\n%s\n", qPrintable(rz::kApplication), REREZER_VERSION,
                    REREZER_COPYRIGHT);
        return printedStatus();
    case rz::SwitchRequest::Action::Fail:
        reportUsageError(argv[0], request.error);
        return kExitUsage;
    case rz::SwitchRequest::Action::Print: {
        QString message;
        const bool sent = rz::PrintRequests::request(&message);
        std::fprintf(sent ? stdout : stderr, "%s: %s\n", qPrintable(programName(argv[0])),
                     qPrintable(message));
        return sent ? printedStatus() : kExitNotPrinted;
    }
    case rz::SwitchRequest::Action::Run:
        break;
    }
    // With no display an unattended run goes on without a window; the program without switches
    // is of no use there.
    const QString noDisplay = rz::missingDisplayReason();
    if (noDisplay.isEmpty())
        return std::nullopt;
    if (request.commandLine.trimmed().isEmpty()) {
        std::fprintf(stderr, "%s: needs a display (%s); switches run it without a window.\n",
                     qPrintable(programName(argv[0])), qPrintable(noDisplay));
        return kExitNoDisplay;
    }
    std::fprintf(stderr, "Rerezer: no display (%s): running without a window.\n",
                 qPrintable(noDisplay));
    qputenv("QT_QPA_PLATFORM", kWindowlessPlatform);
    return std::nullopt;
}

// In a Wayland session the program runs on Wayland itself, unless the user chose a platform:
// under XWayland its windows would not tell whether they have the keyboard focus.
void chooseWaylandPlatform()
{
    if (rz::waylandSession() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", kWaylandPlatform);
}

} // namespace

int main(int argc, char *argv[])
{
    // Before any thread starts: they inherit the blocked signals.
    rz::StopSignals stopSignals;
    rz::keepToolkitChatterOffStderr();
    if (const auto status = answerCommandLine(argc, argv))
        return *status;
    chooseWaylandPlatform();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(rz::kApplication);
    QApplication::setApplicationName(rz::kApplication);
    QApplication::setApplicationVersion(QStringLiteral(REREZER_VERSION));
    // Every window's icon (the title bar, the task bar, the About box), in all its sizes.
    QIcon icon;
    const QDir icons(QStringLiteral(":/icons"));
    for (const QString &file : icons.entryList())
        icon.addFile(icons.filePath(file));
    QApplication::setWindowIcon(icon);
    // The arguments Qt left (it takes its own, such as -platform), the long options turned into
    // the switches they stand for.
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const rz::SwitchRequest request = rz::translateArguments(arguments);
    if (request.action == rz::SwitchRequest::Action::Fail) {
        reportUsageError(argv[0], request.error);
        return kExitUsage;
    }

    rz::SystemClock clock;
    rz::QtSettingsStore store;
    // Boxes wait for an answer only where somebody can give one.
    rz::QtMessageBoxes desktopBoxes;
    rz::WindowlessMessageBoxes windowlessBoxes;
    rz::MessageBoxes &boxes = windowlessBoxes.orDesktop(desktopBoxes);
    // Our windows as the window system knows them: those the toolkit has made there so far
    // (asking for the id of one not yet made would make it).
    rz::Backends backends = rz::makeBackends({
        clock,
        [] {
            QList<quintptr> ids;
            for (const QWindow *window : QGuiApplication::allWindows())
                if (window->handle())
                    ids.append(window->winId());
            return ids;
        },
        [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; },
        [&store] { return store.read(kWaylandSection, kPortalTokenKey, QString()); },
        [&store](const QString &token) { store.write(kWaylandSection, kPortalTokenKey, token); },
    });
    rz::Services services{clock, boxes, *backends.keystrokes, *backends.focusProbe};
    rz::RunState run;
    run.setTypingLogFile(request.typingLog);
    rz::MenuOptions options;
    rz::ResponseLog log;
    rz::Line line(store, clock, log, boxes);
    rz::DownloadSession session;
    rz::WatchTrace watch(options, log);
    line.setWatch(&watch);
    rz::ReceiveHandler receiveHandler(line, log, options, services);
    // The frames' captions, made from what the terminal and the response files say happened.
    rz::FrameCaptions captions(line, log, receiveHandler);
    rz::ResponseFiles files(log, receiveHandler);
    rz::QtFileDialogs dialogs;
    rz::PrintKey printKey(*backends.printKeyCatcher, boxes);
    rz::frmMain window({line, log, options, session, run, services, receiveHandler, captions, watch,
                        store, files, dialogs, printKey, request.start});
    // The menus, a child of the window, and start-up below are the ones that change the options.
    rz::MainMenus &menus = *new rz::MainMenus(window, options);
    desktopBoxes.setParent(&window);
    dialogs.setParent(&window);
    // Typing is on from the stored option: a desktop that must allow it is asked now, not before.
    if (options.forward.isChecked())
        receiveHandler.typing.typingSwitchedOn();

    stopSignals.watch([&window](int signal) { window.endOnSignal(signal); });
    // "rerezer --print" does what F12 does, while F12 for Print is on.
    rz::PrintRequests printRequests([&menus, &printKey] {
        if (!printKey.installed)
            return QStringLiteral("F12 for Print is off in the running Rerezer.");
        menus.HookAction();
        return QString();
    });
    rz::StartupRunner(window, options).run();
    // A signal during start-up: its closing steps have run.
    if (line.ending())
        return run.exitStatus();
    // Which backend types and which catches F12: said now where known, else when the desktop
    // answers, while the program runs. Without a display the run has no window to type from and
    // no key to catch: its first line said so, and its stderr is left to the outcome lines a
    // script reads.
    rz::PlatformReport platformReport(
        backends, printKey,
        [](const QString &line) {
            if (!rz::WindowlessMessageBoxes::nobodyToAnswer())
                std::fprintf(stderr, "Rerezer: %s\n", qPrintable(line));
        },
        [&menus](const QString &note) { menus.setPlatformNote(note); });
    platformReport.start();
    window.show();
    run.raiseExitStatus(QApplication::exec());
    return run.exitStatus();
}
