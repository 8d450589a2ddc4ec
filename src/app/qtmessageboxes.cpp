// SPDX-License-Identifier: MIT

#include "app/qtmessageboxes.h"

#include "app/runwhenshown.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>

namespace rz {

namespace {
// An icon value that no case matches gives no icon.
QMessageBox::Icon toQt(MessageBoxes::Icon icon)
{
    switch (icon) {
    case MessageBoxes::Icon::None:
        return QMessageBox::NoIcon;
    case MessageBoxes::Icon::Information:
        return QMessageBox::Information;
    case MessageBoxes::Icon::Warning:
        return QMessageBox::Warning;
    case MessageBoxes::Icon::Critical:
        return QMessageBox::Critical;
    case MessageBoxes::Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// A buttons value that no case matches gives an Ok button alone.
QMessageBox::StandardButtons toQt(MessageBoxes::Buttons buttons)
{
    switch (buttons) {
    case MessageBoxes::Buttons::Ok:
        return QMessageBox::Ok;
    case MessageBoxes::Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageBoxes::Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageBoxes::Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageBoxes::Buttons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    case MessageBoxes::Buttons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

// exec returns the standard button that ended the box; any code not listed, Ok among them, comes
// back as Ok.
MessageBoxes::Answer fromQt(int button)
{
    switch (button) {
    case QMessageBox::Cancel:
        return MessageBoxes::Answer::Cancel;
    case QMessageBox::Yes:
        return MessageBoxes::Answer::Yes;
    case QMessageBox::No:
        return MessageBoxes::Answer::No;
    case QMessageBox::Retry:
        return MessageBoxes::Answer::Retry;
    case QMessageBox::Abort:
        return MessageBoxes::Answer::Abort;
    case QMessageBox::Ignore:
        return MessageBoxes::Answer::Ignore;
    default:
        return MessageBoxes::Answer::Ok;
    }
}
} // namespace

MessageBoxes::Answer QtMessageBoxes::show(const QString &text, const QString &title, Icon icon,
                                          Buttons buttons)
{
    // An empty title becomes the application's name; exec runs the box modally and returns only
    // once it is closed.
    QMessageBox box(toQt(icon), title.isEmpty() ? QCoreApplication::applicationName() : title, text,
                    toQt(buttons), m_parent);
    return fromQt(box.exec());
}

void QtMessageBoxes::notify(const QString &text, const QString &title, Icon icon)
{
    const QString caption = title.isEmpty() ? QCoreApplication::applicationName() : title;
    // The QPointer lets the deferred open see whether the window was deleted meanwhile, and
    // hasParent tells a box that never had a parent, which opens anyway, from one whose window is
    // gone.
    QPointer<QWidget> parent = m_parent;
    const bool hasParent = m_parent != nullptr;
    const auto open = [=] {
        // The window may have closed before its turn came (an unattended run that has ended).
        if (hasParent && (!parent || !parent->isVisible()))
            return;
        // The box lives on the heap, is deleted on close and is non-modal, so show returns at once
        // and notify never waits for an answer.
        auto *box = new QMessageBox(toQt(icon), caption, text, QMessageBox::Ok, parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    };
    // When the window exists but is hidden, the open is handed to a RunWhenShown made on the
    // window; the check inside open covers a window that has closed by then.
    if (m_parent && !m_parent->isVisible())
        new RunWhenShown(m_parent, open);
    else
        open();
}

} // namespace rz
