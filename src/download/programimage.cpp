// SPDX-License-Identifier: MIT

#include "download/programimage.h"

#include <QFile>
#include <QFileInfo>

namespace rz {

bool ProgramImage::load(const QString &path, ProgramImage *image, QString *why)
{
    const QFileInfo info(path);
    // Existence and folder are checked before opening, so each case gets its own message rather
    // than the open error.
    if (!info.exists()) {
        *why = QStringLiteral("The file does not exist.");
        return false;
    }
    if (info.isDir()) {
        *why = QStringLiteral("This is a folder, not a file.");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("The file cannot be read: %1").arg(file.errorString());
        return false;
    }
    QByteArray bytes = file.readAll();
    // readAll reports no failure itself, so the device's error is checked after it.
    if (file.error() != QFileDevice::NoError) {
        *why = QStringLiteral("The file cannot be read: %1").arg(file.errorString());
        return false;
    }
    if (bytes.isEmpty()) {
        *why = QStringLiteral("The file is empty.");
        return false;
    }
    // The image is written only after every check passes, so a refused file leaves it as it was.
    image->path = path;
    image->bytes = std::move(bytes);
    return true;
}

} // namespace rz
