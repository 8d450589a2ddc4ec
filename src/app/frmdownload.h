// SPDX-License-Identifier: MIT

#pragma once

#include "download/downloadstatus.h"

#include <QPointer>
#include <QWidget>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace rz {

// The design of a download status window: frmDownloadC51 cannot be moved by the user,
// frmDownloadC161 can, and its progress bar sits a little lower.
enum class DownloadWindowDesign { C51, C161 };

// One download status window: a frame with the state text (one or two lines) and the progress
// bar, and one button. Modeless, with no close box: its button closes it, or the download.
class frmDownload : public QWidget
{
    Q_OBJECT
public:
    frmDownload(DownloadWindowDesign design, QWidget *mainWindow);

    QGroupBox *Frame1 = nullptr;
    QLabel *stateLabel = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *cmdCtrlButton = nullptr;

    // The state text as the procedures set it (CR LF between two lines).
    QString stateText() const { return m_stateText; }
    void setStateText(const QString &text);
    float progress() const { return m_progress; }
    void setProgress(float percent);
    // Closes the window; its own close box and keys do not.
    void closeByProgram();

signals:
    void buttonPressed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    DownloadWindowDesign m_design;
    QString m_stateText;
    float m_progress = 0;
    bool m_closing = false;
    QPoint m_placed;
    bool m_placedKnown = false;
};

// The status window as the download procedures see it, on the Qt window: the user may close it
// mid-run, after which the procedures' updates go nowhere.
class QtDownloadStatus : public DownloadStatus
{
public:
    QtDownloadStatus(DownloadWindowDesign design, QWidget *mainWindow);
    ~QtDownloadStatus() override;

    bool load() override;
    bool isLoaded() const override { return !m_window.isNull(); }
    void show() override;
    void setCaption(const QString &caption) override;
    void setStateText(const QString &text) override;
    void setProgress(float percent) override;
    void setButtonCaption(const QString &caption) override;
    void setButtonEnabled(bool enabled) override;
    void close() override;
    void buttonAction() override;

    // The window while it is loaded.
    frmDownload *window() const { return m_window; }

private:
    DownloadWindowDesign m_design;
    QPointer<QWidget> m_mainWindow;
    QPointer<frmDownload> m_window;
};

} // namespace rz
