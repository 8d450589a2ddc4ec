// SPDX-License-Identifier: MIT

#pragma once

#include "download/downloadline.h"
#include "download/programimage.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <span>

namespace rz {

class DownloadSession;
class DownloadStatus;
class LineSettingsGuard;
class MessageBoxes;
class ResponseText;
struct LineStep;

// What a download is given to work with: the line, the boxes, the response pane it reports
// into, the session that tells it to stop, and the user's line it must leave as it found it.
struct DownloadContext
{
    DownloadLine &line;
    MessageBoxes &boxes;
    ResponseText &response;
    DownloadSession &session;
    UserLine user;
};

// What the download procedures of both status windows share: the window they report to, the
// program image they send, Cancel at the next step, the series of line steps, the progress, the
// checksum verdict, and the failure shown with an enabled "OK".
class DownloadProcedure
{
protected:
    DownloadProcedure(const DownloadContext &context, DownloadStatus &window,
                      const ProgramImage &image)
        : m_context(context), m_line(context.line), m_window(window), m_image(image)
    {
    }

    // What both downloads first say to a balance that runs its firmware: an empty line, a reset of
    // its command state, then the download command.
    static inline const QByteArray kCrLf = QByteArrayLiteral("\r\n");
    static inline const QByteArray kQaxrs = QByteArrayLiteral("QAXRS\r\n");
    static inline const QByteArray kDownload = QByteArrayLiteral("DOWNLOAD\r\n");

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
    // line settings guarded. Cancel closes the window; a refused setting or a failed write ends
    // the steps there with the error after m_errorPrefix in the window (what would follow would
    // go out wrong or not at all). The guard puts the line settings back on every way out, and a
    // download that is done is ended as if its button had been pressed.
    DownloadOutcome runOnLine(const QString &caption,
                              const std::function<void(LineSettingsGuard &)> &steps);

    // Thrown at the next step after Cancel (or the main window closing).
    struct Cancelled
    {
    };

    // Whether `text` holds `expected`, letter case ignored, as the balance's answers are read.
    static bool holds(const QByteArray &text, const QByteArray &expected);
    // One line for the error channel.
    static QString oneLine(QString text);

    // One part of a series: stops first when asked to.
    void step();
    // Stops when the main window closes during a transfer (its button is off then).
    void stopIfAsked();
    void state(const QString &text);
    // Runs the rows of a series in order.
    void runSequence(std::span<const LineStep> steps);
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
    void endTransfer(bool succeeded);
    // The error stays in view until the user has read it, whatever became of the window.
    void showFailure(const QString &text);

    DownloadContext m_context;
    DownloadLine &m_line;
    DownloadStatus &m_window;
    const ProgramImage &m_image;
    bool m_buttonPressed = false;
    DownloadState m_state = DownloadState::NotDone;
    DownloadOutcome m_outcome;
    // What a line error in the window starts with.
    QString m_errorPrefix = kDownloadErrorPrefix;
};

} // namespace rz
