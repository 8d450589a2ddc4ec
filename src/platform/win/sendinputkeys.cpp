#include "platform/win/sendinputkeys.h"

#include <stdexcept>

namespace rz::win {

namespace {
constexpr std::u16string_view kEnterToken = u"{ENTER}";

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

std::vector<INPUT> keyInputs(std::u16string_view keys)
{
    std::vector<INPUT> inputs;
    if (keys == kEnterToken) {
        inputs.push_back(keyEvent(VK_RETURN, 0, 0));
        inputs.push_back(keyEvent(VK_RETURN, 0, KEYEVENTF_KEYUP));
        return inputs;
    }
    if (keys.size() > 1 && keys.front() == u'{' && keys.back() == u'}')
        throw std::invalid_argument("unknown key name");
    inputs.reserve(keys.size() * 2);
    for (const char16_t c : keys) {
        inputs.push_back(keyEvent(0, c, KEYEVENTF_UNICODE));
        inputs.push_back(keyEvent(0, c, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
    }
    return inputs;
}

unsigned sendKeyInputs(const std::vector<INPUT> &inputs)
{
    if (inputs.empty())
        return 0;
    return SendInput(static_cast<UINT>(inputs.size()), const_cast<INPUT *>(inputs.data()),
                     sizeof(INPUT));
}

} // namespace rz::win
