// SPDX-License-Identifier: MIT

#include "download/unattendeddownload.h"

#include <QtDebug>

namespace rz {

int UnattendedDownload::run(const DownloadRequest &request)
{
    // A script sees how it ended: in one line, and in the exit status, however the run ends.
    const DownloadOutcome outcome = m_command.run(request);
    qWarning().noquote() << QStringLiteral("Rerezer: ") + outcome.text;
    return outcome.result == DownloadOutcome::Result::Succeeded ? kExitSucceeded
                                                                : kExitDownloadFailed;
}

} // namespace rz
