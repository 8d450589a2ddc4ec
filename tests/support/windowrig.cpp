// SPDX-License-Identifier: MIT

#include "support/windowrig.h"

#include "app/mainmenus.h"
#include "app/startuprunner.h"

namespace rz::test {

PrintKeyCatcher::Result FakePrintKeyCatcher::install(std::function<void()> onKeyDown)
{
    // Each call is counted, and the key-down callback is kept whatever the scripted result is; the
    // grab counts as installed only when result is Installed, so a test sets result first to
    // script Pending or a failure.
    ++installs;
    m_onKeyDown = std::move(onKeyDown);
    installed = result == Result::Installed;
    return result;
}

void FakePrintKeyCatcher::remove()
{
    ++removals;
    installed = false;
}

void FakePrintKeyCatcher::settle(Result settled)
{
    // The state changes before the handler hears the answer, so a handler that calls press()
    // already sees it.
    installed = settled == Result::Installed;
    if (m_onSettled)
        m_onSettled(settled);
}

void FakePrintKeyCatcher::press()
{
    // Ignored after remove() and after an install or settle that gave anything but Installed.
    if (installed && m_onKeyDown)
        m_onKeyDown();
}

WindowRig::WindowRig(const QString &device, const QString &commandLine, Clock *clockOverride)
    : Rig(device, clockOverride), files(log, receiveHandler), printKey(printKeyCatcher, boxes),
      m_commandLine(commandLine)
{
}

frmMain &WindowRig::load()
{
    window = std::make_unique<frmMain>(MainServices{
        line, log, options, downloadSession, run, services, receiveHandler, captions, watch, store,
        files, dialogs, printKey, readStartRequest(m_commandLine, kUpperCaseSwitchValues)});
    new MainMenus(*window, options);
    StartupRunner(*window, options).run();
    return *window;
}

} // namespace rz::test
