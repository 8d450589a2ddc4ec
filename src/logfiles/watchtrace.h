// SPDX-License-Identifier: MIT

#pragma once

#include "serial/line.h"

#include <QObject>
#include <QString>

namespace rz {

struct MenuOptions;
class ResponseLog;

// The line's traffic trace into the watch pane, while Watch Receive is on: the bytes as they are
// in binary mode, else their hex form; and the time line beside it (the time of day, now and the
// response time).
class WatchTrace : public QObject, public LineWatch
{
    Q_OBJECT
public:
    WatchTrace(const MenuOptions &options, ResponseLog &log, QObject *parent = nullptr);

    bool watching() const override;
    void trace(const QByteArray &text, const WatchStamp &stamp) override;

    // The watch pane's time line as last traced.
    QString timeText() const { return m_timeText; }

signals:
    void timeTextChanged(const QString &text);

private:
    const MenuOptions &m_options;
    ResponseLog &m_log;
    QString m_timeText;
};

} // namespace rz
