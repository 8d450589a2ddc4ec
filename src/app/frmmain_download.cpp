// SPDX-License-Identifier: MIT

// Program files and the firmware download: "Load program", files dropped on the window or the
// command pane, the download command and the download of "P<".

#include "app/frmdownload.h"
#include "app/frmmain.h"
#include "app/mainmenus.h"
#include "core/filedialogs.h"
#include "core/messageboxes.h"
#include "core/responselog.h"
#include "core/runstate.h"
#include "core/switches.h"
#include "download/downloadcommand.h"
#include "download/responsesink.h"
#include "download/unattendeddownload.h"
#include "serial/downloadsession.h"
#include "serial/line.h"
#include "serial/receivehandler.h"
#include "settings/settingsstore.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

namespace rz {

namespace {
// The stored program file, restored at start when "P<" names none.
const QString kKeyFileToProgram = QStringLiteral("FileToProgram");
const QString kLoadTitle = QStringLiteral("Load program file");
const QString kProgramFileFilter =
    QStringLiteral("*.BIN;*.P*;*.E*;*.A* (Program File)|*.BIN;*.P*;*.E*;*.A*|*.* (All Files)|*.*");

// The first file a drop carries; empty when it carries none.
QString firstDroppedFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return QString();
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            return QDir::toNativeSeparators(url.toLocalFile());
    }
    return QString();
}

// The download command on the run's line, boxes, response pane and download session.
// The download command on the program's line, its response shown in the response pane.
template <typename Use>
auto withDownloadCommand(Line &line, MessageBoxes &boxes, ResponseLog &log,
                         DownloadSession &session, DownloadWindows windows, Use &&use)
{
    ResponseTextSink response(log.response());
    DownloadCommand command(line, boxes, response, session, windows);
    return use(command);
}
} // namespace

void frmMain::FileToProgram_New(const QString &name)
{
    m_programFile.clear();
    if (name.isEmpty())
        return;
    m_programFile = name;
    stateLabel->setText(m_programFile);
    m_menus->download->setEnabled(isEnabled());
    m_receiveHandler.Clear_Received();
    m_store.write(kSectionProperties, kKeyFileToProgram, m_programFile);
}

void frmMain::mnuLoad_Click()
{
    // A new program file clears the response pane: not while a download fills it.
    if (m_session.keepOff(m_boxes))
        return;
    const QString name =
        m_services.dialogs.openFileName({kLoadTitle, kProgramFileFilter, QDir::currentPath()});
    if (name.isEmpty())
        return; // cancelled: nothing changes
    FileToProgram_New(name);
}

bool frmMain::handleDrop(QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (firstDroppedFile(drag->mimeData()).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString file = firstDroppedFile(drop->mimeData());
        if (file.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        if (!m_session.keepOff(m_boxes))
            FileToProgram_New(file);
        return true;
    }
    default:
        return false;
    }
}

void frmMain::dragEnterEvent(QDragEnterEvent *event)
{
    handleDrop(event);
}

void frmMain::dragMoveEvent(QDragMoveEvent *event)
{
    handleDrop(event);
}

void frmMain::dropEvent(QDropEvent *event)
{
    handleDrop(event);
}

DownloadOutcome frmMain::mnuDownload_Click()
{
    // The file as it is now: a file chosen meanwhile does not change what this download sends.
    const DownloadRequest request{m_programFile, m_bootcode, m_line.userLine()};
    return withDownloadCommand(m_line, m_boxes, m_log, m_session,
                               {*m_frmDownloadC51, *m_frmDownloadC161},
                               [&](DownloadCommand &command) { return command.run(request); });
}

QString frmMain::storedProgramFile() const
{
    return m_store.read(kSectionProperties, kKeyFileToProgram, QString());
}

int frmMain::downloadUnattended()
{
    const DownloadRequest request{m_programFile, m_bootcode, m_line.userLine()};
    return withDownloadCommand(
        m_line, m_boxes, m_log, m_session, {*m_frmDownloadC51, *m_frmDownloadC161},
        [&](DownloadCommand &command) { return UnattendedDownload(command).run(request); });
}

bool frmMain::mayCloseDuringDownload()
{
    if (!m_session.isRunning())
        return true;
    const auto answer = m_boxes.show(
        QStringLiteral("A firmware download is running.\nClosing now stops it and leaves the "
                       "balance in download mode, where it does not work until a download has "
                       "been completed.\n\nClose anyway?"),
        kApplication, MessageBoxes::Icon::Warning, MessageBoxes::Buttons::YesNo);
    if (answer != MessageBoxes::Answer::Yes)
        return false;
    // The download stops at its next step and puts the line settings back.
    m_session.requestCancel();
    return true;
}

} // namespace rz
