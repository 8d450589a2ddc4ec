// SPDX-License-Identifier: MIT

#include "download/downloadprocedure.h"

#include "core/responsetext.h"
#include "download/downloadstatus.h"
#include "download/linesequence.h"
#include "download/linesettingsguard.h"
#include "serial/commport.h"
#include "serial/downloadsession.h"

namespace rz {

using namespace std::chrono_literals;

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
    if (m_buttonPressed)
        throw Cancelled{};
    stopIfAsked();
}

void DownloadProcedure::stopIfAsked()
{
    if (m_context.session.cancelRequested())
        throw Cancelled{};
}

void DownloadProcedure::state(const QString &text)
{
    m_window.setStateText(text);
}

void DownloadProcedure::runSequence(std::span<const LineStep> steps)
{
    using Op = LineStep::Op;
    for (const LineStep &row : steps) {
        if (row.checkCancel)
            step();
        if (!row.state.isEmpty())
            state(row.state);
        switch (row.op) {
        case Op::Say:
            break;
        case Op::Quiet:
            m_line.setReceiveThreshold(0);
            break;
        case Op::Drain:
            m_line.drain(); // what waited is of no use
            break;
        case Op::Send:
            m_line.send(row.bytes);
            break;
        case Op::SendAndCollect:
            m_line.send(row.bytes);
            m_line.collect(row.time, true);
            continue;
        case Op::SwitchLine:
            m_line.setSettings(row.settings);
            m_line.setHandshaking(row.handshaking);
            break;
        case Op::UserLine:
            m_line.setSettings(m_context.user.settings);
            m_line.setHandshaking(m_context.user.handshaking);
            break;
        }
        if (row.time > 0ms)
            m_line.pause(row.time);
    }
}

void DownloadProcedure::beginTransfer(const QString &caption, bool show)
{
    m_context.response.clear(); // its count and caption stay
    if (show)
        m_window.show();
    m_window.setCaption(caption);
    state(kPleaseWait);
    m_window.setProgress(0);
    m_window.setButtonCaption(QStringLiteral("Cancel"));
    m_window.setButtonEnabled(false);
}

void DownloadProcedure::reportProgress(qint64 done, qint64 total, const QString &text)
{
    m_window.setProgress(static_cast<float>(done) / static_cast<float>(total) * 100.0f);
    state(text);
}

bool DownloadProcedure::judgeChecksum(const QByteArray &received, const QByteArray &expected)
{
    if (received.isEmpty()) {
        finish(QStringLiteral("Download error: no checksum received!"), false);
        return false;
    }
    if (!holds(received, expected)) {
        finish(QStringLiteral("Download error (") + QString::fromLatin1(expected) +
                   QStringLiteral("): ") + QString::fromLatin1(received),
               false);
        return false;
    }
    finish(QStringLiteral("Download successful: ") + QString::fromLatin1(expected), true);
    m_context.response.append("\r\nDownload successful: " + expected + "\r\n");
    return true;
}

void DownloadProcedure::finish(const QString &text, bool succeeded)
{
    state(text);
    m_outcome = {succeeded ? DownloadOutcome::Result::Succeeded : DownloadOutcome::Result::Failed,
                 oneLine(text)};
}

void DownloadProcedure::endTransfer(bool succeeded)
{
    m_window.setButtonEnabled(true);
    m_window.setButtonCaption(QStringLiteral("OK"));
    if (succeeded) {
        m_line.pause(kSuccessShown);
        m_state = DownloadState::Done;
    }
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
    m_procedure.m_state = DownloadState::NotDone;
    m_procedure.m_window.load();
    m_procedure.m_window.onButtonPressed = [this] { m_procedure.m_buttonPressed = true; };
}

DownloadProcedure::Run::~Run()
{
    m_procedure.m_window.onButtonPressed = nullptr;
}

DownloadOutcome DownloadProcedure::runOnLine(const QString &caption,
                                             const std::function<void(LineSettingsGuard &)> &steps)
{
    m_state = DownloadState::NotDone;
    if (!m_line.open()) {
        m_window.close();
        return {DownloadOutcome::Result::NotStarted, QStringLiteral("Selected Port not ready")};
    }
    LineSettingsGuard guard(m_line, m_context.user, m_context.response);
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
        m_outcome.state = m_state;
        return m_outcome;
    }
    m_outcome.state = m_state;
    if (m_state == DownloadState::Done)
        m_window.buttonAction();
    return m_outcome;
}

} // namespace rz
