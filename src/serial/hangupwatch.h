// SPDX-License-Identifier: MIT

#pragma once

#include "serial/os.h"

#include <QObject>
#include <QSocketNotifier>

namespace rz {

// Tells, from the event loop, when the device behind an open port handle hangs up (adapter
// pulled, other side of a pseudo-terminal closed), whatever the port makes of it: Qt 6.4's serial
// port reports a hung-up terminal as a read error, Qt 6.8's takes its end of file for "nothing
// yet" and says nothing at all. It watches a descriptor of its own for the same device, beside
// the port's own notifier on the handle, and looks only when the system wakes it. Where the
// system gives no such descriptor (Windows, whose port reports a removed device as an error) it
// stays quiet.
class HangUpWatch : public QObject
{
    Q_OBJECT
public:
    explicit HangUpWatch(QObject *parent = nullptr);
    ~HangUpWatch() override;

    void watch(os::PortHandle handle);
    void stop();

signals:
    void hungUp();

private:
    void onInputOrHangUp();

    qintptr m_descriptor = -1;
    // A child; let go with deleteLater, as it may be stopped from its own signal.
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace rz
