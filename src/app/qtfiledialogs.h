#pragma once

#include "core/filedialogs.h"

class QWidget;

namespace rz {

// The common file dialog of the window system.
class QtFileDialogs : public FileDialogs
{
public:
    void setParent(QWidget *parent) { m_parent = parent; }
    QString openFileName(const Request &request) override;
    QString saveFileName(const Request &request) override;

private:
    QWidget *m_parent = nullptr;
    QString m_lastName;
};

} // namespace rz
