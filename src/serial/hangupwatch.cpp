// SPDX-License-Identifier: MIT

#include "serial/hangupwatch.h"

#include "serial/os.h"

namespace rz {

HangUpWatch::HangUpWatch(QObject *parent) : QObject(parent) {}

HangUpWatch::~HangUpWatch()
{
    stop();
}

void HangUpWatch::watch(os::PortHandle handle)
{
    stop();
    m_descriptor = os::duplicateForHangUpWatch(handle);
    if (m_descriptor < 0)
        return;
    // A hang-up wakes a read notifier; so does every input, which the port takes at once and
    // which leaves the device there.
    m_notifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &HangUpWatch::onInputOrHangUp);
}

void HangUpWatch::stop()
{
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_descriptor >= 0)
        os::closeHangUpWatch(m_descriptor);
    m_descriptor = -1;
}

void HangUpWatch::onInputOrHangUp()
{
    if (!os::hangUpWatchSaysGone(m_descriptor))
        return;
    // A hung-up device stays readable: told once, not on every pass of the event loop.
    m_notifier->setEnabled(false);
    emit hungUp();
}

} // namespace rz
