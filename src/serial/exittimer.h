// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace rz {

// The main window's timer: fires every Interval milliseconds while Enabled, never with Interval
// 0. Enabling a stopped timer, or changing the interval of a running one, starts a full interval
// anew. Tag is free text; read as a number, kRestartedByLineEnds marks a timer that received line
// ends restart.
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
    QString Tag() const { return m_tag; }
    void setTag(const QString &tag);

    // The tag's mark for "restarted by line ends": the receive handler stops the timer on every
    // receive event and starts it again when the piece held a line end.
    static constexpr int kRestartedByLineEnds = 1;
    // The tag, read as a number, is that mark.
    bool restartedByLineEnds() const;
    void setRestartedByLineEnds();

signals:
    void Timer();
    void changed();

private:
    void restart();

    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = false;
    QString m_tag = QStringLiteral("0");
};

} // namespace rz
