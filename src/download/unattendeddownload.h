// SPDX-License-Identifier: MIT

#pragma once

#include "download/downloadcommand.h"

namespace rz {

// The download asked for at start-up ("P<"), run without anyone at the screen: the download
// command on the file, how it ended in one line on the error channel, and the program's exit
// status for it.
class UnattendedDownload
{
public:
    explicit UnattendedDownload(DownloadCommand &command) : m_command(command) {}

    // Runs the download; the exit status it calls for: 0, or RunState::kExitDownloadFailed.
    int run(const DownloadRequest &request);

private:
    DownloadCommand &m_command;
};

} // namespace rz
