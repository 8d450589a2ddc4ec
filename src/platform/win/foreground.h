// SPDX-License-Identifier: MIT

#pragma once

// The foreground window on Windows: whether it is one of this process's, its title and its
// program. Win32 and the standard library only, so that these parts build and run without the
// toolkit.

#include "platform/win/winapi.h"

#include <string>
#include <string_view>

namespace rz::win {

struct ForegroundWindow
{
    bool ours = false;    // the window belongs to this process
    std::wstring title;   // empty when there is none or no window is in front
    std::wstring program; // the program's file name (EXCEL.EXE), where Windows tells it
};

// Whether the window in front belongs to this process: keystrokes typed now would reach it.
bool ownProcessInForeground();
// The window in front, with its title and program.
ForegroundWindow foregroundWindow();
// The file name at the end of a path: "C:\Tools\EXCEL.EXE" gives "EXCEL.EXE".
std::wstring fileNameOf(std::wstring_view path);

} // namespace rz::win
