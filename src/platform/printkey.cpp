// SPDX-License-Identifier: MIT

#include "platform/printkey.h"

#include "core/messageboxes.h"
#include "core/printkeyreceiver.h"

namespace rz {

PrintKey::PrintKey(PrintKeyCatcher &catcher, MessageBoxes &boxes)
    : m_catcher(catcher), m_boxes(boxes)
{
    // The settled handler is the only thing that replaces a Pending result from install(); it
    // stores the result before emitting, so a slot that reads lastResult() already sees it.
    m_catcher.setSettledHandler([this](PrintKeyCatcher::Result result) {
        // An answer for a hook removed meanwhile does not come: the catcher drops it.
        m_lastResult = result;
        emit installSettled(result);
    });
}

void PrintKey::HookKeyboard()
{
    hook_key = kVkF12;
    if (installed) {
        m_boxes.show(
            QStringLiteral("Don't hook WH_KEYBOARD_LL twice or you will be unable to unhook it."),
            QStringLiteral("Rerezer"), MessageBoxes::Icon::None, MessageBoxes::Buttons::Ok);
        return;
    }
    // The result may be Pending here. The callback looks at m_receiver at each key-down, so a
    // receiver set or cleared after installing still counts.
    m_lastResult = m_catcher.install([this] {
        if (m_receiver)
            m_receiver->HookAction();
    });
    // Set whatever install() gave, Failed included, so UnhookKeyboard still calls remove().
    installed = true;
}

void PrintKey::UnhookKeyboard()
{
    if (installed)
        m_catcher.remove();
    installed = false;
}

} // namespace rz
