// SPDX-License-Identifier: MIT

#include "download/downloadc51.h"

#include "core/downloadprotocol.h"
#include "core/messageboxes.h"
#include "core/programfile.h"
#include "download/downloadstatus.h"
#include "download/linesequence.h"
#include "download/responsesink.h"
#include "settings/settingsstore.h"

namespace rz {

using namespace std::chrono_literals;
using Op = LineStep::Op;

namespace {
// The line of both downloads: 19200 baud, no parity, 8 data bits, 1 stop bit.
const QString kDownloadLine = QStringLiteral("19200,N,8,1");
// Handshaking on the download line: none for the main board, RTS/CTS for the add-on board.
constexpr Handshaking kMainHandshaking = Handshaking::None;
constexpr Handshaking kAddOnHandshaking = Handshaking::RtsCts;

// The main board is set up with the common reset and download commands (core/downloadprotocol.h).
// Set-up commands of the add-on board: select it, go into download mode, errors off, and tell
// the main board that the add-on board is being loaded.
const QByteArray kZxslt = QByteArrayLiteral("^ZXSLT\r\n");
const QByteArray kAddOnDownload = QByteArrayLiteral("^DOWNLOAD\r\n");
const QByteArray kErrorOff = QByteArrayLiteral("^ERROROFF1\r\n");
const QByteArray kDownloadAddOn = QByteArrayLiteral("@DOWNLOAD ADD-ON\r\n");
// The size commands, followed by the padded size in hex digits and CR LF.
const QByteArray kMainSizeCommand = QByteArrayLiteral("WFADDR 0 ");
const QByteArray kAddOnSizeCommand = QByteArrayLiteral("^WFADDR 0 ");
// The board's answer to the size command when it is ready for the blocks.
const QByteArray kWriteOk = QByteArrayLiteral("WRITE OK");
// The closing commands that return the device to normal operation.
const QByteArray kOff = QByteArrayLiteral("OFF\r\n"); // main board only
const QByteArray kNormal = QByteArrayLiteral("@N\r\n");
const QByteArray kAddOnOff = QByteArrayLiteral("^OFF\r\n");

// Pauses and time limits.
constexpr std::chrono::milliseconds kSettle = 1100ms; // after the receive threshold goes to 0
constexpr std::chrono::milliseconds kMainCommandGap = 300ms; // between the main board's commands
constexpr std::chrono::milliseconds kAddOnCommandGap = 100ms;
constexpr std::chrono::milliseconds kDownloadAnswer = 1100ms; // what DOWNLOAD gets is collected
constexpr std::chrono::milliseconds kMainSwitch = 2000ms; // after the switch to the download line
constexpr std::chrono::milliseconds kAddOnSwitch = 1500ms;
constexpr std::chrono::milliseconds kMainRedownload = 1000ms; // after DOWNLOAD at the new line
constexpr std::chrono::milliseconds kWriteOkWait = 2300ms;
constexpr std::chrono::milliseconds kBlockGap = 20ms; // after each block
constexpr std::chrono::milliseconds kChecksumWait = 10100ms;
constexpr std::chrono::milliseconds kBeforeClosing = 2000ms;
constexpr std::chrono::milliseconds kClosingGap = 100ms;
constexpr std::chrono::milliseconds kAddOnBackOff = 1500ms; // before "@N" after no WRITE OK

const QString kCaption = QStringLiteral("Download Status");
const QString kInProgress = QStringLiteral("Download in progress ... ");

// The main board's set-up: at the user's line into download mode, then at the download line
// once more, and reset.
const LineStep kMainSetUp[] = {
    {.op = Op::Quiet, .time = kSettle, .state = QStringLiteral("Initialize System for download")},
    {.op = Op::Drain},
    {.op = Op::Send, .bytes = kCrLf, .time = kMainCommandGap},
    {.op = Op::Send, .bytes = kQaxrs, .time = kMainCommandGap},
    {.op = Op::SendAndCollect, .bytes = kDownload, .time = kDownloadAnswer},
    {.op = Op::SwitchLine,
     .time = kMainSwitch,
     .state = QStringLiteral("Change to 19200,N,8,1,no Handshake"),
     .settings = kDownloadLine,
     .handshaking = kMainHandshaking},
    {.op = Op::Send, .bytes = kCrLf, .time = kMainCommandGap},
    {.op = Op::Send, .bytes = kDownload, .time = kMainRedownload},
    {.op = Op::Send,
     .bytes = kCrLf,
     .time = kMainCommandGap,
     .state = QStringLiteral("Initialize Balance for download")},
    {.op = Op::Send, .bytes = kQaxrs, .time = kMainCommandGap},
    {.op = Op::Say, .state = QStringLiteral("Wait for response of Balance with WRITE OK")},
};

// The add-on board's set-up: selected and into download mode at the user's line, then at the
// download line errors off and the main board told.
const LineStep kAddOnSetUp[] = {
    {.op = Op::Quiet,
     .time = kSettle,
     .state = QStringLiteral("Initialize add_on board for download")},
    {.op = Op::Drain},
    {.op = Op::Send, .bytes = kCrLf, .time = kAddOnCommandGap},
    {.op = Op::Send, .bytes = kZxslt, .time = kAddOnCommandGap},
    {.op = Op::SendAndCollect, .bytes = kAddOnDownload, .time = kDownloadAnswer},
    {.op = Op::SwitchLine,
     .time = kAddOnSwitch,
     .settings = kDownloadLine,
     .handshaking = kAddOnHandshaking},
    {.op = Op::Send, .bytes = kCrLf, .time = kAddOnCommandGap},
    {.op = Op::Send, .bytes = kErrorOff, .time = kAddOnCommandGap},
    {.op = Op::Send, .bytes = kDownloadAddOn, .time = kAddOnCommandGap},
    {.op = Op::Send,
     .bytes = kZxslt,
     .time = kAddOnCommandGap,
     .state = QStringLiteral("Wait for response of add_on board ")},
};

// After the checksum, still at the download line: the device back to normal operation. Nothing
// stops it.
const LineStep kMainClosing[] = {
    {.op = Op::Say, .time = kBeforeClosing, .checkCancel = false},
    {.op = Op::Send, .bytes = kCrLf, .time = kClosingGap, .checkCancel = false},
    {.op = Op::Send, .bytes = kOff, .time = kClosingGap, .checkCancel = false},
    {.op = Op::Send, .bytes = kNormal, .time = kClosingGap, .checkCancel = false},
    {.op = Op::Send, .bytes = kCrLf, .time = kClosingGap, .checkCancel = false},
    {.op = Op::Send, .bytes = kAddOnOff, .time = kClosingGap, .checkCancel = false},
};
const LineStep kAddOnClosing[] = {
    {.op = Op::Say, .time = kBeforeClosing, .checkCancel = false},
    {.op = Op::Send, .bytes = kCrLf, .time = kClosingGap, .checkCancel = false},
    {.op = Op::Send, .bytes = kNormal, .time = kClosingGap, .checkCancel = false},
    {.op = Op::Send, .bytes = kCrLf, .time = kClosingGap, .checkCancel = false},
    {.op = Op::Send, .bytes = kAddOnOff, .time = kClosingGap, .checkCancel = false},
};

// An add-on board that did not answer the size command is told to go back to normal, at the
// user's line once the guard has put it back.
const LineStep kAddOnBackToNormal[] = {
    {.op = Op::Say, .time = kAddOnBackOff, .checkCancel = false},
    {.op = Op::Send, .bytes = kNormal, .time = kClosingGap, .checkCancel = false},
};
} // namespace

// What tells the two boards apart.
struct C51Board
{
    bool clearsResponseFirst; // the main board's download starts on an empty response pane
    std::span<const LineStep> setUp;
    QByteArray sizeCommand;
    QString noResponse; // the box's text before the reply in brackets, without WRITE OK
    std::span<const LineStep> afterNoResponse;
    std::span<const LineStep> closing;
};

namespace {
const C51Board kMainBoard{
    true, kMainSetUp,  kMainSizeCommand, QStringLiteral("No response from balance ("),
    {},   kMainClosing};
const C51Board kAddOnBoard{false,
                           kAddOnSetUp,
                           kAddOnSizeCommand,
                           QStringLiteral("No response from add_on board ("),
                           kAddOnBackToNormal,
                           kAddOnClosing};
} // namespace

DownloadC51::DownloadC51(const DownloadContext &context, DownloadStatus &window,
                         const ProgramImage &image)
    : m_procedure(context, window, image)
{
}

DownloadOutcome DownloadC51::RunDownloadBalance()
{
    return run(kMainBoard);
}

DownloadOutcome DownloadC51::RunDownloadAddOn()
{
    return run(kAddOnBoard);
}

DownloadOutcome DownloadC51::run(const C51Board &board)
{
    const DownloadProcedure::Run run(m_procedure);
    if (board.clearsResponseFirst)
        m_procedure.context().response.clear(); // its count and caption stay
    return m_procedure.runOnLine(kCaption, [this, &board] { return onDownloadLine(board); });
}

Flow DownloadC51::onDownloadLine(const C51Board &board)
{
    DownloadLine &line = m_procedure.line();
    if (Flow flow = m_procedure.runSequence(board.setUp); !flow.goesOn())
        return flow;
    const qint64 size = c51PaddedSize(m_procedure.image().bytes.size());
    if (Flow flow = m_procedure.step(); !flow.goesOn())
        return flow;
    if (Flow flow = Flow::from(
            line.send(c51SizeCommand(board.sizeCommand, size), DownloadLine::Trace::Command));
        !flow.goesOn())
        return flow;
    const LineRead reply = line.waitFor(kWriteOk, kWriteOkWait);
    if (!reply.status.ok())
        return Flow::from(reply.status);
    // Cancel pressed during the wait: no block goes out behind a closed window.
    if (Flow flow = m_procedure.step(); !flow.goesOn())
        return flow;
    if (DownloadProcedure::holds(reply.bytes, kWriteOk))
        return TransferC51(board);
    failWithoutWriteOk(board, reply.bytes);
    return {};
}

void DownloadC51::failWithoutWriteOk(const C51Board &board, const QByteArray &reply)
{
    const QString text = board.noResponse + QString::fromLatin1(reply) + QStringLiteral(")");
    m_procedure.context().boxes.show(text, kApplication, MessageBoxes::Icon::Warning,
                                     MessageBoxes::Buttons::Ok);
    m_procedure.outcome() = {DownloadOutcome::Result::Failed, DownloadProcedure::oneLine(text)};
    m_procedure.atUserLineThenClose(board.afterNoResponse);
}

Flow DownloadC51::TransferC51(const C51Board &board)
{
    DownloadLine &line = m_procedure.line();
    m_procedure.beginTransfer(kCaption, true);

    const QByteArray &file = m_procedure.image().bytes;
    const qint64 padded = c51PaddedSize(file.size());
    const QString sizeText =
        QStringLiteral("Size: %1 (0x%2)  /  Done: ").arg(padded).arg(hexDigits(padded));
    m_procedure.state(kInProgress + QStringLiteral("\r\n") + sizeText + QStringLiteral("0"));

    quint32 sum = 0;
    for (qint64 at = 0; at < padded; at += kC51BlockSize) {
        QByteArray block = file.mid(at, kC51BlockSize);
        const qint64 read = at + block.size();
        block.append(QByteArray(kC51BlockSize - block.size(), '\0'));
        sum = addToChecksum(sum, block);
        // Returns once the previous block has left: each block goes out on an empty buffer.
        if (const LineRead before = line.collect(0ms); !before.status.ok())
            return Flow::from(before.status);
        if (Flow flow = Flow::from(line.send(block, DownloadLine::Trace::None)); !flow.goesOn())
            return flow;
        m_procedure.reportProgress(read, padded,
                                   kInProgress + QStringLiteral("\r\n") + sizeText +
                                       QStringLiteral("0x") + hexDigits(read));
        if (Flow flow = Flow::from(line.pause(kBlockGap)); !flow.goesOn())
            return flow;
        if (Flow flow = m_procedure.stopIfAsked(); !flow.goesOn())
            return flow;
    }

    const LineRead last = line.collect(0ms);
    if (!last.status.ok())
        return Flow::from(last.status);
    QByteArray received = last.bytes;
    m_procedure.state(QStringLiteral("Wait for checksum"));
    const QByteArray expected = checksumText(sum);
    // What came before the wait is kept: a wrong checksum that is already in must be reported
    // as what it is, not as no checksum at all. Line ends left over from an earlier answer say
    // nothing and are not kept.
    if (!DownloadProcedure::holds(received, expected)) {
        const QByteArray before = received.trimmed().isEmpty() ? QByteArray() : received;
        const LineRead rest = line.waitFor(expected, kChecksumWait);
        if (!rest.status.ok())
            return Flow::from(rest.status);
        received = before + rest.bytes;
    }
    const bool succeeded = m_procedure.judgeChecksum(received, expected);
    if (Flow flow = m_procedure.runSequence(board.closing); !flow.goesOn())
        return flow;
    return m_procedure.endTransfer(succeeded);
}

} // namespace rz
