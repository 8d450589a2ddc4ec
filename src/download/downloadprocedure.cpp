#include "download/downloadprocedure.h"

#include "download/downloadstatus.h"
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

} // namespace rz
