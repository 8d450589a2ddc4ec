// SPDX-License-Identifier: MIT

#include "platform/stopsignals.h"

#include "platform/backends.h"

#include <QSocketNotifier>
#include <QtGlobal>
#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace rz {

namespace {
// Blocked for the whole process, so that they wait in the descriptor instead of ending it.
sigset_t stopSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}
} // namespace

StopSignals::StopSignals()
{
    const sigset_t set = stopSignalSet();
    if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0)
        return;
    m_fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (m_fd < 0) {
        // Without the descriptor the signals keep their usual effect.
        ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    }
}

StopSignals::~StopSignals()
{
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

void StopSignals::watch(std::function<void(int)> onSignal)
{
    if (m_fd < 0)
        return;
    m_onSignal = std::move(onSignal);
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
        signalfd_siginfo info{};
        while (::read(m_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            if (m_onSignal)
                m_onSignal(static_cast<int>(info.ssi_signo));
    });
}

QString missingDisplayReason()
{
    // A platform plugin named by the user (offscreen, vnc, ...) needs no display of ours.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(name))
            return QString();
    if (waylandSession())
        return QString();
    return QStringLiteral("DISPLAY is not set");
}

} // namespace rz
