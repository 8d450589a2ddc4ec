// SPDX-License-Identifier: MIT

// The start-up sequence: what the store and the command line ask of a run, in their order, and
// the exit timer's tick.

#include "app/startuprunner.h"

#include "app/frmmain.h"
#include "app/mainmenus.h"
#include "app/runwhenshown.h"
#include "core/option.h"
#include "core/responselog.h"
#include "core/runstate.h"
#include "core/services.h"
#include "core/storedvalues.h"
#include "core/switches.h"
#include "logfiles/exittimertick.h"
#include "logfiles/responsefiles.h"
#include "platform/printkey.h"
#include "serial/commerror.h"
#include "serial/line.h"
#include "serial/receivehandler.h"
#include "settings/settingsstore.h"

#include <QAction>
#include <QPointer>
#include <QtDebug>
#include <exception>
#include <memory>

namespace rz {

namespace {
const QString kDefaultSettings = QStringLiteral("9600,E,7,1");
// How long start-up waits for the line to take the C< command (flow control may hold it for
// ever); then it says so and goes on.
constexpr std::chrono::milliseconds kStartCommandWait{10000};
} // namespace

StartupRunner::StartupRunner(frmMain &window, MenuOptions &options)
    : m_window(window), m_menus(window.menus()), m_services(window.services()), m_options(options)
{
}

void StartupRunner::run()
{
    m_window.prepareForStart();

    UserLine user = readStoredSettings();
    readStoredOptions();
    Line &line = m_services.line;
    user.receiveThreshold = 1;
    if (const auto why = line.startUserLine(user))
        // Start-up goes on without the port; the error channel says which device and why.
        qWarning().noquote()
            << QStringLiteral("Rerezer: port %1 is not open: %2").arg(line.portNumber()).arg(*why);
    line.setTimes({line.times().sent, 0});
    m_services.receiveHandler.typing.setState({});
    // The Update Balance menu is enabled; it stays hidden.
    m_menus.updateBalance->setEnabled(true);
    m_services.receiveHandler.Clear_Received();
    startResponseFileAndLogging();

    applyForwardSwitch();
    startUnattendedSwitches();
    connectPrintKey();
}

UserLine StartupRunner::readStoredSettings()
{
    const auto read = [this](const QString &key, const QString &def) {
        return m_services.store.read(kSectionProperties, key, def);
    };
    Line &line = m_services.line;
    // A stored value that does not convert leaves its property as it was.
    if (const auto port = stored::toInt16(read(kStoredPortNumberKey, QStringLiteral("1")))) {
        try {
            line.setPortNumber(*port);
        } catch (const CommError &) {
        }
    }
    UserLine user = line.userLine();
    user.settings = read(kStoredSettingsKey, kDefaultSettings);
    if (const auto hs = stored::toByte(read(kStoredHandshakingKey, QStringLiteral("0"))))
        user.handshaking = static_cast<Handshaking>(*hs);
    return user;
}

void StartupRunner::readStoredOptions()
{
    // The stored options hold before the port can deliver anything: a weight received during a
    // start-up wait is shown, kept and typed with the decimal separator the user chose.
    SettingsStore &store = m_services.store;
    const auto storedOption = [&store](Option &option, const char *key) {
        if (const auto value = stored::toBool(
                store.read(kSectionProperties, QLatin1String(key), stored::fromBool(true))))
            option.setChecked(*value);
    };
    storedOption(m_options.forward, "Forward");
    storedOption(m_options.decimalPoint, "Dezimalpunkt");
    storedOption(m_options.f12ForPrint, "F12forPrint");
    // Off unless stored on; a file named for this run turns it on for the run, storing nothing.
    if (const auto value = stored::toBool(
            store.read(kSectionProperties, QStringLiteral("TypingLog"), stored::fromBool(false))))
        m_options.typingLog.setChecked(*value);
    if (!m_services.run.typingLogFile().isEmpty())
        m_options.typingLog.setChecked(true);
}

void StartupRunner::startResponseFileAndLogging()
{
    frmMain *window = &m_window;
    // The tick handler is made below; the window outlives it (it is the tick's parent).
    auto tick = std::make_shared<ExitTimerTick *>(nullptr);
    auto tickWhenShown = std::make_shared<QPointer<RunWhenShown>>();
    const auto closeAsByExit = [window, tick, tickWhenShown] {
        if (window->isVisible()) {
            window->close();
            return;
        }
        // The tick came while start-up still ran (a start-up wait or download handles events):
        // closing now would leave the program running once start-up shows the window. It ticks
        // again when the window is up, so that what arrived meanwhile is written before closing.
        if (!*tickWhenShown)
            *tickWhenShown = new RunWhenShown(window, [tick] { (*tick)->Exit_Timer_Timer(); });
    };
    // Values that leave a timer or the delay off do so as they always have; a script hears why.
    for (const QString &line : m_services.start.unusedValues)
        qWarning().noquote() << QStringLiteral("Rerezer: ") + line;

    ReceiveHandler &receiveHandler = m_services.receiveHandler;
    ResponseLog &log = m_services.log;
    *tick = new ExitTimerTick(log, m_services.session, m_services.run, m_services.services.clock,
                              receiveHandler, m_services.files, closeAsByExit, window);
    QObject::connect(&receiveHandler.Exit_Timer, &ExitTimer::Timer, *tick,
                     &ExitTimerTick::Exit_Timer_Timer);
    m_window.setExitTimerTick(*tick);

    m_services.files.FileToSave_New(m_services.start.responseFile);

    log.stopAutolog();
    const QString &prefix = m_services.start.autologPrefix;
    if (!prefix.isEmpty()) {
        receiveHandler.Clear_Received();
        log.startAutolog(prefix);
        ExitTimer &timer = receiveHandler.Exit_Timer;
        timer.setRestartedByLineEnds();
        timer.setInterval(ExitTimerTick::kAutologIntervalMs);
        timer.setEnabled(false);
    }
}

void StartupRunner::applyForwardSwitch()
{
    // For this run only: nothing is stored.
    if (m_services.start.forward)
        m_options.forward.setChecked(true);
}

void StartupRunner::startUnattendedSwitches()
{
    const StartRequest &start = m_services.start;
    Line &line = m_services.line;
    ReceiveHandler &receiveHandler = m_services.receiveHandler;
    ExitTimer &timer = receiveHandler.Exit_Timer;

    const QString &idle = start.exitAfterIdle;
    if (!idle.isEmpty()) {
        timer.setRestartedByLineEnds();
        // A value that is no number, or one the timer refuses, leaves the interval as it was.
        if (const auto ms = switchMilliseconds(idle))
            timer.setInterval(*ms);
        timer.setEnabled(false);
    }

    const QString &command = start.command;
    if (!command.isEmpty()) {
        const QString &delay = start.delay;
        // Start-up skips a step that fails: a port that goes away while the command is sent.
        try {
            if (const auto ms = switchMilliseconds(delay); ms && *ms >= 0)
                line.pauseHandlingEvents(std::chrono::milliseconds(*ms));
            if (!receiveHandler.SendText(command.toLatin1() + "\r\n", kStartCommandWait) &&
                line.portOpen() && !line.ending())
                qWarning().noquote()
                    << QStringLiteral("Rerezer: the command %1 could not be sent within %2 s: "
                                      "the line takes nothing (flow control holds it)")
                           .arg(command)
                           .arg(kStartCommandWait.count() / 1000);
        } catch (const std::exception &) {
        }
    }

    startProgramSwitch();

    if (!timer.restartedByLineEnds()) {
        const QString &exitAfter = start.exitAfter;
        if (!exitAfter.isEmpty()) {
            if (const auto ms = switchMilliseconds(exitAfter))
                timer.setInterval(*ms);
            timer.setEnabled(true);
        }
    }
}

void StartupRunner::startProgramSwitch()
{
    m_window.FileToProgram_New(m_services.start.programFile);
    if (m_window.programFile().isEmpty()) {
        m_window.FileToProgram_New(m_window.storedProgramFile());
        return;
    }
    // Start-up goes on when the download has returned.
    m_services.run.raiseExitStatus(m_window.downloadUnattended());
}

void StartupRunner::connectPrintKey()
{
    PrintKey &printKey = m_services.printKey;
    MainMenus &menus = m_menus;
    printKey.setReceiver(&menus);
    // A desktop that answers later: its answer is met as one that came at once.
    QObject::connect(&printKey, &PrintKey::installSettled, &menus,
                     [&menus, &printKey](PrintKeyCatcher::Result result) {
                         if (result == PrintKeyCatcher::Result::Taken && printKey.installed)
                             menus.switchPrintKeyOffTaken(true);
                     });
    // Start-up shows no message: should F12 be taken, that is said once the window is up.
    if (m_options.f12ForPrint.isChecked())
        m_menus.setPrintKey(true, true);
}

} // namespace rz
