// SPDX-License-Identifier: MIT

#pragma once

#include "download/downloadline.h"
#include "download/programimage.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <span>

namespace rz {

class DownloadSession;
class DownloadStatus;
class MessageBoxes;
class ResponseSink;
struct LineStep;

// What a download is given to work with: the line, the boxes, the response pane it reports
// into, the session that tells it to stop, and the user's line it must leave as it found it.
struct DownloadContext
{
    DownloadLine &line;
    MessageBoxes &boxes;
    ResponseSink &response;
    DownloadSession &session;
    UserLine user;
};

// Whether the steps of a download go on, and if not, why: Cancel (or the main window closing),
// or the port refused a setting or a write (what would follow would go out wrong or not at all).
class [[nodiscard]] Flow
{
public:
    enum class Stop { None, Cancelled, LineRefused };

    Flow() = default; // goes on
    static Flow cancelled() { return Flow(Stop::Cancelled, {}); }
    // Goes on when the line did what it was asked.
    static Flow from(const LineStatus &status)
    {
        return status.ok() ? Flow() : Flow(Stop::LineRefused, status.reason());
    }

    bool goesOn() const { return m_stop == Stop::None; }
    Stop stop() const { return m_stop; }
    // The port's reason when it refused.
    const QString &reason() const { return m_reason; }

private:
    Flow(Stop stop, QString reason) : m_stop(stop), m_reason(std::move(reason)) {}

    Stop m_stop = Stop::None;
    QString m_reason;
};

// What the downloads of both status windows do alike, for the procedures that hold one: the window
// they report to, the program image they send, Cancel at the next step, the series of line steps,
// the progress, the checksum verdict, and the failure shown with an enabled "OK".
class DownloadProcedure
{
public:
    DownloadProcedure(const DownloadContext &context, DownloadStatus &window,
                      const ProgramImage &image)
        : m_context(context), m_line(context.line), m_window(window), m_image(image)
    {
    }

    static inline const QString kPleaseWait = QStringLiteral("Please wait ...");
    static inline const QString kDownloadErrorPrefix = QStringLiteral("Download error: ");
    // The success text stays this long before the window closes.
    static constexpr std::chrono::milliseconds kSuccessShown{1100};

    // One run of a procedure, from its start to its return: no outcome yet, and the window's
    // button bound to this run (the window outlives it: a press after it has ended must not
    // reach it).
    class Run
    {
    public:
        explicit Run(DownloadProcedure &procedure);
        ~Run();
        Run(const Run &) = delete;
        Run &operator=(const Run &) = delete;

    private:
        DownloadProcedure &m_procedure;
    };

    // What every download does around its own steps: the port opened (else the window closes and
    // nothing starts), the status window shown under the caption, the steps run with the user's
    // line settings guarded. The guard puts the line settings back on every way out, before what
    // follows: a series asked for at the user's line (then the window closes), Cancel (the window
    // closes), or the port's refusal after m_errorPrefix in the window. A download that is done is
    // ended as if its button had been pressed.
    DownloadOutcome runOnLine(const QString &caption, const std::function<Flow()> &steps);
    // What runOnLine does once the user's line is back, and then closes the window.
    void atUserLineThenClose(std::span<const LineStep> steps) { m_atUserLine = steps; }

    // Whether `text` holds `expected`, letter case ignored, as the balance's answers are read.
    static bool holds(const QByteArray &text, const QByteArray &expected);
    // One line for the error channel.
    static QString oneLine(QString text);

    // One part of a series: stops first when asked to.
    Flow step();
    // Stops when the main window closes during a transfer (its button is off then).
    Flow stopIfAsked();
    void state(const QString &text);
    // Runs the rows of a series in order.
    Flow runSequence(std::span<const LineStep> steps);
    // The window set for a transfer: caption, "Please wait ...", progress 0, "Cancel" disabled.
    void beginTransfer(const QString &caption, bool show);
    // The progress bar at done of total, then the state text.
    void reportProgress(qint64 done, qint64 total, const QString &text);
    // The verdict on what came after the last block: no checksum, the expected one (success,
    // also in the response pane) or another; in the window and the outcome. True on success.
    bool judgeChecksum(const QByteArray &received, const QByteArray &expected);
    // The state text and the outcome it says.
    void finish(const QString &text, bool succeeded);
    // The button turns into an enabled "OK"; a success stays shown for a moment, then the
    // download is done.
    Flow endTransfer(bool succeeded);
    // The error stays in view until the user has read it, whatever became of the window.
    void showFailure(const QString &text);

    const DownloadContext &context() const { return m_context; }
    DownloadLine &line() { return m_line; }
    DownloadStatus &window() { return m_window; }
    const ProgramImage &image() const { return m_image; }
    DownloadOutcome &outcome() { return m_outcome; }
    DownloadState downloadState() const { return m_state; }
    void setDownloadState(DownloadState state) { m_state = state; }
    // What a line error in the window starts with.
    void setErrorPrefix(const QString &prefix) { m_errorPrefix = prefix; }

private:
    DownloadContext m_context;
    DownloadLine &m_line;
    DownloadStatus &m_window;
    const ProgramImage &m_image;
    bool m_buttonPressed = false;
    DownloadState m_state = DownloadState::NotDone;
    DownloadOutcome m_outcome;
    QString m_errorPrefix = kDownloadErrorPrefix;
    std::optional<std::span<const LineStep>> m_atUserLine;
};

} // namespace rz
