// SPDX-License-Identifier: MIT

#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace rz {

class Clock;
class FocusProbe;
class KeystrokeOutput;
class PrintKeyCatcher;

// What the backends need from the program.
struct BackendContext
{
    // The program's clock: the time limits of the desktop's answers, the waits of typing.
    Clock &clock;
    // The window system's ids of the toolkit's windows (asked at each look, so keep it cheap);
    // platforms that tell our windows by their process do not need it.
    std::function<QList<quintptr>()> ownWindows;
    // Whether the application is the active one (one of its windows has the keyboard focus):
    // where the window system tells no more than that (Wayland).
    std::function<bool()> applicationActive;
    // Where a desktop's permission to type is kept between runs; empty functions keep nothing.
    std::function<QString()> loadPortalToken;
    std::function<void(const QString &)> savePortalToken;
};

// The backends chosen for this session, and in words which one types and which one catches the
// print key (for stderr and the About box).
struct Backends
{
    std::unique_ptr<KeystrokeOutput> keystrokes;
    std::unique_ptr<PrintKeyCatcher> printKeyCatcher;
    std::unique_ptr<FocusProbe> focusProbe;
    QString typingBy;   // e.g. "the X server (XTEST)"
    QString printKeyBy; // e.g. "a grab on the X server"
};

// Chooses the backends: on Linux by the session (Wayland when WAYLAND_DISPLAY is set, also with
// XWayland's DISPLAY beside it, since keystrokes sent through XWayland reach X11 programs only;
// X11 otherwise), elsewhere by the build.
Backends makeBackends(BackendContext context);

// Whether the session is a Wayland one, where the program runs on the toolkit's Wayland platform.
bool waylandSession();

// One backend each, as makeBackends chooses them.
std::unique_ptr<KeystrokeOutput> makeKeystrokeOutput(Clock &clock);
std::unique_ptr<PrintKeyCatcher> makePrintKeyCatcher(Clock &clock);
std::unique_ptr<FocusProbe> makeFocusProbe(std::function<QList<quintptr>()> ownWindows);

} // namespace rz
