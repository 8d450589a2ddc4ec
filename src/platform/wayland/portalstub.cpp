// Stands in for typing and the print key through the desktop portal until they are built in.

#include "core/keystrokeoutput.h"
#include "platform/printkey.h"
#include "platform/wayland/portalbackends.h"

namespace rz::wayland {

namespace {
const QString kNotBuilt = QStringLiteral("typing through the desktop portal is not built in.");
const QString kShortcutsNotBuilt =
    QStringLiteral("catching keys through the desktop portal is not built in.");

class PortalKeystrokeStub : public KeystrokeOutput
{
public:
    void sendKeys(const QString &, bool) override {}
    bool available() const override { return false; }
    QString reason() const override { return kNotBuilt; }
};

class PortalPrintKeyStub : public PrintKeyGrab
{
public:
    Result install(std::function<void()>) override { return Result::Failed; }
    void remove() override {}
    QString reason() const override { return kShortcutsNotBuilt; }
};
} // namespace

std::unique_ptr<KeystrokeOutput> makePortalKeystrokeOutput(PortalTokenStore)
{
    return std::make_unique<PortalKeystrokeStub>();
}

std::unique_ptr<PrintKeyGrab> makePortalPrintKeyGrab()
{
    return std::make_unique<PortalPrintKeyStub>();
}

} // namespace rz::wayland
