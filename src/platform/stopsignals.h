// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace rz {

// The signals that ask the program to end (on POSIX systems SIGTERM, SIGINT and SIGHUP), taken
// as events of the thread instead of ending the process on the spot, so that the program can run
// its closing steps. Make it first thing in main, before any thread starts (threads inherit the
// blocked signals); watch once the application object exists.
class StopSignals
{
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // onSignal(number) runs from the event loop for each stop signal that arrives.
    void watch(std::function<void(int)> onSignal);

private:
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void(int)> m_onSignal;
};

// Empty when the window system can be reached (or the user chose a platform plugin); otherwise
// why not, e.g. "DISPLAY is not set".
QString missingDisplayReason();

} // namespace rz
