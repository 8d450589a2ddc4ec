// SPDX-License-Identifier: MIT

#pragma once

#include "app/frmmain.h"
#include "app/mainmenus.h"
#include "logfiles/responsefiles.h"
#include "platform/printkey.h"
#include "platform/printkeycatcher.h"
#include "support/testsupport.h"

#include <memory>

namespace rz::test {

// A print-key grab that only records; press() plays a key-down of F12.
class FakePrintKeyCatcher : public PrintKeyCatcher
{
public:
    Result install(std::function<void()> onKeyDown) override;
    void remove() override;
    QString reason() const override { return QStringLiteral("fake"); }
    void setSettledHandler(std::function<void(Result)> onSettled) override
    {
        m_onSettled = std::move(onSettled);
    }
    void press();
    // The desktop's late answer to an installation that gave Pending.
    void settle(Result settled);

    Result result = Result::Installed;
    int installs = 0;
    int removals = 0;
    bool installed = false;

private:
    std::function<void()> m_onKeyDown;
    std::function<void(Result)> m_onSettled;
};

// The whole main window on a Rig: settings store in memory, scripted dialogs and boxes,
// recorded keystrokes and a fake print key.
struct WindowRig : Rig
{
    explicit WindowRig(const QString &device = QString(), const QString &commandLine = QString(),
                       Clock *clockOverride = nullptr);

    ScriptedFileDialogs dialogs;
    FakePrintKeyCatcher printKeyCatcher;
    ResponseFiles files;
    PrintKey printKey;
    std::unique_ptr<frmMain> window;

    // Makes the window (with the command line given) and its menus, and runs the start-up
    // sequence.
    frmMain &load();

private:
    QString m_commandLine;
};

} // namespace rz::test
