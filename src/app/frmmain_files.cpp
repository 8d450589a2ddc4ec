// SPDX-License-Identifier: MIT

// The File menu: the response file commands.

#include "app/frmmain.h"
#include "core/filedialogs.h"
#include "core/messageboxes.h"
#include "core/responselog.h"
#include "logfiles/responsefiles.h"

#include <QDir>

namespace rz {

namespace {
// The response file that New sets, in the current directory.
const QString kNewResponseFile = QStringLiteral("RECEIVED.TXT");
const QString kResponseFileFilter = QStringLiteral("*.TXT (Text Files)|*.TXT|*.* (All Files)|*.*");
const QString kOpenTitle = QStringLiteral("Open File");
const QString kSaveAsTitle = QStringLiteral("Save As");

FileDialogs::Request responseFileRequest(const QString &title)
{
    return {title, kResponseFileFilter, QDir::currentPath()};
}

// Writes the response file; a failure leaves the text unsaved and tells the user why.
bool writeOrWarn(ResponseFiles &files, MessageBoxes &boxes, const ResponseLog &log)
{
    QString error;
    if (files.WriteResponseFile(&error))
        return true;
    boxes.show(QStringLiteral("The response text could not be saved to %1:\n%2\n\n"
                              "The text is still unsaved.")
                   .arg(QDir::toNativeSeparators(log.responseFile()), error),
               QString(), MessageBoxes::Icon::Warning, MessageBoxes::Buttons::Ok);
    return false;
}
} // namespace

void frmMain::mnuNew_Click()
{
    m_services.files.FileToSave_New(kNewResponseFile);
}

void frmMain::mnuOpen_Click()
{
    const QString name = m_services.dialogs.openFileName(responseFileRequest(kOpenTitle));
    if (name.isEmpty())
        return;
    QString error;
    if (!m_services.files.openResponseFile(name, &error)) {
        m_boxes.show(QStringLiteral("The response file %1 could not be read:\n%2")
                         .arg(QDir::toNativeSeparators(name), error),
                     QString(), MessageBoxes::Icon::Warning, MessageBoxes::Buttons::Ok);
    }
}

void frmMain::mnuSave_Click()
{
    if (m_log.responseFile().isEmpty()) {
        mnuSaveAs_Click();
        return;
    }
    writeOrWarn(m_services.files, m_boxes, m_log);
}

void frmMain::mnuSaveAs_Click()
{
    saveResponseAs();
}

frmMain::SaveOutcome frmMain::saveResponseAs()
{
    const QString name = m_services.dialogs.saveFileName(responseFileRequest(kSaveAsTitle));
    if (name.isEmpty())
        return SaveOutcome::Cancelled;
    // The caption prefix keeps the old name until the pane is next cleared.
    m_log.setResponseFile(name);
    return writeOrWarn(m_services.files, m_boxes, m_log) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

} // namespace rz
