#include "app/qtfiledialogs.h"

#include <QFileDialog>

namespace rz {

QString QtFileDialogs::openFileName(const Request &request)
{
    const QString name = QFileDialog::getOpenFileName(m_parent, request.title, request.initialDir);
    if (!name.isEmpty())
        m_lastName = name;
    return name;
}

QString QtFileDialogs::saveFileName(const Request &request)
{
    const QString name = QFileDialog::getSaveFileName(m_parent, request.title, request.initialDir);
    if (!name.isEmpty())
        m_lastName = name;
    return name;
}

} // namespace rz
