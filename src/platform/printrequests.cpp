// SPDX-License-Identifier: MIT

#include "platform/printrequests.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

namespace rz {

namespace {
// The request and the answers on the socket, one line each.
const QByteArray kRequest = QByteArrayLiteral("print\n");
const QByteArray kSent = QByteArrayLiteral("sent\n");
// A prefix only: the handler's reason and a newline follow it, e.g. "not sent: busy\n".
const QByteArray kNotSent = QByteArrayLiteral("not sent: ");
// A running instance answers at once; the print command itself may take a moment on a slow line.
constexpr int kConnectMs = 1000;
// Bounds each wait for more bytes in request(), not the whole answer.
constexpr int kAnswerMs = 10000;
} // namespace

QString PrintRequests::socketName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("rerezer-print-") + qEnvironmentVariable("USERNAME");
#else
    // An empty name from here makes both the constructor and request() give up before touching any
    // socket.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return QString();
    return QDir(runtime).filePath(QStringLiteral("rerezer-print"));
#endif
}

PrintRequests::PrintRequests(Handler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler))
{
    const QString name = socketName();
    if (name.isEmpty()) {
        m_reason = QStringLiteral("there is no runtime folder (XDG_RUNTIME_DIR is not set).");
        return;
    }
    m_server = new QLocalServer(this);
    // Restricts the socket to the user who runs the program.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        // A socket left behind by a program that ended without removing it, or a running one.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(kConnectMs)) {
            m_reason = QStringLiteral("another Rerezer answers \"rerezer --print\".");
            delete m_server;
            m_server = nullptr;
            return;
        }
        // Nothing answered, so the name is a socket file left behind; it is removed, and listening
        // is tried once more.
        QLocalServer::removeServer(name);
        if (!m_server->listen(name)) {
            // A second failure gives Qt's own error text as the reason.
            m_reason = m_server->errorString();
            delete m_server;
            m_server = nullptr;
            return;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &PrintRequests::onConnection);
}

PrintRequests::~PrintRequests()
{
    if (m_server)
        m_server->close(); // removes the socket file
}

bool PrintRequests::listening() const
{
    return m_server && m_server->isListening();
}

void PrintRequests::onConnection()
{
    // One newConnection may stand for several pending sockets, so all of them are taken.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // readyRead may bring part of a line. Nothing is consumed until a whole line is there;
            // a later readyRead tries again.
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine();
            // Taken before the handler runs, because the handler may process events, and the
            // socket may be disconnected and deleted during them.
            QPointer<QLocalSocket> alive(socket);
            // Only the exact line "print\n" runs the handler; any other line gets a refusal
            // without running it.
            const QString refused =
                line == kRequest ? m_handler() : QStringLiteral("unknown request");
            // Sending the print command handles events: the requester may be gone.
            if (!alive)
                return;
            // An empty reason means sent. Otherwise, e.g. reason "busy" goes out as "not sent:
            // busy\n".
            socket->write(refused.isEmpty() ? kSent : kNotSent + refused.toUtf8() + '\n');
            socket->disconnectFromServer();
        });
    }
}

bool PrintRequests::request(QString *message)
{
    const QString name = socketName();
    if (name.isEmpty()) {
        *message = QStringLiteral("no Rerezer is running (there is no runtime folder: "
                                  "XDG_RUNTIME_DIR is not set).");
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kConnectMs)) {
        *message = QStringLiteral("no Rerezer is running.");
        return false;
    }
    socket.write(kRequest);
    socket.flush();
    QByteArray answer;
    // Reads until a newline. On a timeout whatever has come is kept and the loop stops; a partial
    // line then matches neither answer and ends in "did not answer".
    while (!answer.endsWith('\n')) {
        if (!socket.waitForReadyRead(kAnswerMs)) {
            answer += socket.readAll();
            break;
        }
        answer += socket.readAll();
    }
    if (answer == kSent) {
        *message = QStringLiteral("the print command was sent.");
        return true;
    }
    // E.g. "not sent: busy\n" gives the message "the print command was not sent: busy".
    if (answer.startsWith(kNotSent)) {
        *message = QStringLiteral("the print command was not sent: ") +
                   QString::fromUtf8(answer.mid(kNotSent.size()).trimmed());
        return false;
    }
    *message = QStringLiteral("the running Rerezer did not answer.");
    return false;
}

} // namespace rz
