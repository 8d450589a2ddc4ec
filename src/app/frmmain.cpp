#include "app/frmmain.h"

#include "app/commandpane.h"
#include "app/frmdownload.h"
#include "app/responseview.h"
#include "core/storedvalues.h"
#include "logfiles/exittimertick.h"
#include "platform/keyhook.h"
#include "serial/commport.h"
#include "serial/globals.h"
#include "serial/terminal.h"
#include "settings/settingsstore.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <cmath>

namespace rz {

namespace {
constexpr double kTwipsPerInch = 1440.0;
// Share of the screen the window takes at start, in each direction.
constexpr double kStartScreenShare = 0.7;

const QString kDefaultSettings = QStringLiteral("9600,E,7,1");

QFont namedFont(const QString &family, double points, bool fixedPitch = false)
{
    QFont font(family);
    font.setPointSizeF(points);
    if (fixedPitch) {
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
    }
    return font;
}
} // namespace

frmMain::frmMain(const MainServices &services, QWidget *parent)
    : QMainWindow(parent), m_services(services), g(services.g), m_terminal(services.terminal),
      m_store(services.store)
{
    setWindowTitle(QStringLiteral("Rerezer"));
    setFont(namedFont(QStringLiteral("Arial"), 9.75));
    setAcceptDrops(true);
    buildControls();
    buildMenus();

    connect(&m_terminal, &Terminal::captionsChanged, this, &frmMain::onCaptionsChanged);
    connect(&g.watch, &ResponseText::appended, this, &frmMain::onWatchAppended);
    connect(&g.watch, &ResponseText::reset, this, [this] { Watch->clear(); });
    connect(&g, &Globals::lblTimeChanged, lblTime, &QLabel::setText);
    connect(&g.MSComm1, &CommPort::onComm, &m_terminal, &Terminal::MSComm1_OnComm,
            Qt::UniqueConnection);
    m_frmDownloadC51 = std::make_unique<QtDownloadStatus>(DownloadWindowDesign::C51, this);
    m_frmDownloadC161 = std::make_unique<QtDownloadStatus>(DownloadWindowDesign::C161, this);
}

frmMain::~frmMain() = default;

void frmMain::buildControls()
{
    m_client = new QWidget(this);
    setCentralWidget(m_client);
    m_client->installEventFilter(this);

    FrameOutput = new QGroupBox(QStringLiteral("Command"), m_client);
    Output = new QPlainTextEdit(FrameOutput);
    Output->setFont(namedFont(QStringLiteral("Courier"), 9.75, true));
    Output->setToolTip(QStringLiteral("Enter remote command for balance"));
    Output->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Output->viewport()->setCursor(Qt::IBeamCursor);
    Output->setObjectName(QStringLiteral("Output"));
    new CommandPane(g, m_terminal, Output); // owned by the pane
    // Files dropped on the command pane are handled as on the window.
    Output->viewport()->installEventFilter(this);

    FrameInput = new QGroupBox(QStringLiteral("Response"), m_client);
    Input_TextRtF = new ResponseView(g.response, FrameInput);
    Input_TextRtF->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Input_TextRtF->setObjectName(QStringLiteral("Input_TextRtF"));

    FrameWatch = new QGroupBox(QStringLiteral("Watch (Hex)"), m_client);
    Watch = new QPlainTextEdit(FrameWatch);
    Watch->setReadOnly(true);
    Watch->setFont(namedFont(QStringLiteral("Fixedsys"), 9, true));
    Watch->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FrameWatch->hide();

    lblState = new QLabel(m_client);
    lblState->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblState->hide();
    lblTime = new QLabel(m_client);
    lblTime->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblTime->hide();
}

void frmMain::applyLayout()
{
    const double pxPerTwip = logicalDpiX() / kTwipsPerInch;
    const auto place = [pxPerTwip](QWidget *w, const TwipRect &r) {
        w->setGeometry(static_cast<int>(std::lround(r.left * pxPerTwip)),
                       static_cast<int>(std::lround(r.top * pxPerTwip)),
                       static_cast<int>(std::lround(r.width * pxPerTwip)),
                       static_cast<int>(std::lround(r.height * pxPerTwip)));
    };
    place(FrameOutput, m_layout.FrameOutput);
    place(Output, m_layout.Output);
    place(FrameInput, m_layout.FrameInput);
    place(Input_TextRtF, m_layout.Input_TextRtF);
    place(FrameWatch, m_layout.FrameWatch);
    place(Watch, m_layout.Watch);
    place(lblState, m_layout.lblState);
    place(lblTime, m_layout.lblTime);
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_client && event->type() == QEvent::Resize) {
        const double twipsPerPx = kTwipsPerInch / logicalDpiX();
        const QSize size = static_cast<QResizeEvent *>(event)->size();
        m_layout.resize(size.width() * twipsPerPx, size.height() * twipsPerPx);
        applyLayout();
    }
    if (Output && watched == Output->viewport() && handleDrop(event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::readStoredSettings()
{
    const auto read = [this](const char *key, const QString &def) {
        return m_store.read(kSectionProperties, QLatin1String(key), def);
    };
    // A stored value that does not convert leaves its property as it was.
    if (const auto port = stored::toInt16(read("CommPort", QStringLiteral("1")))) {
        try {
            g.MSComm1.setCommPort(*port);
        } catch (const CommError &) {
        }
    }
    g.saved_settings = read("Settings", kDefaultSettings);
    if (const auto hs = stored::toByte(read("Handshaking", QStringLiteral("0"))))
        g.saved_handshaking = *hs;
}

void frmMain::Form_Load()
{
    // Design client size first, so that the first resize stretches the design layout.
    m_layout.remember(MainLayout::kDesignClientWidth, MainLayout::kDesignClientHeight);
    g.bootcode_file =
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + "/Bootcode.cod");
    g.bootcode_folders = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);

    if (const QScreen *s = screen()) {
        const QRect screenRect = s->geometry();
        const QSize size(static_cast<int>(screenRect.width() * kStartScreenShare),
                         static_cast<int>(screenRect.height() * kStartScreenShare));
        resize(size);
        move(screenRect.x() + (screenRect.width() - size.width()) / 2,
             screenRect.y() + (screenRect.height() - size.height()) / 2);
    }
    lblState->setText(QStringLiteral("No file loaded"));

    readStoredSettings();
    g.receive_threshold = 1;
    const auto skipOnFailure = [](auto &&step) {
        try {
            step();
        } catch (const CommError &) {
        }
    };
    skipOnFailure([this] { g.MSComm1.setSettings(g.saved_settings); });
    skipOnFailure([this] { g.MSComm1.setHandshaking(g.saved_handshaking); });
    skipOnFailure([this] { g.MSComm1.setRThreshold(g.receive_threshold); });
    skipOnFailure([this] { g.MSComm1.setOutBufferSize(1); });
    skipOnFailure([this] {
        if (g.MSComm1.portOpen())
            g.MSComm1.setPortOpen(false);
        g.MSComm1.setPortOpen(true);
    });
    g.response_time = 0;
    g.line_end_sent = false;
    // The Update Balance menu is enabled; it stays hidden.
    mnuUpdate->setEnabled(true);
    m_terminal.Clear_Received();
    startResponseFileAndLogging();

    const auto storedOption = [this](Option &option, const char *key) {
        if (const auto value = stored::toBool(
                m_store.read(kSectionProperties, QLatin1String(key), stored::fromBool(true))))
            option.setChecked(*value);
    };
    storedOption(g.options.mnuForward, "Forward");
    applyForwardSwitch();
    startUnattendedSwitches();
    storedOption(g.options.mnuDezimalpunkt, "Dezimalpunkt");
    storedOption(g.options.mnuF12forPrint, "F12forPrint");
    connectPrintKey();
}

void frmMain::onCaptionsChanged()
{
    FrameOutput->setTitle(m_terminal.frameOutputCaption());
    FrameInput->setTitle(m_terminal.frameInputCaption());
}

void frmMain::onWatchAppended(qsizetype from)
{
    Watch->moveCursor(QTextCursor::End);
    Watch->insertPlainText(QString::fromLatin1(g.watch.bytes().mid(from)));
    Watch->moveCursor(QTextCursor::End);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    if (!mayCloseDuringDownload()) {
        event->ignore();
        return;
    }
    m_services.keyhook.UnhookKeyboard();
    // The last burst of automatic logging is written before the program ends; should that fail,
    // Save As below is offered for it as for a response file.
    if (auto *tick = findChild<ExitTimerTick *>())
        tick->logBeforeClosing();
    // A cancelled Save As still closes. A write that failed does not: the user has just been told
    // why, and closing would throw the text away; the window stays for another try.
    if (g.isUnsaved() && !g.response_file.isEmpty() && saveResponseAs() == SaveOutcome::Failed) {
        if (g.options.mnuF12forPrint.isChecked())
            setPrintKey(true);
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace rz
