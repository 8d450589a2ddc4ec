// SPDX-License-Identifier: MIT

#include "app/frmmain.h"

#include "app/commandpane.h"
#include "app/framecaptions.h"
#include "app/frmdownload.h"
#include "app/mainmenus.h"
#include "app/responseframe.h"
#include "app/responseview.h"
#include "core/option.h"
#include "core/responselog.h"
#include "core/runstate.h"
#include "core/services.h"
#include "logfiles/exittimertick.h"
#include "logfiles/typinglog.h"
#include "logfiles/watchtrace.h"
#include "platform/printkey.h"
#include "serial/downloadsession.h"
#include "serial/line.h"
#include "serial/receivehandler.h"
#include "settings/settingsstore.h"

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
#include <QtDebug>
#include <cmath>

namespace rz {

namespace {
constexpr double kTwipsPerInch = 1440.0;
// Share of the screen the window takes at start, in each direction.
constexpr double kStartScreenShare = 0.7;

// Said on the error channel when a stop signal comes during a firmware download.
const QString kSignalDuringDownload =
    QStringLiteral("Rerezer: a firmware download is running; the program ends when it has ended. "
                   "The signal again stops the download now and leaves the balance in download "
                   "mode.");
// A program ended by a signal reports 128 and the signal's number, as the shells do.
constexpr int kExitSignalBase = 128;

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
    : QMainWindow(parent), m_services(services), m_line(services.line), m_log(services.log),
      m_options(services.options), m_session(services.session), m_run(services.run),
      m_boxes(services.services.boxes), m_receiveHandler(services.receiveHandler),
      m_captions(services.captions), m_store(services.store)
{
    setWindowTitle(QStringLiteral("Rerezer"));
    setFont(namedFont(QStringLiteral("Arial"), 9.75));
    setAcceptDrops(true);
    buildControls();

    connect(&m_captions, &FrameCaptions::captionsChanged, this, &frmMain::onCaptionsChanged);
    m_captions.follow(services.files);
    connect(&m_log.watch(), &ResponseText::appended, this, &frmMain::onWatchAppended);
    connect(&m_log.watch(), &ResponseText::reset, this, [this] { watchEdit->clear(); });
    // The user's edit of the response pane is unsaved until the next write.
    connect(&m_log.response(), &ResponseText::edited, this, [this] { m_log.markEdited(); });
    connect(&services.watch, &WatchTrace::timeTextChanged, timeLabel, &QLabel::setText);
    m_receiveHandler.connectPort();
    new TypingLog(m_run, m_receiveHandler, m_store, this);
    m_frmDownloadC51 = std::make_unique<QtDownloadStatus>(DownloadWindowDesign::C51, this);
    m_frmDownloadC161 = std::make_unique<QtDownloadStatus>(DownloadWindowDesign::C161, this);
}

frmMain::~frmMain() = default;

void frmMain::buildControls()
{
    m_client = new QWidget(this);
    setCentralWidget(m_client);
    m_client->installEventFilter(this);

    commandFrame = new QGroupBox(QStringLiteral("Command"), m_client);
    commandEdit = new QPlainTextEdit(commandFrame);
    commandEdit->setFont(namedFont(QStringLiteral("Courier"), 9.75, true));
    commandEdit->setToolTip(QStringLiteral("Enter remote command for balance"));
    commandEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    commandEdit->viewport()->setCursor(Qt::IBeamCursor);
    commandEdit->setObjectName(QStringLiteral("commandEdit"));
    new CommandPane(m_line, m_options, m_session, m_boxes, m_captions,
                    commandEdit); // owned by the pane
    // Files dropped on the command pane are handled as on the window.
    commandEdit->viewport()->installEventFilter(this);

    responseFrame = new ResponseFrame(QStringLiteral("Response"), m_client);
    responseView = new ResponseView(m_log.response(), responseFrame);
    responseView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    responseView->setObjectName(QStringLiteral("responseView"));

    watchFrame = new QGroupBox(QStringLiteral("Watch (Hex)"), m_client);
    watchEdit = new QPlainTextEdit(watchFrame);
    watchEdit->setReadOnly(true);
    watchEdit->setFont(namedFont(QStringLiteral("Fixedsys"), 9, true));
    watchEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    watchFrame->hide();

    stateLabel = new QLabel(m_client);
    stateLabel->setFrameStyle(QFrame::Box | QFrame::Plain);
    stateLabel->hide();
    timeLabel = new QLabel(m_client);
    timeLabel->setFrameStyle(QFrame::Box | QFrame::Plain);
    timeLabel->hide();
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
    place(commandFrame, m_layout.commandFrame);
    place(commandEdit, m_layout.commandEdit);
    place(responseFrame, m_layout.responseFrame);
    place(responseView, m_layout.responseView);
    place(watchFrame, m_layout.watchFrame);
    place(watchEdit, m_layout.watchEdit);
    place(stateLabel, m_layout.stateLabel);
    place(timeLabel, m_layout.timeLabel);
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_client && event->type() == QEvent::Resize) {
        const double twipsPerPx = kTwipsPerInch / logicalDpiX();
        const QSize size = static_cast<QResizeEvent *>(event)->size();
        m_layout.resize(size.width() * twipsPerPx, size.height() * twipsPerPx);
        applyLayout();
    }
    if (commandEdit && watched == commandEdit->viewport() && handleDrop(event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::prepareForStart()
{
    // Design client size first, so that the first resize stretches the design layout.
    m_layout.remember(MainLayout::kDesignClientWidth, MainLayout::kDesignClientHeight);
    m_bootcode.file =
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + "/Bootcode.cod");
    m_bootcode.folders = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);

    if (const QScreen *s = screen()) {
        const QRect screenRect = s->geometry();
        const QSize size(static_cast<int>(screenRect.width() * kStartScreenShare),
                         static_cast<int>(screenRect.height() * kStartScreenShare));
        resize(size);
        move(screenRect.x() + (screenRect.width() - size.width()) / 2,
             screenRect.y() + (screenRect.height() - size.height()) / 2);
    }
    stateLabel->setText(QStringLiteral("No file loaded"));
}

void frmMain::onCaptionsChanged()
{
    commandFrame->setTitle(m_captions.frameOutputCaption());
    responseFrame->setTitle(m_captions.frameInputCaption());
}

void frmMain::onWatchAppended(qsizetype from)
{
    watchEdit->moveCursor(QTextCursor::End);
    watchEdit->insertPlainText(QString::fromLatin1(m_log.watch().bytes().mid(from)));
    watchEdit->moveCursor(QTextCursor::End);
}

void frmMain::endOnSignal(int signal)
{
    if (m_endedBySignal)
        return;
    if (m_session.isRunning()) {
        if (!m_signalWaitsForDownload) {
            m_signalWaitsForDownload = true;
            qWarning().noquote() << kSignalDuringDownload;
            connect(
                &m_session, &DownloadSession::ended, this, [this, signal] { endOnSignal(signal); },
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
            return;
        }
        // The second signal: the download stops at its next step and puts the line back.
        m_session.requestCancel();
    }
    m_endedBySignal = true;
    m_line.setEnding(true);
    m_services.printKey.UnhookKeyboard();
    if (m_exitTimerTick)
        m_exitTimerTick->writeBeforeEnding();
    m_run.raiseExitStatus(kExitSignalBase + signal);
    // Ends the event loop, also from inside a wait or an open dialog; during start-up main sees
    // that the program is ending.
    QCoreApplication::exit(m_run.exitStatus());
}

void frmMain::closeEvent(QCloseEvent *event)
{
    if (!mayCloseDuringDownload()) {
        event->ignore();
        return;
    }
    m_services.printKey.UnhookKeyboard();
    // The last burst of automatic logging is written before the program ends; should that fail,
    // Save As below is offered for it as for a response file.
    if (m_exitTimerTick)
        m_exitTimerTick->logBeforeClosing();
    // A cancelled Save As still closes. A write that failed does not: the user has just been told
    // why, and closing would throw the text away; the window stays for another try.
    if (m_log.isUnsaved() && !m_log.responseFile().isEmpty() &&
        saveResponseAs() == SaveOutcome::Failed) {
        if (m_options.f12ForPrint.isChecked())
            m_menus->setPrintKey(true);
        event->ignore();
        return;
    }
    // Every wait for the line ends: a send held by flow control must not keep the program.
    m_line.setEnding(true);
    event->accept();
}

} // namespace rz
