// SPDX-License-Identifier: MIT

#pragma once

#include "core/filedialogs.h"

#include <QStringList>

class QWidget;

namespace rz {

// The common file dialog of the window system. One instance serves every command that asks for
// a file; the name chosen last is filled in the next time, whichever command asks.
class QtFileDialogs : public FileDialogs
{
public:
    void setParent(QWidget *parent) { m_parent = parent; }
    QString openFileName(const Request &request) override;
    QString saveFileName(const Request &request) override;

    // "description|pattern;pattern|..." as the dialog takes it: "description (pattern pattern)".
    static QStringList nameFilters(const QString &filter);

private:
    QString ask(const Request &request, bool save);

    QWidget *m_parent = nullptr;
    QString m_lastName;
};

} // namespace rz
