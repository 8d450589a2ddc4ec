// The print key: F12 anywhere makes the balance print.

#include "app/frmmain.h"
#include "platform/keyhook.h"
#include "serial/terminal.h"

namespace rz {

void frmMain::connectPrintKey() {}

void frmMain::HookAction() {}

} // namespace rz
