// SPDX-License-Identifier: MIT

#include "core/captions.h"

#include "core/storedvalues.h"

namespace rz::captions {

QString responsePrefix(const QString &responseFile)
{
    // An empty file name gives the plain prefix; otherwise the name follows "( " with no blank
    // before the closing parenthesis, e.g. "data.txt" gives "Response ( data.txt): ".
    if (responseFile.isEmpty())
        return QStringLiteral("Response: ");
    return QStringLiteral("Response ( ") + responseFile + QStringLiteral("): ");
}

QString shortResponse(const QString &prefix, qint64 receivedCount)
{
    return prefix + QString::number(receivedCount);
}

QString longResponse(const QString &prefix, qint64 receivedCount, int interval, bool enabled)
{
    // Built on shortResponse so both captions share prefix and count; e.g. "Response: ", 12, 500
    // gives "Response: 12, ExitTimer: 500, " followed by the text stored::fromBool gives for
    // enabled.
    return shortResponse(prefix, receivedCount) + QStringLiteral(", ExitTimer: ") +
           QString::number(interval) + QStringLiteral(", ") + stored::fromBool(enabled);
}

QString withTypingNotes(const QString &caption, bool paused, const QString &typingOffNote)
{
    QString text = caption;
    // The paused note always comes before the typing-off note when both apply.
    if (paused)
        text += QStringLiteral(" (typing paused while Rerezer has the focus)");
    if (!typingOffNote.isEmpty())
        text += QStringLiteral(" (weights are not typed: ") + typingOffNote + QLatin1Char(')');
    return text;
}

QString command(bool ctsHolding, qint64 outBufferCount)
{
    // For example, true and 3 give "Command, CTS 1: 3".
    return (ctsHolding ? QStringLiteral("Command, CTS 1: ") : QStringLiteral("Command, CTS 0: ")) +
           QString::number(outBufferCount);
}

} // namespace rz::captions
