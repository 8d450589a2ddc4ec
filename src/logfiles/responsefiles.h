// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QString>

namespace rz {

class ResponseLog;
class ReceiveHandler;

// The response file: the response pane's text kept in a plain text file.
class ResponseFiles : public QObject
{
    Q_OBJECT
public:
    ResponseFiles(ResponseLog &log, ReceiveHandler &receiveHandler, QObject *parent = nullptr);

    // Sets the response file (empty: none); a name also clears the response pane.
    void FileToSave_New(const QString &name);
    // Writes the response text and CR LF to the response file, replacing it whole. On success the
    // text counts as saved; on failure the old file is untouched, the text stays unsaved and
    // *error (when given) says why.
    bool WriteResponseFile(QString *error = nullptr);
    // Writes the response text and CR LF, the same way, to a file of its own (a rescue copy); the
    // text counts as saved when it succeeds.
    bool writeCopy(const QString &path, QString *error = nullptr);
    // Makes name the response file and reads its bytes, unchanged, into the response pane: the
    // count is the file's length and the text counts as saved. When the file cannot be read the
    // pane stays empty, the name stays set and *error (when given) says why.
    bool openResponseFile(const QString &name, QString *error = nullptr);

signals:
    // A response file was read into the response pane, its length the new count.
    void responseFileRead();

private:
    ResponseLog &m_log;
    ReceiveHandler &m_receiveHandler;
};

} // namespace rz
