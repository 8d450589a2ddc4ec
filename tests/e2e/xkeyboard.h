// SPDX-License-Identifier: MIT

#pragma once

// Small direct requests to the test's X server, for fixtures the X tools do not offer.
namespace rz::e2e {

// Locks the keyboard group (0 is the first layout of "setxkbmap -layout a,b").
bool lockGroup(int group);
// Locks or unlocks Caps Lock.
bool lockCaps(bool on);
// How many keys carry the key symbol in the server's keyboard mapping.
int keysWithSymbol(unsigned long keysym);

} // namespace rz::e2e
