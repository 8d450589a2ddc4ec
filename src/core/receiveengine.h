// SPDX-License-Identifier: MIT

#pragma once

#include "core/forwardfilter.h"

#include <QByteArray>
#include <QList>

namespace rz {

// The menu options that decide what a received piece becomes.
struct ReceiveOptions
{
    bool decimalPoint = true; // off: every '.' becomes ','
    bool binary = false;      // the piece is shown as hex
    bool newlineStx = false;  // in hex, a new line starts at STX instead of at LF
    bool forward = false;     // weights are typed into other applications
};

// What the engine carries from one piece to the next.
struct ReceiveState
{
    // The last line end typed as an Enter, with no number keystroke after it.
    bool lineEndSent = false;
};

// One run of a received piece up to and including a line end, or the rest after the last one.
struct ReceivedSegment
{
    // The bytes as received, without the line end.
    QByteArray received;
    QList<Keystroke> keys;
    bool endsLine = false;
};

// What one received piece becomes.
struct ReceiveResult
{
    // The piece after the decimal-point rule: traced, counted, told of in an error.
    QByteArray piece;
    // What the response text gets: the piece, or its hex form.
    QByteArray display;
    // The piece holds a CR or LF.
    bool lineEnd = false;
    // Bytes counted into the response count.
    qint64 count = 0;
    // With Forward on, the piece cut at its line ends with the keystrokes of each run; empty
    // otherwise.
    QList<ReceivedSegment> segments;
    // The state to carry to the next piece once every keystroke went out.
    ReceiveState state;
};

// Turns a received piece into what is shown, counted and typed. A plain function of its inputs.
class ReceiveEngine
{
public:
    static ReceiveResult receive(const ReceiveOptions &options, const ReceiveState &state,
                                 const QByteArray &received);
};

} // namespace rz
