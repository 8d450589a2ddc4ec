// SPDX-License-Identifier: MIT

// The forwarding filter: received bytes, cut into pieces anywhere, become the keystrokes of the
// number characters and one Enter per line end, the same however the text was cut.

#include "core/forwardfilter.h"
#include "fuzzcheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QList>

#include <cstddef>
#include <cstdint>

namespace {
struct Key
{
    QString keys;
    bool wait;
    bool operator==(const Key &) const = default;
};

QList<Key> forwardWhole(const QByteArray &text, bool lineEndSent)
{
    QList<Key> keys;
    rz::forwardPiece(text, lineEndSent, [&](const QString &k, bool wait) {
        keys.append({k, wait});
    });
    return keys;
}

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

    QList<Key> keys;
    bool lineEndSent = startsAfterLineEnd;
    for (const QByteArray &piece : pieces)
        rz::forwardPiece(piece, lineEndSent, [&](const QString &k, bool wait) {
            keys.append({k, wait});
        });

    FUZZ_CHECK(keys == forwardWhole(whole, startsAfterLineEnd));
    bool previousWasEnter = startsAfterLineEnd;
    for (const Key &key : keys) {
        if (key.keys == rz::kEnterKey) {
            // Enter waits until it was processed; never two in a row.
            FUZZ_CHECK(key.wait);
            FUZZ_CHECK(!previousWasEnter);
            previousWasEnter = true;
        } else {
            FUZZ_CHECK(isNumberKey(key.keys) && !key.wait);
            previousWasEnter = false;
        }
    }

    // A sender that fails stops the piece at that key; the next piece goes on from there.
    if (!keys.isEmpty() && !whole.isEmpty()) {
        const qsizetype failAt = static_cast<qsizetype>(whole.size()) % keys.size();
        qsizetype sent = 0;
        bool after = startsAfterLineEnd;
        try {
            rz::forwardPiece(whole, after, [&](const QString &, bool) {
                if (sent == failAt)
                    throw 0;
                ++sent;
            });
        } catch (int) {
        }
        FUZZ_CHECK(sent == failAt);
    }
    return 0;
}
