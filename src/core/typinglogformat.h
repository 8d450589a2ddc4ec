// SPDX-License-Identifier: MIT

#pragma once

#include "core/focusprobe.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace rz {

// One weight line as the typing log keeps it.
struct TypedLine
{
    enum class Status {
        Typed,
        NotTyped,    // nothing of it was typed (note says why)
        PartlyTyped, // the characters went out, the Enter or the rest did not (note says why)
    };

    QDateTime time;      // local time of the line's first keystroke
    QString text;        // what was typed, or meant to be, without the Enter
    QByteArray received; // the line as received, without its line end
    int port = 0;
    QString device;
    FocusedWindow window; // where the keystrokes went
    Status status = Status::Typed;
    QString note;
};

// The typing log is CSV (RFC 4180): fields separated by commas, a field that holds a comma,
// a quote or a line break in quotes with its quotes doubled, lines ending in CR LF.
QString csvField(const QString &text);
// The first line of a new log.
QString typingLogHeader();
// One line of the log, CR LF included.
QString typingLogRow(const TypedLine &line);

// ISO 8601 local time with seconds and the offset from UTC: 2026-12-13T14:05:09+01:00.
QString isoLocalTime(const QDateTime &time);
// A received line in printable form: control characters as <NAME> (<STX>, <ESC>, <DEL>), the
// C1 range as <80> to <9F>, everything else as the character of its byte.
QString printableLine(const QByteArray &line);
// "typed", "not typed", "partly typed".
QString statusText(TypedLine::Status status);

} // namespace rz
