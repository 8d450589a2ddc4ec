// SPDX-License-Identifier: MIT

#include "download/downloadc161.h"

#include "core/c161protocol.h"
#include "core/downloadprotocol.h"
#include "core/messageboxes.h"
#include "core/programfile.h"
#include "download/downloadstatus.h"
#include "download/linesequence.h"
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
// No handshaking is used only while the loader is woken; uploads switch to kUploadHandshaking.
constexpr Handshaking kSyncHandshaking = Handshaking::None;
constexpr Handshaking kUploadHandshaking = Handshaking::RtsCts;

// The name of the bootstrap code file.
const QString kBootcodeName = QStringLiteral("Bootcode.cod");

// Zero bytes sent per synchronisation, each waiting this long for the sync byte.
constexpr int kSyncAttempts = 10;
// Ten attempts of up to 300 ms each, so one synchronisation waits roughly three seconds in all
// before it gives up.
constexpr std::chrono::milliseconds kSyncWait = 300ms;

// A balance that runs its firmware is restarted at the user's line, without pauses, by the common
// empty line, reset and download command (core/downloadprotocol.h); its watchdog restarts it into
// the loader.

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

// Builds the places to look: the configured file first, then Bootcode.cod in each folder with
// exact repeats dropped. The first that is a non-empty regular file is the one found.
BootcodeSearch findBootcode(const QString &bootcodeFile, const QStringList &folders)
{
    BootcodeSearch search;
    // The configured path always comes first, so bootcodeNotFoundText names it in its first
    // sentence.
    search.candidates.append(bootcodeFile);
    for (const QString &folder : folders) {
        const QString path = QDir::toNativeSeparators(QDir(folder).filePath(kBootcodeName));
        // Paths are compared as strings, so only an identical spelling counts as a repeat.
        if (!search.candidates.contains(path))
            search.candidates.append(path);
    }
    for (const QString &path : std::as_const(search.candidates)) {
        const QFileInfo info(path);
        // A zero-byte file is passed over like a missing one, so a later folder's copy can still
        // be found.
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
    // Only when folders added places beyond the configured file does the text list them, one per
    // line.
    if (search.candidates.size() > 1)
        text += QStringLiteral("\n\nAlso looked for it (missing or empty) in:\n") +
                search.candidates.mid(1).join(QLatin1Char('\n'));
    return text;
}

DownloadC161::DownloadC161(const DownloadContext &context, DownloadStatus &window,
                           const ProgramImage &image, BootcodePlaces bootcode)
    : m_procedure(context, window, image), m_places(std::move(bootcode))
{
}

// Returns true with m_bootcode filled. Otherwise it has already shown a warning and set a
// NotStarted outcome whose message is on one line.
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
        // Also reached when open fails: readAll is skipped and the open's error string is
        // reported.
        if (file.error() != QFileDevice::NoError || m_bootcode.isEmpty())
            text = QStringLiteral("File ") + search.found + QStringLiteral(" cannot be read: ") +
                   file.errorString();
    }
    if (text.isEmpty())
        return true;
    m_procedure.context().boxes.show(text, kBootloadError, MessageBoxes::Icon::Warning,
                                     MessageBoxes::Buttons::Ok);
    // NotStarted, because the balance has not been contacted yet.
    m_procedure.outcome() = {DownloadOutcome::Result::NotStarted, DownloadProcedure::oneLine(text)};
    return false;
}

// Refusals come first, before the line is touched: the image size, then the bootcode file. Only
// then does runOnLine drive onLoaderLine.
DownloadOutcome DownloadC161::RunDownloadC161()
{
    const DownloadProcedure::Run run(m_procedure);
    // Bytes left from an earlier run must not be taken as replies in this one.
    m_unread.clear();
    // The size is refused here, before the bootcode is searched, with a NotStarted outcome.
    if (m_procedure.image().bytes.size() > kC161MaxProgramSize) {
        const QString text = QStringLiteral("The program file is larger than the 4-byte size "
                                            "header can announce.\nFile: ") +
                             m_procedure.image().path;
        m_procedure.context().boxes.show(text, QStringLiteral("Program file error"),
                                         MessageBoxes::Icon::Warning, MessageBoxes::Buttons::Ok);
        m_procedure.window().close();
        return {DownloadOutcome::Result::NotStarted, DownloadProcedure::oneLine(text)};
    }
    if (!loadBootcode()) {
        m_procedure.window().close(); // it was never shown
        return m_procedure.outcome();
    }
    return m_procedure.runOnLine(kBootloaderCaption, [this] { return onLoaderLine(); });
}

// Runs in this order: loader line, first synchronisation, restart of a balance that did not
// answer, second synchronisation, RTS/CTS, bootcode upload, program transfer. Each step returns at
// once when its Flow does not go on.
Flow DownloadC161::onLoaderLine()
{
    // Error texts start with "Bootload error: " until the program transfer switches to the
    // download prefix.
    m_procedure.setErrorPrefix(kBootloadErrorPrefix);
    if (Flow flow = m_procedure.runSequence(kToLoader); !flow.goesOn())
        return flow;
    bool answered = false;
    if (Flow flow = synchronise(answered); !flow.goesOn())
        return flow;
    // No sync byte in ten attempts: the balance is taken to be running its firmware and is
    // restarted into its loader.
    if (!answered) {
        if (Flow flow = m_procedure.runSequence(kRestartBalance); !flow.goesOn())
            return flow;
    }
    // Also after an answer to the first: the loader is asked once more.
    if (Flow flow = synchronise(answered); !flow.goesOn())
        return flow;
    // Only the second round decides. Without a sync byte there, a warning is shown under the
    // application's caption and the outcome is Failed.
    if (!answered) {
        const QString text = QStringLiteral("No response from Bootloader");
        m_procedure.context().boxes.show(text, kApplication, MessageBoxes::Icon::Warning,
                                         MessageBoxes::Buttons::Ok);
        m_procedure.outcome() = {DownloadOutcome::Result::Failed, text};
        m_procedure.atUserLineThenClose({});
        return {};
    }
    // Cancel pressed during the last wait: no bootstrap code goes out.
    if (Flow flow = m_procedure.step(); !flow.goesOn())
        return flow;
    // Only the handshaking is given, so the uploads run with RTS/CTS.
    if (Flow flow = Flow::from(m_procedure.line().switchLine({.handshaking = kUploadHandshaking}));
        !flow.goesOn())
        return flow;
    if (Flow flow = UploadBootcode(); !flow.goesOn())
        return flow;
    // UploadBootcode can end without error yet without success, on no acknowledge or a wrong one;
    // only BootcodeLoaded lets the program transfer follow.
    if (m_procedure.downloadState() != DownloadState::BootcodeLoaded)
        return {};
    m_procedure.setErrorPrefix(DownloadProcedure::kDownloadErrorPrefix);
    return TransferC161();
}

// Sends the sync request up to ten times, waiting up to 300 ms each time for the sync byte, and
// sets answered when it comes. A missing answer is not an error here; only cancel or a line
// failure stops the Flow.
Flow DownloadC161::synchronise(bool &answered)
{
    answered = false;
    const QByteArray syncByte(1, kC161SyncByte);
    for (int counter = kSyncAttempts; counter > 0;) {
        if (Flow flow = m_procedure.step(); !flow.goesOn())
            return flow;
        if (Flow flow = Flow::from(m_procedure.line().send(QByteArray(1, kC161SyncRequest),
                                                           DownloadLine::Trace::None));
            !flow.goesOn())
            return flow;
        // The counter is shown before it is decremented, so the window counts from 10 down to 1.
        m_procedure.state(QStringLiteral("Wait for response of Bootloader ") +
                          QString::number(counter));
        --counter;
        const LineRead reply = m_procedure.line().waitFor(syncByte, kSyncWait);
        if (!reply.status.ok())
            return Flow::from(reply.status);
        // The reply may hold other bytes; any occurrence of the sync byte counts as an answer.
        if (reply.bytes.contains(kC161SyncByte)) {
            answered = true;
            return {};
        }
    }
    return {};
}

// Looks first in bytes left over from earlier collects and replies, and waits on the line only
// when they lack the expected text. Whatever follows the first match is kept for the next call.
LineRead DownloadC161::awaitReply(std::chrono::milliseconds time, const QByteArray &expected)
{
    // Takes over m_unread and clears it, so no byte is looked at twice.
    LineRead reply{m_unread, {}};
    m_unread.clear();
    if (!DownloadProcedure::holds(reply.bytes, expected)) {
        const LineRead more = m_procedure.line().waitFor(expected, time);
        if (!more.status.ok())
            return more;
        // Leftover bytes come first, then what arrived, in the order they came in on the line.
        reply.bytes += more.bytes;
    }
    // The match is found without regard to case: "p" counts as "P" for the split.
    const qsizetype at = reply.bytes.toLower().indexOf(expected.toLower());
    // Example: for "xPyz" with expected "P", "yz" is kept for the next wait. When the text is
    // absent, nothing is kept.
    if (at >= 0)
        m_unread = reply.bytes.mid(at + expected.size());
    return reply;
}

// Sends the bootcode in pieces of kC161PieceSize, each only after the previous one has left, then
// waits for the S acknowledge. Failures end the transfer with a message but still return an empty
// Flow, leaving onLoaderLine to decide by the download state.
Flow DownloadC161::UploadBootcode()
{
    DownloadLine &line = m_procedure.line();
    m_procedure.beginTransfer(kBootloaderCaption, false);

    const qint64 size = m_bootcode.size();
    const QString sizeText =
        QStringLiteral("Bootload in progress ...\r\nSize: %1  /  Done: ").arg(size);
    m_procedure.state(sizeText + QStringLiteral("0"));
    // Bytes still waiting from the synchronisation are read away so they are not taken for the
    // acknowledge.
    if (const LineRead away = line.drain(kDrainBefore); !away.status.ok())
        return Flow::from(away.status);

    for (const C161Chunk &piece : c161Chunks(size, kC161PieceSize)) {
        if (Flow flow = Flow::from(
                line.send(m_bootcode.mid(piece.offset, piece.length), DownloadLine::Trace::None));
            !flow.goesOn())
            return flow;
        // Returns once the piece has left: each piece goes out on an empty buffer.
        const LineRead after = line.collect(0ms);
        if (!after.status.ok())
            return Flow::from(after.status);
        // What arrived while the piece went out is kept, because awaitReply looks there first.
        m_unread = after.bytes;
        const qint64 done = piece.offset + piece.length;
        m_procedure.reportProgress(done, size, sizeText + QString::number(done));
        // Cancel is checked between pieces, after progress is shown.
        if (Flow flow = m_procedure.stopIfAsked(); !flow.goesOn())
            return flow;
    }

    m_procedure.state(QStringLiteral("Wait for acknowledge"));
    const LineRead reply = awaitReply(kBootAckWait, kBootAck);
    if (!reply.status.ok())
        return Flow::from(reply.status);
    // Empty means nothing came within 2.1 s. Bytes without S count as a bootload error and are
    // shown as Latin-1 text.
    if (reply.bytes.isEmpty()) {
        m_procedure.finish(QStringLiteral("Bootload error: no acknowledge !"), false);
    } else if (DownloadProcedure::holds(reply.bytes, kBootAck)) {
        m_procedure.state(QStringLiteral("Bootload successful: ") + latin1(reply.bytes));
        m_procedure.setDownloadState(DownloadState::BootcodeLoaded);
    } else {
        m_procedure.finish(kBootloadErrorPrefix + latin1(reply.bytes), false);
    }
    // Whatever the result, the window's button ends up enabled with the caption OK.
    m_procedure.window().setButtonEnabled(true);
    m_procedure.window().setButtonCaption(QStringLiteral("OK"));
    return {};
}

// Sends the size header and waits for any reply, then sends the image in blocks. A program
// acknowledge is awaited where c161Chunks marks it, and a running checksum is compared at the end
// with the checksum text the balance sends.
Flow DownloadC161::TransferC161()
{
    DownloadLine &line = m_procedure.line();
    m_unread.clear();
    m_procedure.beginTransfer(kDownloadCaption, true);

    const QByteArray &file = m_procedure.image().bytes;
    // The size fits in 32 bits, since RunDownloadC161 refused images larger than
    // kC161MaxProgramSize.
    const auto size = static_cast<quint32>(file.size());
    const QString sizeText = QStringLiteral("Size: %1 (0x%2)").arg(size).arg(hexDigits(size));
    m_procedure.state(
        QStringLiteral("Wait for filesize: %1 (0x%2)").arg(size).arg(hexDigits(size)));
    if (const LineRead away = line.drain(kDrainBefore); !away.status.ok())
        return Flow::from(away.status);
    if (Flow flow = Flow::from(line.send(c161SizeHeader(size), DownloadLine::Trace::None));
        !flow.goesOn())
        return flow;
    // Any answer lets the upload go on; the expected one only ends the wait sooner.
    const LineRead sizeReply = line.waitFor(c161SizeReply(size), kSizeReplyWait);
    if (!sizeReply.status.ok())
        return Flow::from(sizeReply.status);
    // Silence for 2.1 s fails the transfer before any program byte goes out.
    if (sizeReply.bytes.isEmpty()) {
        m_procedure.finish(QStringLiteral("Download error: no filesize received !"), false);
        return m_procedure.endTransfer(false);
    }

    const QString progressText = QStringLiteral("Download in progress ... \r\n") + sizeText;
    m_procedure.state(progressText + QStringLiteral("  /  Done: 0"));
    // Summed over exactly the bytes sent, block by block, so it covers the whole image in order.
    quint32 sum = 0;
    for (const C161Chunk &block : c161Chunks(size, kC161BlockSize, kC161AckInterval)) {
        const QByteArray bytes = file.mid(block.offset, block.length);
        if (Flow flow = Flow::from(line.send(bytes, DownloadLine::Trace::None)); !flow.goesOn())
            return flow;
        sum = addToChecksum(sum, bytes);
        // Returns once the block has left: each block goes out on an empty buffer.
        const LineRead after = line.collect(0ms);
        if (!after.status.ok())
            return Flow::from(after.status);
        m_unread = after.bytes;
        const qint64 done = block.offset + block.length;
        m_procedure.reportProgress(
            done, size, progressText + QStringLiteral("  /  Done: 0x") + hexDigits(done));
        // Only blocks marked ackAfter wait for P, and leftovers from the collect are checked
        // first.
        if (block.ackAfter) {
            m_procedure.state(QStringLiteral("Wait for programing acknowledge"));
            const LineRead ack = awaitReply(kProgramAckWait, kProgramAck);
            if (!ack.status.ok())
                return Flow::from(ack.status);
            // A reply without P fails the whole transfer; no block is sent again.
            if (!DownloadProcedure::holds(ack.bytes, kProgramAck)) {
                m_procedure.finish(
                    QStringLiteral("Download error: no programing acknowledge received !"), false);
                return m_procedure.endTransfer(false);
            }
        }
        if (Flow flow = m_procedure.stopIfAsked(); !flow.goesOn())
            return flow;
    }
    m_procedure.state(QStringLiteral("Wait for checksum"));
    // Nothing is sent: the balance tells its checksum by itself after the last block.
    const QByteArray expected = checksumText(sum);
    // The expected text comes from the local sum; judgeChecksum compares it with what arrived and
    // gives the verdict endTransfer takes.
    const LineRead checksum = awaitReply(kChecksumWait, expected);
    if (!checksum.status.ok())
        return Flow::from(checksum.status);
    return m_procedure.endTransfer(m_procedure.judgeChecksum(checksum.bytes, expected));
}

} // namespace rz
