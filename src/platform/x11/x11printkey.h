// SPDX-License-Identifier: MIT

#pragma once

#include "platform/printkeycatcher.h"
#include "platform/x11/x11connection.h"

#include <QVector>
#include <memory>

namespace rz::x11 {

// Catches F12 through passive grabs on the root window, one for every combination of
// modifiers, so the key reaches no other application whatever is held or locked.
class PrintKeyCatcherX11 : public PrintKeyCatcher
{
public:
    PrintKeyCatcherX11();
    ~PrintKeyCatcherX11() override;

    Result install(std::function<void()> onKeyDown) override;
    void remove() override;
    QString reason() const override;

private:
    void onEvent(_XEvent &event);
    // The keys that give F12 in the layout in force.
    QVector<unsigned> printKeycodes() const;
    // The modifiers that Alt sets.
    unsigned altMask() const;
    Result grab();
    void ungrab();

    std::unique_ptr<Connection> m_connection;
    QString m_reason;
    int m_xkbEventBase = -1;
    std::function<void()> m_onKeyDown;
    QVector<unsigned> m_keycodes; // grabbed
    unsigned m_altMask = 0;
    bool m_installed = false;
};

} // namespace rz::x11
