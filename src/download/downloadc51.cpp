// SPDX-License-Identifier: MIT

#include "download/downloadc51.h"

#include "core/messageboxes.h"
#include "core/programfile.h"
#include "download/downloadstatus.h"
#include "download/linesettingsguard.h"
#include "serial/commport.h"
#include "serial/globals.h"
#include "settings/settingsstore.h"

namespace rz {

namespace {
// The line of both downloads: 19200 baud, no parity, 8 data bits, 1 stop bit.
const QString kDownloadLine = QStringLiteral("19200,N,8,1");
// Handshaking on the download line: none for the main board, RTS/CTS for the add-on board.
constexpr int kMainHandshaking = 0;
constexpr int kAddOnHandshaking = 2;

// The main board is set up with the common reset and download commands.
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

// Pauses and time limits, in seconds.
constexpr float kSettle = 1.1f;         // after the receive threshold goes to 0
constexpr float kMainCommandGap = 0.3f; // between the main board's set-up commands
constexpr float kAddOnCommandGap = 0.1f;
constexpr float kDownloadAnswer = 1.1f; // what the board says to DOWNLOAD is collected
constexpr float kMainSwitch = 2.0f;     // after the switch to the download line
constexpr float kAddOnSwitch = 1.5f;
constexpr float kMainRedownload = 1.0f; // after DOWNLOAD at the download line
constexpr float kWriteOkWait = 2.3f;
constexpr float kBlockGap = 0.02f; // after each block
constexpr float kChecksumWait = 10.1f;
constexpr float kBeforeClosing = 2.0f;
constexpr float kClosingGap = 0.1f;
constexpr float kSuccessShown = 1.1f; // the success text stays this long
constexpr float kAddOnBackOff = 1.5f; // before "@N" after no WRITE OK

const QString kCaption = QStringLiteral("Download Status");
const QString kInProgress = QStringLiteral("Download in progress ... ");

} // namespace

DownloadC51::DownloadC51(Globals &g, DownloadStatus &window, const ProgramImage &image)
    : DownloadProcedure(g, window, image)
{
}

DownloadOutcome DownloadC51::RunDownloadBalance()
{
    return run(Board::Main);
}

DownloadOutcome DownloadC51::RunDownloadAddOn()
{
    return run(Board::AddOn);
}

void DownloadC51::send(const QByteArray &text)
{
    // Straight to the port, without a trace line.
    g.MSComm1.output(text);
}

void DownloadC51::pause(float seconds)
{
    g.PumpDelay(seconds);
}

DownloadOutcome DownloadC51::run(Board board)
{
    const Run run(*this);
    if (board == Board::Main)
        g.log().response().clear(); // its count and caption stay
    return runOnLine(kCaption, [this, board](LineSettingsGuard &guard) {
        if (board == Board::Main)
            setUpMainBoard();
        else
            setUpAddOnBoard();
        const qint64 size = c51PaddedSize(m_image.bytes.size());
        step();
        g.SendCommand(
            c51SizeCommand(board == Board::Main ? kMainSizeCommand : kAddOnSizeCommand, size));
        const QByteArray reply = g.WaitForText(kWriteOkWait, kWriteOk, true);
        // Cancel pressed during the wait: no block goes out behind a closed window.
        step();
        if (holds(reply, kWriteOk))
            TransferC51(board == Board::Main);
        else
            failWithoutWriteOk(board, reply, guard);
    });
}

void DownloadC51::setUpMainBoard()
{
    CommPort &port = g.MSComm1;
    step();
    state(QStringLiteral("Initialize System for download"));
    port.setRThreshold(0);
    pause(kSettle);
    step();
    port.input(); // what waited is of no use
    step();
    send(kCrLf);
    pause(kMainCommandGap);
    step();
    send(kQaxrs);
    pause(kMainCommandGap);
    step();
    send(kDownload);
    g.CollectInput(kDownloadAnswer, true);
    step();
    state(QStringLiteral("Change to 19200,N,8,1,no Handshake"));
    port.setSettings(kDownloadLine);
    port.setHandshaking(kMainHandshaking);
    pause(kMainSwitch);
    step();
    send(kCrLf);
    pause(kMainCommandGap);
    step();
    send(kDownload);
    pause(kMainRedownload);
    step();
    state(QStringLiteral("Initialize Balance for download"));
    send(kCrLf);
    pause(kMainCommandGap);
    step();
    send(kQaxrs);
    pause(kMainCommandGap);
    step();
    state(QStringLiteral("Wait for response of Balance with WRITE OK"));
}

void DownloadC51::setUpAddOnBoard()
{
    CommPort &port = g.MSComm1;
    step();
    state(QStringLiteral("Initialize add_on board for download"));
    port.setRThreshold(0);
    pause(kSettle);
    step();
    port.input();
    step();
    send(kCrLf);
    pause(kAddOnCommandGap);
    step();
    send(kZxslt);
    pause(kAddOnCommandGap);
    step();
    send(kAddOnDownload);
    g.CollectInput(kDownloadAnswer, true);
    step();
    port.setSettings(kDownloadLine);
    port.setHandshaking(kAddOnHandshaking);
    pause(kAddOnSwitch);
    step();
    send(kCrLf);
    pause(kAddOnCommandGap);
    step();
    send(kErrorOff);
    pause(kAddOnCommandGap);
    step();
    send(kDownloadAddOn);
    pause(kAddOnCommandGap);
    step();
    state(QStringLiteral("Wait for response of add_on board "));
    send(kZxslt);
    pause(kAddOnCommandGap);
}

void DownloadC51::failWithoutWriteOk(Board board, const QByteArray &reply, LineSettingsGuard &guard)
{
    const QString text =
        (board == Board::Main ? QStringLiteral("No response from balance (")
                              : QStringLiteral("No response from add_on board (")) +
        QString::fromLatin1(reply) + QStringLiteral(")");
    g.boxes.show(text, kApplication, MessageBoxes::Icon::Warning, MessageBoxes::Buttons::Ok);
    m_outcome = {DownloadOutcome::Result::Failed, oneLine(text)};
    guard.restore();
    if (board == Board::AddOn) {
        pause(kAddOnBackOff);
        send(kNormal); // at the user's line settings
        pause(kClosingGap);
    }
    m_window.close();
}

void DownloadC51::TransferC51(bool main_board)
{
    g.log().response().clear(); // its count and caption stay
    m_window.show();
    m_window.setCaption(kCaption);
    state(kPleaseWait);
    m_window.setProgress(0);
    m_window.setButtonCaption(QStringLiteral("Cancel"));
    m_window.setButtonEnabled(false);

    const QByteArray &file = m_image.bytes;
    const qint64 length = file.size();
    const qint64 padded = c51PaddedSize(length);
    const QString sizeText =
        QStringLiteral("Size: %1 (0x%2)  /  Done: ").arg(padded).arg(hexDigits(padded));
    state(kInProgress + QStringLiteral("\r\n") + sizeText + QStringLiteral("0"));

    quint32 sum = 0;
    for (qint64 at = 0; at < padded; at += kC51BlockSize) {
        QByteArray block = file.mid(at, kC51BlockSize);
        const qint64 read = at + block.size();
        block.append(QByteArray(kC51BlockSize - block.size(), '\0'));
        for (const char c : std::as_const(block))
            sum += static_cast<unsigned char>(c);
        // Returns once the previous block has left: each block goes out on an empty buffer.
        g.CollectInput(0, true);
        g.MSComm1.output(block);
        m_window.setProgress(static_cast<float>(read) / static_cast<float>(padded) * 100.0f);
        state(kInProgress + QStringLiteral("\r\n") + sizeText + QStringLiteral("0x") +
              hexDigits(read));
        pause(kBlockGap);
        if (g.downloadSession.cancelRequested())
            throw Cancelled{};
    }

    QByteArray received = g.CollectInput(0, true);
    state(QStringLiteral("Wait for checksum"));
    const QByteArray expected = checksumText(sum);
    // What came before the wait is kept: a wrong checksum that is already in must be reported
    // as what it is, not as no checksum at all. Line ends left over from an earlier answer say
    // nothing and are not kept.
    if (!holds(received, expected)) {
        const QByteArray before = received.trimmed().isEmpty() ? QByteArray() : received;
        received = before + g.WaitForText(kChecksumWait, expected, true);
    }

    bool succeeded = false;
    QString outcome;
    if (received.isEmpty()) {
        outcome = QStringLiteral("Download error: no checksum received!");
    } else if (holds(received, expected)) {
        outcome = QStringLiteral("Download successful: ") + QString::fromLatin1(expected);
        g.log().response().append("\r\nDownload successful: " + expected + "\r\n");
        succeeded = true;
    } else {
        outcome = QStringLiteral("Download error (") + QString::fromLatin1(expected) +
                  QStringLiteral("): ") + QString::fromLatin1(received);
    }
    state(outcome);
    m_outcome = {succeeded ? DownloadOutcome::Result::Succeeded : DownloadOutcome::Result::Failed,
                 oneLine(outcome)};

    closingSequence(main_board);
    m_window.setButtonEnabled(true);
    m_window.setButtonCaption(QStringLiteral("OK"));
    if (succeeded) {
        pause(kSuccessShown);
        g.download_state = 2;
    }
}

void DownloadC51::closingSequence(bool main_board)
{
    // Still at the download line; straight to the port, without trace lines.
    pause(kBeforeClosing);
    send(kCrLf);
    pause(kClosingGap);
    if (main_board) {
        send(kOff);
        pause(kClosingGap);
    }
    send(kNormal);
    pause(kClosingGap);
    send(kCrLf);
    pause(kClosingGap);
    send(kAddOnOff);
    pause(kClosingGap);
}

} // namespace rz
