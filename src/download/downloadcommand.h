// SPDX-License-Identifier: MIT

#pragma once

#include "download/programimage.h"

namespace rz {

class DownloadStatus;
class Globals;

// The status windows a download shows: frmDownloadC51 for the C51 downloads, frmDownloadC161
// for the C161 download.
struct DownloadWindows
{
    DownloadStatus &frmDownloadC51;
    DownloadStatus &frmDownloadC161;
};

// The download command ("&Donwload into balance"), the one way into every firmware download:
// classifies the current program file, asks the balance for its identity, checks that the file
// fits, lets the user decide when it does not, and runs the download of the file's kind.
class DownloadCommand
{
public:
    DownloadCommand(Globals &g, DownloadWindows windows);

    // Runs the command on program_file; the outcome in one line.
    DownloadOutcome run();

    // What the balance sends in answer to nothing: the identity wait always takes its full time.
    static inline const QByteArray kNeverSent =
        QByteArrayLiteral("der wird sicher nicht empfangen");
    // Seconds the identity wait takes.
    static constexpr float kIdentityWait = 4.1f;

private:
    DownloadOutcome dispatch(int kind, const ProgramImage &image);
    DownloadOutcome runC161(const ProgramImage &image);

    Globals &g;
    DownloadWindows m_windows;
};

} // namespace rz
