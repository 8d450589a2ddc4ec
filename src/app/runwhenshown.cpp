// SPDX-License-Identifier: MIT

#include "app/runwhenshown.h"

#include <QEvent>
#include <QWidget>

namespace rz {

// The window is the parent, so this object is deleted with the window if it is never shown.
RunWhenShown::RunWhenShown(QWidget *window, std::function<void()> step)
    : QObject(window), m_window(window), m_step(std::move(step))
{
    window->installEventFilter(this);
}

bool RunWhenShown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Show) {
        m_window->removeEventFilter(this);
        // Queued, the step runs after the show has finished; removing the filter first keeps a
        // second Show from queuing it again.
        QMetaObject::invokeMethod(m_window, m_step, Qt::QueuedConnection);
        deleteLater();
    }
    return false;
}

} // namespace rz
