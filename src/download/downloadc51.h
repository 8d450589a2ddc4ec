// SPDX-License-Identifier: MIT

#pragma once

#include "download/downloadprocedure.h"

#include <QByteArray>
#include <QString>

namespace rz {

class DownloadStatus;
struct C51Board;

// The two C51 downloads, the procedures of the status window frmDownloadC51: the set-up that
// brings the board into its download mode and switches the line (RunDownloadBalance for the
// balance's main board, RunDownloadAddOn for the add-on board), and the block transfer with its
// checksum (TransferC51). Every byte, setting and pause is what the board expects; each board's
// set-up and closing series are tables of line steps.
//
// Beyond the bare protocol: a port that refuses a line setting or a write ends the download there
// with the error in the window (a transfer at the wrong speed is noise); Cancel during the set-up
// stops at the next step; the user's line settings come back on every way out.
class DownloadC51
{
public:
    DownloadC51(const DownloadContext &context, DownloadStatus &window, const ProgramImage &image);

    DownloadOutcome RunDownloadBalance();
    DownloadOutcome RunDownloadAddOn();

private:
    DownloadOutcome run(const C51Board &board);
    // From the set-up to the closing commands, at the download line.
    Flow onDownloadLine(const C51Board &board);
    // No WRITE OK: the box, then the board told at the user's line, and the window closed.
    void failWithoutWriteOk(const C51Board &board, const QByteArray &reply);
    Flow TransferC51(const C51Board &board);

    DownloadProcedure m_procedure;
};

} // namespace rz
