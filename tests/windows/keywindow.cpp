// SPDX-License-Identifier: MIT

// Another application's window for the end-to-end run of the Windows program under wine: an edit
// field that reports every key it gets, the way a spreadsheet cell would receive the weights.
// Built with mingw-w64 (Win32 and the standard library only) and driven over its standard
// streams by the test on the Linux side:
//   in:  "front"                 bring this window to the front, focus in the edit field
//        "front-title TITLE"     bring another visible top-level window to the front
//        "shown TITLE"           whether a visible top-level window has that title
//        "press VK [MODIFIER...]" press and release a key through SendInput (decimal codes)
//        "ports"                 the COM ports the system names
//        "quit"
//   out: "char N" (WM_CHAR), "keydown N" (WM_KEYDOWN), "syskeydown N" (WM_SYSKEYDOWN), and one
//        answer line per command: "front ok|failed", "front-title ok|failed", "shown yes|no",
//        "pressed VK COUNT", "port COMn DEVICE" and "serialcomm COMn DEVICE" lines, "ports done".

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

const wchar_t kWindowClass[] = L"RerezerKeyWindow";
// A title that the typing log's CSV must quote.
const wchar_t kTitle[] = L"Lab \"A\", scale 1";
// A command line from standard input, handed to the window's thread.
constexpr UINT kCommandMessage = WM_APP + 1;
// How long a window may take to come to the front, and how often the request is made again.
constexpr DWORD kFrontWaitMs = 10000;
constexpr DWORD kFrontRetryMs = 300;
// The highest COM port number looked up.
constexpr int kHighestPort = 64;

struct KeyWindow
{
    HWND frame = nullptr;
    HWND edit = nullptr;
    WNDPROC editProcedure = nullptr;
};

void say(const std::string &line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

LRESULT CALLBACK editProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *self = reinterpret_cast<KeyWindow *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_CHAR:
        say("char " + std::to_string(wParam));
        break;
    case WM_KEYDOWN:
        say("keydown " + std::to_string(wParam));
        break;
    case WM_SYSKEYDOWN:
        say("syskeydown " + std::to_string(wParam));
        break;
    default:
        break;
    }
    return CallWindowProcW(self->editProcedure, window, message, wParam, lParam);
}

void handleMessagesFor(DWORD milliseconds)
{
    const DWORD end = GetTickCount() + milliseconds;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }
}

// Asks for the window to come to the front until it is there (another window's own activation
// may come after the first request and take the front back).
bool bringToFront(HWND window, HWND focus)
{
    for (const DWORD start = GetTickCount(); GetTickCount() - start < kFrontWaitMs;) {
        ShowWindow(window, SW_RESTORE);
        SetForegroundWindow(window);
        if (focus)
            SetFocus(focus);
        handleMessagesFor(kFrontRetryMs);
        if (GetForegroundWindow() == window && (!focus || GetFocus() == focus))
            return true;
    }
    return false;
}

INPUT keyInput(WORD vk, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

void press(const std::vector<WORD> &keys)
{
    // The modifiers (all but the first) go down first and up last.
    std::vector<INPUT> inputs;
    for (std::size_t i = 1; i < keys.size(); ++i)
        inputs.push_back(keyInput(keys[i], false));
    inputs.push_back(keyInput(keys[0], false));
    inputs.push_back(keyInput(keys[0], true));
    for (std::size_t i = keys.size(); i-- > 1;)
        inputs.push_back(keyInput(keys[i], true));
    const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    say("pressed " + std::to_string(keys[0]) + " " + std::to_string(sent));
}

// The COM ports as programs find them: the device names the system defines, and the serial
// devices listed under HARDWARE\DEVICEMAP\SERIALCOMM.
void listPorts()
{
    for (int n = 1; n <= kHighestPort; ++n) {
        const std::string name = "COM" + std::to_string(n);
        char target[1024] = {};
        if (QueryDosDeviceA(name.c_str(), target, sizeof target))
            say("port " + name + " " + target);
    }
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        for (DWORD index = 0;; ++index) {
            char valueName[256] = {};
            DWORD nameLength = sizeof valueName;
            BYTE data[256] = {};
            DWORD dataLength = sizeof data - 1;
            DWORD type = 0;
            if (RegEnumValueA(key, index, valueName, &nameLength, nullptr, &type, data,
                              &dataLength) != ERROR_SUCCESS)
                break;
            if (type == REG_SZ)
                say(std::string("serialcomm ") + reinterpret_cast<const char *>(data) + " " +
                    valueName);
        }
        RegCloseKey(key);
    }
    say("ports done");
}

struct TitleSearch
{
    std::wstring title;
    HWND found = nullptr;
};

BOOL CALLBACK matchTitle(HWND window, LPARAM parameter)
{
    auto *search = reinterpret_cast<TitleSearch *>(parameter);
    wchar_t title[512] = {};
    GetWindowTextW(window, title, 512);
    if (IsWindowVisible(window) && search->title == title) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// A visible top-level window with exactly this title (toolkits keep hidden windows too).
HWND visibleWindow(const std::wstring &title)
{
    TitleSearch search{title};
    EnumWindows(matchTitle, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring widen(const std::string &text)
{
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

// Runs one command on the window's thread; false for "quit".
bool runCommand(KeyWindow &self, const std::string &line)
{
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "front") {
        say(std::string("front ") + (bringToFront(self.frame, self.edit) ? "ok" : "failed"));
    } else if (command == "front-title") {
        std::string title;
        std::getline(words >> std::ws, title);
        HWND other = visibleWindow(widen(title));
        say(std::string("front-title ") +
            (other && bringToFront(other, nullptr) ? "ok" : "failed"));
    } else if (command == "shown") {
        std::string title;
        std::getline(words >> std::ws, title);
        say(std::string("shown ") + (visibleWindow(widen(title)) ? "yes" : "no"));
    } else if (command == "press") {
        std::vector<WORD> keys;
        for (int code = 0; words >> code;)
            keys.push_back(static_cast<WORD>(code));
        if (keys.empty())
            say("pressed nothing");
        else
            press(keys);
    } else if (command == "ports") {
        listPorts();
    } else if (command == "quit") {
        return false;
    } else {
        say("unknown " + command);
    }
    return true;
}

LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *self = reinterpret_cast<KeyWindow *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_SIZE:
        if (self && self->edit)
            MoveWindow(self->edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_SETFOCUS:
        if (self && self->edit)
            SetFocus(self->edit);
        return 0;
    case kCommandMessage: {
        auto *line = reinterpret_cast<std::string *>(lParam);
        const bool goOn = runCommand(*self, *line);
        delete line;
        if (!goOn)
            DestroyWindow(window);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Reads command lines on a thread of its own and hands each to the window; the end of input
// quits.
DWORD WINAPI readCommands(LPVOID parameter)
{
    HWND window = static_cast<HWND>(parameter);
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        PostMessageW(window, kCommandMessage, 0, reinterpret_cast<LPARAM>(new std::string(line)));
    }
    PostMessageW(window, kCommandMessage, 0, reinterpret_cast<LPARAM>(new std::string("quit")));
    return 0;
}

} // namespace

int main()
{
    KeyWindow self;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = frameProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.lpszClassName = kWindowClass;
    if (!RegisterClassW(&windowClass)) {
        say("error RegisterClass");
        return 1;
    }
    self.frame = CreateWindowExW(0, kWindowClass, kTitle, WS_OVERLAPPEDWINDOW, 40, 40, 400, 200,
                                 nullptr, nullptr, instance, nullptr);
    self.edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, 0, 0, 400,
                                200, self.frame, nullptr, instance, nullptr);
    if (!self.frame || !self.edit) {
        say("error CreateWindow");
        return 1;
    }
    SetWindowLongPtrW(self.frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&self));
    SetWindowLongPtrW(self.edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&self));
    self.editProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(self.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editProc)));
    ShowWindow(self.frame, SW_SHOW);
    say(std::string("ready ") + (bringToFront(self.frame, self.edit) ? "front" : "behind"));

    if (!CreateThread(nullptr, 0, readCommands, self.frame, 0, nullptr)) {
        say("error CreateThread");
        return 1;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
