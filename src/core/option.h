// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>

namespace rz {

// A check mark of the main window's menu. The menu item shows it; the procedures read it.
class Option : public QObject
{
    Q_OBJECT
public:
    explicit Option(bool checked = false, QObject *parent = nullptr);

    bool isChecked() const { return m_checked; }
    void setChecked(bool checked);
    // Inverts the mark and returns the new one.
    bool toggle();

signals:
    void changed(bool checked);

private:
    bool m_checked;
};

// Every check mark of the menu bar, with the mark it has at design time. Four are stored in the
// settings store and shown; the others are service options, hidden and off.
struct MenuOptions
{
    Option decimalPoint{true};
    Option forward{true};
    Option f12ForPrint{true};
    Option typingLog; // a record of every weight line typed (or withheld), off by default

    Option noCrLf;
    Option startEsc;
    Option sendZero;
    Option binaryMode;
    Option newLineStx;
    Option watchEvents;
    Option watchReceive;
    Option testMode;
    Option insertTabs;
    Option watchKeys;
    Option stableWeightsOnly;
};

} // namespace rz
