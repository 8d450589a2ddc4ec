// SPDX-License-Identifier: MIT

#pragma once

#include "core/focusprobe.h"
#include "platform/x11/x11connection.h"

#include <QList>
#include <functional>
#include <memory>

namespace rz::x11 {

// Which window has the keyboard focus, from the X server: the focus window (or, with the focus
// following the pointer, the window under it) against the windows of our own toolkit, which the
// caller lists without asking the server. The title comes from _NET_WM_NAME or WM_NAME, the
// program from _NET_WM_PID when the window's client runs on this machine.
class FocusProbeX11 : public FocusProbe
{
public:
    explicit FocusProbeX11(std::function<QList<quintptr>()> ownWindows);
    ~FocusProbeX11() override;

    bool ownWindowFocused() override;
    FocusedWindow focusedWindow() override;

private:
    // The window keystrokes go to now; 0 when none.
    unsigned long focusWindow();
    bool isOurs(unsigned long window) const;
    QString windowName(unsigned long window);
    QString programOf(unsigned long window);

    std::unique_ptr<Connection> m_connection;
    std::function<QList<quintptr>()> m_ownWindows;
    unsigned long m_netWmName = 0;
    unsigned long m_utf8String = 0;
    unsigned long m_netWmPid = 0;
    QString m_hostName;
};

} // namespace rz::x11
