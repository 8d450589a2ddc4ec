// SPDX-License-Identifier: MIT

#pragma once

#include "core/messageboxes.h"

namespace rz {

// Message boxes of a run that nobody can answer: one without a display, whose windows go to the
// offscreen platform. Nothing is shown and nothing waits. A box's text goes to the error channel
// in one line, and the box takes the answer that sends nothing and loses nothing: OK where that
// is all it offers, otherwise No, Cancel or Abort (so "Program file not compatible !" is answered
// No and nothing is downloaded).
class WindowlessMessageBoxes : public MessageBoxes
{
public:
    // Whether the run's windows reach nobody (the offscreen or minimal platform). Asked once the
    // application object is made.
    static bool nobodyToAnswer();
    // The boxes for the run: the given desktop ones when somebody can answer them, these
    // otherwise.
    MessageBoxes &orDesktop(MessageBoxes &desktop) { return nobodyToAnswer() ? *this : desktop; }

    // The answer a box with these buttons takes when nobody can answer it.
    static Answer safeAnswer(Buttons buttons);
    // The line the error channel gets for a box.
    static QString line(const QString &text, const QString &title, Buttons buttons);

    Answer show(const QString &text, const QString &title, Icon icon, Buttons buttons) override;
    // A notice that would not wait anyway: whoever sends one that a script needs also says it
    // on the error channel (typing that cannot work), so it is not repeated here.
    void notify(const QString &text, const QString &title, Icon icon) override;
};

} // namespace rz
