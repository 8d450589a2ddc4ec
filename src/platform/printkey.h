// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <functional>

namespace rz {

// Catches the print key (F12) system-wide and keeps it from every application while installed.
class PrintKeyGrab
{
public:
    enum class Result {
        Installed,
        Taken,  // another program holds the key already
        Failed, // no way to catch keys here
    };

    virtual ~PrintKeyGrab() = default;
    // onKeyDown runs on the user-interface thread for every key-down of F12, automatic repeats
    // included, whatever modifiers are held, except with Alt (swallowed, nothing reported).
    virtual Result install(std::function<void()> onKeyDown) = 0;
    virtual void remove() = 0;
    virtual QString reason() const = 0;
};

} // namespace rz
