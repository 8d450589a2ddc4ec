// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <functional>
#include <stdexcept>

namespace rz {

// A keystroke the platform refused to type.
class KeystrokeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Types keystrokes into whatever window has the keyboard focus.
class KeystrokeOutput
{
public:
    virtual ~KeystrokeOutput() = default;

    // keys is either the Enter token (the Enter key) or characters that stand for themselves, as
    // KeyString (core/keystring.h) reads them; a key name it does not know is refused.
    // With wait true the call returns only after the window system has processed the keystrokes.
    // Throws KeystrokeError when the platform refuses a keystroke.
    virtual void sendKeys(const QString &keys, bool wait) = 0;

    // False where no backend can type (no display, no access); reason() says why.
    virtual bool available() const = 0;
    virtual QString reason() const = 0;

    // The user switched typing off and on again: a backend that the user or the desktop refused
    // earlier may ask once more.
    virtual void retry() {}

    // Whether the platform is still finding out whether it may type (a desktop asking its user):
    // available() and reason() tell the outcome once it has settled, when the handler set with
    // setSettledHandler runs (from the event loop). Backends that know at once never settle.
    virtual bool settling() const { return false; }
    virtual void setSettledHandler(std::function<void()> onSettled) { (void)onSettled; }
};

} // namespace rz
