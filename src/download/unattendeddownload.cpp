// SPDX-License-Identifier: MIT

#include "download/unattendeddownload.h"

#include "core/runstate.h"

#include <QtDebug>

namespace rz {

int UnattendedDownload::run(const DownloadRequest &request)
{
    // A script sees how it ended: in one line, and in the exit status, however the run ends.
    const DownloadOutcome outcome = m_command.run(request);
    qWarning().noquote() << QStringLiteral("Rerezer: ") + outcome.text;
    // A download that succeeded adds no exit status.
    return outcome.result == DownloadOutcome::Result::Succeeded ? 0
                                                                : RunState::kExitDownloadFailed;
}

} // namespace rz
