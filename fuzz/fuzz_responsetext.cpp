// SPDX-License-Identifier: MIT

// The response text model fed arbitrary pieces: its bytes are the pieces joined, and its line
// index agrees with a plain recount of the text after every piece.

#include "core/responsetext.h"
#include "fuzzcheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
// Where the lines of a text start: CR LF, a lone CR and a lone LF each end one.
std::vector<qsizetype> recountLineStarts(const QByteArray &text)
{
    std::vector<qsizetype> starts{0};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        if (text[i] == '\r' || text[i] == '\n')
            starts.push_back(i + 1);
    }
    return starts;
}

void checkIndex(const rz::ResponseText &model, const QByteArray &expected)
{
    FUZZ_CHECK(model.bytes() == expected);
    const std::vector<qsizetype> starts = recountLineStarts(expected);
    FUZZ_CHECK(model.lineCount() == static_cast<qsizetype>(starts.size()));
    for (qsizetype line = 0; line < model.lineCount(); ++line) {
        FUZZ_CHECK(model.lineStart(line) == starts[static_cast<size_t>(line)]);
        const QByteArray text = model.line(line);
        FUZZ_CHECK(!text.contains('\r') && !text.contains('\n'));
    }
}

enum class Step { Append, SetText, Clear };
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    rz::ResponseText model;
    QByteArray expected;
    while (input.remaining_bytes() > 0) {
        // Mostly appends, as the port delivers them; now and then the text is replaced.
        const auto choice = input.ConsumeIntegralInRange<int>(0, 15);
        const Step step = choice == 0 ? Step::Clear : choice == 1 ? Step::SetText : Step::Append;
        if (step == Step::Clear) {
            model.clear();
            expected.clear();
        } else {
            const std::string piece = input.ConsumeRandomLengthString(32);
            const QByteArray bytes(piece.data(), static_cast<qsizetype>(piece.size()));
            if (step == Step::SetText) {
                model.setText(bytes);
                expected = bytes;
            } else {
                model.append(bytes);
                expected.append(bytes);
            }
        }
        checkIndex(model, expected);
    }
    return 0;
}
