// SPDX-License-Identifier: MIT

#pragma once

#include "download/downloadc161.h"
#include "download/downloadline.h"
#include "download/programimage.h"

#include <chrono>

namespace rz {

class DownloadStatus;
class DownloadSession;
class Line;
class MessageBoxes;
class ResponseLog;

// The status windows a download shows: frmDownloadC51 for the C51 downloads, frmDownloadC161
// for the C161 download.
struct DownloadWindows
{
    DownloadStatus &frmDownloadC51;
    DownloadStatus &frmDownloadC161;
};

// What a download is asked to do: the program file, where the bootstrap code is, and the user's
// line that it must leave as it found it.
struct DownloadRequest
{
    QString programFile;
    BootcodePlaces bootcode;
    UserLine userLine;
};

// The download command ("&Donwload into balance"), the one way into every firmware download:
// classifies the program file, asks the balance for its identity, checks that the file fits, lets
// the user decide when it does not, and runs the download of the file's kind.
class DownloadCommand
{
public:
    DownloadCommand(Line &line, ResponseLog &log, DownloadSession &session, MessageBoxes &boxes,
                    DownloadWindows windows);

    // Runs the command; the outcome in one line.
    DownloadOutcome run(const DownloadRequest &request);

    // What the balance sends in answer to nothing: the identity wait always takes its full time.
    static inline const QByteArray kNeverSent =
        QByteArrayLiteral("der wird sicher nicht empfangen");
    // How long the identity wait takes.
    static constexpr std::chrono::milliseconds kIdentityWait{4100};

private:
    Line &m_line;
    ResponseLog &m_log;
    DownloadSession &m_session;
    MessageBoxes &m_boxes;
    DownloadWindows m_windows;
};

} // namespace rz
