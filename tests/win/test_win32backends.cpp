// SPDX-License-Identifier: MIT

// The Windows keystroke output, print-key hook and foreground look-up, built with mingw-w64 and
// run under wine: what the hook decides for each key event, the key events SendInput gets, a real
// hook catching keys that SendInput injects, and the window in front, ours or another process's,
// with its title and program. No toolkit: Win32 and the standard library only.

#include "platform/win/foreground.h"
#include "platform/win/lowlevelhook.h"
#include "platform/win/sendinputkeys.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

using rz::win::KeyEventRecord;
using rz::win::LowLevelKeyboardHook;
using Verdict = LowLevelKeyboardHook::Verdict;

namespace {

struct Results
{
    int passed = 0;
    int failed = 0;
    void check(bool ok, const std::string &what)
    {
        if (ok) {
            ++passed;
            return;
        }
        ++failed;
        std::printf("FAIL: %s\n", what.c_str());
    }
};

// Handles the thread's messages for a while, as the program's event loop does.
void pumpMessages(DWORD milliseconds)
{
    const DWORD end = GetTickCount() + milliseconds;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
        MSG message;
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }
}

INPUT virtualKey(WORD vk, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

void judgeTable(Results &r)
{
    struct Case
    {
        const char *name;
        int code;
        WPARAM message;
        std::uint32_t vk;
        Verdict verdict;
    };
    const Case cases[] = {
        {"F12 down", HC_ACTION, WM_KEYDOWN, 123, Verdict::SwallowAndReport},
        {"F12 up", HC_ACTION, WM_KEYUP, 123, Verdict::Swallow},
        {"Alt+F12 down", HC_ACTION, WM_SYSKEYDOWN, 123, Verdict::Swallow},
        {"Alt+F12 up", HC_ACTION, WM_SYSKEYUP, 123, Verdict::Swallow},
        {"F11 down", HC_ACTION, WM_KEYDOWN, 122, Verdict::PassOn},
        {"A down", HC_ACTION, WM_KEYDOWN, 'A', Verdict::PassOn},
        {"F12, not an action code", 3, WM_KEYDOWN, 123, Verdict::PassOn},
        {"F12, negative code", -1, WM_KEYDOWN, 123, Verdict::PassOn},
    };
    for (const Case &c : cases) {
        const KeyEventRecord record{c.vk, 0x58, 0, 1000, 0};
        r.check(LowLevelKeyboardHook::judge(c.code, c.message, record, 123) == c.verdict,
                std::string("judge: ") + c.name);
    }
}

void keyInputTable(Results &r)
{
    const auto enter = rz::win::returnKeyInputs();
    r.check(enter.size() == 2 && enter[0].ki.wVk == VK_RETURN && enter[0].ki.dwFlags == 0 &&
                enter[1].ki.wVk == VK_RETURN && enter[1].ki.dwFlags == KEYEVENTF_KEYUP,
            "Enter is the Return key, down and up");

    const std::u16string text = u"-12.5,0";
    const auto keys = rz::win::characterInputs(text);
    bool ok = keys.size() == text.size() * 2;
    for (std::size_t i = 0; ok && i < text.size(); ++i) {
        const INPUT &down = keys[2 * i];
        const INPUT &up = keys[2 * i + 1];
        ok = down.type == INPUT_KEYBOARD && down.ki.wVk == 0 && down.ki.wScan == text[i] &&
             down.ki.dwFlags == KEYEVENTF_UNICODE && up.ki.wScan == text[i] &&
             up.ki.dwFlags == (KEYEVENTF_UNICODE | KEYEVENTF_KEYUP);
    }
    r.check(ok, "characters are Unicode key events, down and up");

    // Which keys a keystroke call stands for (the Enter token, a refused key name such as
    // "{TAB}") is read before these, in core: tests/unit/test_keystring.cpp.
    const std::u16string braces = u"{TAB}";
    const auto named = rz::win::characterInputs(braces);
    r.check(named.size() == braces.size() * 2 && named[0].ki.wScan == u'{',
            "characters in braces are characters here");

    r.check(rz::win::heldModifierReleases([](int) { return false; }).empty(),
            "no modifier down: nothing to let go");
    const auto releases =
        rz::win::heldModifierReleases([](int vk) { return vk == VK_LSHIFT || vk == VK_RCONTROL; });
    r.check(releases.size() == 2 && releases[0].ki.wVk == VK_LSHIFT &&
                releases[0].ki.dwFlags == KEYEVENTF_KEYUP && releases[1].ki.wVk == VK_RCONTROL &&
                releases[1].ki.dwFlags == (KEYEVENTF_KEYUP | KEYEVENTF_EXTENDEDKEY),
            "held Shift and right Ctrl go up, the right Ctrl as an extended key");
}

void realHook(Results &r)
{
    LowLevelKeyboardHook hook;
    int reports = 0;
    r.check(hook.install([&] { ++reports; }), "the low-level hook installs");

    // Typing through SendInput: every event taken.
    const auto keys = rz::win::characterInputs(u"-12.345");
    r.check(rz::win::sendKeyInputs(keys) == keys.size(), "SendInput takes every character");
    const auto enter = rz::win::returnKeyInputs();
    r.check(rz::win::sendKeyInputs(enter) == enter.size(), "SendInput takes Enter");
    pumpMessages(300);
    r.check(reports == 0, "other keys are not reported");

    // F12 down and up: one report.
    const std::vector<INPUT> f12{virtualKey(VK_F12, false), virtualKey(VK_F12, true)};
    r.check(rz::win::sendKeyInputs(f12) == 2, "SendInput takes F12");
    pumpMessages(300);
    r.check(reports == 1, "F12 is reported once, got " + std::to_string(reports));

    // Held down: each repeated key-down is reported.
    const std::vector<INPUT> held{virtualKey(VK_F12, false), virtualKey(VK_F12, false),
                                  virtualKey(VK_F12, false), virtualKey(VK_F12, true)};
    rz::win::sendKeyInputs(held);
    pumpMessages(300);
    r.check(reports == 4, "repeated key-downs are reported, got " + std::to_string(reports));

    // With Alt held the key is a system key: nothing reported.
    const std::vector<INPUT> altF12{virtualKey(VK_MENU, false), virtualKey(VK_F12, false),
                                    virtualKey(VK_F12, true), virtualKey(VK_MENU, true)};
    rz::win::sendKeyInputs(altF12);
    pumpMessages(300);
    r.check(reports == 4, "Alt+F12 is not reported, got " + std::to_string(reports));

    // Removed: F12 is no longer caught.
    hook.remove();
    r.check(!hook.installed(), "the hook is removed");
    rz::win::sendKeyInputs(f12);
    pumpMessages(300);
    r.check(reports == 4, "no report after removal, got " + std::to_string(reports));

    // And installed again.
    r.check(hook.install([&] { ++reports; }), "the hook installs again");
    rz::win::sendKeyInputs(f12);
    pumpMessages(300);
    r.check(reports == 5, "F12 is reported after installing again, got " + std::to_string(reports));
}

// A title that the typing log's CSV must quote.
const wchar_t kOwnTitle[] = L"Lab \"A\", scale 1";
const wchar_t kOtherTitle[] = L"Other program's window";
// What the second process is started with.
const char kOtherWindowArgument[] = "--other-window";
const wchar_t kWindowClass[] = L"RerezerForegroundTest";
// How long a window may take to come to the front.
constexpr DWORD kForegroundWaitMs = 10000;
// How long one request for the front is waited on before it is made again.
constexpr DWORD kForegroundRetryMs = 500;

HWND makeWindow(const wchar_t *title)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass); // fails harmlessly when registered already
    HWND window = CreateWindowExW(0, kWindowClass, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                  300, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window) {
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
    }
    return window;
}

// Handles messages until the window in front has the title, or the time is up.
bool waitForForeground(const std::wstring &title, DWORD waitMs = kForegroundWaitMs)
{
    const DWORD end = GetTickCount() + waitMs;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
        if (rz::win::foregroundWindow().title == title)
            return true;
        pumpMessages(50);
    }
    return false;
}

// The second process: a window in front until it is closed.
int otherWindow()
{
    HWND window = makeWindow(kOtherTitle);
    if (!window)
        return 1;
    // Closed by the test; given up on should the test be gone.
    const DWORD end = GetTickCount() + 6 * kForegroundWaitMs;
    while (IsWindow(window) && static_cast<LONG>(end - GetTickCount()) > 0)
        pumpMessages(100);
    return 0;
}

std::wstring ownFileName()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return rz::win::fileNameOf(path);
}

void foregroundTable(Results &r)
{
    struct Case
    {
        const wchar_t *path;
        const wchar_t *name;
    };
    const Case cases[] = {
        {L"C:\\Program Files\\Office\\EXCEL.EXE", L"EXCEL.EXE"},
        {L"\\\\?\\D:\\lab\\rerezer.exe", L"rerezer.exe"},
        {L"Z:/home/lab/calc.exe", L"calc.exe"},
        {L"notepad.exe", L"notepad.exe"},
        {L"", L""},
    };
    for (const Case &c : cases)
        r.check(rz::win::fileNameOf(c.path) == c.name, "file name of a path");
}

void realForeground(Results &r)
{
    const std::wstring program = ownFileName();

    HWND own = makeWindow(kOwnTitle);
    r.check(own != nullptr, "a window of our own is made");
    r.check(waitForForeground(kOwnTitle), "our window comes to the front");
    r.check(rz::win::ownProcessInForeground(), "our window in front is ours");
    const rz::win::ForegroundWindow ours = rz::win::foregroundWindow();
    r.check(ours.ours, "the look-up says ours too");
    r.check(ours.program == program, "our program's name");

    // Another process's window in front: not ours, with its title and program.
    wchar_t commandLine[MAX_PATH + 64] = {};
    GetModuleFileNameW(nullptr, commandLine, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(commandLine) + L"\" --other-window";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, &startup, &process);
    r.check(started, "the other process starts");
    if (!started)
        return;
    r.check(waitForForeground(kOtherTitle), "the other process's window comes to the front");
    r.check(!rz::win::ownProcessInForeground(), "another process's window is not ours");
    const rz::win::ForegroundWindow other = rz::win::foregroundWindow();
    r.check(!other.ours, "the look-up says not ours");
    r.check(other.program == program, "the other program's name");

    // And ours again. Asked for again while waiting: on a busy machine the other window's own
    // activation may still come after the first request and take the front back.
    bool back = false;
    for (const DWORD start = GetTickCount(); !back && GetTickCount() - start < kForegroundWaitMs;) {
        SetForegroundWindow(own);
        back = waitForForeground(kOwnTitle, kForegroundRetryMs);
    }
    r.check(back, "our window comes back to the front");
    r.check(rz::win::ownProcessInForeground(), "ours again");

    if (HWND window = FindWindowW(kWindowClass, kOtherTitle))
        PostMessageW(window, WM_CLOSE, 0, 0);
    WaitForSingleObject(process.hProcess, kForegroundWaitMs);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    DestroyWindow(own);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && std::string(argv[1]) == kOtherWindowArgument)
        return otherWindow();
    Results r;
    judgeTable(r);
    keyInputTable(r);
    realHook(r);
    foregroundTable(r);
    realForeground(r);
    std::printf("%d passed, %d failed\n", r.passed, r.failed);
    return r.failed == 0 ? 0 : 1;
}
