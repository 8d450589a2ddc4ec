// SPDX-License-Identifier: MIT

#pragma once

// Keystrokes on Windows through SendInput. Win32 and the standard library only, so that these
// parts build and run without the toolkit.

#include "platform/win/winapi.h"

#include <functional>
#include <string_view>
#include <vector>

namespace rz::win {

// The key events of the Enter key: the Return key, down and up.
std::vector<INPUT> returnKeyInputs();
// The key events that type characters: each one goes out as a Unicode key event (down, up),
// whatever the keyboard layout. Which keys a keystroke call stands for is read before, by the
// toolkit's side (core/keystring.h).
std::vector<INPUT> characterInputs(std::u16string_view characters);

// Key-up events for the modifier keys that are down (Shift or Ctrl still held from Shift+F12,
// AltGr, the logo keys): typed while they are down, a weight would turn into shortcuts. They are
// not pressed again afterwards, since the user may let go meanwhile.
std::vector<INPUT> heldModifierReleases(const std::function<bool(int virtualKey)> &isDown);

// Hands the events to the system; the number it took (all of them, unless something such as a
// higher-integrity window in front blocks input).
unsigned sendKeyInputs(const std::vector<INPUT> &inputs);

} // namespace rz::win
