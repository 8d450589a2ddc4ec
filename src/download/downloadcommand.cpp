// SPDX-License-Identifier: MIT

#include "download/downloadcommand.h"

#include "core/messageboxes.h"
#include "core/programfile.h"
#include "download/downloadc161.h"
#include "download/downloadc51.h"
#include "download/portdownloadline.h"
#include "serial/commerror.h"
#include "serial/downloadsession.h"
#include "serial/line.h"

namespace rz {

namespace {
const QString kProgramFileError = QStringLiteral("Program file error");
} // namespace

DownloadCommand::DownloadCommand(Line &line, MessageBoxes &boxes, ResponseSink &response,
                                 DownloadSession &session, DownloadWindows windows)
    : m_line(line), m_boxes(boxes), m_response(response), m_session(session), m_windows(windows)
{
}

DownloadOutcome DownloadCommand::run(const DownloadRequest &request)
{
    using Result = DownloadOutcome::Result;
    // One download at a time: a second one would interleave with the first on the line.
    if (m_session.keepOff(m_boxes))
        return {Result::NotStarted, DownloadSession::busyText()};
    DownloadSession::Scope running(m_session);

    const QString &path = request.programFile;
    const ProgramFileKind kind = ClassifyProgramFile(path);
    if (kind == ProgramFileKind::NotProgramFile) {
        m_boxes.show(notValidText(path), kProgramFileError, MessageBoxes::Icon::Warning,
                     MessageBoxes::Buttons::Ok);
        return {Result::NotStarted, QStringLiteral("Program file not valid ! File: ") + path};
    }
    // A file that cannot be sent whole is refused before the balance hears anything: announced
    // as size 0 it would end in a checksum of nothing, reported as success.
    ProgramImage image;
    QString why;
    if (!ProgramImage::load(path, &image, &why)) {
        m_boxes.show(
            QStringLiteral("The program file cannot be downloaded.\nFile: %1\n%2").arg(path, why),
            kProgramFileError, MessageBoxes::Icon::Warning, MessageBoxes::Buttons::Ok);
        return {Result::NotStarted, QStringLiteral("Program file error: %1 %2").arg(path, why)};
    }
    PortDownloadLine line(m_line, m_response);
    // The query needs the port; one that cannot be opened is said as the downloads say it.
    if (!line.open())
        return {Result::NotStarted, QStringLiteral("Selected Port not ready")};

    // The identity is the command's own: not shown in the response pane.
    QByteArray received;
    try {
        m_line.write(identityQuery(kind));
        received = m_line.waitForText(kIdentityWait, kNeverSent, false);
    } catch (const CommError &e) {
        const QString text = QString::fromLocal8Bit(e.what());
        m_boxes.show(text, QStringLiteral("Interface error"), MessageBoxes::Icon::Warning,
                     MessageBoxes::Buttons::Ok);
        return {Result::Failed, text};
    }
    // The main window closing during the wait: nothing more goes to the balance.
    if (m_session.cancelRequested())
        return {Result::Cancelled, QStringLiteral("Download cancelled")};
    const Compatibility fit =
        checkCompatibility(kind, programFileHead(path), balanceIdentity(received, kind));
    if (!fit.compatible) {
        const auto answer =
            m_boxes.show(notCompatibleText(path, fit.identity, received), kProgramFileError,
                         MessageBoxes::Icon::Warning, MessageBoxes::Buttons::YesNo);
        if (answer != MessageBoxes::Answer::Yes)
            return {Result::NotStarted,
                    QStringLiteral("Program file not compatible ! Balance: ") + fit.identity};
    }

    const DownloadContext context{line, m_boxes, m_response, m_session, request.userLine};
    switch (kind) {
    case ProgramFileKind::MainBoard:
        return DownloadC51(context, m_windows.frmDownloadC51, image).RunDownloadBalance();
    case ProgramFileKind::AddOnByName:
    case ProgramFileKind::AddOnBin:
        return DownloadC51(context, m_windows.frmDownloadC51, image).RunDownloadAddOn();
    case ProgramFileKind::C161:
        return DownloadC161(context, m_windows.frmDownloadC161, image, request.bootcode)
            .RunDownloadC161();
    case ProgramFileKind::NotProgramFile:
        break;
    }
    return {};
}

} // namespace rz
