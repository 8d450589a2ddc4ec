// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QString>

namespace rz {

class MessageBoxes;

// Whether a firmware download runs, and what it has been asked. While one runs the line is its
// own: bytes from the command pane or the print key would land between firmware blocks, a new
// line setting would turn the transfer into noise, and an exit timer tick would end the program
// with the balance in download mode. Those callers ask keepOff() first.
class DownloadSession : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool isRunning() const { return m_running; }

    // True while a download runs: the caller must not touch the line. The first refusal of a run
    // is told in a box that does not wait.
    bool keepOff(MessageBoxes &boxes);
    // What the user is told of a refusal.
    static QString busyText();

    // The download is asked to stop at its next step (its Cancel button during the set-up, or
    // the main window closing). Reset when the next download starts.
    void requestCancel() { m_cancelRequested = true; }
    bool cancelRequested() const { return m_cancelRequested; }

    // Marks a download as running from its start to its end, however it ends.
    class Scope
    {
    public:
        explicit Scope(DownloadSession &session);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        DownloadSession &m_session;
    };

signals:
    // A download has ended; what waited for it may go on (from the event loop).
    void ended();

private:
    bool m_running = false;
    bool m_cancelRequested = false;
    bool m_refusalTold = false;
};

} // namespace rz
