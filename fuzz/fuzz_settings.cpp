// SPDX-License-Identifier: MIT

// Stored setting texts: the port settings string and the stored numbers and yes/no values. What
// parses prints back to a text that parses to the same.

#include "core/portsettings.h"
#include "core/storedvalues.h"
#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    if (const auto settings = rz::PortSettings::parse(text)) {
        FUZZ_CHECK(settings->baud > 0);
        FUZZ_CHECK(settings->dataBits >= 4 && settings->dataBits <= 8);
        const auto again = rz::PortSettings::parse(settings->toString());
        FUZZ_CHECK(again && *again == *settings);
    }

    if (const auto yes = rz::stored::toBool(text))
        FUZZ_CHECK(rz::stored::toBool(rz::stored::fromBool(*yes)) == yes);
    if (const auto n = rz::stored::toInt(text, -5, 5))
        FUZZ_CHECK(*n >= -5 && *n <= 5);
    if (const auto n = rz::stored::toInt16(text))
        FUZZ_CHECK(*n >= -32768 && *n <= 32767);
    if (const auto n = rz::stored::toByte(text))
        FUZZ_CHECK(*n >= 0 && *n <= 255);
    return 0;
}
