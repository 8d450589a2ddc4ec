// SPDX-License-Identifier: MIT

#pragma once

#include "app/mainservices.h"
#include "app/responseframe.h"
#include "core/layout.h"
#include "download/downloadc161.h"
#include "download/programimage.h"

#include <QMainWindow>
#include <memory>

class QGroupBox;
class QLabel;
class QPlainTextEdit;

namespace rz {

class ExitTimerTick;
class MainMenus;
class MessageBoxes;
class QtDownloadStatus;
class ResponseView;

// The main window: command pane, response pane, the hidden watch pane and the status labels, and
// what needs the window: closing, drops, the end by a signal, the file and program-file
// commands. Its menus (MainMenus) and its start-up (StartupRunner) are made beside it; it reads
// the options and never changes them.
class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmMain(const MainServices &services, QWidget *parent = nullptr);
    ~frmMain() override;

    const MainServices &services() const { return m_services; }
    // The menu bar, made by MainMenus.
    MainMenus &menus() const { return *m_menus; }

    // Start-up's first step: the design layout, the size and place on the screen, the places of
    // the bootstrap code and the label of no program file.
    void prepareForStart();
    // The exit timer's tick handler, made by start-up; a child of the window.
    void setExitTimerTick(ExitTimerTick *tick) { m_exitTimerTick = tick; }

    // A signal asks the program to end: the closing steps run, without dialogs (the burst of
    // automatic logging to its log, unsaved text to the response file, a rescue file where that
    // fails), every wait for the line ends, and the program ends with 128 + the signal's number
    // (or the status of a rescue). While a firmware download runs, the first signal waits for
    // it to end: stopped half-way, the balance would stay in download mode, where it does not
    // work. A second signal stops the download and ends the program at once.
    void endOnSignal(int signal);

    // File menu.
    void mnuNew_Click();
    void mnuOpen_Click();
    void mnuSave_Click();
    void mnuSaveAs_Click();

    // Controls, named as the program knows them.
    QGroupBox *commandFrame = nullptr;
    QPlainTextEdit *commandEdit = nullptr;
    ResponseFrame *responseFrame = nullptr;
    ResponseView *responseView = nullptr;
    QGroupBox *watchFrame = nullptr;
    QPlainTextEdit *watchEdit = nullptr;
    QLabel *stateLabel = nullptr;
    QLabel *timeLabel = nullptr;

    const MainLayout &layoutState() const { return m_layout; }

    // Program files and the firmware download (frmmain_download.cpp).
    // Sets the current program file: shown, stored, the response pane cleared; empty changes
    // nothing.
    void FileToProgram_New(const QString &name);
    // The program file the store keeps from an earlier run.
    QString storedProgramFile() const;
    // "Load program": the open dialog for a program file.
    void mnuLoad_Click();
    // "Donwload into balance": the download command on the current program file.
    DownloadOutcome mnuDownload_Click();
    // The download of "P<" on the current program file; its exit status.
    int downloadUnattended();
    // The current program file; empty when none is chosen.
    QString programFile() const { return m_programFile; }
    // The download status windows.
    QtDownloadStatus &downloadStatusC51() const { return *m_frmDownloadC51; }
    QtDownloadStatus &downloadStatusC161() const { return *m_frmDownloadC161; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    friend class MainMenus; // registers itself

    enum class SaveOutcome { Saved, Cancelled, Failed };
    SaveOutcome saveResponseAs();

    void buildControls();
    // Files dropped on the window or the command pane: the first becomes the program file.
    bool handleDrop(QEvent *event);
    // Closing during a download asks first; false when the user keeps the window.
    bool mayCloseDuringDownload();
    void applyLayout();
    void onCaptionsChanged();
    void onWatchAppended(qsizetype from);

    MainServices m_services;
    Line &m_line;
    ResponseLog &m_log;
    const MenuOptions &m_options;
    DownloadSession &m_session;
    RunState &m_run;
    MessageBoxes &m_boxes;
    ReceiveHandler &m_receiveHandler;
    FrameCaptions &m_captions;
    SettingsStore &m_store;
    MainMenus *m_menus = nullptr;
    QWidget *m_client = nullptr;
    MainLayout m_layout;
    bool m_endedBySignal = false;
    bool m_signalWaitsForDownload = false;
    ExitTimerTick *m_exitTimerTick = nullptr;
    std::unique_ptr<QtDownloadStatus> m_frmDownloadC51;
    std::unique_ptr<QtDownloadStatus> m_frmDownloadC161;
    QString m_programFile;
    // "Bootcode.cod" beside the program, then in the per-user and system data folders.
    BootcodePlaces m_bootcode;
};

} // namespace rz
