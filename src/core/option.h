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
    Option mnuDezimalpunkt{true};
    Option mnuForward{true};
    Option mnuF12forPrint{true};
    Option mnuTypingLog; // a record of every weight line typed (or withheld), off by default

    Option mnuNoCRLF;
    Option mnuStartESC;
    Option mnuSendZero;
    Option mnuModeBinary;
    Option mnuNewlineStx;
    Option mnuWatchEvents;
    Option mnuWatchReceive;
    Option mnuTestmode;
    Option mnuSendkeys_tab;
    Option mnuWatchkeys;
    Option mnuGetStableWeights;
};

} // namespace rz
