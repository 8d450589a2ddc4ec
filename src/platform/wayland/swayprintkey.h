// SPDX-License-Identifier: MIT

#pragma once

#include "platform/printkeycatcher.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QLocalSocket;

namespace rz::wayland {

// Catches F12 through sway's own key bindings, over its IPC socket ($SWAYSOCK): F12 with each
// combination of modifiers but Alt is bound to a command that does nothing, which keeps the key
// from every application, and the binding events tell us of each press. The bindings go when
// the grab is removed.
class SwayPrintKeyCatcher : public PrintKeyCatcher
{
public:
    explicit SwayPrintKeyCatcher(const QString &socketPath);
    ~SwayPrintKeyCatcher() override;

    // Whether sway answers on the socket at all.
    static bool answers(const QString &socketPath);

    Result install(std::function<void()> onKeyDown) override;
    void remove() override;
    QString reason() const override;

private:
    // One request on the command connection and its answer; empty with m_reason set on failure.
    QByteArray request(quint32 type, const QByteArray &payload);
    bool commandsSucceeded(const QByteArray &answer);
    void onEvents();

    QString m_socketPath;
    std::unique_ptr<QLocalSocket> m_commands;
    std::unique_ptr<QLocalSocket> m_events;
    QByteArray m_eventBuffer;
    std::function<void()> m_onKeyDown;
    bool m_bound = false;
    QString m_reason;
};

} // namespace rz::wayland
