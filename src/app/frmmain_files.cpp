// The File menu: the response file commands.

#include "app/frmmain.h"
#include "logfiles/responsefiles.h"
#include "serial/globals.h"

namespace rz {

void frmMain::mnuNew_Click() {}

void frmMain::mnuOpen_Click() {}

void frmMain::mnuSave_Click() {}

void frmMain::mnuSaveAs_Click() {}

} // namespace rz
