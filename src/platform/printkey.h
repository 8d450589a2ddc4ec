// SPDX-License-Identifier: MIT

#pragma once

#include "platform/printkeycatcher.h"

#include <QObject>
#include <QtGlobal>

namespace rz {

class PrintKeyReceiver;
class MessageBoxes;

// The print key: while the hook is installed, F12 anywhere is kept from every application and
// reported to the registered PrintKeyReceiver.
class PrintKey : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 kVkF12 = 123;

    PrintKey(PrintKeyCatcher &catcher, MessageBoxes &boxes);

    // Where the print key is reported.
    void setReceiver(PrintKeyReceiver *receiver) { m_receiver = receiver; }

    void HookKeyboard();
    void UnhookKeyboard();

    bool installed = false;
    quint32 hook_key = 0;

    // What the last installation gave; Pending while the desktop is being asked.
    PrintKeyCatcher::Result lastResult() const { return m_lastResult; }

signals:
    // An installation that was pending has its result (lastResult() holds it too).
    void installSettled(rz::PrintKeyCatcher::Result result);

private:
    PrintKeyCatcher &m_catcher;
    MessageBoxes &m_boxes;
    PrintKeyReceiver *m_receiver = nullptr;
    PrintKeyCatcher::Result m_lastResult = PrintKeyCatcher::Result::Failed;
};

} // namespace rz
