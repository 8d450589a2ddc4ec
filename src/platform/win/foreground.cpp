// SPDX-License-Identifier: MIT

#include "platform/win/foreground.h"

#include <vector>

namespace rz::win {

namespace {
// A long path, in characters, with room for the "\\?\" prefix.
constexpr DWORD kMaxImagePath = 32768;

DWORD processOf(HWND window)
{
    DWORD process = 0;
    // A null window, meaning nothing is in front, leaves the id at 0, which callers read as no
    // window.
    if (window)
        GetWindowThreadProcessId(window, &process);
    return process;
}

std::wstring titleOf(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    if (length <= 0)
        return std::wstring();
    // The extra element leaves room for the null. Only the count that GetWindowTextW returns is
    // kept, so a title that shrank between the two calls stays exact, and a failure gives an empty
    // title.
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
    const int got = GetWindowTextW(window, buffer.data(), static_cast<int>(buffer.size()));
    return std::wstring(buffer.data(), static_cast<std::size_t>(got > 0 ? got : 0));
}

std::wstring programOf(DWORD process)
{
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    // A process that cannot be opened gives an empty program name.
    if (!handle)
        return std::wstring();
    std::vector<wchar_t> buffer(kMaxImagePath);
    DWORD size = kMaxImagePath;
    // size goes in as the buffer's capacity and comes back as the path's length.
    const BOOL ok = QueryFullProcessImageNameW(handle, 0, buffer.data(), &size);
    CloseHandle(handle);
    return ok ? fileNameOf(std::wstring_view(buffer.data(), size)) : std::wstring();
}
} // namespace

std::wstring fileNameOf(std::wstring_view path)
{
    // Both separators count, so "C:/a\b.exe" gives "b.exe". A path with neither is returned whole,
    // and a trailing separator gives an empty name.
    const std::size_t slash = path.find_last_of(L"\\/");
    return std::wstring(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

bool ownProcessInForeground()
{
    const DWORD process = processOf(GetForegroundWindow());
    // Id 0 means no foreground window, which never counts as ours.
    return process != 0 && process == GetCurrentProcessId();
}

ForegroundWindow foregroundWindow()
{
    ForegroundWindow result;
    HWND window = GetForegroundWindow();
    const DWORD process = processOf(window);
    // With nothing in front, the result is the default: not ours, with an empty title and program.
    if (!window || process == 0)
        return result;
    result.ours = process == GetCurrentProcessId();
    result.title = titleOf(window);
    result.program = programOf(process);
    return result;
}

} // namespace rz::win
