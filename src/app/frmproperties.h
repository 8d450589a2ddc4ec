// SPDX-License-Identifier: MIT

#pragma once

#include "serial/portnaming.h"

#include <QDialog>
#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace rz {

class CommError;
class DownloadSession;
class Line;
class MessageBoxes;
class SettingsStore;

// The Interface Properties dialog: port number and the device it names, speed, data bits, parity,
// stop bits and flow control. It shows what the serial component holds when it loads; OK applies
// the choices to the component at once, stores them and makes them the line settings that
// downloads put back. Modeless.
class frmProperties : public QDialog
{
    Q_OBJECT
public:
    // Loading the dialog: centred on the screen, filled from the component.
    frmProperties(Line &line, DownloadSession &session, MessageBoxes &boxes, SettingsStore &store,
                  QWidget *parent = nullptr);

    // Fills the lists and selects the component's current values.
    void LoadPropertySettings();
    // Applies, stores and closes; on a failure the component's description is shown and the
    // dialog stays open.
    void cmdOK_Click();
    void cmdCancel_Click();

    // The port number the selected item of cboPort stands for.
    int selectedPort() const;

    // Handshaking mode of the flow-control button clicked last.
    int flow_choice = 0;

    QTabWidget *tabSettings = nullptr;
    QWidget *fraSettings = nullptr;
    QComboBox *cboPort = nullptr;
    // The device the selected port number names; any path can be typed.
    QComboBox *cboDevice = nullptr;
    QComboBox *cboSpeed = nullptr;
    QComboBox *cboDataBits = nullptr;
    QComboBox *cboParity = nullptr;
    QComboBox *cboStopBits = nullptr;
    std::array<QRadioButton *, 4> optFlow{};
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

private:
    void buildControls();
    void showDeviceOfSelectedPort();
    // Whether the device field names another device than the store does for the port.
    bool deviceChanged(int port, const QString &device) const;
    void showFailure(const CommError &error);

    Line &m_line;
    DownloadSession &m_session;
    MessageBoxes &m_boxes;
    SettingsStore &m_store;
    PortNaming m_ports;
};

} // namespace rz
