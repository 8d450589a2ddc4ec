// SPDX-License-Identifier: MIT

#pragma once

namespace rz {

// Receiver of the system-wide print key. The main window implements it.
class KeyboardHook
{
public:
    virtual ~KeyboardHook() = default;
    virtual void HookAction() {}
};

} // namespace rz
