// SPDX-License-Identifier: MIT

#include "app/frmproperties.h"

#include "app/twips.h"
#include "core/messageboxes.h"
#include "serial/commerror.h"
#include "serial/downloadsession.h"
#include "serial/line.h"
#include "serial/portnaming.h"
#include "serial/stabledevicenames.h"
#include "settings/settingsstore.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSerialPortInfo>
#include <QStringList>
#include <QTabWidget>

namespace rz {

namespace {
constexpr double kClientWidth = 6015;
constexpr double kClientHeight = 4260;
constexpr int kListedPorts = 32;

// Parity items; the first letter of each is the parity letter of a settings string.
constexpr int kParityEven = 0;
constexpr int kParityOdd = 1;
constexpr int kParityNone = 2;

// Fields of a settings string "speed,parity,data bits,stop bits".
constexpr int kSettingsFields = 4;

const QStringList kSpeeds = {"300",  "600",   "1200",  "2400", "4800",
                             "9600", "19200", "38400", "57600"};
const QStringList kDataBits = {"7", "8"};
const QStringList kParities = {"Even", "Odd", "None"};
const QStringList kStopBits = {"1", "2"};
const QStringList kFlowCaptions = {"None", "Xon/Xoff", "RTS", "Xon/RTS"};

// Selects the item with this text; a value the list lacks is added, so that the dialog shows what
// the component holds.
void selectOrAdd(QComboBox *list, const QString &text)
{
    int index = list->findText(text, Qt::MatchExactly);
    if (index < 0) {
        list->addItem(text);
        index = list->count() - 1;
    }
    list->setCurrentIndex(index);
}
} // namespace

frmProperties::frmProperties(Line &line, DownloadSession &session, MessageBoxes &boxes,
                             SettingsStore &store, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_line(line), m_session(session), m_boxes(boxes), m_store(store), m_ports(store)
{
    setWindowTitle(QStringLiteral("Interface Properties"));
    setFixedSize(twips::size(*this, kClientWidth, kClientHeight));
    buildControls();

    if (const QScreen *s = screen()) {
        const QRect area = s->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    LoadPropertySettings();
}

void frmProperties::buildControls()
{
    tabSettings = new QTabWidget(this);
    twips::place(tabSettings, 90, 105, 5820, 4065);
    // The settings sit in the tab strip's client area.
    fraSettings = new QWidget;
    tabSettings->addTab(fraSettings, QStringLiteral("Properties"));

    const auto label = [](const QString &text, QWidget *parent, double left, double top,
                          double width, double height) {
        auto *l = new QLabel(text, parent);
        twips::place(l, left, top, width, height);
        return l;
    };
    const auto list = [](QWidget *parent, double left, double top, double width) {
        auto *box = new QComboBox(parent);
        twips::place(box, left, top, width, 315);
        return box;
    };
    const auto frame = [](const QString &title, QWidget *parent, double left, double top,
                          double width, double height) {
        auto *box = new QGroupBox(title, parent);
        twips::place(box, left, top, width, height);
        return box;
    };

    label(QStringLiteral("Port:"), fraSettings, 330, 180, 495, 315);
    cboPort = list(fraSettings, 900, 150, 1425);
    label(QStringLiteral("Device:"), fraSettings, 2430, 180, 645, 315);
    cboDevice = list(fraSettings, 3120, 150, 2325);
    cboDevice->setEditable(true);
    cboDevice->setInsertPolicy(QComboBox::NoInsert);
    cboDevice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboDevice->setToolTip(
        QStringLiteral("The device the port number names: pick one or type its path"));

    QGroupBox *Frame1 = frame(QStringLiteral("Maximum Speed"), fraSettings, 180, 630, 2340, 870);
    cboSpeed = list(Frame1, 375, 330, 1695);

    QGroupBox *fraConnection =
        frame(QStringLiteral("Connection Preferences"), fraSettings, 180, 1635, 2325, 1770);
    label(QStringLiteral("Data Bits:"), fraConnection, 180, 375, 825, 285);
    cboDataBits = list(fraConnection, 1050, 330, 1140);
    label(QStringLiteral("Parity:"), fraConnection, 180, 855, 615, 285);
    cboParity = list(fraConnection, 1050, 810, 1140);
    label(QStringLiteral("Stop Bits:"), fraConnection, 180, 1320, 885, 285);
    cboStopBits = list(fraConnection, 1050, 1260, 1140);

    QGroupBox *Frame5 = frame(QStringLiteral("&Flow Control"), fraSettings, 2595, 1635, 1620, 1770);
    auto *flowGroup = new QButtonGroup(this);
    constexpr std::array<double, 4> flowTops = {345, 645, 945, 1245};
    constexpr std::array<double, 4> flowWidths = {855, 1095, 735, 1155};
    for (int i = 0; i < static_cast<int>(optFlow.size()); ++i) {
        const auto n = static_cast<size_t>(i);
        optFlow[n] = new QRadioButton(kFlowCaptions[i], Frame5);
        twips::place(optFlow[n], 180, flowTops[n], flowWidths[n], 255);
        flowGroup->addButton(optFlow[n], i);
    }
    connect(flowGroup, &QButtonGroup::idClicked, this, [this](int id) { flow_choice = id; });

    cmdOK = new QPushButton(QStringLiteral("OK"), fraSettings);
    twips::place(cmdOK, 4335, 705, 1080, 300);
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmProperties::cmdOK_Click);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), fraSettings);
    twips::place(cmdCancel, 4335, 1065, 1080, 300);
    connect(cmdCancel, &QPushButton::clicked, this, &frmProperties::cmdCancel_Click);

    connect(cboPort, &QComboBox::currentIndexChanged, this,
            &frmProperties::showDeviceOfSelectedPort);
}

void frmProperties::LoadPropertySettings()
{
    const QSignalBlocker blockPort(cboPort);
    for (QComboBox *box : {cboPort, cboDevice, cboSpeed, cboDataBits, cboParity, cboStopBits})
        box->clear();
    for (int port = 1; port <= kListedPorts; ++port)
        cboPort->addItem(PortNaming::name(port), port);
    cboSpeed->addItems(kSpeeds);
    cboDataBits->addItems(kDataBits);
    cboParity->addItems(kParities);
    cboStopBits->addItems(kStopBits);

    QStringList devices;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        devices.append(info.systemLocation());
    devices.sort();
    // Each with the names that stay the same when the device is plugged in elsewhere.
    devices = withStableNames(devices);
    devices.append(kSimulatedDevice);
    cboDevice->addItems(devices);

    // Cut at the commas, so that a field of more than one character (a speed above the list, stop
    // bits 1.5) is read whole and shown.
    const QStringList s = m_line.settings().split(QLatin1Char(','));
    if (s.size() == kSettingsFields) {
        selectOrAdd(cboSpeed, s[0]);
        // Exact comparison: the component reports the letter in lower case; Mark and Space
        // show as Even.
        if (s[1] == QLatin1String("n"))
            cboParity->setCurrentIndex(kParityNone);
        else if (s[1] == QLatin1String("o"))
            cboParity->setCurrentIndex(kParityOdd);
        else
            cboParity->setCurrentIndex(kParityEven);
        selectOrAdd(cboDataBits, s[2]);
        selectOrAdd(cboStopBits, s[3]);
    }

    const int port = m_line.portNumber();
    int portIndex = cboPort->findData(port);
    if (portIndex < 0) {
        cboPort->addItem(PortNaming::name(port), port);
        portIndex = cboPort->count() - 1;
    }
    cboPort->setCurrentIndex(portIndex);
    showDeviceOfSelectedPort();

    // As if clicked: flow_choice follows.
    const auto mode = static_cast<size_t>(m_line.handshaking());
    if (mode < optFlow.size())
        optFlow[mode]->click();
}

int frmProperties::selectedPort() const
{
    return cboPort->currentData().toInt();
}

void frmProperties::showDeviceOfSelectedPort()
{
    cboDevice->setEditText(m_ports.device(selectedPort()));
}

bool frmProperties::deviceChanged(int port, const QString &device) const
{
    // An empty field stands for the system's usual name of the port.
    if (device.isEmpty())
        return !m_ports.storedDevice(port).isEmpty();
    return device != m_ports.device(port);
}

void frmProperties::showFailure(const CommError &error)
{
    m_boxes.show(QString::fromStdString(error.what()), kApplication, MessageBoxes::Icon::Critical,
                 MessageBoxes::Buttons::Ok);
}

void frmProperties::cmdOK_Click()
{
    // A download switches the line itself and puts the user's settings back at its end; a
    // change now would turn the transfer into noise. The dialog stays open for a later OK.
    if (m_session.isRunning()) {
        m_boxes.show(DownloadSession::busyText(), kApplication, MessageBoxes::Icon::Warning,
                     MessageBoxes::Buttons::Ok);
        return;
    }
    Line &line = m_line;
    const int newPort = selectedPort();
    const QString device = cboDevice->currentText().trimmed();
    const bool newDevice = deviceChanged(newPort, device);
    QString deviceToTry;
    if (newDevice) // an empty field stands for the usual device of the number
        deviceToTry = device.isEmpty() ? PortNaming::usualDevice(newPort) : device;
    if (!line.changePort(newPort, deviceToTry,
                         [this](const CommError &error) { showFailure(error); }))
        return;

    const QString settings =
        QStringLiteral("%1,%2,%3,%4")
            .arg(cboSpeed->currentText().trimmed(), cboParity->currentText().left(1),
                 cboDataBits->currentText().trimmed(), cboStopBits->currentText().trimmed());
    try {
        line.applyUserLine(settings, static_cast<Handshaking>(flow_choice));
    } catch (const CommError &error) {
        showFailure(error);
        return;
    }

    // OK stores nothing unless every step was accepted: the device the port now works on is
    // named for its number with the rest. After a refusal the port stays on the new device for
    // this run, as it stays on the new number.
    if (newDevice)
        m_ports.setDevice(newPort, device);
    // Stored as the component now reports them.
    m_store.write(kSectionProperties, kStoredSettingsKey, line.settings());
    m_store.write(kSectionProperties, kStoredPortNumberKey,
                  QString::number(line.portNumber()));
    m_store.write(kSectionProperties, kStoredHandshakingKey,
                  QString::number(line.handshaking()));
    accept();
}

void frmProperties::cmdCancel_Click()
{
    reject();
}

} // namespace rz
