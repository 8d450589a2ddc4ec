// SPDX-License-Identifier: MIT

#pragma once

#include "core/clock.h"
#include "download/downloadcommand.h"
#include "download/downloadstatus.h"
#include "serial/portnaming.h"
#include "support/testsupport.h"
#include "support/virtualclock.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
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

// A download through the download command against the in-process simulated balance behind port
// 1, on a virtual clock, with recording status windows; the user's line is 9600,E,7,1 without
// handshaking, the receive threshold 1.
struct DownloadFixture
{
    explicit DownloadFixture(const sim::BalanceModel::Options &options);

    static inline const QString kUserLine = QStringLiteral("9600,E,7,1");

    static void write(const QString &path, const QByteArray &bytes);
    // A file of that name in dir; its path.
    QString file(const QString &name, const QByteArray &bytes);
    // The download command on the file; the outcome is also kept.
    DownloadOutcome run(const QString &path);

    SimulatedPortBackend &port() { return *rig.simulated; }
    sim::BalanceModel &model() { return *rig.simulated->model(); }
    // The pieces the balance received, one a line: "<settings> hs<handshaking>[ garbled]: " and
    // the bytes percent-encoded (space, '^' and '@' as they are).
    QString arrivals();
    // The user's line as the download left it, and the download ended.
    void verifyUserLine();

    DownloadRequest request{{}, {}, {kUserLine, Handshaking::None, 1}};
    DownloadOutcome outcome; // of the last run
    VirtualClock clock;
    QTemporaryDir dir;
    Rig rig{kSimulatedDevice, &clock};
    RecordingDownloadStatus c51{&clock};
    RecordingDownloadStatus c161{&clock};
};

// The download command on a run's line, boxes, response pane and download session.
DownloadOutcome runDownloadCommand(Rig &rig, DownloadWindows windows,
                                   const DownloadRequest &request);

// One line of DownloadFixture::arrivals().
QString arrival(const QString &settings, int handshaking, const QByteArray &bytes,
                bool garbled = false);

} // namespace rz::test
