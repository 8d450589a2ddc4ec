// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <QtGlobal>

namespace rz {

// The toolkit's own messages that tell a user nothing ("This plugin does not support raise()"
// from the offscreen platform of a run without a display, "QStandardPaths: XDG_RUNTIME_DIR not
// set, ..." on a machine without a runtime folder) go to the debug channel rerezer.toolkit
// (QT_LOGGING_RULES="rerezer.toolkit.debug=true" shows them) instead of the error channel, which
// a script reads for the program's own lines. Every other message goes where it went before.
// Installed once in main, before the application object is made.
void keepToolkitChatterOffStderr();

// Whether a message of this type is such chatter.
bool isToolkitChatter(QtMsgType type, const QString &message);

} // namespace rz
