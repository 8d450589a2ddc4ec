// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace rz {

// Runs a step once, from the event loop, as soon as a window is shown. A child of the window; it
// deletes itself once the step is queued, so a guarded pointer to it tells whether one is pending.
class RunWhenShown : public QObject
{
public:
    RunWhenShown(QWidget *window, std::function<void()> step);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    std::function<void()> m_step;
};

} // namespace rz
