// SPDX-License-Identifier: MIT

#include "core/focusprobe.h"
#include "core/keystrokeoutput.h"
#include "platform/backends.h"
#include "platform/printkeycatcher.h"

namespace rz {

namespace {
const QString kNoBackend =
    QStringLiteral("this build of Rerezer has no way to type keys or catch F12 on this system.");

// Types nothing: sendKeys ignores its keys, while available() reports false and reason() gives
// kNoBackend.
class NullKeystrokeOutput : public KeystrokeOutput
{
public:
    void sendKeys(const QString &, bool) override {}
    bool available() const override { return false; }
    QString reason() const override { return kNoBackend; }
};

class NullPrintKeyCatcher : public PrintKeyCatcher
{
public:
    // Always fails and drops the callback, so no print key is ever reported; remove has nothing to
    // undo.
    Result install(std::function<void()>) override { return Result::Failed; }
    void remove() override {}
    QString reason() const override { return kNoBackend; }
};
} // namespace

std::unique_ptr<KeystrokeOutput> makeKeystrokeOutput(Clock &)
{
    return std::make_unique<NullKeystrokeOutput>();
}

std::unique_ptr<PrintKeyCatcher> makePrintKeyCatcher(Clock &)
{
    return std::make_unique<NullPrintKeyCatcher>();
}

std::unique_ptr<FocusProbe> makeFocusProbe(std::function<QList<quintptr>()>)
{
    return std::make_unique<NoFocusProbe>();
}

Backends makeBackends(BackendContext context)
{
    // Built from the single makers; the focus probe gets an empty window list, and both
    // descriptions for stderr and the About box stay empty.
    return {makeKeystrokeOutput(context.clock), makePrintKeyCatcher(context.clock),
            makeFocusProbe({}), QString(), QString()};
}

} // namespace rz
