#include "logfiles/exittimertick.h"

#include "core/clock.h"
#include "logfiles/autologname.h"
#include "logfiles/responsefiles.h"
#include "serial/globals.h"
#include "serial/terminal.h"

#include <QLocale>
#include <QtDebug>

namespace rz {

ExitTimerTick::ExitTimerTick(Globals &globals, Terminal &terminal, ResponseFiles &files,
                             std::function<void()> closeMainWindow, QObject *parent)
    : QObject(parent), g(globals), m_terminal(terminal), m_files(files),
      m_closeMainWindow(std::move(closeMainWindow))
{
}

bool ExitTimerTick::write()
{
    QString error;
    if (m_files.WriteResponseFile(&error))
        return true;
    qWarning().noquote()
        << QStringLiteral("Rerezer: cannot write %1: %2").arg(g.response_file, error);
    return false;
}

void ExitTimerTick::retryLater()
{
    qWarning().noquote() << QStringLiteral("Rerezer: the received text is kept; trying again in "
                                           "%1 ms")
                                .arg(kRetryMs);
    ExitTimer &timer = m_terminal.Exit_Timer;
    timer.setInterval(kRetryMs);
    timer.setEnabled(true);
}

void ExitTimerTick::Exit_Timer_Timer()
{
    // Ending the program or touching the response pane mid-download would leave the balance in
    // download mode: the tick waits until the download has ended.
    if (g.downloadSession.isRunning()) {
        if (!m_waitingForDownload) {
            m_waitingForDownload = true;
            connect(
                &g.downloadSession, &DownloadSession::ended, this,
                [this] {
                    m_waitingForDownload = false;
                    Exit_Timer_Timer();
                },
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        }
        return;
    }
    const bool responseWritten = g.response_file.isEmpty() || write();
    if (g.autolog_active) {
        // The log holds the text even when the response file could not take it; that file is
        // given up after the first tick with automatic logging in any case.
        writeAutolog();
        return;
    }
    if (!responseWritten) {
        // Ending now would lose the text: the timer keeps running and the next tick tries again.
        retryLater();
        return;
    }
    m_closeMainWindow();
}

bool ExitTimerTick::writeLog()
{
    g.response_file = unusedFileName(
        autologFileName(g.autolog_prefix, g.clock.currentDateTime(), QLocale::system()));
    return write();
}

bool ExitTimerTick::logBeforeClosing()
{
    if (!g.autolog_active || g.response.bytes().isEmpty())
        return true;
    m_terminal.Exit_Timer.setEnabled(false);
    if (!writeLog())
        return false;
    g.response_file.clear();
    return true;
}

void ExitTimerTick::writeAutolog()
{
    if (!writeLog()) {
        // The pane keeps the burst; the next log holds it together with what comes meanwhile.
        g.response_file.clear();
        retryLater();
        return;
    }
    g.response_file.clear();
    m_terminal.Clear_Received();
    ExitTimer &timer = m_terminal.Exit_Timer;
    timer.setTag(kTagRestartedByLineEnds);
    timer.setInterval(kAutologIntervalMs);
    timer.setEnabled(false);
}

} // namespace rz
