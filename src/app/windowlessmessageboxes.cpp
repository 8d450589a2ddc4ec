// SPDX-License-Identifier: MIT

#include "app/windowlessmessageboxes.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QtDebug>

namespace rz {

namespace {
const QString kPrefix = QStringLiteral("Rerezer: ");

// An answer value outside the enum gives an empty name.
QString answerName(MessageBoxes::Answer answer)
{
    switch (answer) {
    case MessageBoxes::Answer::Ok:
        return QStringLiteral("OK");
    case MessageBoxes::Answer::Cancel:
        return QStringLiteral("Cancel");
    case MessageBoxes::Answer::Yes:
        return QStringLiteral("Yes");
    case MessageBoxes::Answer::No:
        return QStringLiteral("No");
    case MessageBoxes::Answer::Retry:
        return QStringLiteral("Retry");
    case MessageBoxes::Answer::Abort:
        return QStringLiteral("Abort");
    case MessageBoxes::Answer::Ignore:
        return QStringLiteral("Ignore");
    }
    return QString();
}
} // namespace

// Only these two platform names count as nobody; any other platform is taken to have a user who
// can answer.
bool WindowlessMessageBoxes::nobodyToAnswer()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// Picks the answer that commits nothing. YesNo gives No, the three sets with Cancel give Cancel,
// and AbortRetryIgnore gives Abort. A value outside the enum falls through to Cancel.
MessageBoxes::Answer WindowlessMessageBoxes::safeAnswer(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
    case Buttons::RetryCancel:
        return Answer::Cancel;
    case Buttons::AbortRetryIgnore:
        return Answer::Abort;
    }
    return Answer::Cancel;
}

QString WindowlessMessageBoxes::line(const QString &text, const QString &title, Buttons buttons)
{
    // The box's lines, blank ones left out, side by side.
    QStringList parts;
    // CR LF is tried before a lone CR or LF, so a pair counts as one break. Whitespace-only pieces
    // are dropped and the rest are trimmed: "Port lost.\r\n\r\n  Retry?" becomes "Port lost.
    // Retry?".
    for (const QString &piece : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        if (!piece.trimmed().isEmpty())
            parts.append(piece.trimmed());
    QString result = kPrefix;
    // A title equal to the program's name would only repeat the prefix, so it is left out.
    if (!title.isEmpty() && title != QLatin1String("Rerezer"))
        result += title + QStringLiteral(": ");
    result += parts.join(QLatin1Char(' '));
    // A box that offers only OK gets no note, since its one answer is the one taken.
    if (buttons != Buttons::Ok)
        result += QStringLiteral(" [%1: nobody can answer without a display]")
                      .arg(answerName(safeAnswer(buttons)));
    return result;
}

MessageBoxes::Answer WindowlessMessageBoxes::show(const QString &text, const QString &title, Icon,
                                                  Buttons buttons)
{
    qWarning().noquote() << line(text, title, buttons);
    return safeAnswer(buttons);
}

void WindowlessMessageBoxes::notify(const QString &, const QString &, Icon) {}

} // namespace rz
