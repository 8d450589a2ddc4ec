#pragma once

#include "core/keyboardhook.h"
#include "core/layout.h"

#include <QMainWindow>

class QGroupBox;
class QLabel;
class QPlainTextEdit;

namespace rz {

class FileDialogs;
class Globals;
class Keyhook;
class ResponseFiles;
class ResponseView;
class SettingsStore;
class Terminal;

// What the main window works with, made in main (or by a test).
struct MainServices
{
    Globals &g;
    Terminal &terminal;
    SettingsStore &store;
    ResponseFiles &files;
    FileDialogs &dialogs;
    Keyhook &keyhook;
    // The program's arguments joined by single blanks.
    QString commandLine;
};

// The main window: command pane, response pane, the hidden watch pane and the status labels.
// Its start-up sequence and handlers call into the layers below.
class frmMain : public QMainWindow, public KeyboardHook
{
    Q_OBJECT
public:
    explicit frmMain(const MainServices &services, QWidget *parent = nullptr);
    ~frmMain() override;

    // The start-up sequence; the window is shown after it.
    void Form_Load();

    void HookAction() override;

    // File menu.
    void mnuNew_Click();
    void mnuOpen_Click();
    void mnuSave_Click();
    void mnuSaveAs_Click();

    // Controls, named as the program knows them.
    QGroupBox *FrameOutput = nullptr;
    QPlainTextEdit *Output = nullptr;
    QGroupBox *FrameInput = nullptr;
    ResponseView *Input_TextRtF = nullptr;
    QGroupBox *FrameWatch = nullptr;
    QPlainTextEdit *Watch = nullptr;
    QLabel *lblState = nullptr;
    QLabel *lblTime = nullptr;

    const MainLayout &layoutState() const { return m_layout; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    // Start-up steps that come from the command line, in their order.
    void startResponseFileAndLogging();
    void applyForwardSwitch();
    void startUnattendedSwitches();
    // Registers the window for the print key and installs the hook when the option is on.
    void connectPrintKey();
    void applyLayout();
    void readStoredSettings();
    void onCaptionsChanged();
    void onWatchAppended(qsizetype from);

    MainServices m_services;
    Globals &g;
    Terminal &m_terminal;
    SettingsStore &m_store;
    QWidget *m_client = nullptr;
    MainLayout m_layout;
};

} // namespace rz
