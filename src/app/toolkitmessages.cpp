// SPDX-License-Identifier: MIT

#include "app/toolkitmessages.h"

#include <QLoggingCategory>
#include <atomic>

namespace rz {

namespace {
Q_LOGGING_CATEGORY(lcToolkitChatter, "rerezer.toolkit", QtWarningMsg)

// How the toolkit's messages start when they say nothing a user can act on.
const char *const kChatter[] = {
    // A window operation the platform does not have (the offscreen platform has few).
    "This plugin does not support ",
    // The runtime folder is made in /tmp instead; nothing of ours lives there.
    "QStandardPaths: XDG_RUNTIME_DIR not set",
};

// The handler the toolkit had before. Its hook takes a plain function with no room for data of
// ours: the handler it replaced is kept here, set once in main before any thread starts.
std::atomic<QtMessageHandler> g_previousHandler{nullptr};

void filterMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QtMessageHandler previous = g_previousHandler.load();
    if (!previous)
        return;
    if (!isToolkitChatter(type, message)) {
        previous(type, context, message);
        return;
    }
    if (!lcToolkitChatter().isDebugEnabled())
        return;
    const QMessageLogContext debug(context.file, context.line, context.function,
                                   lcToolkitChatter().categoryName());
    previous(QtDebugMsg, debug, message);
}
} // namespace

bool isToolkitChatter(QtMsgType type, const QString &message)
{
    if (type != QtWarningMsg && type != QtInfoMsg && type != QtDebugMsg)
        return false;
    for (const char *start : kChatter)
        if (message.startsWith(QLatin1String(start)))
            return true;
    return false;
}

void keepToolkitChatterOffStderr()
{
    if (g_previousHandler.load())
        return;
    g_previousHandler.store(qInstallMessageHandler(filterMessage));
}

} // namespace rz
