// SPDX-License-Identifier: MIT

#include "logfiles/typinglog.h"

#include "core/runstate.h"
#include "serial/portnaming.h"
#include "serial/receivehandler.h"
#include "settings/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtDebug>

namespace rz {

namespace {
const QString kLogFolder = QStringLiteral("Rerezer");
const QString kLogName = QStringLiteral("typing-log.csv");
} // namespace

TypingLog::TypingLog(const RunState &run, ReceiveHandler &receiveHandler, SettingsStore &store,
                     QObject *parent)
    : QObject(parent), m_run(run), m_ports(store)
{
    connect(&receiveHandler.typing, &WeightTyping::lineDone, this,
            [this](const TypedLine &line) { record(line); });
}

QString TypingLog::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QLatin1Char('/') + kLogFolder + QLatin1Char('/') + kLogName;
}

QString TypingLog::path() const
{
    return m_run.typingLogFile().isEmpty() ? defaultPath() : m_run.typingLogFile();
}

bool TypingLog::record(const TypedLine &line)
{
    TypedLine row = line;
    row.device = m_ports.device(row.port);
    const QString name = path();
    QDir().mkpath(QFileInfo(name).absolutePath());
    // Opened for each line and closed after it: what is written is with the system at once.
    // Unbuffered, so that a short write (a full disk) shows here and not at some later flush.
    QFile file(name);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    if (ok) {
        const QByteArray bytes =
            ((file.size() == 0 ? typingLogHeader() : QString()) + typingLogRow(row)).toUtf8();
        qint64 done = 0;
        while (ok && done < bytes.size()) {
            const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
            ok = written > 0;
            done += ok ? written : 0;
        }
    }
    if (ok) {
        file.close();
        ok = file.error() == QFileDevice::NoError;
    }
    if (!ok) {
        // Once for as long as the file stays unwritable; the user learns of it without a box
        // that would hold up typing.
        if (!m_failureSaid)
            qWarning().noquote() << QStringLiteral("Rerezer: the typing log \"%1\" cannot be "
                                                   "written (%2); weights are still typed.")
                                        .arg(QDir::toNativeSeparators(name), file.errorString());
        m_failureSaid = true;
        return false;
    }
    m_failureSaid = false;
    return true;
}

} // namespace rz
