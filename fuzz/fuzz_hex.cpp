// SPDX-License-Identifier: MIT

// The hex helpers: HexToText on any bytes, and hex text made by TextToHex decoding back to the
// bytes it was made from.

#include "core/hex.h"
#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>

namespace {
// A break code no byte has: TextToHex then adds no line ends.
constexpr int kNoBreak = 256;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    // Each pair gives at most one byte; a pair that is not hex stays two bytes.
    const QByteArray decoded = rz::HexToText(bytes);
    FUZZ_CHECK(decoded.size() <= bytes.size());

    const QByteArray hex = rz::TextToHex(bytes, kNoBreak);
    FUZZ_CHECK(hex.size() == 2 * bytes.size());
    FUZZ_CHECK(rz::HexToText(hex) == bytes);
    FUZZ_CHECK(rz::HexToText(hex.toLower()) == bytes);

    // With a break code, the CR LF pairs come back as themselves between the decoded bytes.
    if (!bytes.isEmpty()) {
        const auto breakCode = static_cast<unsigned char>(bytes[0]);
        QByteArray expected;
        for (const char c : bytes) {
            expected.append(c);
            if (static_cast<unsigned char>(c) == breakCode)
                expected.append("\r\n");
        }
        FUZZ_CHECK(rz::HexToText(rz::TextToHex(bytes, breakCode)) == expected);
    }

    const QByteArray trace = rz::traceHex(bytes);
    FUZZ_CHECK(trace.size() >= 5 * bytes.size());
    return 0;
}
