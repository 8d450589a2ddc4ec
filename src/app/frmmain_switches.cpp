// The start-up steps that the command line drives, and the exit timer's tick.

#include "app/frmmain.h"
#include "app/runwhenshown.h"
#include "core/switches.h"
#include "logfiles/exittimertick.h"
#include "logfiles/responsefiles.h"
#include "serial/globals.h"
#include "serial/terminal.h"

#include <QEvent>
#include <exception>
#include <functional>

namespace rz {

namespace {
// The exit timer's tag for "restarted by line ends", tested as a number.
constexpr int kRestartedByLineEnds = 1;
constexpr float kMsPerSecond = 1000.0f;
// Names the pending tick among the window's children.
const QString kTickWhenShownName = QStringLiteral("tickWhenShown");

} // namespace

void frmMain::startResponseFileAndLogging()
{
    const auto closeAsByExit = [this] {
        if (isVisible()) {
            close();
            return;
        }
        // The tick came while start-up still ran (a start-up wait or download handles events):
        // closing now would leave the program running once start-up shows the window. It ticks
        // again when the window is up, so that what arrived meanwhile is written before closing.
        if (!findChild<QObject *>(kTickWhenShownName, Qt::FindDirectChildrenOnly))
            new RunWhenShown(this, kTickWhenShownName, [this] {
                if (auto *tick = findChild<ExitTimerTick *>())
                    tick->Exit_Timer_Timer();
            });
    };
    auto *tick = new ExitTimerTick(g, m_terminal, m_services.files, closeAsByExit, this);
    connect(&m_terminal.Exit_Timer, &ExitTimer::Timer, tick, &ExitTimerTick::Exit_Timer_Timer);

    const QString &commandLine = m_services.commandLine;
    m_services.files.FileToSave_New(GetSwitch(commandLine, kSwitchResponseFile, true));

    g.autolog_active = false;
    const QString prefix = GetSwitch(commandLine, kSwitchAutolog, true);
    if (!prefix.isEmpty()) {
        m_terminal.Clear_Received();
        g.autolog_prefix = prefix;
        g.autolog_active = true;
        ExitTimer &timer = m_terminal.Exit_Timer;
        timer.setTag(ExitTimerTick::kTagRestartedByLineEnds);
        timer.setInterval(ExitTimerTick::kAutologIntervalMs);
        timer.setEnabled(false);
    }
}

void frmMain::applyForwardSwitch()
{
    // For this run only: nothing is stored.
    if (!GetSwitch(m_services.commandLine, kSwitchForward, true).isEmpty())
        g.options.mnuForward.setChecked(true);
}

void frmMain::startUnattendedSwitches()
{
    const QString &commandLine = m_services.commandLine;
    ExitTimer &timer = m_terminal.Exit_Timer;

    const QString idle = GetSwitch(commandLine, kSwitchExitAfterIdle, true);
    if (!idle.isEmpty()) {
        timer.setTag(ExitTimerTick::kTagRestartedByLineEnds);
        // A value that is no number, or one the timer refuses, leaves the interval as it was.
        if (const auto ms = switchMilliseconds(idle))
            timer.setInterval(*ms);
        timer.setEnabled(false);
    }

    const QString command = GetSwitch(commandLine, kSwitchCommand, false);
    if (!command.isEmpty()) {
        const QString delay = GetSwitch(commandLine, kSwitchDelay, true);
        // Start-up skips a step that fails: a port that goes away while the command is sent.
        try {
            if (const auto ms = switchMilliseconds(delay); ms && *ms >= 0)
                g.PumpDelay(static_cast<float>(*ms) / kMsPerSecond);
            m_terminal.SendText(command.toLatin1() + "\r\n");
        } catch (const std::exception &) {
        }
    }

    startProgramSwitch();

    if (timer.Tag().toInt() != kRestartedByLineEnds) {
        const QString exitAfter = GetSwitch(commandLine, kSwitchExitAfter, true);
        if (!exitAfter.isEmpty()) {
            if (const auto ms = switchMilliseconds(exitAfter))
                timer.setInterval(*ms);
            timer.setEnabled(true);
        }
    }
}

} // namespace rz
