// SPDX-License-Identifier: MIT

#pragma once

namespace rz {

// Receiver of the system-wide print key. The main window's menus implement it.
class PrintKeyReceiver
{
public:
    virtual ~PrintKeyReceiver() = default;
    virtual void HookAction() {}
};

} // namespace rz
