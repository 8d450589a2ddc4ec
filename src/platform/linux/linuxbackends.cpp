// SPDX-License-Identifier: MIT

// The one selector of the Linux backends: X11 in an X11 session, Wayland's in a Wayland one.

#include "core/focusprobe.h"
#include "core/keystrokeoutput.h"
#include "platform/backends.h"
#include "platform/printkeycatcher.h"
#include "platform/wayland/portalbackends.h"
#include "platform/wayland/swayprintkey.h"
#include "platform/wayland/virtualkeyboard.h"
#include "platform/x11/x11focus.h"
#include "platform/x11/x11keystrokes.h"
#include "platform/x11/x11printkey.h"

namespace rz {

namespace {

// On Wayland one of our windows has the keyboard focus exactly when the application is the
// active one; which other window has it, the desktop does not tell.
class ApplicationFocusProbe : public FocusProbe
{
public:
    explicit ApplicationFocusProbe(std::function<bool()> applicationActive)
        : m_applicationActive(std::move(applicationActive))
    {
    }
    bool ownWindowFocused() override { return m_applicationActive && m_applicationActive(); }
    FocusedWindow focusedWindow() override { return {ownWindowFocused(), {}, {}}; }

private:
    std::function<bool()> m_applicationActive;
};

// The portal, tried where the compositor offers no virtual keyboard: its reason says why that
// was not to be had either.
class PortalTyping : public KeystrokeOutput
{
public:
    PortalTyping(std::unique_ptr<KeystrokeOutput> portal, const QString &virtualKeyboardReason)
        : m_portal(std::move(portal)), m_virtualKeyboardReason(virtualKeyboardReason)
    {
    }
    void sendKeys(const QString &keys, bool wait) override
    {
        if (!available())
            throw KeystrokeError(reason().toStdString());
        m_portal->sendKeys(keys, wait);
    }
    bool available() const override { return m_portal->available(); }
    QString reason() const override
    {
        return QStringLiteral("%1 (No virtual keyboard either: %2)")
            .arg(m_portal->reason(), m_virtualKeyboardReason);
    }
    void retry() override { m_portal->retry(); }
    bool settling() const override { return m_portal->settling(); }
    void setSettledHandler(std::function<void()> onSettled) override
    {
        m_portal->setSettledHandler(std::move(onSettled));
    }

private:
    std::unique_ptr<KeystrokeOutput> m_portal;
    QString m_virtualKeyboardReason;
};

struct TypingChoice
{
    std::unique_ptr<KeystrokeOutput> output;
    QString by;
};

TypingChoice waylandTyping(const BackendContext &context)
{
    auto virtualKeyboard = std::make_unique<wayland::VirtualKeyboardOutput>();
    if (virtualKeyboard->available())
        return {std::move(virtualKeyboard),
                QStringLiteral("the compositor's virtual-keyboard protocol")};
    // The portal may only learn when it asks the desktop whether it may type.
    auto portal = std::make_unique<PortalTyping>(
        wayland::makePortalKeystrokeOutput({context.loadPortalToken, context.savePortalToken},
                                           context.clock, false),
        virtualKeyboard->reason());
    return {std::move(portal), QStringLiteral("the desktop portal's RemoteDesktop interface")};
}

std::unique_ptr<PrintKeyCatcher> waylandPrintKey(Clock &clock, QString *by)
{
    const QString sway = qEnvironmentVariable("SWAYSOCK");
    if (!sway.isEmpty() && wayland::SwayPrintKeyCatcher::answers(sway)) {
        *by = QStringLiteral("sway's key bindings");
        return std::make_unique<wayland::SwayPrintKeyCatcher>(sway);
    }
    *by = QStringLiteral("the desktop portal's GlobalShortcuts interface");
    // It says what to do instead where the desktop offers no way.
    return wayland::makePortalPrintKeyCatcher(clock);
}
} // namespace

Backends makeBackends(BackendContext context)
{
    Backends backends;
    if (!waylandSession()) {
        backends.keystrokes = std::make_unique<x11::KeystrokeOutputX11>();
        backends.printKeyCatcher = std::make_unique<x11::PrintKeyCatcherX11>();
        backends.focusProbe = std::make_unique<x11::FocusProbeX11>(std::move(context.ownWindows));
        backends.typingBy = QStringLiteral("the X server's XTEST extension");
        backends.printKeyBy = QStringLiteral("a key grab on the X server");
        return backends;
    }
    TypingChoice typing = waylandTyping(context);
    backends.keystrokes = std::move(typing.output);
    backends.typingBy = typing.by;
    backends.printKeyCatcher = waylandPrintKey(context.clock, &backends.printKeyBy);
    backends.focusProbe = std::make_unique<ApplicationFocusProbe>(context.applicationActive);
    return backends;
}

std::unique_ptr<KeystrokeOutput> makeKeystrokeOutput(Clock &clock)
{
    if (!waylandSession())
        return std::make_unique<x11::KeystrokeOutputX11>();
    return waylandTyping({clock, {}, {}, {}, {}}).output;
}

std::unique_ptr<PrintKeyCatcher> makePrintKeyCatcher(Clock &clock)
{
    if (!waylandSession())
        return std::make_unique<x11::PrintKeyCatcherX11>();
    QString by;
    return waylandPrintKey(clock, &by);
}

std::unique_ptr<FocusProbe> makeFocusProbe(std::function<QList<quintptr>()> ownWindows)
{
    if (!waylandSession())
        return std::make_unique<x11::FocusProbeX11>(std::move(ownWindows));
    return std::make_unique<ApplicationFocusProbe>(nullptr);
}

} // namespace rz
