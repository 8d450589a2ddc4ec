#pragma once

#include "download/programimage.h"

#include <QByteArray>
#include <QString>

namespace rz {

class DownloadStatus;
class Globals;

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
};

} // namespace rz
