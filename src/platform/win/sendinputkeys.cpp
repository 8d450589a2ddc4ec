// SPDX-License-Identifier: MIT

#include "platform/win/sendinputkeys.h"

namespace rz::win {

namespace {
// Fields left at zero mean the system stamps the time itself and no extra info is sent.
INPUT keyEvent(WORD virtualKey, WORD scan, DWORD flags)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = scan;
    input.ki.dwFlags = flags;
    return input;
}
} // namespace

std::vector<INPUT> returnKeyInputs()
{
    // Virtual-key events for Return, down then up.
    return {keyEvent(VK_RETURN, 0, 0), keyEvent(VK_RETURN, 0, KEYEVENTF_KEYUP)};
}

std::vector<INPUT> characterInputs(std::u16string_view characters)
{
    std::vector<INPUT> inputs;
    // Two events for each UTF-16 unit.
    inputs.reserve(characters.size() * 2);
    for (const char16_t c : characters) {
        // With KEYEVENTF_UNICODE, wVk stays 0 and the unit goes in wScan. A surrogate pair goes
        // out as two units, each with its own down and up.
        inputs.push_back(keyEvent(0, c, KEYEVENTF_UNICODE));
        inputs.push_back(keyEvent(0, c, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
    }
    return inputs;
}

std::vector<INPUT> heldModifierReleases(const std::function<bool(int virtualKey)> &isDown)
{
    struct Modifier
    {
        WORD virtualKey;
        bool extended; // the right-hand Ctrl and Alt and the logo keys are extended keys
    };
    static constexpr Modifier kModifiers[] = {
        {VK_LSHIFT, false}, {VK_RSHIFT, false}, {VK_LCONTROL, false}, {VK_RCONTROL, true},
        {VK_LMENU, false},  {VK_RMENU, true},   {VK_LWIN, true},      {VK_RWIN, true},
    };
    std::vector<INPUT> inputs;
    for (const Modifier &m : kModifiers) {
        // Only keys found down get a release. With left Shift and right Alt held, the result is
        // two events: VK_LSHIFT up, and VK_RMENU up with the extended flag.
        if (isDown(m.virtualKey))
            inputs.push_back(keyEvent(m.virtualKey, 0,
                                      KEYEVENTF_KEYUP | (m.extended ? KEYEVENTF_EXTENDEDKEY : 0)));
    }
    return inputs;
}

unsigned sendKeyInputs(const std::vector<INPUT> &inputs)
{
    // An empty batch skips the system call and reports 0 taken, matching the 0 given.
    if (inputs.empty())
        return 0;
    return SendInput(static_cast<UINT>(inputs.size()), const_cast<INPUT *>(inputs.data()),
                     sizeof(INPUT));
}

} // namespace rz::win
