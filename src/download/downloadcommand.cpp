// SPDX-License-Identifier: MIT

#include "download/downloadcommand.h"

#include "core/messageboxes.h"
#include "core/programfile.h"
#include "download/downloadc161.h"
#include "download/downloadc51.h"
#include "serial/commport.h"
#include "serial/globals.h"

namespace rz {

namespace {
const QString kProgramFileError = QStringLiteral("Program file error");
} // namespace

DownloadCommand::DownloadCommand(Globals &g, DownloadWindows windows) : g(g), m_windows(windows) {}

DownloadOutcome DownloadCommand::run()
{
    using Result = DownloadOutcome::Result;
    // One download at a time: a second one would interleave with the first on the line.
    if (g.downloadSession.keepOff(g.boxes))
        return {Result::NotStarted, DownloadSession::busyText()};
    DownloadSession::Scope running(g.downloadSession);

    // The path as it is now: a file chosen meanwhile does not change what this download sends.
    const QString path = g.program_file;
    const int kind = ClassifyProgramFile(path);
    if (kind == kNotProgramFile) {
        g.boxes.show(notValidText(path), kProgramFileError, MessageBoxes::Icon::Warning,
                     MessageBoxes::Buttons::Ok);
        return {Result::NotStarted, QStringLiteral("Program file not valid ! File: ") + path};
    }
    // A file that cannot be sent whole is refused before the balance hears anything: announced
    // as size 0 it would end in a checksum of nothing, reported as success.
    ProgramImage image;
    QString why;
    if (!ProgramImage::load(path, &image, &why)) {
        g.boxes.show(
            QStringLiteral("The program file cannot be downloaded.\nFile: %1\n%2").arg(path, why),
            kProgramFileError, MessageBoxes::Icon::Warning, MessageBoxes::Buttons::Ok);
        return {Result::NotStarted, QStringLiteral("Program file error: %1 %2").arg(path, why)};
    }
    // The query needs the port; one that cannot be opened is said as the downloads say it.
    if (!g.EnsurePortOpen())
        return {Result::NotStarted, QStringLiteral("Selected Port not ready")};

    QByteArray received;
    try {
        g.MSComm1.output(identityQuery(kind)); // straight to the port, no trace line
        received = g.WaitForText(kIdentityWait, kNeverSent, false);
    } catch (const CommError &e) {
        const QString text = QString::fromLocal8Bit(e.what());
        g.boxes.show(text, QStringLiteral("Interface error"), MessageBoxes::Icon::Warning,
                     MessageBoxes::Buttons::Ok);
        return {Result::Failed, text};
    }
    // The main window closing during the wait: nothing more goes to the balance.
    if (g.downloadSession.cancelRequested())
        return {Result::Cancelled, QStringLiteral("Download cancelled")};
    const Compatibility fit =
        checkCompatibility(kind, programFileHead(path), balanceIdentity(received, kind));
    if (!fit.compatible) {
        const auto answer =
            g.boxes.show(notCompatibleText(path, fit.identity, received), kProgramFileError,
                         MessageBoxes::Icon::Warning, MessageBoxes::Buttons::YesNo);
        if (answer != MessageBoxes::Answer::Yes)
            return {Result::NotStarted,
                    QStringLiteral("Program file not compatible ! Balance: ") + fit.identity};
    }
    return dispatch(kind, image);
}

DownloadOutcome DownloadCommand::dispatch(int kind, const ProgramImage &image)
{
    switch (kind) {
    case kMainBoardFile:
        return DownloadC51(g, m_windows.frmDownloadC51, image).RunDownloadBalance();
    case kAddOnByName:
    case kAddOnBin:
        return DownloadC51(g, m_windows.frmDownloadC51, image).RunDownloadAddOn();
    case kC161File:
        return runC161(image);
    default:
        return {};
    }
}

DownloadOutcome DownloadCommand::runC161(const ProgramImage &image)
{
    return DownloadC161(g, m_windows.frmDownloadC161, image).RunDownloadC161();
}

} // namespace rz
