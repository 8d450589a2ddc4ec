// SPDX-License-Identifier: MIT

#pragma once

#include "core/clock.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <chrono>
#include <functional>

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace rz::wayland {

// The desktop portal's bus name, object and the interfaces we use.
inline const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString kPortalRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
inline const QString kPortalSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// One call of a portal method that answers through a Request object: the Request's path is
// predicted from our unique bus name and a fresh handle_token, its Response is subscribed to
// before the call goes out (the answer may come before the call's reply), and the handle the
// call returns is compared with the prediction. The call's own D-Bus error and a Response other
// than 0 both end the request with a reason. Nothing blocks: the answer comes through onDone on
// the event loop, once; whatever comes after that (or after the request is deleted) is dropped.
class PortalRequest : public QObject
{
    Q_OBJECT
public:
    // The Response codes of the portal's Request.
    enum class Outcome {
        Granted = 0,   // the desktop (or the user) agreed; results hold the answer
        Cancelled = 1, // the user said no (closed the dialog)
        Failed = 2,    // the desktop ended it otherwise, or the call failed (reason says why)
    };
    using Done = std::function<void(Outcome, const QVariantMap &results, const QString &reason)>;

    // Calls interface.method on the portal with arguments, then options (with handle_token
    // added) as the last argument.
    PortalRequest(const QDBusConnection &bus, const QString &interface, const QString &method,
                  const QVariantList &arguments, QVariantMap options, Done onDone,
                  QObject *parent = nullptr);
    // A request still waiting is cancelled.
    ~PortalRequest() override;
    PortalRequest(const PortalRequest &) = delete;
    PortalRequest &operator=(const PortalRequest &) = delete;

    bool finished() const { return m_finished; }
    // Gives up a request still waiting: it is closed at the portal (its dialog goes away), and
    // its answer, should one still come, is dropped. onDone is not called.
    void cancel();
    QString method() const { return m_method; }

    // A step that shows the user nothing gets a time limit: should its answer not have come
    // when the clock reaches it, the request is closed at the portal and ends as Failed with a
    // reason. A step that may open a dialog gets none: the user takes the time they like.
    void limitTime(Clock &clock, std::chrono::milliseconds limit);

    // The Request object path the portal gives a handle_token of ours.
    static QString predictedPath(const QDBusConnection &bus, const QString &token);

private slots:
    void onResponse(const QDBusMessage &message);

private:
    void onCallFinished(QDBusPendingCallWatcher *watcher);
    void watchPath(const QString &path);
    void unwatch();
    void finish(Outcome outcome, const QVariantMap &results, const QString &reason);
    void onTimeUp(std::chrono::milliseconds limit);
    void stopClock();

    QDBusConnection m_bus;
    QString m_method;
    QString m_path; // the Request whose Response we listen for
    Done m_onDone;
    bool m_finished = false;
    Clock *m_clock = nullptr;        // the time limit's clock, while one is set
    Clock::WakeUpId m_timeLimit = 0; // its wake-up
};

// A fresh token for handle_token and session_handle_token: unique among ours, and a valid element
// of an object path.
QString newHandleToken();

// A reason for a Response code other than Granted, naming what was asked.
QString describeOutcome(PortalRequest::Outcome outcome, const QString &what);

} // namespace rz::wayland
