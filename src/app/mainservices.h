// SPDX-License-Identifier: MIT

#pragma once

#include "core/switches.h"

namespace rz {

class DownloadSession;
class FileDialogs;
class FrameCaptions;
class Line;
struct MenuOptions;
class PrintKey;
class ReceiveHandler;
class ResponseFiles;
class ResponseLog;
class RunState;
struct Services;
class SettingsStore;
class WatchTrace;

// What the main window, its menus and its start-up work with, made in main (or by a test).
struct MainServices
{
    Line &line;
    ResponseLog &log;
    // Read only: the menus and start-up, given the options themselves, are the ones that change
    // them.
    const MenuOptions &options;
    DownloadSession &session;
    RunState &run;
    Services &services;
    ReceiveHandler &receiveHandler;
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

} // namespace rz
