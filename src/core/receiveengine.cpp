// SPDX-License-Identifier: MIT

#include "core/receiveengine.h"

#include "core/hex.h"

namespace rz {

namespace {
constexpr int kCodeSTX = 2;
constexpr int kCodeLF = 10;

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}
} // namespace

ReceiveResult ReceiveEngine::receive(const ReceiveOptions &options, const ReceiveState &state,
                                     const QByteArray &received)
{
    ReceiveResult result;
    result.state = state;
    result.piece = received;
    if (!options.decimalPoint)
        result.piece.replace('.', ',');
    const QByteArray &piece = result.piece;
    result.lineEnd = piece.contains('\r') || piece.contains('\n');
    result.display =
        options.binary ? TextToHex(piece, options.newlineStx ? kCodeSTX : kCodeLF) : piece;
    result.count = piece.size();
    if (!options.forward)
        return result;
    // Cut at each line end, so that a line's Enter finds the whole line as received; the
    // filter's state carries over from run to run as from piece to piece.
    qsizetype start = 0;
    for (qsizetype i = 0; i < piece.size(); ++i) {
        if (!isLineEnd(piece.at(i)))
            continue;
        result.segments.append(
            {received.mid(start, i - start),
             filterPiece(piece.mid(start, i - start + 1), result.state.lineEndSent), true});
        start = i + 1;
    }
    if (start < piece.size())
        result.segments.append(
            {received.mid(start), filterPiece(piece.mid(start), result.state.lineEndSent), false});
    return result;
}

} // namespace rz
