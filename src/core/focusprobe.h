// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

namespace rz {

// The window that has the keyboard focus, as the window system tells it.
struct FocusedWindow
{
    bool ours = false; // one of this program's own windows
    QString title;     // empty when it has none, or nobody can tell
    QString program;   // the name of the program it belongs to, where the platform tells it
};

// Tells whether keystrokes would land in one of our own windows, so that weights are typed only
// into other applications.
class FocusProbe
{
public:
    virtual ~FocusProbe() = default;

    // Whether one of this program's windows has the keyboard focus: one quick question to the
    // window system at most. False where the platform cannot tell.
    virtual bool ownWindowFocused() = 0;
    // The focused window with its title and program; a few questions more.
    virtual FocusedWindow focusedWindow() = 0;
};

// Where no window system can tell: never our window, nothing known about it.
class NoFocusProbe : public FocusProbe
{
public:
    bool ownWindowFocused() override { return false; }
    FocusedWindow focusedWindow() override { return {}; }
};

} // namespace rz
