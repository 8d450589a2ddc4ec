// SPDX-License-Identifier: MIT

#include "download/downloadprocedure.h"

#include "download/downloadstatus.h"
#include "download/linesequence.h"
#include "download/linesettingsguard.h"
#include "download/responsesink.h"
#include "serial/downloadsession.h"

namespace rz {

using namespace std::chrono_literals;

// Both sides are lowered before the search, so an expected "ok" is found anywhere in "Checksum
// OK\r\n".
bool DownloadProcedure::holds(const QByteArray &text, const QByteArray &expected)
{
    return text.toLower().contains(expected.toLower());
}

// Line ends become blanks, with CR LF replaced first so that a pair gives one blank and not two;
// then the ends are trimmed, so "Download error\r\nPort busy\r\n" becomes "Download error Port
// busy".
QString DownloadProcedure::oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.trimmed();
}

// A press of the window's button during the run counts as Cancel before the session is asked.
Flow DownloadProcedure::step()
{
    if (m_buttonPressed)
        return Flow::cancelled();
    return stopIfAsked();
}

Flow DownloadProcedure::stopIfAsked()
{
    if (m_context.session.cancelRequested())
        return Flow::cancelled();
    return {};
}

void DownloadProcedure::state(const QString &text)
{
    m_window.setStateText(text);
}

// Each row runs in this order: the cancel check when the row asks for one, its state text, its
// operation, then a pause of its time. The first refusal ends the series with the port's reason,
// and no later row runs.
Flow DownloadProcedure::runSequence(std::span<const LineStep> steps)
{
    using Op = LineStep::Op;
    for (const LineStep &row : steps) {
        if (row.checkCancel) {
            if (Flow flow = step(); !flow.goesOn())
                return flow;
        }
        if (!row.state.isEmpty())
            state(row.state);
        // Starts as a success, so a Say row reaches the pause without anything done on the line.
        LineStatus done;
        switch (row.op) {
        case Op::Say:
            break;
        case Op::Quiet:
            done = m_line.switchLine({.receiveThreshold = LineStep::kNoReceiveEvents});
            break;
        case Op::Drain:
            done = m_line.drain(0ms).status; // what waited is of no use
            break;
        case Op::Send:
            done = m_line.send(row.bytes, DownloadLine::Trace::None);
            break;
        case Op::SendAndCollect:
            done = m_line.send(row.bytes, DownloadLine::Trace::None);
            if (done.ok())
                done = m_line.collect(row.time).status;
            if (!done.ok())
                return Flow::from(done);
            // The row's time was spent collecting, so the pause below is skipped.
            continue;
        case Op::SwitchLine:
            done = m_line.switchLine({.settings = row.settings, .handshaking = row.handshaking});
            break;
        case Op::UserLine:
            done = m_line.switchLine(
                {.settings = m_context.user.settings, .handshaking = m_context.user.handshaking});
            break;
        }
        if (!done.ok())
            return Flow::from(done);
        if (row.time > 0ms) {
            if (Flow flow = Flow::from(m_line.pause(row.time)); !flow.goesOn())
                return flow;
        }
    }
    return {};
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
    // For example, done 512 of total 2048 gives 512 / 2048 × 100 = 25.
    m_window.setProgress(static_cast<float>(done) / static_cast<float>(total) * 100.0f);
    state(text);
}

// There are three verdicts, in this order: nothing received, then expected not held (the window
// shows both texts), then success. Only a success is also written to the response pane, between
// line ends.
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
    // The outcome carries the window text turned into one line.
    m_outcome = {succeeded ? DownloadOutcome::Result::Succeeded : DownloadOutcome::Result::Failed,
                 oneLine(text)};
}

Flow DownloadProcedure::endTransfer(bool succeeded)
{
    m_window.setButtonEnabled(true);
    m_window.setButtonCaption(QStringLiteral("OK"));
    // Only a success pauses and marks the download Done; if that pause is refused, the state stays
    // as it was and the refusal is returned. A failure returns at once with the state unchanged.
    if (succeeded) {
        if (Flow flow = Flow::from(m_line.pause(kSuccessShown)); !flow.goesOn())
            return flow;
        m_state = DownloadState::Done;
    }
    return {};
}

void DownloadProcedure::showFailure(const QString &text)
{
    // The user may have closed the window with its button, so it is loaded again and the error can
    // be seen.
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
    // Every field a run reads is reset, so nothing carries over from an earlier run on the same
    // procedure.
    m_procedure.m_outcome = {};
    m_procedure.m_buttonPressed = false;
    m_procedure.m_errorPrefix = kDownloadErrorPrefix;
    m_procedure.m_state = DownloadState::NotDone;
    m_procedure.m_atUserLine.reset();
    m_procedure.m_window.load();
    m_procedure.m_window.onButtonPressed = [this] { m_procedure.m_buttonPressed = true; };
}

DownloadProcedure::Run::~Run()
{
    m_procedure.m_window.onButtonPressed = nullptr;
}

DownloadOutcome DownloadProcedure::runOnLine(const QString &caption,
                                             const std::function<Flow()> &steps)
{
    m_state = DownloadState::NotDone;
    // Opening fails before anything on the line has changed, so no guard is made and the result is
    // NotStarted.
    if (!m_line.open()) {
        m_window.close();
        return {DownloadOutcome::Result::NotStarted, QStringLiteral("Selected Port not ready")};
    }
    QString notPutBack;
    Flow flow;
    {
        const LineSettingsGuard guard(m_line, m_context.user, &notPutBack);
        m_window.show();
        m_window.setCaption(caption);
        state(kPleaseWait);
        m_window.setProgress(0);
        flow = steps();
    }
    // The user's line is back.
    if (flow.goesOn() && m_atUserLine) {
        flow = runSequence(*m_atUserLine);
        if (flow.goesOn())
            m_window.close();
    }
    switch (flow.stop()) {
    case Flow::Stop::None:
        break;
    case Flow::Stop::Cancelled:
        m_window.close();
        m_outcome = {DownloadOutcome::Result::Cancelled, QStringLiteral("Download cancelled")};
        break;
    case Flow::Stop::LineRefused:
        showFailure(m_errorPrefix + flow.reason());
        break;
    }

    // A failed restore overrides whatever the steps reported, even a success. The outcome becomes
    // Failed with the restore reason appended, and the early return keeps a Done download from
    // closing its window.
    if (!notPutBack.isEmpty()) {
        showFailure(m_outcome.text +
                    QStringLiteral("\r\nThe line settings could not be put back: ") + notPutBack);
        m_outcome.state = m_state;
        return m_outcome;
    }
    m_outcome.state = m_state;
    // Done comes from endTransfer's success pause or from setDownloadState; buttonAction then
    // closes the window as a press would.
    if (m_state == DownloadState::Done)
        m_window.buttonAction();
    return m_outcome;
}

} // namespace rz
