// SPDX-License-Identifier: MIT

#pragma once

#include "download/downloadline.h"

#include <QString>

namespace rz {

// Holds the user's line from the start of a download and is the one thing that puts it back,
// once, however the download ends: settings, handshaking, then the receive threshold (the line
// takes away what the download left unread before receive events come back). The guard going
// puts it back; restore() does it at once, and later calls, and the guard going, leave the line
// as the first call left it. Why it could not be put back goes to `failure`, when given.
class LineSettingsGuard
{
public:
    LineSettingsGuard(DownloadLine &line, UserLine user, QString *failure = nullptr)
        : m_line(line), m_user(std::move(user)), m_failure(failure)
    {
    }
    ~LineSettingsGuard();
    LineSettingsGuard(const LineSettingsGuard &) = delete;
    LineSettingsGuard &operator=(const LineSettingsGuard &) = delete;

    const UserLine &user() const { return m_user; }

    // Each of the three is tried whatever became of the one before; false when one was refused
    // (error() says which and why).
    bool restore();
    bool restored() const { return m_restored; }
    QString error() const { return m_error; }

private:
    DownloadLine &m_line;
    const UserLine m_user;
    QString *m_failure;
    bool m_restored = false;
    QString m_error;
};

} // namespace rz
