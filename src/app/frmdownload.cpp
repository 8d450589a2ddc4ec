// SPDX-License-Identifier: MIT

#include "app/frmdownload.h"

#include "app/twips.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace rz {

namespace {
// Design, in twips.
constexpr double kClientWidth = 5265;
// Client height of the design, in twips; the width above and this height fix the window's size.
constexpr double kClientHeight = 3270;
// Point size of the bold Arial state text.
constexpr double kStatePoints = 9.75;
// The progress bar takes whole steps: a thousand of them keep a tenth of a percent.
constexpr int kProgressSteps = 1000;
constexpr float kPercent = 100.0f;
} // namespace

frmDownload::frmDownload(DownloadWindowDesign design, QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::MSWindowsFixedSizeDialogHint),
      m_design(design)
{
    // The object name tells the two designs apart, for example when finding the window by name.
    setObjectName(design == DownloadWindowDesign::C51 ? QStringLiteral("frmDownloadC51")
                                                      : QStringLiteral("frmDownloadC161"));
    // Once a close goes through, the widget deletes itself, and every QPointer to it,
    // QtDownloadStatus's included, becomes null.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::NonModal);
    setFixedSize(twips::size(*this, kClientWidth, kClientHeight));

    Frame1 = new QGroupBox(this);
    twips::place(Frame1, 120, 360, 5055, 2055);
    stateLabel = new QLabel(QStringLiteral("Initalizing"), Frame1);
    twips::place(stateLabel, 240, 480, 4575, 495);
    QFont stateFont(QStringLiteral("Arial"));
    stateFont.setPointSizeF(kStatePoints);
    stateFont.setBold(true);
    stateLabel->setFont(stateFont);
    // Plain text, so a state text that looks like markup is shown as it stands.
    stateLabel->setTextFormat(Qt::PlainText);
    stateLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ProgressBar1 = new QProgressBar(Frame1);
    // In the C161 design, the progress bar sits 120 twips lower.
    twips::place(ProgressBar1, 240, design == DownloadWindowDesign::C51 ? 1320 : 1440, 4575, 375);
    ProgressBar1->setRange(0, kProgressSteps);
    ProgressBar1->setValue(0);
    cmdCtrlButton = new QPushButton(QStringLiteral("OK"), this);
    twips::place(cmdCtrlButton, 2040, 2520, 1215, 495);
    connect(cmdCtrlButton, &QPushButton::clicked, this, &frmDownload::buttonPressed);
}

void frmDownload::setStateText(const QString &text)
{
    m_stateText = text;
    QString shown = text;
    // Only the shown text gets plain line breaks; stateText() still returns the text with CR LF.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    stateLabel->setText(shown);
}

void frmDownload::setProgress(float percent)
{
    m_progress = percent;
    // The percentage is scaled to steps and clamped: 12.34 gives 123.4, shown as 123; 120 gives
    // 1200, clamped to 1000; a negative percentage gives 0.
    ProgressBar1->setValue(qBound(0, qRound(percent / kPercent * kProgressSteps), kProgressSteps));
}

void frmDownload::closeByProgram()
{
    // The flag is set first so that closeEvent lets this close through.
    m_closing = true;
    close();
}

void frmDownload::closeEvent(QCloseEvent *event)
{
    // No close box: the window manager's close and Alt+F4 are not the button.
    if (!m_closing) {
        // An ignored close event keeps the window open.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void frmDownload::keyPressEvent(QKeyEvent *event)
{
    // Escape does not close it either.
    if (event->key() == Qt::Key_Escape) {
        // Accepted, so the key is not passed on to the parent widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmDownload::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // Only the C51 design pins itself, and only while visible, so a move made before showing, like
    // load's centring, is not held against it.
    if (m_design != DownloadWindowDesign::C51 || !isVisible())
        return;
    // The user cannot move frmDownloadC51: it goes back where it was placed.
    if (!m_placedKnown) {
        // The first move seen while visible fixes the place the window returns to.
        m_placed = pos();
        m_placedKnown = true;
    } else if (pos() != m_placed) {
        // Moving back raises another move event, which then finds pos() equal to m_placed and
        // stops.
        move(m_placed);
    }
}

QtDownloadStatus::QtDownloadStatus(DownloadWindowDesign design, QWidget *mainWindow)
    : m_design(design), m_mainWindow(mainWindow)
{
}

QtDownloadStatus::~QtDownloadStatus()
{
    // When the window is already gone, the pointer is null and the delete does nothing.
    delete m_window.data();
}

bool QtDownloadStatus::load()
{
    // Only one window at a time: loading while one exists returns false and leaves that window as
    // it is.
    if (m_window)
        return false;
    m_window = new frmDownload(m_design, m_mainWindow);
    // Centred over the main window's outer frame.
    if (m_mainWindow) {
        // The outer frames are centred on each other, so the title bars count on both sides.
        const QRect outer = m_mainWindow->frameGeometry();
        const QSize own = m_window->frameSize();
        m_window->move(outer.left() + (outer.width() - own.width()) / 2,
                       outer.top() + (outer.height() - own.height()) / 2);
    }
    m_window->setWindowTitle(QStringLiteral("Download Status"));
    m_window->cmdCtrlButton->setText(QStringLiteral("Cancel"));
    m_window->cmdCtrlButton->setEnabled(true);
    m_window->setProgress(0);
    // The window is the connection's context, so the connection goes away with the window; the
    // window is closed before onButtonPressed runs.
    QObject::connect(m_window, &frmDownload::buttonPressed, m_window, [this] {
        buttonAction();
        if (onButtonPressed)
            onButtonPressed();
    });
    return true;
}

void QtDownloadStatus::show()
{
    // Showing does nothing when no window is loaded or it is already visible; raise brings it in
    // front of the main window.
    if (!m_window || m_window->isVisible())
        return;
    m_window->show();
    m_window->raise();
}

void QtDownloadStatus::setCaption(const QString &caption)
{
    if (m_window)
        m_window->setWindowTitle(caption);
}

void QtDownloadStatus::setStateText(const QString &text)
{
    if (m_window)
        m_window->setStateText(text);
}

void QtDownloadStatus::setProgress(float percent)
{
    if (m_window)
        m_window->setProgress(percent);
}

void QtDownloadStatus::setButtonCaption(const QString &caption)
{
    if (m_window)
        m_window->cmdCtrlButton->setText(caption);
}

void QtDownloadStatus::setButtonEnabled(bool enabled)
{
    if (m_window)
        m_window->cmdCtrlButton->setEnabled(enabled);
}

void QtDownloadStatus::close()
{
    // Unloaded at once; the window itself goes from the event loop.
    if (frmDownload *window = m_window) {
        // The pointer is cleared before the close, so isLoaded() is false and later setters reach
        // nothing, even while the widget still exists.
        m_window.clear();
        window->closeByProgram();
    }
}

void QtDownloadStatus::buttonAction()
{
    // The downloads hold no file open: the program file was read whole before they began.
    close();
}

} // namespace rz
