// SPDX-License-Identifier: MIT

#include "core/runstate.h"

namespace rz {

void RunState::raiseExitStatus(int status)
{
    const auto weight = [](int s) {
        switch (s) {
        case 0:
            return 0;
        case kExitDownloadFailed:
            return 3;
        case kExitTextRescued:
            return 2;
        default:
            return 1;
        }
    };
    // Only a strictly higher rank replaces the held status. The ranks are 0 for 0, 1 for signals
    // and any other value, 2 for a rescue file and 3 for a failed download, so 130 followed by 143
    // keeps 130.
    if (weight(status) > weight(m_exitStatus))
        m_exitStatus = status;
}

} // namespace rz
