// SPDX-License-Identifier: MIT

#pragma once

// The print key on Windows: a low-level keyboard hook. Win32 and the standard library only.

#include "platform/win/winapi.h"

#include <cstdint>
#include <functional>
#include <string>

namespace rz::win {

// The event record the hook gets with each key: five 32-bit fields (on 64-bit Windows the
// system's record is longer; its first 20 bytes are these).
struct KeyEventRecord
{
    std::uint32_t vkCode;
    std::uint32_t scanCode;
    std::uint32_t flags;
    std::uint32_t time;
    std::uint32_t extraInfo;
};
static_assert(sizeof(KeyEventRecord) == 20);

// Catches one key system-wide and keeps it from every application while installed.
//
// The system calls KeyboardProc, a plain function, on the installing thread for every key. It
// reaches this object through a message-only window of its own (named after the process): the
// key-down is posted there, so onKeyDown runs from the thread's message loop right after the hook
// has returned. The system removes a low-level hook that keeps it waiting too long, and sending
// the print command waits for the serial line.
class LowLevelKeyboardHook
{
public:
    static constexpr std::uint32_t kVkF12 = 123;

    enum class Verdict {
        PassOn,           // not our key: the next hook and the applications get it
        Swallow,          // our key: no application gets it
        SwallowAndReport, // our key going down: swallowed, and onKeyDown runs
    };
    // What the hook does with one event: code is the hook code, message the window message
    // (WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP).
    static Verdict judge(int code, WPARAM message, const KeyEventRecord &record,
                         std::uint32_t hookKey);

    LowLevelKeyboardHook() = default;
    ~LowLevelKeyboardHook();
    LowLevelKeyboardHook(const LowLevelKeyboardHook &) = delete;
    LowLevelKeyboardHook &operator=(const LowLevelKeyboardHook &) = delete;

    // Installs the hook for F12; false when the system refused it.
    bool install(std::function<void()> onKeyDown);
    void remove();
    bool installed() const { return m_hookHandle != nullptr; }

    static LRESULT CALLBACK KeyboardProc(int code, WPARAM wParam, LPARAM lParam);

private:
    static std::string windowClassName();
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HHOOK m_hookHandle = nullptr;
    HWND m_window = nullptr;
    std::function<void()> m_onKeyDown;
};

} // namespace rz::win
