// SPDX-License-Identifier: MIT

#pragma once

#include "core/typinglogformat.h"
#include "serial/portnaming.h"

#include <QObject>
#include <QString>

namespace rz {

class RunState;
class ReceiveHandler;

// The typing log: one CSV line for every weight line, typed or withheld, appended as it ends
// (typing log on only; the terminal tells of no line otherwise). Each line is appended to the
// file on its own, so that a crash loses nothing already typed. A file that cannot be written is
// said once on the error channel, and typing goes on.
class TypingLog : public QObject
{
public:
    // The run names the log's file when the command line did; else it is in the usual place.
    TypingLog(const RunState &run, ReceiveHandler &receiveHandler, SettingsStore &store,
              QObject *parent = nullptr);

    // $XDG_DATA_HOME/Rerezer/typing-log.csv, or the system's place for user data.
    static QString defaultPath();
    // The file of this run: --typing-log's, else the default.
    QString path() const;

    // Appends the line (and the header first, to a new or empty file); false when it could not.
    bool record(const TypedLine &line);

private:
    const RunState &m_run;
    const PortNaming m_ports;
    bool m_failureSaid = false;
};

} // namespace rz
