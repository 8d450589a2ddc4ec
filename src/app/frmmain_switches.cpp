// The start-up steps that the command line drives.

#include "app/frmmain.h"
#include "logfiles/responsefiles.h"
#include "serial/globals.h"

namespace rz {

void frmMain::startResponseFileAndLogging()
{
    m_services.files.FileToSave_New(QString());
    g.autolog_active = false;
}

void frmMain::applyForwardSwitch() {}

void frmMain::startUnattendedSwitches() {}

} // namespace rz
