// SPDX-License-Identifier: MIT

#pragma once

// What the portal tests and the portal benchmark share, inside a desktop session that
// portal-session.sh started: the target window and GNOME's own remote-desktop keyboard.
#include "support/testsupport.h"

#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <memory>

namespace rz::test {

// The desktop's dialog, the portal's start and the compositor on a busy 2-core machine.
constexpr int kDesktopMs = 60000;

// The target window: another program, native on Wayland, with the keyboard focus.
class Observer
{
public:
    ~Observer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000))
                m_process.kill();
            m_process.waitForFinished(1000);
        }
    }

    // program: the wlobserver executable, unless RZ_WLOBSERVER names another: portal-session.sh,
    // run as root, puts a copy where its test user may run it and names that.
    bool start(const QString &program)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine())
                lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
        });
        m_process.start(qEnvironmentVariable("RZ_WLOBSERVER", program),
                        {QStringLiteral("weights")});
        return m_process.waitForStarted() &&
               waitUntil([this] { return lines.contains(QStringLiteral("STATE:4")); }, kDesktopMs);
    }

    bool focused() const { return lastState() == QLatin1String("STATE:4"); }
    QString lastState() const
    {
        for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
            if (it->startsWith(QLatin1String("STATE:")))
                return *it;
        }
        return QString();
    }
    // The lines entered, in order.
    QStringList entered() const
    {
        QStringList result;
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("LINE:")))
                result.append(line.mid(5));
        }
        return result;
    }
    bool waitForEntered(qsizetype count)
    {
        return waitUntil([&] { return entered().size() >= count; }, 10000);
    }
    bool sawKey(const QString &prefix) const { return keyCount(prefix) > 0; }
    // How many key presses that begin with prefix reached the window.
    qsizetype keyCount(const QString &prefix) const
    {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const QString &l) { return l.startsWith(prefix); });
    }

    QStringList lines;
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};

// GNOME's own remote-desktop interface: a keyboard on the headless seat (which has none), and
// the hands of a user who answers the portal's dialog.
class MutterKeyboard
{
public:
    bool start(QString *error)
    {
        QDBusInterface rd(QStringLiteral("org.gnome.Mutter.RemoteDesktop"),
                          QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                          QStringLiteral("org.gnome.Mutter.RemoteDesktop"));
        const QDBusReply<QDBusObjectPath> session = rd.call(QStringLiteral("CreateSession"));
        if (!session.isValid()) {
            *error = session.error().message();
            return false;
        }
        m_session = std::make_unique<QDBusInterface>(
            QStringLiteral("org.gnome.Mutter.RemoteDesktop"), session.value().path(),
            QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"));
        const QDBusMessage started = m_session->call(QStringLiteral("Start"));
        if (started.type() == QDBusMessage::ErrorMessage) {
            *error = started.errorMessage();
            return false;
        }
        // Which dialog the portal shows: the one that may remember the answer comes with the
        // interface's version 2 (GNOME 48); GNOME 43's has version 1.
        QDBusInterface properties(QStringLiteral("org.freedesktop.portal.Desktop"),
                                  QStringLiteral("/org/freedesktop/portal/desktop"),
                                  QStringLiteral("org.freedesktop.DBus.Properties"));
        const QDBusReply<QDBusVariant> version =
            properties.call(QStringLiteral("Get"), QStringLiteral("org.freedesktop.portal.RemoteDesktop"),
                            QStringLiteral("version"));
        if (!version.isValid()) {
            *error = QStringLiteral("the portal's RemoteDesktop version: ") +
                     version.error().message();
            return false;
        }
        m_remembers = version.value().variant().toUInt() >= 2;
        // Mutter 48 drops the first key of a new remote-desktop keyboard (a key pressed into a
        // window came out from the second on): a harmless one goes first, before any window.
        tap(kLeftShift);
        return true;
    }
    // The dialog offers to remember the answer (GNOME 48).
    bool dialogRemembers() const { return m_remembers; }
    // evdev key codes, pressed or released.
    void key(uint code, bool pressed)
    {
        m_session->call(QStringLiteral("NotifyKeyboardKeycode"), code, pressed);
        QTest::qWait(50);
    }
    void tap(uint code)
    {
        key(code, true);
        key(code, false);
    }
    void altTap(uint code)
    {
        key(kLeftAlt, true);
        tap(code);
        key(kLeftAlt, false);
    }
    // "Allow remote interaction" on, "Remember this selection" on only where asked for, then
    // Share. GNOME 43: Tab to the switch, Space, Alt+S. GNOME 48's dialog has mnemonics for all
    // three, which do not depend on where the focus is: Alt+I, Alt+R, Alt+S. Its checkbox comes
    // checked for a session asked for until revoked (persist_mode 2, which Rerezer asks for on
    // interface version 2): Alt+R unchecks it, where the answer is not to be remembered.
    void acceptDialog(bool remember = false)
    {
        if (!m_remembers) {
            tap(kTab);
            tap(kSpace);
        } else {
            altTap(kI);
            if (!remember)
                altTap(kR);
        }
        altTap(kS);
    }
    void cancelDialog()
    {
        tap(kEscape);
    }
    // F10, which no window of the test session binds, into whatever has the focus.
    void tapF10() { tap(kF10); }

private:
    static constexpr uint kEscape = 1, kTab = 15, kI = 23, kS = 31, kR = 19, kSpace = 57,
                          kLeftAlt = 56, kLeftShift = 42, kF10 = 68;
    bool m_remembers = false;
private:
    std::unique_ptr<QDBusInterface> m_session;
};

} // namespace rz::test
