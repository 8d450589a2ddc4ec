// SPDX-License-Identifier: MIT

// The command line: the long options turned into switches, then every switch looked up in the
// result, each value read as milliseconds. Arguments are the input's lines.

#include "core/switches.h"
#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>

namespace {
const QStringList kMarkers = {rz::kSwitchResponseFile,  rz::kSwitchAutolog,  rz::kSwitchForward,
                              rz::kSwitchExitAfterIdle, rz::kSwitchCommand,  rz::kSwitchDelay,
                              rz::kSwitchProgram,       rz::kSwitchExitAfter};

void lookUpEverySwitch(const QString &commandLine)
{
    for (const QString &marker : kMarkers) {
        for (const bool upper : {false, true}) {
            const QString value = rz::GetSwitch(commandLine, marker, upper);
            // A value is cut out of the command line; upper case may change its length (ß).
            if (!upper)
                FUZZ_CHECK(value.size() <= commandLine.size() || value == QLatin1String("empty"));
            (void)rz::switchMilliseconds(value);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // The whole input as one command line, as Windows passes it.
    lookUpEverySwitch(text);

    const QStringList arguments = text.split(QLatin1Char('\n'));
    const rz::SwitchRequest request = rz::translateArguments(arguments);
    switch (request.action) {
    case rz::SwitchRequest::Action::Run:
        lookUpEverySwitch(request.commandLine);
        break;
    case rz::SwitchRequest::Action::Fail:
        FUZZ_CHECK(!request.error.isEmpty());
        break;
    case rz::SwitchRequest::Action::Help:
    case rz::SwitchRequest::Action::Version:
        break;
    }
    return 0;
}
