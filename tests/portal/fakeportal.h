// SPDX-License-Identifier: MIT

#pragma once

// A desktop portal of the test's own on the session bus (a private one, from dbus-run-session):
// it takes the program's RemoteDesktop and GlobalShortcuts requests, answers each call at once
// with its Request's handle as the real portal does, and leaves the Response to the test, which
// gives it when it likes: a desktop that is slow, or whose user has not answered yet.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace rz::test {

class FakePortal : public QDBusVirtualObject
{
    Q_OBJECT
public:
    // A request the program made and the portal has not answered.
    struct Question
    {
        QString interface; // "org.freedesktop.portal.GlobalShortcuts", ...
        QString method;    // "CreateSession", ...
        QString requestPath;
    };

    explicit FakePortal(QDBusConnection bus);
    ~FakePortal() override;

    // Takes the portal's name and object; false with the bus's reason otherwise.
    bool start(QString *error);

    // The questions still unanswered, in the order they came.
    const QList<Question> &questions() const { return m_questions; }
    bool has(const QString &interface, const QString &method) const;
    // Answers the open question interface.method with the Response code (0 granted, 1 cancelled,
    // 2 ended otherwise) and results; false when there is none.
    bool answer(const QString &interface, const QString &method, uint code,
                const QVariantMap &results = {});

    // The sessions' object paths given, one a session.
    QString sessionPath(const QString &token) const;

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;
    QString introspect(const QString &path) const override;

private:
    QDBusConnection m_bus;
    QList<Question> m_questions;
};

} // namespace rz::test
