#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace rz {

// Runs a step once, from the event loop, as soon as a window is shown. A child of the window,
// named so that a caller can tell whether one is pending.
class RunWhenShown : public QObject
{
public:
    RunWhenShown(QWidget *window, const QString &name, std::function<void()> step);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    std::function<void()> m_step;
};

} // namespace rz
