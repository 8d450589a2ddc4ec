// SPDX-License-Identifier: MIT

// The forwarding filter: received bytes, cut into pieces anywhere, become the keystrokes of the
// number characters and one Enter per line end, the same however the text was cut.

#include "core/forwardfilter.h"
#include "core/keystring.h"
#include "fuzzcheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QList>

#include <cstddef>
#include <cstdint>

namespace {
bool isNumberKey(const QString &key)
{
    if (key.size() != 1)
        return false;
    const QChar c = key[0];
    return c == u'-' || c == u'.' || c == u',' || (c >= u'0' && c <= u'9');
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool startsAfterLineEnd = input.ConsumeBool();
    QList<QByteArray> pieces;
    QByteArray whole;
    while (input.remaining_bytes() > 0) {
        const std::string piece = input.ConsumeRandomLengthString(64);
        pieces.append(QByteArray(piece.data(), static_cast<qsizetype>(piece.size())));
        whole.append(pieces.back());
    }

    QList<rz::Keystroke> keys;
    bool lineEndSent = startsAfterLineEnd;
    for (const QByteArray &piece : pieces)
        keys.append(rz::filterPiece(piece, lineEndSent));

    bool wholeLineEndSent = startsAfterLineEnd;
    FUZZ_CHECK(keys == rz::filterPiece(whole, wholeLineEndSent));
    FUZZ_CHECK(lineEndSent == wholeLineEndSent);
    bool previousWasEnter = startsAfterLineEnd;
    for (const rz::Keystroke &key : keys) {
        if (key.keys == rz::KeyString::enter()) {
            // Enter waits until it was processed; never two in a row.
            FUZZ_CHECK(key.wait);
            FUZZ_CHECK(!previousWasEnter);
            previousWasEnter = true;
        } else {
            FUZZ_CHECK(isNumberKey(key.keys) && !key.wait);
            previousWasEnter = false;
        }
    }

    // The state left is what the last keystroke left, or as it was when there was none.
    FUZZ_CHECK(lineEndSent == (keys.isEmpty() ? startsAfterLineEnd : keys.back().isEnter()));
    return 0;
}
