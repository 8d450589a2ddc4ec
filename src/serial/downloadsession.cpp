// SPDX-License-Identifier: MIT

#include "serial/downloadsession.h"

#include "core/messageboxes.h"

namespace rz {

QString DownloadSession::busyText()
{
    return QStringLiteral("A firmware download is running: nothing else is sent to the balance "
                          "and the line is not changed until it has ended.");
}

// Returns false when no download runs, so the caller may go on; during a run it always returns
// true, but only the first refusal of that run shows a box.
bool DownloadSession::keepOff(MessageBoxes &boxes)
{
    if (!m_running)
        return false;
    if (!m_refusalTold) {
        m_refusalTold = true;
        boxes.notify(busyText(), QString(), MessageBoxes::Icon::Information);
    }
    return true;
}

// Each new run clears the cancel request and the told flag left by the previous run, so it starts
// uncancelled and its first refusal is told again.
DownloadSession::Scope::Scope(DownloadSession &session) : m_session(session)
{
    m_session.m_running = true;
    m_session.m_cancelRequested = false;
    m_session.m_refusalTold = false;
}

DownloadSession::Scope::~Scope()
{
    // Running is cleared before ended is emitted, so a handler of ended that asks keepOff finds
    // the line free.
    m_session.m_running = false;
    emit m_session.ended();
}

} // namespace rz
