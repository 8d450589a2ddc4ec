// SPDX-License-Identifier: MIT

#include "platform/win/lowlevelhook.h"

#include <cstring>

namespace rz::win {

namespace {
// Posted to the hook's window for each key-down of the caught key.
constexpr UINT kPrintKeyMessage = WM_APP + 12;
// The hook code of a key event the hook may act on.
constexpr int kHcAction = HC_ACTION;
} // namespace

LowLevelKeyboardHook::Verdict LowLevelKeyboardHook::judge(int code, WPARAM message,
                                                          const KeyEventRecord &record,
                                                          std::uint32_t hookKey)
{
    // Any other hook code or key passes on untouched; for example, vkCode 65 with hookKey 123
    // gives PassOn.
    if (code != kHcAction || record.vkCode != hookKey)
        return Verdict::PassOn;
    // Only a plain key-down prints; with Alt held the key comes as a system key and is only
    // swallowed, like its key-ups.
    return message == WM_KEYDOWN ? Verdict::SwallowAndReport : Verdict::Swallow;
}

// The process id in the name lets each running copy find only its own window.
std::string LowLevelKeyboardHook::windowClassName()
{
    return "RerezerPrintKey." + std::to_string(GetCurrentProcessId());
}

LRESULT CALLBACK LowLevelKeyboardHook::KeyboardProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == kHcAction) {
        KeyEventRecord last{};
        // lParam is read only under HC_ACTION, the code with which it carries a key event record.
        std::memcpy(&last, reinterpret_cast<const void *>(lParam), sizeof last);
        // KeyboardProc is static and has no object, so the caught key is fixed at F12 here.
        switch (judge(code, wParam, last, kVkF12)) {
        case Verdict::SwallowAndReport:
            // The window is looked up by class name on each key-down. Posting returns at once, so
            // the hook never waits on onKeyDown, and a missing window still leaves the key
            // swallowed.
            if (HWND window =
                    FindWindowExA(HWND_MESSAGE, nullptr, windowClassName().c_str(), nullptr))
                PostMessageA(window, kPrintKeyMessage, 0, 0);
            // A nonzero return keeps the key from later hooks and from every application.
            return 1;
        case Verdict::Swallow:
            return 1;
        case Verdict::PassOn:
            break;
        }
    }
    // The system ignores the hook handle here.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK LowLevelKeyboardHook::windowProc(HWND window, UINT message, WPARAM wParam,
                                                  LPARAM lParam)
{
    if (message == kPrintKeyMessage) {
        // install stores the object's pointer in the window's user data.
        auto *hook =
            reinterpret_cast<LowLevelKeyboardHook *>(GetWindowLongPtrA(window, GWLP_USERDATA));
        // Runs only while the hook is installed and a callback is set.
        if (hook && hook->m_hookHandle && hook->m_onKeyDown) {
            // A copy: the call may remove the hook.
            const std::function<void()> onKeyDown = hook->m_onKeyDown;
            onKeyDown();
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LowLevelKeyboardHook::~LowLevelKeyboardHook()
{
    remove();
}

bool LowLevelKeyboardHook::install(std::function<void()> onKeyDown)
{
    // Installing again first tears down any earlier hook, window and class.
    remove();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    const std::string className = windowClassName();
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &LowLevelKeyboardHook::windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className.c_str();
    // A class already registered under this name is reused rather than treated as a failure.
    if (!RegisterClassExA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;
    // The HWND_MESSAGE parent makes a message-only window, which is never shown but still receives
    // posted messages.
    m_window = CreateWindowExA(0, className.c_str(), "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               instance, nullptr);
    if (!m_window)
        return false;
    SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The callback is in place before the hook goes in, so a key caught at once finds it.
    m_onKeyDown = std::move(onKeyDown);
    // Thread id 0 hooks keys system-wide. The system calls KeyboardProc on this thread, which must
    // keep pumping messages.
    m_hookHandle =
        SetWindowsHookExA(WH_KEYBOARD_LL, &LowLevelKeyboardHook::KeyboardProc, instance, 0);
    if (!m_hookHandle) {
        // On failure, remove undoes the window and the class registered above.
        remove();
        return false;
    }
    return true;
}

void LowLevelKeyboardHook::remove()
{
    if (m_hookHandle)
        UnhookWindowsHookEx(m_hookHandle);
    m_hookHandle = nullptr;
    m_onKeyDown = nullptr;
    if (m_window) {
        DestroyWindow(m_window);
        m_window = nullptr;
        // The class is unregistered only after its one window is gone.
        UnregisterClassA(windowClassName().c_str(), GetModuleHandleA(nullptr));
    }
}

} // namespace rz::win
