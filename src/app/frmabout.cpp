// SPDX-License-Identifier: MIT

#include "app/frmabout.h"

#include "app/twips.h"
#include "core/application.h"
#include "platform/versioninfo.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVersionNumber>

namespace rz {

namespace {
// Client size of the About box's design, in twips, which twips::size turns into pixels for this
// dialog.
constexpr double kClientWidth = 7080;
constexpr double kClientHeight = 3840;
constexpr double kFontPoints = 8.25;
constexpr double kTitlePoints = 13.5;
// Width and height, in pixels, of the pixmap taken from the icon.
constexpr int kIconPixels = 32;
// The platform note below the OK button: its place and the height the box grows by.
constexpr double kNoteTop = 3720;
constexpr double kNoteHeight = 900;
} // namespace

frmAbout::frmAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    // The dialog font applies to every child that sets no font of its own; only the title label
    // sets its own.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(kFontPoints);
    setFont(font);
    setWindowTitle(QStringLiteral("About ") + kApplication);
    // The size is fixed here for the plain box; setPlatformNote sets it again when a note is given
    // or taken away.
    setFixedSize(twips::size(*this, kClientWidth, kClientHeight));

    Frame1 = new QGroupBox(this);
    twips::place(Frame1, 360, 120, 6375, 1092);

    Image1 = new QLabel(Frame1);
    twips::place(Image1, 240, 360, 480, 480);
    // When windowIcon() is null, the style's standard computer icon stands in, so the image box
    // still shows a picture.
    const QIcon icon =
        windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon) : windowIcon();
    Image1->setPixmap(icon.pixmap(kIconPixels, kIconPixels));
    Image1->setAlignment(Qt::AlignCenter);

    lblTitle = new QLabel(kApplication, Frame1);
    twips::place(lblTitle, 960, 360, 5295, 480);
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPointSizeF(kTitlePoints);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblTitle->setAlignment(Qt::AlignCenter);

    // These labels are children of the dialog, not of Frame1, so their twip places are measured
    // from the dialog's client area.
    const auto centredLabel = [this](const QString &text) {
        auto *label = new QLabel(text, this);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
        return label;
    };
    lblVersion = centredLabel(versionText(QStringLiteral(REREZER_VERSION)));
    twips::place(lblVersion, 2520, 1440, 1935, 225);
    // The comments and legal notice of the program's version information where the system keeps
    // one with the program (Windows); the same texts from the build elsewhere.
    lblDescription = centredLabel(programVersionInfo(QStringLiteral("Comments"))
                                      .value_or(QStringLiteral(REREZER_DESCRIPTION)));
    twips::place(lblDescription, 1620, 1800, 3735, 495);
    lblCopyright = centredLabel(programVersionInfo(QStringLiteral("LegalCopyright"))
                                    .value_or(QStringLiteral(REREZER_COPYRIGHT)));
    twips::place(lblCopyright, 1260, 2400, 4455, 495);

    // Default and cancel button: Enter presses it, and Esc rejects the dialog, which also closes.
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    twips::place(cmdOK, 2730, 3120, 1500, 465);
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    lblPlatform = centredLabel(QString());
    // The note's place begins at 3720 twips and reaches 4620, past the 3840-twip design height, so
    // it only fits once setPlatformNote grows the box.
    twips::place(lblPlatform, 360, kNoteTop, 6375, kNoteHeight);
    lblPlatform->hide();

    // Centred on the screen's full geometry. For example, a 472-pixel-wide box on a 1920-pixel
    // screen goes to x = (1920 - 472) / 2 = 724.
    if (const QScreen *s = screen()) {
        const QRect area = s->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void frmAbout::setPlatformNote(const QString &note)
{
    lblPlatform->setText(note);
    lblPlatform->setVisible(!note.isEmpty());
    // With a note, the height is 3720 + 900 + 120 = 4740 twips, which leaves a 120-twip margin
    // under the note; an empty note hides the label and restores 3840.
    const double height = note.isEmpty() ? kClientHeight : kNoteTop + kNoteHeight + 120;
    setFixedSize(twips::size(*this, kClientWidth, height));
}

QString frmAbout::versionText(const QString &version)
{
    // Missing or unreadable parts count as 0: "3.4" gives "Version 3.4.0", and text with no
    // leading number gives "Version 0.0.0".
    const QVersionNumber number = QVersionNumber::fromString(version);
    return QStringLiteral("Version %1.%2.%3")
        .arg(number.majorVersion())
        .arg(number.minorVersion())
        .arg(number.microVersion());
}

} // namespace rz
