// SPDX-License-Identifier: MIT

#include "download/downloadc161.h"

#include "core/c161protocol.h"
#include "core/messageboxes.h"
#include "core/programfile.h"
#include "core/responsetext.h"
#include "download/downloadstatus.h"
#include "download/linesequence.h"
#include "download/linesettingsguard.h"
#include "settings/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rz {

using namespace std::chrono_literals;
using Op = LineStep::Op;

namespace {
// The bootstrap loader's line: 57600 baud, no parity, 8 data bits, 1 stop bit; no handshaking
// while it is woken, RTS/CTS for both uploads.
const QString kLoaderLine = QStringLiteral("57600,N,8,1");
constexpr Handshaking kSyncHandshaking = Handshaking::None;
constexpr Handshaking kUploadHandshaking = Handshaking::RtsCts;

// The name of the bootstrap code file.
const QString kBootcodeName = QStringLiteral("Bootcode.cod");

// Zero bytes sent per synchronisation, each waiting this long for the sync byte.
constexpr int kSyncAttempts = 10;
constexpr std::chrono::milliseconds kSyncWait = 300ms;

// A balance that runs its firmware is restarted at the user's line, without pauses, by the common
// empty line, reset and download command; its watchdog restarts it into the loader.
const QByteArray kCrLf = QByteArrayLiteral("\r\n");
const QByteArray kQaxrs = QByteArrayLiteral("QAXRS\r\n");
const QByteArray kDownload = QByteArrayLiteral("DOWNLOAD\r\n");

// The loader's acknowledgements: the bootstrap code runs; 64 KiB are programmed.
const QByteArray kBootAck = QByteArrayLiteral("S");
const QByteArray kProgramAck = QByteArrayLiteral("P");

// Pauses and time limits.
constexpr std::chrono::milliseconds kSettle = 1100ms; // after the switch to the loader's line
constexpr std::chrono::milliseconds kWatchdogAnswer = 600ms; // what the restart gets is collected
constexpr std::chrono::milliseconds kAfterRestart = 1500ms;  // before the second synchronisation
constexpr std::chrono::milliseconds kDrainBefore = 100ms;    // read away before each upload
constexpr std::chrono::milliseconds kBootAckWait = 2100ms;
constexpr std::chrono::milliseconds kSizeReplyWait = 2100ms;
constexpr std::chrono::milliseconds kProgramAckWait = 10100ms;
constexpr std::chrono::milliseconds kChecksumWait = 10100ms;

const QString kBootloaderCaption = QStringLiteral("Bootloader Status");
const QString kDownloadCaption = QStringLiteral("Download Status");
const QString kBootloadError = QStringLiteral("Bootload Error");
const QString kBootloadErrorPrefix = QStringLiteral("Bootload error: ");

// To the loader's line, no receive events, and what waited read away.
const LineStep kToLoader[] = {
    {.op = Op::Quiet, .checkCancel = false},
    {.op = Op::SwitchLine,
     .time = kSettle,
     .checkCancel = false,
     .settings = kLoaderLine,
     .handshaking = kSyncHandshaking},
    {.op = Op::Drain},
};

// A balance that runs its firmware, restarted into its loader at the user's line.
const LineStep kRestartBalance[] = {
    {.op = Op::UserLine,
     .time = kSettle,
     .state = QStringLiteral("Initialize balance for download")},
    {.op = Op::Send, .bytes = kCrLf},
    {.op = Op::Send, .bytes = kQaxrs, .checkCancel = false},
    {.op = Op::SendAndCollect,
     .bytes = kDownload,
     .time = kWatchdogAnswer,
     .state = QStringLiteral("Wait for Watchdog"),
     .checkCancel = false},
    {.op = Op::SwitchLine,
     .time = kAfterRestart,
     .settings = kLoaderLine,
     .handshaking = kSyncHandshaking},
};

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

DownloadC161::DownloadC161(const DownloadContext &context, DownloadStatus &window,
                           const ProgramImage &image, BootcodePlaces bootcode)
    : DownloadProcedure(context, window, image), m_places(std::move(bootcode))
{
}

bool DownloadC161::loadBootcode()
{
    const BootcodeSearch search = findBootcode(m_places.file, m_places.folders);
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
    m_context.boxes.show(text, kBootloadError, MessageBoxes::Icon::Warning,
                         MessageBoxes::Buttons::Ok);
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
        m_context.boxes.show(text, QStringLiteral("Program file error"),
                             MessageBoxes::Icon::Warning, MessageBoxes::Buttons::Ok);
        m_window.close();
        return {DownloadOutcome::Result::NotStarted, oneLine(text)};
    }
    if (!loadBootcode()) {
        m_window.close(); // it was never shown
        return m_outcome;
    }
    return runOnLine(kBootloaderCaption, [this](LineSettingsGuard &guard) {
        m_errorPrefix = kBootloadErrorPrefix;
        runSequence(kToLoader);
        if (!synchronise())
            runSequence(kRestartBalance);
        // Also after an answer to the first: the loader is asked once more.
        if (!synchronise()) {
            const QString text = QStringLiteral("No response from Bootloader");
            m_context.boxes.show(text, kApplication, MessageBoxes::Icon::Warning,
                                 MessageBoxes::Buttons::Ok);
            m_outcome = {DownloadOutcome::Result::Failed, text};
            guard.restore();
            m_window.close();
            return;
        }
        step(); // Cancel pressed during the last wait: no bootstrap code goes out
        m_line.setHandshaking(kUploadHandshaking);
        UploadBootcode();
        if (m_state == DownloadState::BootcodeLoaded) {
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
        m_line.send(QByteArray(1, kC161SyncRequest));
        state(QStringLiteral("Wait for response of Bootloader ") + QString::number(counter));
        --counter;
        const QByteArray reply = m_line.waitFor(syncByte, kSyncWait, true);
        if (reply.contains(kC161SyncByte))
            return true;
    }
    return false;
}

QByteArray DownloadC161::awaitReply(std::chrono::milliseconds time, const QByteArray &expected)
{
    QByteArray reply = m_unread;
    m_unread.clear();
    if (!holds(reply, expected))
        reply += m_line.waitFor(expected, time, true);
    const qsizetype at = reply.toLower().indexOf(expected.toLower());
    if (at >= 0)
        m_unread = reply.mid(at + expected.size());
    return reply;
}

void DownloadC161::UploadBootcode()
{
    beginTransfer(kBootloaderCaption, false);

    const qint64 size = m_bootcode.size();
    const QString sizeText =
        QStringLiteral("Bootload in progress ...\r\nSize: %1  /  Done: ").arg(size);
    state(sizeText + QStringLiteral("0"));
    m_line.collect(kDrainBefore, false);

    for (const C161Chunk &piece : c161Chunks(size, kC161PieceSize)) {
        m_line.send(m_bootcode.mid(piece.offset, piece.length));
        // Returns once the piece has left: each piece goes out on an empty buffer.
        m_unread = m_line.collect(0ms, true);
        const qint64 done = piece.offset + piece.length;
        reportProgress(done, size, sizeText + QString::number(done));
        stopIfAsked();
    }

    state(QStringLiteral("Wait for acknowledge"));
    const QByteArray reply = awaitReply(kBootAckWait, kBootAck);
    if (reply.isEmpty()) {
        finish(QStringLiteral("Bootload error: no acknowledge !"), false);
    } else if (holds(reply, kBootAck)) {
        state(QStringLiteral("Bootload successful: ") + latin1(reply));
        m_state = DownloadState::BootcodeLoaded;
    } else {
        finish(kBootloadErrorPrefix + latin1(reply), false);
    }
    m_window.setButtonEnabled(true);
    m_window.setButtonCaption(QStringLiteral("OK"));
}

void DownloadC161::TransferC161()
{
    m_unread.clear();
    beginTransfer(kDownloadCaption, true);

    const QByteArray &file = m_image.bytes;
    const auto size = static_cast<quint32>(file.size());
    const QString sizeText = QStringLiteral("Size: %1 (0x%2)").arg(size).arg(hexDigits(size));
    state(QStringLiteral("Wait for filesize: %1 (0x%2)").arg(size).arg(hexDigits(size)));
    m_line.collect(kDrainBefore, false);
    m_line.send(c161SizeHeader(size));
    // Any answer lets the upload go on; the expected one only ends the wait sooner.
    const QByteArray sizeReply = m_line.waitFor(c161SizeReply(size), kSizeReplyWait, true);
    if (sizeReply.isEmpty()) {
        finish(QStringLiteral("Download error: no filesize received !"), false);
        endTransfer(false);
        return;
    }

    const QString progressText = QStringLiteral("Download in progress ... \r\n") + sizeText;
    state(progressText + QStringLiteral("  /  Done: 0"));
    quint32 sum = 0;
    for (const C161Chunk &block : c161Chunks(size, kC161BlockSize, kC161AckInterval)) {
        const QByteArray bytes = file.mid(block.offset, block.length);
        m_line.send(bytes);
        for (const char c : bytes)
            sum += static_cast<unsigned char>(c);
        // Returns once the block has left: each block goes out on an empty buffer.
        m_unread = m_line.collect(0ms, true);
        const qint64 done = block.offset + block.length;
        reportProgress(done, size,
                       progressText + QStringLiteral("  /  Done: 0x") + hexDigits(done));
        if (block.ackAfter) {
            state(QStringLiteral("Wait for programing acknowledge"));
            if (!holds(awaitReply(kProgramAckWait, kProgramAck), kProgramAck)) {
                finish(QStringLiteral("Download error: no programing acknowledge received !"),
                       false);
                endTransfer(false);
                return;
            }
        }
        stopIfAsked();
    }
    state(QStringLiteral("Wait for checksum"));
    // Nothing is sent: the balance tells its checksum by itself after the last block.
    const QByteArray expected = checksumText(sum);
    endTransfer(judgeChecksum(awaitReply(kChecksumWait, expected), expected));
}

} // namespace rz
