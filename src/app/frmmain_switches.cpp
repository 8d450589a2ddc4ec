// SPDX-License-Identifier: MIT

// The start-up steps that the command line drives, and the exit timer's tick.

#include "app/frmmain.h"
#include "app/runwhenshown.h"
#include "core/option.h"
#include "core/responselog.h"
#include "core/services.h"
#include "core/switches.h"
#include "logfiles/exittimertick.h"
#include "logfiles/responsefiles.h"
#include "serial/line.h"
#include "serial/receivehandler.h"

#include <QEvent>
#include <QtDebug>
#include <exception>
#include <functional>

namespace rz {

namespace {
// How long start-up waits for the line to take the C< command (flow control may hold it for
// ever); then it says so and goes on.
constexpr std::chrono::milliseconds kStartCommandWait{10000};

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
        if (!m_tickWhenShown)
            m_tickWhenShown =
                new RunWhenShown(this, [this] { m_exitTimerTick->Exit_Timer_Timer(); });
    };
    // Values that leave a timer or the delay off do so as they always have; a script hears why.
    for (const QString &line : m_services.start.unusedValues)
        qWarning().noquote() << QStringLiteral("Rerezer: ") + line;

    m_exitTimerTick = new ExitTimerTick(m_log, m_session, m_run, m_services.services.clock,
                                        m_terminal, m_services.files, closeAsByExit, this);
    connect(&m_terminal.Exit_Timer, &ExitTimer::Timer, m_exitTimerTick,
            &ExitTimerTick::Exit_Timer_Timer);

    m_services.files.FileToSave_New(m_services.start.responseFile);

    m_log.stopAutolog();
    const QString &prefix = m_services.start.autologPrefix;
    if (!prefix.isEmpty()) {
        m_terminal.Clear_Received();
        m_log.startAutolog(prefix);
        ExitTimer &timer = m_terminal.Exit_Timer;
        timer.setRestartedByLineEnds();
        timer.setInterval(ExitTimerTick::kAutologIntervalMs);
        timer.setEnabled(false);
    }
}

void frmMain::applyForwardSwitch()
{
    // For this run only: nothing is stored.
    if (m_services.start.forward)
        m_options.mnuForward.setChecked(true);
}

void frmMain::startUnattendedSwitches()
{
    const StartRequest &start = m_services.start;
    ExitTimer &timer = m_terminal.Exit_Timer;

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
                m_line.pauseHandlingEvents(std::chrono::milliseconds(*ms));
            if (!m_terminal.SendText(command.toLatin1() + "\r\n", kStartCommandWait) &&
                m_line.portOpen() && !m_line.ending())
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

} // namespace rz
