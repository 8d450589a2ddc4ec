// SPDX-License-Identifier: MIT

#pragma once

#include "core/responsetext.h"

#include <QString>

namespace rz {

// The response text and what is kept about it: the watch text beside it, how many bytes came
// since it was last cleared or read from a file, where it was last saved, the response file it
// goes to and the automatic log. One per run, made in main; its state changes only through
// these procedures.
class ResponseLog
{
public:
    ResponseText &response() { return m_response; }
    const ResponseText &response() const { return m_response; }
    // The traffic trace, while Watch Receive is on.
    ResponseText &watch() { return m_watch; }
    const ResponseText &watch() const { return m_watch; }

    // Bytes received since the text was last cleared or read from a file.
    qint64 receivedCount() const { return m_receivedCount; }
    void countReceived(qint64 bytes) { m_receivedCount += bytes; }
    // The text starts anew with count bytes that stand as they are in their file (or none).
    void restartCount(qint64 count)
    {
        m_receivedCount = count;
        m_saveMark = count;
    }
    // Everything counted so far is in the response file.
    void markSaved() { m_saveMark = m_receivedCount; }
    // The user edited the text: it differs from any file until it is saved again.
    void markEdited() { m_saveMark = kEdited; }
    // The count at the last clear, read or save; kEdited after an edit.
    qint64 saveMark() const { return m_saveMark; }
    static constexpr qint64 kEdited = -1;
    bool isUnsaved() const { return m_receivedCount != m_saveMark; }

    // The file the response text is written to; empty for none.
    const QString &responseFile() const { return m_responseFile; }
    void setResponseFile(const QString &file) { m_responseFile = file; }

    // Automatic logging into dated files named from a prefix.
    bool autologActive() const { return m_autologActive; }
    const QString &autologPrefix() const { return m_autologPrefix; }
    void startAutolog(const QString &prefix)
    {
        m_autologPrefix = prefix;
        m_autologActive = true;
    }
    void stopAutolog() { m_autologActive = false; }

private:
    ResponseText m_response;
    ResponseText m_watch;
    qint64 m_receivedCount = 0;
    qint64 m_saveMark = 0;
    QString m_responseFile;
    bool m_autologActive = false;
    QString m_autologPrefix;
};

} // namespace rz
