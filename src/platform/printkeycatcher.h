// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <functional>

namespace rz {

// Catches the print key (F12) system-wide and keeps it from every application while installed.
class PrintKeyCatcher
{
public:
    enum class Result {
        Installed,
        Taken,   // another program holds the key already
        Failed,  // no way to catch keys here
        Pending, // the desktop is being asked; the result comes to the settled handler
    };

    virtual ~PrintKeyCatcher() = default;
    // onKeyDown runs on the user-interface thread for every key-down of F12, automatic repeats
    // included, whatever modifiers are held, except with Alt (swallowed, nothing reported).
    // Never waits for the desktop: where it must be asked, the result is Pending.
    virtual Result install(std::function<void()> onKeyDown) = 0;
    // Also gives up an installation still pending: its result does not come then.
    virtual void remove() = 0;
    virtual QString reason() const = 0;
    // Where install() gave Pending, the result (never Pending) once the desktop has answered,
    // from the event loop. Catchers that always know at once never call it.
    virtual void setSettledHandler(std::function<void(Result)> onSettled) { (void)onSettled; }
};

} // namespace rz
