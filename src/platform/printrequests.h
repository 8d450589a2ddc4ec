// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

namespace rz {

// "rerezer --print": the running program (one per user) answers on a local socket in the
// user's runtime folder and sends the print command, as if F12 had been pressed. It is how a
// desktop that lets no program catch F12 (GNOME before 48) still gets it: the user binds the
// command to F12 in the desktop's keyboard settings.
class PrintRequests : public QObject
{
    Q_OBJECT
public:
    // What a request gets: empty when the print command went out, else why not.
    using Handler = std::function<QString()>;

    // Answers requests, unless another running instance answers them already.
    explicit PrintRequests(Handler handler, QObject *parent = nullptr);
    ~PrintRequests() override;

    bool listening() const;
    // Why requests are not answered here.
    QString reason() const { return m_reason; }

    // The requesting side: asks the running instance to print. True when it sent the print
    // command; message says what happened, in a line for the user.
    static bool request(QString *message);

    // The socket's path (a pipe's name on Windows); empty where there is no runtime folder.
    static QString socketName();

private:
    void onConnection();

    Handler m_handler;
    QLocalServer *m_server = nullptr;
    QString m_reason;
};

} // namespace rz
