// SPDX-License-Identifier: MIT

#pragma once

#include "download/programimage.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace rz {

class DownloadStatus;
class Globals;
class LineSettingsGuard;

// What the download procedures of both status windows share: the window they report to, the
// program image they send, Cancel at the next step, and the failure shown with an enabled "OK".
class DownloadProcedure
{
protected:
    DownloadProcedure(Globals &g, DownloadStatus &window, const ProgramImage &image)
        : g(g), m_window(window), m_image(image)
    {
    }

    // What both downloads first say to a balance that runs its firmware: an empty line, a reset of
    // its command state, then the download command.
    static inline const QByteArray kCrLf = QByteArrayLiteral("\r\n");
    static inline const QByteArray kQaxrs = QByteArrayLiteral("QAXRS\r\n");
    static inline const QByteArray kDownload = QByteArrayLiteral("DOWNLOAD\r\n");

    static inline const QString kPleaseWait = QStringLiteral("Please wait ...");
    static inline const QString kDownloadErrorPrefix = QStringLiteral("Download error: ");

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
    // go out wrong or not at all). The line settings come back on every way out, and a download
    // that asks for it (state 2) is ended as if its button had been pressed.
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
    void state(const QString &text);
    // The error stays in view until the user has read it, whatever became of the window.
    void showFailure(const QString &text);

    Globals &g;
    DownloadStatus &m_window;
    const ProgramImage &m_image;
    bool m_buttonPressed = false;
    DownloadOutcome m_outcome;
    // What a line error in the window starts with.
    QString m_errorPrefix = kDownloadErrorPrefix;
};

} // namespace rz
