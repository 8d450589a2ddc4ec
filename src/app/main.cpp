#include "app/frmmain.h"
#include "app/qtfiledialogs.h"
#include "app/qtmessageboxes.h"
#include "core/filedialogs.h"
#include "core/keystrokeoutput.h"
#include "logfiles/responsefiles.h"
#include "platform/keyhook.h"
#include "platform/backends.h"
#include "platform/printkey.h"
#include "serial/commport.h"
#include "serial/globals.h"
#include "serial/portnaming.h"
#include "serial/systemclock.h"
#include "serial/terminal.h"
#include "settings/settingsstore.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(rz::kApplication);
    QApplication::setApplicationName(rz::kApplication);
    QApplication::setApplicationVersion(QStringLiteral(REREZER_VERSION));

    rz::SystemClock clock;
    rz::QtSettingsStore store;
    rz::CommPort port(rz::backendFactory(store, clock));
    rz::QtMessageBoxes boxes;
    const auto keystrokes = rz::makeKeystrokeOutput();
    rz::Globals globals(port, clock, boxes, *keystrokes);
    rz::Terminal terminal(globals);
    rz::ResponseFiles files(globals, terminal);
    rz::QtFileDialogs dialogs;
    const auto printKey = rz::makePrintKeyGrab();
    rz::Keyhook keyhook(*printKey, boxes);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    rz::frmMain window({globals, terminal, store, files, dialogs, keyhook, arguments.join(' ')});
    boxes.setParent(&window);
    dialogs.setParent(&window);

    window.Form_Load();
    window.show();
    return QApplication::exec();
}
