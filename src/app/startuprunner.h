// SPDX-License-Identifier: MIT

#pragma once

#include "app/mainservices.h"
#include "core/portsettings.h"

namespace rz {

class frmMain;
class MainMenus;
struct MenuOptions;

// The start-up sequence of the main window, run once before the window is shown: the stored
// settings and options, the user's line, the response file and automatic logging, the Forward
// switch, the unattended switches and "P<", the exit timer's tick, the print key. With the menus
// it is the one place that changes the options. Needed only while it runs.
class StartupRunner
{
public:
    // The window with its menus made.
    StartupRunner(frmMain &window, MenuOptions &options);

    void run();

private:
    // Puts the stored port number on the line; the user's line as the store has it.
    UserLine readStoredSettings();
    void readStoredOptions();
    // Start-up steps that come from the command line, in their order.
    void startResponseFileAndLogging();
    void applyForwardSwitch();
    void startUnattendedSwitches();
    // Start-up step of "P<": the program file, and its download at once.
    void startProgramSwitch();
    // Registers the menus for the print key and installs the hook when the option is on.
    void connectPrintKey();

    frmMain &m_window;
    MainMenus &m_menus;
    MainServices m_services;
    MenuOptions &m_options;
};

} // namespace rz
