// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace rz {

// The main window's timer: fires every Interval milliseconds while Enabled, never with Interval
// 0. Enabling a stopped timer, or changing the interval of a running one, starts a full interval
// anew. Its mode says whether received line ends restart it.
class ExitTimer : public QObject
{
    Q_OBJECT
public:
    explicit ExitTimer(QObject *parent = nullptr);

    int Interval() const { return m_interval; }
    // False, and nothing changes, for an interval the timer does not take (negative).
    bool setInterval(int milliseconds);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Fixed: the timer runs from when it is enabled. RestartedByLineEnds: the receive handler
    // stops it on every receive event and starts it again when the piece held a line end.
    enum class Mode { Fixed, RestartedByLineEnds };
    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    bool restartedByLineEnds() const { return m_mode == Mode::RestartedByLineEnds; }
    void setRestartedByLineEnds() { setMode(Mode::RestartedByLineEnds); }

signals:
    void Timer();
    void changed();

private:
    void restart();

    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = false;
    Mode m_mode = Mode::Fixed;
};

} // namespace rz
