// SPDX-License-Identifier: MIT

// The toolkit's side of the Windows backends: thin wrappers over the Win32 parts.

#include "core/focusprobe.h"
#include "core/keystring.h"
#include "core/keystrokeoutput.h"
#include "platform/backends.h"
#include "platform/printkeycatcher.h"
#include "platform/win/foreground.h"
#include "platform/win/lowlevelhook.h"
#include "platform/win/sendinputkeys.h"

#include <stdexcept>

namespace rz {

namespace {
class SendInputKeystrokeOutput : public KeystrokeOutput
{
public:
    // The second parameter is not used on Windows.
    void sendKeys(const QString &keys, bool) override
    {
        // The events join the system's input stream in order; the caller's wait handles events
        // so that the focused window takes them.
        std::vector<INPUT> inputs = win::heldModifierReleases(
            [](int virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; });
        // The Enter token becomes the Return key; anything else is typed as Unicode events. The
        // QString's UTF-16 buffer is viewed as char16_t, without a copy.
        const KeyString parsed = KeyString::toType(keys);
        const std::vector<INPUT> typed =
            parsed.kind == KeyString::Kind::Enter
                ? win::returnKeyInputs()
                : win::characterInputs(std::u16string_view(
                      reinterpret_cast<const char16_t *>(parsed.characters.utf16()),
                      std::size_t(parsed.characters.size())));
        inputs.insert(inputs.end(), typed.begin(), typed.end());
        // SendInput inserts one batch as a whole, so no other input lands between the releases and
        // the typed keys.
        const unsigned sent = win::sendKeyInputs(inputs);
        // Any shortfall, even a partial one, throws with the system's last error code.
        if (sent != inputs.size())
            throw KeystrokeError("Windows refused the keystroke (error " +
                                 std::to_string(GetLastError()) + ").");
    }
    // SendInput needs no setup, so this output always reports itself available.
    bool available() const override { return true; }
    QString reason() const override { return QString(); }
};

class LowLevelHookPrintKeyCatcher : public PrintKeyCatcher
{
public:
    Result install(std::function<void()> onKeyDown) override
    {
        return m_hook.install(std::move(onKeyDown)) ? Result::Installed : Result::Failed;
    }
    void remove() override { m_hook.remove(); }
    QString reason() const override
    {
        // The reason is empty only while the hook is in place; before any install it also reports
        // a refusal.
        return m_hook.installed() ? QString()
                                  : QStringLiteral("Windows refused the keyboard hook.");
    }

private:
    win::LowLevelKeyboardHook m_hook;
};

// Keystrokes go to the window in front: ours when it belongs to this process.
class ForegroundFocusProbe : public FocusProbe
{
public:
    bool ownWindowFocused() override { return win::ownProcessInForeground(); }
    FocusedWindow focusedWindow() override
    {
        const win::ForegroundWindow front = win::foregroundWindow();
        const auto text = [](const std::wstring &s) {
            // Converts using the explicit length rather than stopping at a null.
            return QString::fromWCharArray(s.data(), qsizetype(s.size()));
        };
        return {front.ours, text(front.title), text(front.program)};
    }
};
} // namespace

// The clock is not used on Windows.
std::unique_ptr<KeystrokeOutput> makeKeystrokeOutput(Clock &)
{
    return std::make_unique<SendInputKeystrokeOutput>();
}

std::unique_ptr<PrintKeyCatcher> makePrintKeyCatcher(Clock &)
{
    return std::make_unique<LowLevelHookPrintKeyCatcher>();
}

// The window-list function is unused, since the window in front alone decides focus.
std::unique_ptr<FocusProbe> makeFocusProbe(std::function<QList<quintptr>()>)
{
    return std::make_unique<ForegroundFocusProbe>();
}

Backends makeBackends(BackendContext context)
{
    // The two strings name the keystroke and print-key mechanisms. The focus probe gets an empty
    // window-list function, which it never calls.
    return {makeKeystrokeOutput(context.clock), makePrintKeyCatcher(context.clock),
            makeFocusProbe({}), QStringLiteral("SendInput"),
            QStringLiteral("a low-level keyboard hook")};
}

} // namespace rz
