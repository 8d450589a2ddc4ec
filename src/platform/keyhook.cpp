// SPDX-License-Identifier: MIT

#include "platform/keyhook.h"

#include "core/keyboardhook.h"
#include "core/messageboxes.h"

namespace rz {

Keyhook::Keyhook(PrintKeyGrab &grab, MessageBoxes &boxes) : m_grab(grab), m_boxes(boxes)
{
    // Each answer that settles late is kept as lastResult and passed on through installSettled.
    m_grab.setSettledHandler([this](PrintKeyGrab::Result result) {
        // An answer for a hook removed meanwhile does not come: the grab drops it.
        m_lastResult = result;
        emit installSettled(result);
    });
}

void Keyhook::HookKeyboard()
{
    hook_key = kVkF12;
    // A second install is refused with a box, but hook_key is still set to F12 first.
    if (hook_installed) {
        m_boxes.show(
            QStringLiteral("Don't hook WH_KEYBOARD_LL twice or you will be unable to unhook it."),
            QStringLiteral("Rerezer"), MessageBoxes::Icon::None, MessageBoxes::Buttons::Ok);
        return;
    }
    // The result may be Pending; a print key press reaches HookAction only while a receiver is
    // set, otherwise it is dropped.
    m_lastResult = m_grab.install([this] {
        if (m_receiver)
            m_receiver->HookAction();
    });
    hook_installed = true;
}

void Keyhook::UnhookKeyboard()
{
    // remove is called only for an installed hook; the flag is cleared either way.
    if (hook_installed)
        m_grab.remove();
    hook_installed = false;
}

} // namespace rz
