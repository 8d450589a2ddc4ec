// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace rz::wayland {

// The print key's bindings in sway: F12 with each combination of the modifiers but Alt (Mod1),
// locks included, since sway matches a binding's modifiers exactly.
QStringList swayPrintKeyCombos();
// The commands that bind them all to a command that does nothing but show up in the binding
// events, and those that take them away again.
QString swayBindCommands();
QString swayUnbindCommands();
// The command our bindings run, as binding events report it.
QString swayPrintCommand();

// Whether sway's configuration text binds F12 already (in the default mode, with modifiers
// other than Alt): a binding of ours would replace the user's.
bool swayConfigBindsF12(const QString &config);

// The i3-ipc framing sway's socket speaks: "i3-ipc", the payload's length and the message type
// (both 32 bits, the machine's byte order), then the payload.
QByteArray swayIpcMessage(quint32 type, const QByteArray &payload);
// Takes one whole message off the front of buffer; false while it is not all there.
bool takeSwayIpcMessage(QByteArray &buffer, quint32 *type, QByteArray *payload);

} // namespace rz::wayland
