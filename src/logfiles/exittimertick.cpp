// SPDX-License-Identifier: MIT

#include "logfiles/exittimertick.h"

#include "core/clock.h"
#include "core/responselog.h"
#include "serial/downloadsession.h"

#include "core/clock.h"
#include "logfiles/autologname.h"
#include "logfiles/responsefiles.h"
#include "serial/receivehandler.h"

#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QtDebug>
#include <cstdio>

namespace rz {

namespace {
// The folder of rescue files below the per-user data folder, and their names' start.
const QString kRescueFolder = QStringLiteral("Rerezer");
const QString kRescuePrefix = QStringLiteral("rescued_");
} // namespace

ExitTimerTick::ExitTimerTick(ResponseLog &log, DownloadSession &session, RunState &run,
                             Clock &clock, ReceiveHandler &receiveHandler, ResponseFiles &files,
                             std::function<void()> closeMainWindow, QObject *parent)
    : QObject(parent), m_log(log), m_session(session), m_run(run), m_clock(clock),
      m_receiveHandler(receiveHandler), m_files(files),
      m_closeMainWindow(std::move(closeMainWindow))
{
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &ExitTimerTick::retry);
    // While received line ends restart the exit timer, received text takes back an exit that
    // was due: the countdown starts again with the next line end.
    connect(&m_log.response(), &ResponseText::appended, this, [this] {
        if (m_receiveHandler.Exit_Timer.restartedByLineEnds())
            m_exitDueSince = -1;
    });
}

bool ExitTimerTick::write()
{
    QString error;
    if (m_files.WriteResponseFile(&error))
        return true;
    qWarning().noquote()
        << QStringLiteral("Rerezer: cannot write %1: %2").arg(m_log.responseFile(), error);
    return false;
}

void ExitTimerTick::retryLater()
{
    qWarning().noquote() << QStringLiteral("Rerezer: the received text is kept; trying again in "
                                           "%1 ms")
                                .arg(kRetryMs);
    if (!m_retry.isActive())
        m_retry.start();
}

void ExitTimerTick::Exit_Timer_Timer()
{
    // Ending the program or touching the response pane mid-download would leave the balance in
    // download mode: the tick waits until the download has ended.
    if (m_session.isRunning()) {
        if (!m_waitingForDownload) {
            m_waitingForDownload = true;
            connect(
                &m_session, &DownloadSession::ended, this,
                [this] {
                    m_waitingForDownload = false;
                    Exit_Timer_Timer();
                },
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        }
        return;
    }
    const bool responseWritten = m_log.responseFile().isEmpty() || write();
    if (m_log.autologActive()) {
        // The log holds the text even when the response file could not take it; that file is
        // given up after the first tick with automatic logging in any case.
        writeAutolog();
        return;
    }
    if (!responseWritten) {
        // Ending now would lose the text: the program stays and tries again on the retry timer.
        // The exit timer keeps its interval for the next countdown a line end starts.
        m_receiveHandler.Exit_Timer.setEnabled(false);
        if (m_exitDueSince < 0)
            m_exitDueSince = m_clock.elapsedMs();
        retryLater();
        return;
    }
    exitNow();
}

void ExitTimerTick::retry()
{
    if (m_log.autologActive()) {
        m_retry.stop();
        writeAutolog();
        return;
    }
    if (m_log.responseFile().isEmpty() || !m_log.isUnsaved() || write()) {
        m_retry.stop();
        // Written: an exit that was due (nothing came since) happens now; otherwise the exit
        // timer's countdown, started by the next line end, decides.
        if (m_exitDueSince >= 0)
            exitNow();
        return;
    }
    if (m_exitDueSince >= 0 && m_clock.elapsedMs() - m_exitDueSince >= kRescueAfterMs && rescue()) {
        m_run.raiseExitStatus(kExitTextRescued);
        exitNow();
        return;
    }
    retryLater();
}

void ExitTimerTick::exitNow()
{
    m_retry.stop();
    m_exitDueSince = -1;
    m_closeMainWindow();
}

bool ExitTimerTick::rescue()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QLatin1Char('/') + kRescueFolder;
    QString error = QStringLiteral("cannot make the folder");
    QString path;
    if (QDir().mkpath(folder)) {
        path = unusedFileName(autologFileName(folder + QLatin1Char('/') + kRescuePrefix,
                                              m_clock.currentDateTime(), QLocale::system()));
        if (m_files.writeCopy(path, &error)) {
            qWarning().noquote()
                << QStringLiteral("Rerezer: %1 could not be written; the received text is in %2")
                       .arg(QDir::toNativeSeparators(m_log.responseFile()),
                            QDir::toNativeSeparators(path));
            return true;
        }
    }
    qWarning().noquote() << QStringLiteral("Rerezer: no rescue file in %1 either: %2")
                                .arg(QDir::toNativeSeparators(folder), error);
    return false;
}

void ExitTimerTick::writeBeforeEnding()
{
    m_retry.stop();
    m_receiveHandler.Exit_Timer.setEnabled(false);
    bool written = true;
    if (m_log.autologActive())
        written = logBeforeClosing();
    else if (m_log.isUnsaved() && !m_log.responseFile().isEmpty())
        written = write();
    if (written)
        return;
    m_run.raiseExitStatus(kExitTextRescued);
    if (rescue())
        return;
    // Nowhere to write it: the error channel gets the text itself rather than nothing.
    const QByteArray &text = m_log.response().bytes();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
    std::fflush(stderr);
}

bool ExitTimerTick::writeLog()
{
    m_log.setResponseFile(unusedFileName(
        autologFileName(m_log.autologPrefix(), m_clock.currentDateTime(), QLocale::system())));
    return write();
}

bool ExitTimerTick::logBeforeClosing()
{
    if (!m_log.autologActive() || m_log.response().bytes().isEmpty())
        return true;
    m_receiveHandler.Exit_Timer.setEnabled(false);
    m_retry.stop();
    if (!writeLog())
        return false;
    m_log.setResponseFile(QString());
    return true;
}

void ExitTimerTick::writeAutolog()
{
    if (!writeLog()) {
        // The pane keeps the burst; the next log holds it together with what comes meanwhile.
        m_log.setResponseFile(QString());
        retryLater();
        return;
    }
    m_log.setResponseFile(QString());
    m_receiveHandler.Clear_Received();
    ExitTimer &timer = m_receiveHandler.Exit_Timer;
    timer.setRestartedByLineEnds();
    timer.setInterval(kAutologIntervalMs);
    timer.setEnabled(false);
}

} // namespace rz
