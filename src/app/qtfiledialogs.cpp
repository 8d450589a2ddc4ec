// SPDX-License-Identifier: MIT

#include "app/qtfiledialogs.h"

#include <QFileDialog>

namespace rz {

QStringList QtFileDialogs::nameFilters(const QString &filter)
{
    QStringList result;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Where file names tell upper from lower case, "*.TXT" alone would hide "log.txt": each
        // pattern comes in both cases.
        QStringList patterns;
        for (const QString &pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts))
            for (const QString &variant : {pattern, pattern.toLower(), pattern.toUpper()})
                if (!patterns.contains(variant))
                    patterns.append(variant);
        result.append(parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    return result;
}

QString QtFileDialogs::openFileName(const Request &request)
{
    return ask(request, false);
}

QString QtFileDialogs::saveFileName(const Request &request)
{
    return ask(request, true);
}

QString QtFileDialogs::ask(const Request &request, bool save)
{
    QFileDialog dialog(m_parent, request.title, request.initialDir);
    dialog.setObjectName(QStringLiteral("cdlLoadFile"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = nameFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.first());
    }
    // The last name (with its folder) is filled in again, as the common dialog does.
    if (!m_lastName.isEmpty())
        dialog.selectFile(m_lastName);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return QString();
    m_lastName = chosen.first();
    return m_lastName;
}

} // namespace rz
