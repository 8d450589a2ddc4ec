// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

namespace rz {

// The common file dialog. One instance serves Open, Save As and Load program; the name chosen last
// stays filled in for the next use.
class FileDialogs
{
public:
    struct Request
    {
        QString title;
        // Filter in the "description|pattern|description|pattern" form, first choice preselected.
        QString filter;
        QString initialDir;
    };

    virtual ~FileDialogs() = default;
    // The chosen path, or an empty string when the user cancelled.
    virtual QString openFileName(const Request &request) = 0;
    virtual QString saveFileName(const Request &request) = 0;
};

} // namespace rz
