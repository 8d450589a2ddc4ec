// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <functional>

namespace rz {

// A download status window as the download procedures drive it: a title, a state text of one or
// two lines (CR LF between them), a progress bar from 0 to 100, one button. The window is
// modeless and has no close box; the user may close it with its button at any time, after
// which everything here does nothing until it is loaded again.
class DownloadStatus
{
public:
    virtual ~DownloadStatus() = default;

    // Loads the window when it is not loaded: centred over the main window, caption
    // "Download Status", button "Cancel" enabled, progress 0 of 0 to 100; it stays hidden.
    // True when it was loaded afresh.
    virtual bool load() = 0;
    virtual bool isLoaded() const = 0;
    // Makes it visible, modeless; showing a visible window changes nothing.
    virtual void show() = 0;
    virtual void setCaption(const QString &caption) = 0;
    virtual void setStateText(const QString &text) = 0;
    // Maximum 100, minimum 0, the value a percentage.
    virtual void setProgress(float percent) = 0;
    virtual void setButtonCaption(const QString &caption) = 0;
    virtual void setButtonEnabled(bool enabled) = 0;
    // Closes the window without the button action.
    virtual void close() = 0;
    // What a press of the button does: closes the window (the procedures hold no file open).
    virtual void buttonAction() = 0;

    // Called after the user has pressed the button (and its action has run).
    std::function<void()> onButtonPressed;
};

} // namespace rz
