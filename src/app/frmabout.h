// SPDX-License-Identifier: MIT

#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

namespace rz {

// The About box: the program's title, its version from the build, the description and the
// copyright notice. Modeless; OK, Enter and Esc close it.
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);

    // "Version " followed by major.minor.revision of a version text such as "3.4.5".
    static QString versionText(const QString &version);

    // Which backend types the weights and which catches F12 (or why none can), shown below
    // the OK button; the box grows to hold it.
    void setPlatformNote(const QString &note);

    QGroupBox *Frame1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblDescription = nullptr;
    QLabel *lblCopyright = nullptr;
    QPushButton *cmdOK = nullptr;
    QLabel *lblPlatform = nullptr;
};

} // namespace rz
