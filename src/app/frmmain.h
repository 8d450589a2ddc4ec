#pragma once

#include "core/keyboardhook.h"
#include "core/layout.h"

#include <QMainWindow>

class QGroupBox;
class QLabel;
class QPlainTextEdit;

namespace rz {

class Globals;
class ResponseView;
class SettingsStore;
class Terminal;

// The main window: command pane, response pane, the hidden watch pane and the status labels.
// Its start-up sequence and handlers call into the layers below.
class frmMain : public QMainWindow, public KeyboardHook
{
    Q_OBJECT
public:
    frmMain(Globals &globals, Terminal &terminal, SettingsStore &store,
            QWidget *parent = nullptr);
    ~frmMain() override;

    // The start-up sequence; the window is shown after it.
    void Form_Load();

    void HookAction() override;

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
    void applyLayout();
    void readStoredSettings();
    void onCaptionsChanged();
    void onWatchAppended(qsizetype from);

    Globals &g;
    Terminal &m_terminal;
    SettingsStore &m_store;
    QWidget *m_client = nullptr;
    MainLayout m_layout;
};

} // namespace rz
