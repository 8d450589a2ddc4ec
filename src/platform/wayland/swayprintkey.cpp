// SPDX-License-Identifier: MIT

#include "platform/wayland/swayprintkey.h"

#include "platform/wayland/swaybindings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

namespace rz::wayland {

namespace {
// sway's IPC message types (i3's numbering) and the binding event's type (high bit set).
constexpr quint32 kRunCommand = 0;
constexpr quint32 kSubscribe = 2;
constexpr quint32 kGetConfig = 9;
constexpr quint32 kBindingEvent = 0x80000005;
// sway answers at once; a socket that says nothing in this time is not sway's.
constexpr int kAnswerMs = 2000;

std::unique_ptr<QLocalSocket> connectTo(const QString &path)
{
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(path);
    if (!socket->waitForConnected(kAnswerMs))
        return nullptr;
    return socket;
}

// Reads one whole message from a socket, waiting a little for it.
bool readMessage(QLocalSocket &socket, QByteArray &buffer, quint32 *type, QByteArray *payload)
{
    while (!takeSwayIpcMessage(buffer, type, payload)) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(kAnswerMs))
            return false;
        buffer.append(socket.readAll());
    }
    return true;
}
} // namespace

SwayPrintKeyCatcher::SwayPrintKeyCatcher(const QString &socketPath) : m_socketPath(socketPath) {}

SwayPrintKeyCatcher::~SwayPrintKeyCatcher()
{
    remove();
}

bool SwayPrintKeyCatcher::answers(const QString &socketPath)
{
    const auto socket = connectTo(socketPath);
    if (!socket)
        return false;
    socket->write(swayIpcMessage(kGetConfig, {}));
    QByteArray buffer;
    quint32 type = 0;
    QByteArray payload;
    return readMessage(*socket, buffer, &type, &payload) && type == kGetConfig;
}

QByteArray SwayPrintKeyCatcher::request(quint32 type, const QByteArray &payload)
{
    if (!m_commands || m_commands->state() != QLocalSocket::ConnectedState)
        m_commands = connectTo(m_socketPath);
    if (!m_commands) {
        m_reason = QStringLiteral("sway does not answer on its socket %1.").arg(m_socketPath);
        return {};
    }
    m_commands->write(swayIpcMessage(type, payload));
    QByteArray buffer;
    quint32 answerType = 0;
    QByteArray answer;
    if (!readMessage(*m_commands, buffer, &answerType, &answer) || answerType != type) {
        m_reason = QStringLiteral("sway did not answer on its socket %1.").arg(m_socketPath);
        m_commands.reset();
        return {};
    }
    return answer;
}

bool SwayPrintKeyCatcher::commandsSucceeded(const QByteArray &answer)
{
    const QJsonArray results = QJsonDocument::fromJson(answer).array();
    if (results.isEmpty()) {
        m_reason = QStringLiteral("sway gave no answer to the key bindings.");
        return false;
    }
    for (const auto &result : results) {
        const QJsonObject object = result.toObject();
        if (!object.value(QStringLiteral("success")).toBool()) {
            m_reason = QStringLiteral("sway refused the key binding: %1")
                           .arg(object.value(QStringLiteral("error")).toString());
            return false;
        }
    }
    return true;
}

PrintKeyCatcher::Result SwayPrintKeyCatcher::install(std::function<void()> onKeyDown)
{
    remove();
    m_onKeyDown = std::move(onKeyDown);
    const QByteArray config = request(kGetConfig, {});
    if (config.isEmpty())
        return Result::Failed;
    // A binding of ours would silently replace the user's own.
    const QString text =
        QJsonDocument::fromJson(config).object().value(QStringLiteral("config")).toString();
    if (swayConfigBindsF12(text)) {
        m_reason = QStringLiteral("sway's configuration binds F12 already.");
        return Result::Taken;
    }
    m_events = connectTo(m_socketPath);
    if (!m_events) {
        m_reason = QStringLiteral("sway does not answer on its socket %1.").arg(m_socketPath);
        return Result::Failed;
    }
    m_events->write(swayIpcMessage(kSubscribe, QByteArrayLiteral("[\"binding\"]")));
    quint32 type = 0;
    QByteArray answer;
    if (!readMessage(*m_events, m_eventBuffer, &type, &answer) || type != kSubscribe ||
        !QJsonDocument::fromJson(answer).object().value(QStringLiteral("success")).toBool()) {
        m_reason = QStringLiteral("sway does not report its key bindings.");
        m_events.reset();
        return Result::Failed;
    }
    QObject::connect(m_events.get(), &QLocalSocket::readyRead, m_events.get(),
                     [this] { onEvents(); });
    const QByteArray bound = request(kRunCommand, swayBindCommands().toUtf8());
    m_bound = true; // whatever part of them sway took goes again at remove()
    if (bound.isEmpty() || !commandsSucceeded(bound)) {
        remove();
        return Result::Failed;
    }
    return Result::Installed;
}

void SwayPrintKeyCatcher::onEvents()
{
    m_eventBuffer.append(m_events->readAll());
    quint32 type = 0;
    QByteArray payload;
    while (takeSwayIpcMessage(m_eventBuffer, &type, &payload)) {
        if (type != kBindingEvent)
            continue;
        const QJsonObject binding =
            QJsonDocument::fromJson(payload).object().value(QStringLiteral("binding")).toObject();
        if (binding.value(QStringLiteral("command")).toString() == swayPrintCommand() &&
            m_onKeyDown)
            m_onKeyDown();
        // The handler may have removed the grab.
        if (!m_events)
            return;
    }
}

void SwayPrintKeyCatcher::remove()
{
    if (m_events) {
        m_events->disconnect();
        m_events->abort();
        // Deleted once its signal handling is over: remove() may run inside it.
        m_events.release()->deleteLater();
    }
    m_eventBuffer.clear();
    if (m_bound) {
        m_bound = false;
        request(kRunCommand, swayUnbindCommands().toUtf8());
    }
}

QString SwayPrintKeyCatcher::reason() const
{
    return m_reason;
}

} // namespace rz::wayland
