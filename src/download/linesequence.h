// SPDX-License-Identifier: MIT

#pragma once

#include "download/downloadline.h"

#include <QByteArray>
#include <QString>
#include <chrono>

namespace rz {

// One row of a set-up or closing series on the line: first the state text (when there is one),
// then what the row does, then its pause. A series is a const table of rows, run in order by
// DownloadProcedure::runSequence.
struct LineStep
{
    // The receive threshold of a quiet line.
    static constexpr int kNoReceiveEvents = 0;

    enum class Op {
        Say,            // nothing on the line: the state text and the pause
        Quiet,          // the receive threshold to 0: no receive events while the series runs
        Drain,          // what waits in the receive buffer is taken away, unread
        Send,           // the bytes straight to the port, untraced, then the pause
        SendAndCollect, // the bytes, then what comes is collected (into the response pane)
                        // for the row's time instead of a pause
        SwitchLine,     // the row's settings and handshaking, then the pause
        UserLine,       // the user's settings and handshaking, then the pause
    };

    Op op = Op::Say;
    QByteArray bytes{};
    std::chrono::milliseconds time{0};
    QString state{};
    // Cancel is looked at before the row (a row that must follow the one before at once, or a
    // closing series, does not look).
    bool checkCancel = true;
    QString settings{};
    Handshaking handshaking = Handshaking::None;
};

} // namespace rz
