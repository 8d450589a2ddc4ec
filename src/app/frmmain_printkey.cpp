// SPDX-License-Identifier: MIT

// The print key: F12 anywhere makes the balance print.

#include "app/frmmain.h"
#include "core/messageboxes.h"
#include "core/option.h"
#include "platform/printkey.h"
#include "serial/downloadsession.h"
#include "serial/receivehandler.h"

#include <QTimer>
#include <exception>

namespace rz {

namespace {
// The balance's print command with its line end: the balance answers with one more weight.
const QByteArray kPrintCommand = QByteArrayLiteral("PRT\r\n");
} // namespace

void frmMain::connectPrintKey()
{
    m_services.printKey.setReceiver(this);
    // A desktop that answers later: its answer is met as one that came at once.
    connect(&m_services.printKey, &PrintKey::installSettled, this,
            [this](PrintKeyCatcher::Result result) {
                if (result == PrintKeyCatcher::Result::Taken && m_services.printKey.installed)
                    switchPrintKeyOffTaken(true);
            });
    // Start-up shows no message: should F12 be taken, that is said once the window is up.
    if (m_options.mnuF12forPrint.isChecked())
        setPrintKey(true, true);
}

void frmMain::setPrintKey(bool on, bool tellLater)
{
    PrintKey &printKey = m_services.printKey;
    if (!on) {
        printKey.UnhookKeyboard();
        return;
    }
    const bool wasInstalled = printKey.installed;
    printKey.HookKeyboard();
    if (wasInstalled || printKey.lastResult() != PrintKeyCatcher::Result::Taken)
        return;
    switchPrintKeyOffTaken(tellLater);
}

void frmMain::switchPrintKeyOffTaken(bool tellLater)
{
    // Another program holds F12: a check mark would promise what the key cannot do.
    m_services.printKey.UnhookKeyboard();
    m_options.mnuF12forPrint.setChecked(false);
    const auto tell = [this] {
        m_boxes.show(QStringLiteral("F12 cannot make the balance print: another program holds "
                                    "F12 already.\nF12 for Print is switched off."),
                     QString(), MessageBoxes::Icon::Warning, MessageBoxes::Buttons::Ok);
    };
    if (tellLater)
        QTimer::singleShot(0, this, tell);
    else
        tell();
}

void frmMain::HookAction()
{
    if (!m_services.printKey.installed)
        return;
    // Not between firmware blocks.
    if (m_session.keepOff(m_boxes))
        return;
    try {
        m_terminal.SendText(kPrintCommand);
    } catch (const std::exception &) {
        // The print key has no error path of its own: a port that fails sends nothing.
    }
}

} // namespace rz
