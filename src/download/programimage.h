// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QString>

namespace rz {

// A program file as the download sends it: read whole before anything goes to the balance, so
// that the size announced and the bytes sent are of the same file, and a file that cannot be
// sent is refused while the balance is still untouched.
struct ProgramImage
{
    QString path;
    QByteArray bytes;

    // Reads the file; false with the reason (missing, empty, unreadable) otherwise.
    static bool load(const QString &path, ProgramImage *image, QString *why);
};

// How far a download on the line came: the C161 program follows only a loaded bootstrap code,
// and a download that is done closes its window as if its button had been pressed.
enum class DownloadState { NotDone = 0, BootcodeLoaded = 1, Done = 2 };

// How a download ended, in one line for the error channel, and how far it came.
struct DownloadOutcome
{
    enum class Result { NotStarted, Succeeded, Failed, Cancelled };
    Result result = Result::NotStarted;
    QString text;
    DownloadState state = DownloadState::NotDone;
};

} // namespace rz
