#include "logfiles/responsefiles.h"

#include "serial/globals.h"
#include "serial/terminal.h"

#include <QSaveFile>

namespace rz {

ResponseFiles::ResponseFiles(Globals &globals, Terminal &terminal)
    : g(globals), m_terminal(terminal)
{
}

void ResponseFiles::FileToSave_New(const QString &name)
{
    g.response_file.clear();
    if (name.isEmpty())
        return;
    g.response_file = name;
    m_terminal.Clear_Received();
}

bool ResponseFiles::WriteResponseFile(QString *error)
{
    // Written beside the old file and renamed over it, so that a crash or a full disk never
    // leaves a half-written file in its place.
    QSaveFile file(g.response_file);
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(g.response.bytes()) >= 0 &&
                    file.write("\r\n") == 2 && file.commit();
    if (!ok) {
        if (error)
            *error = file.errorString();
        return false;
    }
    g.save_mark = g.received_count;
    return true;
}

} // namespace rz
