// SPDX-License-Identifier: MIT

#include "logfiles/responsefiles.h"

#include "core/responselog.h"

#include "serial/receivehandler.h"

#include <QFile>
#include <QSaveFile>

namespace rz {

namespace {
// Every response file ends with one more line end after the text.
constexpr char kFileLineEnd[] = "\r\n";

// Writes all the bytes or fails with the system's reason. A full disk first shows as a short
// write with no error; only the write of the rest reports why, so keep writing until one fails.
bool writeAll(QFileDevice &file, const char *data, qint64 size)
{
    while (size > 0) {
        const qint64 written = file.write(data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}
} // namespace

ResponseFiles::ResponseFiles(ResponseLog &log, ReceiveHandler &receiveHandler, QObject *parent)
    : QObject(parent), m_log(log), m_receiveHandler(receiveHandler)
{
}

void ResponseFiles::FileToSave_New(const QString &name)
{
    m_log.setResponseFile(QString());
    if (name.isEmpty())
        return;
    m_log.setResponseFile(name);
    m_receiveHandler.Clear_Received();
}

bool ResponseFiles::WriteResponseFile(QString *error)
{
    return writeCopy(m_log.responseFile(), error);
}

bool ResponseFiles::writeCopy(const QString &path, QString *error)
{
    // Written beside the old file and renamed over it, so that a crash or a full disk never
    // leaves a half-written file in its place. Unbuffered, so that every short write is seen
    // here: a buffered one may end up committed as a cut-off file.
    QSaveFile file(path);
    // A file the user may write in a folder where no new file can be made: written in place.
    file.setDirectWriteFallback(true);
    const QByteArray &text = m_log.response().bytes();
    const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                    writeAll(file, text.constData(), text.size()) &&
                    writeAll(file, kFileLineEnd, qstrlen(kFileLineEnd)) && file.commit();
    if (!ok) {
        if (error)
            *error = file.errorString();
        return false;
    }
    m_log.markSaved();
    return true;
}

bool ResponseFiles::openResponseFile(const QString &name, QString *error)
{
    FileToSave_New(name);
    if (m_log.responseFile().isEmpty())
        return true;
    QFile file(m_log.responseFile());
    QByteArray bytes;
    bool ok = file.open(QIODevice::ReadOnly);
    if (ok) {
        bytes = file.readAll();
        ok = file.error() == QFileDevice::NoError;
    }
    if (!ok) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Straight into the pane: no decimal point rule, no forwarding.
    m_log.response().setText(bytes);
    m_log.restartCount(bytes.size());
    emit responseFileRead();
    return true;
}

} // namespace rz
