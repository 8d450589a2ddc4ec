// SPDX-License-Identifier: MIT

#pragma once

#include "core/clock.h"
#include "download/downloadstatus.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace rz::test {

// A download status window that records what the procedures do with it, with the time on the
// program's clock, and lets a test press its button.
class RecordingDownloadStatus : public DownloadStatus
{
public:
    explicit RecordingDownloadStatus(const Clock *clock = nullptr) : m_clock(clock) {}

    struct Event
    {
        qint64 atMs;
        QString what; // load, show, caption, state, progress, button, enabled, close, action
        QString value;
    };

    bool load() override;
    bool isLoaded() const override { return loaded; }
    void show() override;
    void setCaption(const QString &text) override;
    void setStateText(const QString &text) override;
    void setProgress(float percent) override;
    void setButtonCaption(const QString &text) override;
    void setButtonEnabled(bool enabled) override;
    void close() override;
    void buttonAction() override;

    // The user presses the button: only while the window is loaded and the button enabled.
    bool press();

    // The state texts in order, and the time of the first that begins with `prefix`.
    QStringList states() const;
    qint64 timeOfState(const QString &prefix) const;
    QList<float> progresses() const;

    bool loaded = false;
    bool visible = false;
    int loads = 0;
    QString caption;
    QString stateText;
    float progress = 0;
    QString buttonCaption;
    bool buttonEnabled = true;
    QList<Event> events;
    // Runs after each state text is set.
    std::function<void(const QString &)> onState;

private:
    void log(const QString &what, const QString &value = QString());
    const Clock *m_clock;
};

} // namespace rz::test
