// The menu bar.

#include "app/frmmain.h"

namespace rz {

void frmMain::buildMenus() {}

} // namespace rz
