// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

namespace rz {

// What a run of the program keeps about itself: its exit status and the typing log's file the
// command line named. Made in main, handed to the parts that end a run or write its log.
class RunState
{
public:
    // Exit statuses of runs that went wrong, beside 128 + N for a signal N.
    // Text that could not be written to its file went to a rescue file.
    static constexpr int kExitTextRescued = 3;
    // The firmware download asked for on the command line did not succeed (refused, not
    // compatible, no answer, an error, stopped).
    static constexpr int kExitDownloadFailed = 4;

    // The program's exit status once the window has closed: not 0 when something went wrong.
    int exitStatus() const { return m_exitStatus; }
    // Takes the status when it says more than the one held: a failed download before a rescue
    // file, a rescue file before a signal, any of them before 0.
    void raiseExitStatus(int status);

    // The typing log's file for this run (--typing-log); empty for the usual place.
    QString typingLogFile() const { return m_typingLogFile; }
    void setTypingLogFile(const QString &file) { m_typingLogFile = file; }

private:
    int m_exitStatus = 0;
    QString m_typingLogFile;
};

} // namespace rz
