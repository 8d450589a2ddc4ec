// SPDX-License-Identifier: MIT

#pragma once

#include "app/mainservices.h"
#include "core/printkeyreceiver.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;

namespace rz {

struct MenuOptions;
class frmAbout;
class frmMain;
class frmProperties;

// The main window's menu bar: builds it into the window, owns its items, ties each check mark to
// its option both ways and runs what a click on an item does. With the start-up sequence it is
// the one place that changes the options; it also answers the print key, whose switch-off is
// the F12 item's own procedure. A child of the window, which it registers with.
class MainMenus : public QObject, public PrintKeyReceiver
{
    Q_OBJECT
public:
    MainMenus(frmMain &window, MenuOptions &options);
    ~MainMenus() override;

    // What a click on a menu item does, also for the hidden and disabled service items: a check
    // mark is inverted first, then the item's command runs.
    void clickMenuItem(QAction *item);

    // Installs (on) or removes the print key's hook; when another program holds F12, says so
    // (at once, or from the event loop when tellLater) and leaves F12 for Print unchecked.
    void setPrintKey(bool on, bool tellLater = false);
    // F12 for Print off, and the user told why: another program holds F12.
    void switchPrintKeyOffTaken(bool tellLater);
    // F12 (or "rerezer --print") while the hook is in: the balance prints.
    void HookAction() override;

    // Shows the Interface Properties dialog without waiting for it, then clears the response.
    void openInterfaceProperties();
    void openAbout();
    // The open dialog and About box, if any.
    frmProperties *propertiesDialog() const;
    frmAbout *aboutBox() const;
    // Which backend types and which catches F12, for the About box (also one open now: the
    // desktop's answers come while the program runs).
    void setPlatformNote(const QString &note);

    // The items in the order of the bar. An item that opens a submenu is that submenu's action,
    // a separator its separator action; each keeps the object name the program knows it by. The
    // service items (noCrLf to testMode, insertTabs, watchKeys, stableWeightsOnly) are hidden
    // and disabled; so are the Windows menu and, until start-up enables it, Update Balance.
    QAction *file = nullptr;
    QAction *newFile = nullptr;
    QAction *open = nullptr;
    QAction *save = nullptr;
    QAction *saveAs = nullptr;
    QAction *fileSeparator = nullptr;
    QAction *exit = nullptr;
    QAction *updateBalance = nullptr;
    QAction *loadProgram = nullptr;
    QAction *download = nullptr;
    QAction *interfaceProperties = nullptr;
    QAction *format = nullptr;
    QAction *decimalPoint = nullptr;
    QAction *options = nullptr;
    QAction *noCrLf = nullptr;
    QAction *startEsc = nullptr;
    QAction *sendZero = nullptr;
    QAction *binaryMode = nullptr;
    QAction *newLineStx = nullptr;
    QAction *watchEvents = nullptr;
    QAction *watchReceive = nullptr;
    QAction *testMode = nullptr;
    QAction *forward = nullptr;
    QAction *insertTabs = nullptr; // no check mark: a click never sets one
    QAction *watchKeys = nullptr;
    QAction *optionsSeparator = nullptr;
    QAction *f12ForPrint = nullptr;
    QAction *typingLog = nullptr;
    QAction *stableWeightsOnly = nullptr;
    QAction *windows = nullptr;
    QAction *clearResponse = nullptr;
    QAction *clearWatch = nullptr;
    QAction *about = nullptr;

private:
    void build();

    frmMain &m_window;
    MainServices m_services;
    MenuOptions &m_options;
    // Menu commands by item, run after Qt has inverted a check mark.
    QHash<QAction *, std::function<void()>> m_commands;
    QPointer<frmProperties> m_properties;
    QPointer<frmAbout> m_about;
    QString m_platformNote;
};

} // namespace rz
