// SPDX-License-Identifier: MIT

#include "serial/globals.h"

namespace rz {

Globals::Globals(CommPort &port, Clock &clock_, MessageBoxes &boxes_, KeystrokeOutput &keys,
                 QObject *parent)
    : QObject(parent), MSComm1(port), clock(clock_), boxes(boxes_), keystrokes(keys),
      m_line(port, clock_, m_log, boxes_)
{
}

void Globals::raiseExitStatus(int status)
{
    // Ranks statuses: 0 lowest, any other status (such as 128 + N for a signal) 1, a rescue file
    // 2, a failed download 3. With 3 held and 130 arriving, weight 1 is below 2, so 3 stays.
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
    // Only a strictly greater weight replaces the held status, so between two of equal weight the
    // first is kept.
    if (weight(status) > weight(m_exitStatus))
        m_exitStatus = status;
}

} // namespace rz
