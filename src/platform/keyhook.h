// SPDX-License-Identifier: MIT

#pragma once

#include "platform/printkey.h"

#include <QObject>
#include <QtGlobal>

namespace rz {

class KeyboardHook;
class MessageBoxes;

// The print key: while the hook is installed, F12 anywhere is kept from every application and
// reported to the registered KeyboardHook.
class Keyhook : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 kVkF12 = 123;

    Keyhook(PrintKeyGrab &grab, MessageBoxes &boxes);

    // Where the print key is reported.
    void setReceiver(KeyboardHook *receiver) { m_receiver = receiver; }

    void HookKeyboard();
    void UnhookKeyboard();

    bool hook_installed = false;
    quint32 hook_key = 0;

    // What the last installation gave; Pending while the desktop is being asked.
    PrintKeyGrab::Result lastResult() const { return m_lastResult; }

signals:
    // An installation that was pending has its result (lastResult() holds it too).
    void installSettled(rz::PrintKeyGrab::Result result);

private:
    PrintKeyGrab &m_grab;
    MessageBoxes &m_boxes;
    KeyboardHook *m_receiver = nullptr;
    PrintKeyGrab::Result m_lastResult = PrintKeyGrab::Result::Failed;
};

} // namespace rz
