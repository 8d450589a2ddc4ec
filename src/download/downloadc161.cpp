// SPDX-License-Identifier: MIT

#include "download/downloadc161.h"

#include "core/c161protocol.h"
#include "core/messageboxes.h"
#include "core/programfile.h"
#include "download/downloadstatus.h"
#include "download/linesettingsguard.h"
#include "serial/commport.h"
#include "serial/globals.h"
#include "settings/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rz {

namespace {
// The bootstrap loader's line: 57600 baud, no parity, 8 data bits, 1 stop bit; no handshaking
// while it is woken, RTS/CTS for both uploads.
const QString kLoaderLine = QStringLiteral("57600,N,8,1");
constexpr int kSyncHandshaking = 0;
constexpr int kUploadHandshaking = 2;

// The name of the bootstrap code file.
const QString kBootcodeName = QStringLiteral("Bootcode.cod");

// Zero bytes sent per synchronisation, each waiting this long for the sync byte.
constexpr int kSyncAttempts = 10;
constexpr float kSyncWait = 0.3f;

// A balance that runs its firmware is restarted at the user's line, without pauses, by the common
// empty line, reset and download command; its watchdog restarts it into the loader.

// The loader's acknowledgements: the bootstrap code runs; 64 KiB are programmed.
const QByteArray kBootAck = QByteArrayLiteral("S");
const QByteArray kProgramAck = QByteArrayLiteral("P");

// Pauses and time limits, in seconds.
constexpr float kSettle = 1.1f;         // after the switch to the loader's line, and back
constexpr float kWatchdogAnswer = 0.6f; // what the balance says to the restart is collected
constexpr float kAfterRestart = 1.5f;   // at the loader's line before the second synchronisation
constexpr float kDrainBefore = 0.1f;    // what waits is read away before each upload starts
constexpr float kBootAckWait = 2.1f;
constexpr float kSizeReplyWait = 2.1f;
constexpr float kProgramAckWait = 10.1f;
constexpr float kChecksumWait = 10.1f;
constexpr float kSuccessShown = 1.1f; // the success text stays this long

const QString kBootloaderCaption = QStringLiteral("Bootloader Status");
const QString kDownloadCaption = QStringLiteral("Download Status");
const QString kBootloadError = QStringLiteral("Bootload Error");
const QString kBootloadErrorPrefix = QStringLiteral("Bootload error: ");

QString latin1(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}
} // namespace

BootcodeSearch findBootcode(const QString &bootcodeFile, const QStringList &folders)
{
    BootcodeSearch search;
    search.candidates.append(bootcodeFile);
    for (const QString &folder : folders) {
        const QString path = QDir::toNativeSeparators(QDir(folder).filePath(kBootcodeName));
        if (!search.candidates.contains(path))
            search.candidates.append(path);
    }
    for (const QString &path : std::as_const(search.candidates)) {
        const QFileInfo info(path);
        if (info.isFile() && info.size() > 0) {
            search.found = path;
            break;
        }
    }
    return search;
}

QString bootcodeNotFoundText(const BootcodeSearch &search)
{
    QString text =
        QStringLiteral("File ") + search.candidates.value(0) + QStringLiteral(" not found !");
    if (search.candidates.size() > 1)
        text += QStringLiteral("\n\nAlso looked for it (missing or empty) in:\n") +
                search.candidates.mid(1).join(QLatin1Char('\n'));
    return text;
}

DownloadC161::DownloadC161(Globals &g, DownloadStatus &window, const ProgramImage &image)
    : DownloadProcedure(g, window, image)
{
}

void DownloadC161::finish(const QString &text, bool succeeded)
{
    state(text);
    m_outcome = {succeeded ? DownloadOutcome::Result::Succeeded : DownloadOutcome::Result::Failed,
                 oneLine(text)};
}

bool DownloadC161::loadBootcode()
{
    const BootcodeSearch search = findBootcode(g.bootcode_file, g.bootcode_folders);
    QString text;
    if (search.found.isEmpty()) {
        text = bootcodeNotFoundText(search);
    } else {
        // Read whole now: a file that cannot be read is refused before the balance hears
        // anything, not half-way through its upload.
        QFile file(search.found);
        if (file.open(QIODevice::ReadOnly))
            m_bootcode = file.readAll();
        if (file.error() != QFileDevice::NoError || m_bootcode.isEmpty())
            text = QStringLiteral("File ") + search.found + QStringLiteral(" cannot be read: ") +
                   file.errorString();
    }
    if (text.isEmpty())
        return true;
    g.boxes.show(text, kBootloadError, MessageBoxes::Icon::Warning, MessageBoxes::Buttons::Ok);
    m_outcome = {DownloadOutcome::Result::NotStarted, oneLine(text)};
    return false;
}

DownloadOutcome DownloadC161::RunDownloadC161()
{
    const Run run(*this);
    m_unread.clear();
    if (m_image.bytes.size() > kC161MaxProgramSize) {
        const QString text = QStringLiteral("The program file is larger than the 4-byte size "
                                            "header can announce.\nFile: ") +
                             m_image.path;
        g.boxes.show(text, QStringLiteral("Program file error"), MessageBoxes::Icon::Warning,
                     MessageBoxes::Buttons::Ok);
        m_window.close();
        return {DownloadOutcome::Result::NotStarted, oneLine(text)};
    }
    if (!loadBootcode()) {
        m_window.close(); // it was never shown
        return m_outcome;
    }
    return runOnLine(kBootloaderCaption, [this](LineSettingsGuard &guard) {
        CommPort &port = g.MSComm1;
        m_errorPrefix = kBootloadErrorPrefix;
        port.setRThreshold(0);
        port.setSettings(kLoaderLine);
        port.setHandshaking(kSyncHandshaking);
        g.PumpDelay(kSettle);
        step();
        port.input(); // what waited is of no use
        bool synced = synchronise();
        if (!synced)
            restartBalance();
        // Also after an answer to the first: the loader is asked once more.
        synced = synchronise();
        if (!synced) {
            const QString text = QStringLiteral("No response from Bootloader");
            g.boxes.show(text, kApplication, MessageBoxes::Icon::Warning,
                         MessageBoxes::Buttons::Ok);
            m_outcome = {DownloadOutcome::Result::Failed, text};
            guard.restore();
            m_window.close();
            return;
        }
        step(); // Cancel pressed during the last wait: no bootstrap code goes out
        port.setHandshaking(kUploadHandshaking);
        UploadBootcode();
        if (g.download_state == 1) {
            m_errorPrefix = kDownloadErrorPrefix;
            TransferC161();
        }
    });
}

bool DownloadC161::synchronise()
{
    const QByteArray syncByte(1, kC161SyncByte);
    for (int counter = kSyncAttempts; counter > 0;) {
        step();
        g.MSComm1.output(QByteArray(1, kC161SyncRequest));
        state(QStringLiteral("Wait for response of Bootloader ") + QString::number(counter));
        --counter;
        const QByteArray reply = g.WaitForText(kSyncWait, syncByte, true);
        if (reply.contains(kC161SyncByte))
            return true;
    }
    return false;
}

void DownloadC161::restartBalance()
{
    CommPort &port = g.MSComm1;
    step();
    state(QStringLiteral("Initialize balance for download"));
    port.setSettings(g.saved_settings);
    port.setHandshaking(g.saved_handshaking);
    g.PumpDelay(kSettle);
    step();
    // Straight to the port, one after the other, without trace lines.
    port.output(kCrLf);
    port.output(kQaxrs);
    port.output(kDownload);
    state(QStringLiteral("Wait for Watchdog"));
    g.CollectInput(kWatchdogAnswer, true);
    step();
    port.setSettings(kLoaderLine);
    port.setHandshaking(kSyncHandshaking);
    g.PumpDelay(kAfterRestart);
}

QByteArray DownloadC161::awaitReply(float seconds, const QByteArray &expected)
{
    QByteArray reply = m_unread;
    m_unread.clear();
    if (!holds(reply, expected))
        reply += g.WaitForText(seconds, expected, true);
    const qsizetype at = reply.toLower().indexOf(expected.toLower());
    if (at >= 0)
        m_unread = reply.mid(at + expected.size());
    return reply;
}

void DownloadC161::UploadBootcode()
{
    g.log().response().clear(); // its count and caption stay
    m_window.setCaption(kBootloaderCaption);
    state(kPleaseWait);
    m_window.setProgress(0);
    m_window.setButtonCaption(QStringLiteral("Cancel"));
    m_window.setButtonEnabled(false);

    const qint64 size = m_bootcode.size();
    const QString sizeText =
        QStringLiteral("Bootload in progress ...\r\nSize: %1  /  Done: ").arg(size);
    state(sizeText + QStringLiteral("0"));
    g.CollectInput(kDrainBefore, false);

    for (const C161Chunk &piece : c161Chunks(size, kC161PieceSize)) {
        g.MSComm1.output(m_bootcode.mid(piece.offset, piece.length));
        // Returns once the piece has left: each piece goes out on an empty buffer.
        m_unread = g.CollectInput(0, true);
        const qint64 done = piece.offset + piece.length;
        state(sizeText + QString::number(done));
        m_window.setProgress(static_cast<float>(done) / static_cast<float>(size) * 100.0f);
        if (g.downloadSession.cancelRequested())
            throw Cancelled{};
    }

    state(QStringLiteral("Wait for acknowledge"));
    const QByteArray reply = awaitReply(kBootAckWait, kBootAck);
    if (reply.isEmpty()) {
        finish(QStringLiteral("Bootload error: no acknowledge !"), false);
    } else if (holds(reply, kBootAck)) {
        state(QStringLiteral("Bootload successful: ") + latin1(reply));
        g.download_state = 1;
    } else {
        finish(kBootloadErrorPrefix + latin1(reply), false);
    }
    m_window.setButtonEnabled(true);
    m_window.setButtonCaption(QStringLiteral("OK"));
}

void DownloadC161::TransferC161()
{
    g.log().response().clear(); // its count and caption stay
    m_unread.clear();
    m_window.show();
    m_window.setCaption(kDownloadCaption);
    state(kPleaseWait);
    m_window.setProgress(0);
    m_window.setButtonCaption(QStringLiteral("Cancel"));
    m_window.setButtonEnabled(false);

    const QByteArray &file = m_image.bytes;
    const auto size = static_cast<quint32>(file.size());
    const QString sizeText = QStringLiteral("Size: %1 (0x%2)").arg(size).arg(hexDigits(size));
    state(QStringLiteral("Wait for filesize: %1 (0x%2)").arg(size).arg(hexDigits(size)));
    g.CollectInput(kDrainBefore, false);
    g.MSComm1.output(c161SizeHeader(size));
    // Any answer lets the upload go on; the expected one only ends the wait sooner.
    const QByteArray sizeReply = g.WaitForText(kSizeReplyWait, c161SizeReply(size), true);

    bool succeeded = false;
    if (sizeReply.isEmpty()) {
        finish(QStringLiteral("Download error: no filesize received !"), false);
    } else {
        const QString progressText = QStringLiteral("Download in progress ... \r\n") + sizeText;
        state(progressText + QStringLiteral("  /  Done: 0"));
        bool ackFailed = false;
        quint32 sum = 0;
        for (const C161Chunk &block : c161Chunks(size, kC161BlockSize, kC161AckInterval)) {
            const QByteArray bytes = file.mid(block.offset, block.length);
            g.MSComm1.output(bytes);
            for (const char c : bytes)
                sum += static_cast<unsigned char>(c);
            // Returns once the block has left: each block goes out on an empty buffer.
            m_unread = g.CollectInput(0, true);
            const qint64 done = block.offset + block.length;
            m_window.setProgress(static_cast<float>(done) / static_cast<float>(size) * 100.0f);
            state(progressText + QStringLiteral("  /  Done: 0x") + hexDigits(done));
            if (block.ackAfter) {
                state(QStringLiteral("Wait for programing acknowledge"));
                if (!holds(awaitReply(kProgramAckWait, kProgramAck), kProgramAck)) {
                    finish(QStringLiteral("Download error: no programing acknowledge received !"),
                           false);
                    ackFailed = true;
                    break;
                }
            }
            if (g.downloadSession.cancelRequested())
                throw Cancelled{};
        }
        if (!ackFailed) {
            state(QStringLiteral("Wait for checksum"));
            // Nothing is sent: the balance tells its checksum by itself after the last block.
            const QByteArray expected = checksumText(sum);
            const QByteArray reply = awaitReply(kChecksumWait, expected);
            if (reply.isEmpty()) {
                finish(QStringLiteral("Download error: no checksum received!"), false);
            } else if (holds(reply, expected)) {
                finish(QStringLiteral("Download successful: ") + latin1(expected), true);
                g.log().response().append("\r\nDownload successful: " + expected + "\r\n");
                succeeded = true;
            } else {
                finish(QStringLiteral("Download error (") + latin1(expected) +
                           QStringLiteral("): ") + latin1(reply),
                       false);
            }
        }
    }
    m_window.setButtonEnabled(true);
    m_window.setButtonCaption(QStringLiteral("OK"));
    if (succeeded) {
        g.PumpDelay(kSuccessShown);
        g.download_state = 2;
    }
}

} // namespace rz
