// SPDX-License-Identifier: MIT

#include "serial/stabledevicenames.h"

#include <QDir>
#include <QFileInfo>
#include <QMultiMap>

namespace rz {

QStringList withStableNames(const QStringList &devices, const QString &stableFolder)
{
    // Device (as the links resolve) -> links to it, in name order.
    QMultiMap<QString, QString> linksTo;
    const QFileInfoList links =
        QDir(stableFolder)
            .entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                           QDir::Name);
    for (const QFileInfo &link : links) {
        const QString target = link.canonicalFilePath(); // empty for a broken link
        if (link.isSymLink() && !target.isEmpty())
            linksTo.insert(target, link.absoluteFilePath());
    }

    QStringList out;
    for (const QString &device : devices) {
        out.append(device);
        const QString target = QFileInfo(device).canonicalFilePath();
        if (target.isEmpty())
            continue;
        // values() gives the most recently inserted first: turn them back into name order.
        QStringList names = linksTo.values(target);
        names.sort();
        out.append(names);
    }
    return out;
}

} // namespace rz
