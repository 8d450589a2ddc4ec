// SPDX-License-Identifier: MIT

#include "download/downloadprocedure.h"

#include "download/downloadstatus.h"
#include "download/linesettingsguard.h"
#include "serial/commport.h"
#include "serial/globals.h"

namespace rz {

bool DownloadProcedure::holds(const QByteArray &text, const QByteArray &expected)
{
    return text.toLower().contains(expected.toLower());
}

QString DownloadProcedure::oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.trimmed();
}

void DownloadProcedure::step()
{
    if (m_buttonPressed || g.downloadSession.cancelRequested())
        throw Cancelled{};
}

void DownloadProcedure::state(const QString &text)
{
    m_window.setStateText(text);
}

void DownloadProcedure::showFailure(const QString &text)
{
    if (!m_window.isLoaded())
        m_window.load();
    m_window.show();
    m_window.setStateText(text);
    m_window.setButtonEnabled(true);
    m_window.setButtonCaption(QStringLiteral("OK"));
    m_outcome = {DownloadOutcome::Result::Failed, oneLine(text)};
}

DownloadProcedure::Run::Run(DownloadProcedure &procedure) : m_procedure(procedure)
{
    m_procedure.m_outcome = {};
    m_procedure.m_buttonPressed = false;
    m_procedure.m_errorPrefix = kDownloadErrorPrefix;
    if (m_procedure.m_window.load())
        m_procedure.g.download_state = 0;
    m_procedure.m_window.onButtonPressed = [this] { m_procedure.m_buttonPressed = true; };
}

DownloadProcedure::Run::~Run()
{
    m_procedure.m_window.onButtonPressed = nullptr;
}

DownloadOutcome DownloadProcedure::runOnLine(const QString &caption,
                                             const std::function<void(LineSettingsGuard &)> &steps)
{
    g.download_state = 0;
    if (!g.EnsurePortOpen()) {
        m_window.close();
        return {DownloadOutcome::Result::NotStarted, QStringLiteral("Selected Port not ready")};
    }
    LineSettingsGuard guard(g);
    m_window.show();
    m_window.setCaption(caption);
    state(kPleaseWait);
    m_window.setProgress(0);

    try {
        steps(guard);
    } catch (const Cancelled &) {
        guard.restore();
        m_window.close();
        m_outcome = {DownloadOutcome::Result::Cancelled, QStringLiteral("Download cancelled")};
    } catch (const CommError &e) {
        guard.restore();
        showFailure(m_errorPrefix + QString::fromLocal8Bit(e.what()));
    }

    if (!guard.restore()) {
        showFailure(m_outcome.text +
                    QStringLiteral("\r\nThe line settings could not be put back: ") +
                    guard.error());
        return m_outcome;
    }
    if (g.download_state == 2)
        m_window.buttonAction();
    return m_outcome;
}

} // namespace rz
