// SPDX-License-Identifier: MIT

#pragma once

#include "download/downloadprocedure.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace rz {

class DownloadStatus;

// Where the bootstrap code is: the first of the candidates that exists and holds bytes. The
// first candidate is bootcodeFile, beside the program; then "Bootcode.cod" in each folder of
// `folders` (the per-user and system data folders), in order.
struct BootcodeSearch
{
    QStringList candidates; // every file looked at, in order
    QString found;          // empty: none exists with bytes in it
};
BootcodeSearch findBootcode(const QString &bootcodeFile, const QStringList &folders);

// Where the bootstrap code is looked for: the file beside the program, then the folders.
struct BootcodePlaces
{
    QString file;
    QStringList folders;
};
// The "Bootload Error" box when none was found: the file beside the program, and where else.
QString bootcodeNotFoundText(const BootcodeSearch &search);

// The C161 download, the procedures of the status window frmDownloadC161: RunDownloadC161 wakes
// the processor's bootstrap loader (restarting the balance into it when it does not answer),
// UploadBootcode loads the bootstrap code into it, and TransferC161 sends the program file to
// that code with the size header, the programming acknowledgements and the checksum. Every byte,
// setting and pause is what the loader expects.
//
// Beyond the bare protocol: the bootstrap code and the program are read whole before anything is
// sent (a missing, empty or unreadable file is refused while the balance is untouched); a port
// that refuses a line setting or a write ends the download there with the error in the window
// and an enabled "OK"; an acknowledgement that came while the last piece was still leaving counts;
// Cancel while the loader is being woken stops at the next step; the user's line settings come
// back on every way out.
class DownloadC161
{
public:
    DownloadC161(const DownloadContext &context, DownloadStatus &window, const ProgramImage &image,
                 BootcodePlaces bootcode);

    DownloadOutcome RunDownloadC161();

private:
    bool loadBootcode();
    // From the switch to the loader's line to the checksum of the program.
    Flow onLoaderLine();
    // Whether the loader answered the zero bytes.
    Flow synchronise(bool &answered);
    Flow UploadBootcode();
    Flow TransferC161();
    // What the balance answered: first what the read after the last write found, then, unless
    // the expected text is among it, what waitForText gets. What came after the expected text is
    // kept for the next wait.
    LineRead awaitReply(std::chrono::milliseconds time, const QByteArray &expected);

    DownloadProcedure m_procedure;
    const BootcodePlaces m_places;
    QByteArray m_bootcode;
    QByteArray m_unread;
};

} // namespace rz
