// SPDX-License-Identifier: MIT

#pragma once

#include "app/responseframe.h"
#include "core/layout.h"
#include "core/portsettings.h"
#include "core/printkeyreceiver.h"
#include "core/switches.h"
#include "download/downloadc161.h"
#include "download/programimage.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QMimeData;
class QGroupBox;
class QLabel;
class QPlainTextEdit;

namespace rz {

class ExitTimerTick;
class FileDialogs;
class FrameCaptions;
class DownloadSession;
class Line;
struct MenuOptions;
class MessageBoxes;
class ResponseLog;
class RunState;
struct Services;
class frmAbout;
class frmProperties;
class PrintKey;
class QtDownloadStatus;
class ResponseFiles;
class ResponseView;
class RunWhenShown;
class SettingsStore;
class ReceiveHandler;
class WatchTrace;

// What the main window works with, made in main (or by a test).
struct MainServices
{
    Line &line;
    ResponseLog &log;
    // Written by the menu procedures and start-up only; the other parts read it.
    MenuOptions &options;
    DownloadSession &session;
    RunState &run;
    Services &services;
    ReceiveHandler &terminal;
    FrameCaptions &captions;
    // The line's trace into the watch pane, with its time line.
    WatchTrace &watch;
    SettingsStore &store;
    ResponseFiles &files;
    FileDialogs &dialogs;
    PrintKey &printKey;
    // What the command line's switches ask of start-up.
    StartRequest start;
};

// The main window: command pane, response pane, the hidden watch pane and the status labels.
// Its start-up sequence and handlers call into the layers below.
class frmMain : public QMainWindow, public PrintKeyReceiver
{
    Q_OBJECT
public:
    explicit frmMain(const MainServices &services, QWidget *parent = nullptr);
    ~frmMain() override;

    // The start-up sequence; the window is shown after it.
    void Form_Load();

    void HookAction() override;
    // A signal asks the program to end: the closing steps run, without dialogs (the burst of
    // automatic logging to its log, unsaved text to the response file, a rescue file where that
    // fails), every wait for the line ends, and the program ends with 128 + the signal's number
    // (or the status of a rescue). While a firmware download runs, the first signal waits for
    // it to end: stopped half-way, the balance would stay in download mode, where it does not
    // work. A second signal stops the download and ends the program at once.
    void endOnSignal(int signal);
    // Installs (on) or removes the print key's hook; when another program holds F12, says so
    // (at once, or from the event loop when tellLater) and leaves F12 for Print unchecked.
    void setPrintKey(bool on, bool tellLater = false);
    // F12 for Print off, and the user told why: another program holds F12.
    void switchPrintKeyOffTaken(bool tellLater);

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

    // Menu bar (frmmain_menus.cpp), items named as the program knows them; an item that opens a
    // submenu is that submenu's action, a separator its separator action.
    QAction *mnuFile = nullptr;
    QAction *mnuNew = nullptr;
    QAction *mnuOpen = nullptr;
    QAction *mnuSave = nullptr;
    QAction *mnuSaveAs = nullptr;
    QAction *mnuFile_spacer0 = nullptr;
    QAction *mnuExit = nullptr;
    QAction *mnuUpdate = nullptr;
    QAction *mnuLoad = nullptr;
    QAction *mnuDownload = nullptr;
    QAction *mnuInterface = nullptr;
    QAction *mnuFromat = nullptr;
    QAction *mnuDezimalpunkt = nullptr;
    QAction *mnuOptions = nullptr;
    QAction *mnuNoCRLF = nullptr;
    QAction *mnuStartESC = nullptr;
    QAction *mnuSendZero = nullptr;
    QAction *mnuModeBinary = nullptr;
    QAction *mnuNewlineStx = nullptr;
    QAction *mnuWatchEvents = nullptr;
    QAction *mnuWatchReceive = nullptr;
    QAction *mnuTestmode = nullptr;
    QAction *mnuForward = nullptr;
    QAction *mnuSendkeys_tab = nullptr;
    QAction *mnuWatchkeys = nullptr;
    QAction *mnuOptions_spacer3 = nullptr;
    QAction *mnuF12forPrint = nullptr;
    QAction *mnuTypingLog = nullptr;
    QAction *mnuGetStableWeights = nullptr;
    QAction *mnuWindows = nullptr;
    QAction *mnuClearResponse = nullptr;
    QAction *mnuClearWatch = nullptr;
    QAction *mnuAbout = nullptr;

    // What a click on a menu item does, also for the hidden and disabled service items: a check
    // mark is inverted first, then the item's command runs.
    void clickMenuItem(QAction *item);
    void mnuExit_Click();
    // Shows the Interface Properties dialog without waiting for it, then clears the response.
    void mnuInterface_Click();
    void mnuAbout_Click();
    // The open dialog and About box, if any.
    frmProperties *propertiesDialog() const;
    frmAbout *aboutBox() const;
    // Which backend types and which catches F12, for the About box (also one open now: the
    // desktop's answers come while the program runs).
    void setPlatformNote(const QString &note);

    // Program files and the firmware download (frmmain_download.cpp).
    // Sets the current program file: shown, stored, the response pane cleared; empty changes
    // nothing.
    void FileToProgram_New(const QString &name);
    // "Load program": the open dialog for a program file.
    void mnuLoad_Click();
    // "Donwload into balance": the download command on the current program file.
    DownloadOutcome mnuDownload_Click();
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
    enum class SaveOutcome { Saved, Cancelled, Failed };
    SaveOutcome saveResponseAs();

    void buildControls();
    void buildMenus();
    // Start-up steps that come from the command line, in their order.
    void startResponseFileAndLogging();
    void applyForwardSwitch();
    void startUnattendedSwitches();
    // Start-up step of "P<": the program file, and its download at once.
    void startProgramSwitch();
    // Files dropped on the window or the command pane: the first becomes the program file.
    bool handleDrop(QEvent *event);
    // Closing during a download asks first; false when the user keeps the window.
    bool mayCloseDuringDownload();
    // Registers the window for the print key and installs the hook when the option is on.
    void connectPrintKey();
    void applyLayout();
    // Puts the stored port number on the line; the user's line as the store has it.
    UserLine readStoredSettings();
    void onCaptionsChanged();
    void onWatchAppended(qsizetype from);

    MainServices m_services;
    Line &m_line;
    ResponseLog &m_log;
    MenuOptions &m_options;
    DownloadSession &m_session;
    RunState &m_run;
    MessageBoxes &m_boxes;
    ReceiveHandler &m_terminal;
    FrameCaptions &m_captions;
    SettingsStore &m_store;
    QWidget *m_client = nullptr;
    MainLayout m_layout;
    // Menu commands by item, run after Qt has inverted a check mark.
    QHash<QAction *, std::function<void()>> m_menuCommands;
    QPointer<frmProperties> m_properties;
    QPointer<frmAbout> m_about;
    QString m_platformNote;
    bool m_endedBySignal = false;
    bool m_signalWaitsForDownload = false;
    // The exit timer's tick handler, made by start-up; a child of the window.
    ExitTimerTick *m_exitTimerTick = nullptr;
    // A tick that came while start-up ran, pending until the window is shown.
    QPointer<RunWhenShown> m_tickWhenShown;
    std::unique_ptr<QtDownloadStatus> m_frmDownloadC51;
    std::unique_ptr<QtDownloadStatus> m_frmDownloadC161;
    QString m_programFile;
    // "Bootcode.cod" beside the program, then in the per-user and system data folders.
    BootcodePlaces m_bootcode;
};

} // namespace rz
