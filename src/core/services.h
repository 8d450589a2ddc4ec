// SPDX-License-Identifier: MIT

#pragma once

namespace rz {

class Clock;
class FocusProbe;
class KeystrokeOutput;
class MessageBoxes;

// The outside world as the parts of a run reach it: the clock, the message boxes, the keystroke
// output and what tells whether one of our own windows has the keyboard focus. Made in main (or
// by a test) from the production or the recording implementations.
struct Services
{
    Clock &clock;
    MessageBoxes &boxes;
    KeystrokeOutput &keystrokes;
    FocusProbe &focus;
};

} // namespace rz
