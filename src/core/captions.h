// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

namespace rz {

// Texts of the main window's frame captions.
namespace captions {

// "Response: ", or "Response ( <file>): " when a response file is set.
QString responsePrefix(const QString &responseFile);
// Prefix followed by the count.
QString shortResponse(const QString &prefix, qint64 receivedCount);
// Short caption, ", ExitTimer: ", interval, ", ", True/False.
QString longResponse(const QString &prefix, qint64 receivedCount, int interval, bool enabled);
// The caption followed by why the last weight was not typed, while typing is paused because
// Rerezer had the focus, and by why no weight is typed at all (typingOffNote; empty: none).
QString withTypingNotes(const QString &caption, bool paused, const QString &typingOffNote);
// "Command, CTS 1: " or "Command, CTS 0: " followed by the output buffer count.
QString command(bool ctsHolding, qint64 outBufferCount);

} // namespace captions
} // namespace rz
