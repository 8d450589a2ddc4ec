// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

namespace rz {

// Message boxes as the program asks for them. The production implementation shows a modal box
// (which pumps events while it is open); tests answer with a recording implementation.
class MessageBoxes
{
public:
    enum class Icon { None, Information, Warning, Critical, Question };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
    enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

    virtual ~MessageBoxes() = default;
    // An empty title shows the program's name.
    virtual Answer show(const QString &text, const QString &title, Icon icon, Buttons buttons) = 0;
    // A box with an OK button that does not wait for it: the program goes on while it is open
    // (and with nobody there to press OK, as in an unattended run). Shown once the main window
    // is, never during start-up.
    virtual void notify(const QString &text, const QString &title, Icon icon) = 0;
};

} // namespace rz
