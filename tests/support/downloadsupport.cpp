// SPDX-License-Identifier: MIT

#include "support/downloadsupport.h"

#include "download/responsesink.h"

#include <QFile>
#include <QTest>

namespace rz::test {

// Each event is stamped with the clock's elapsed milliseconds when the status was built with a
// clock, and with 0 otherwise, so timeOfState only gives meaningful times for a status that has a
// clock.
void RecordingDownloadStatus::log(const QString &what, const QString &value)
{
    events.append({m_clock ? m_clock->elapsedMs() : 0, what, value});
}

// A second load while already loaded returns false and records nothing. A fresh load resets the
// caption, button, progress and state text, and keeps the window hidden until show. It also counts
// in loads, so a test can tell how often the window was made.
bool RecordingDownloadStatus::load()
{
    if (loaded)
        return false;
    loaded = true;
    visible = false;
    ++loads;
    caption = QStringLiteral("Download Status");
    buttonCaption = QStringLiteral("Cancel");
    buttonEnabled = true;
    progress = 0;
    stateText = QStringLiteral("Initalizing");
    log(QStringLiteral("load"));
    return true;
}

void RecordingDownloadStatus::show()
{
    if (!loaded)
        return;
    visible = true;
    log(QStringLiteral("show"));
}

// Like every setter here, this does nothing and logs nothing while the window is not loaded, so
// calls after close leave no trace in events.
void RecordingDownloadStatus::setCaption(const QString &text)
{
    if (!loaded)
        return;
    caption = text;
    log(QStringLiteral("caption"), text);
}

void RecordingDownloadStatus::setStateText(const QString &text)
{
    if (!loaded)
        return;
    stateText = text;
    log(QStringLiteral("state"), text);
    // onState runs after the state is stored and logged, so the callback already sees the new text
    // in stateText and in states().
    if (onState)
        onState(text);
}

void RecordingDownloadStatus::setProgress(float percent)
{
    if (!loaded)
        return;
    progress = percent;
    // The number is logged as text and read back with toFloat by progresses().
    log(QStringLiteral("progress"), QString::number(percent));
}

void RecordingDownloadStatus::setButtonCaption(const QString &text)
{
    if (!loaded)
        return;
    buttonCaption = text;
    log(QStringLiteral("button"), text);
}

void RecordingDownloadStatus::setButtonEnabled(bool enabled)
{
    if (!loaded)
        return;
    buttonEnabled = enabled;
    log(QStringLiteral("enabled"), enabled ? QStringLiteral("true") : QStringLiteral("false"));
}

void RecordingDownloadStatus::close()
{
    if (!loaded)
        return;
    // Clearing loaded lets a later load succeed again and turns every setter into a no-op until
    // then.
    loaded = false;
    visible = false;
    log(QStringLiteral("close"));
}

void RecordingDownloadStatus::buttonAction()
{
    if (!loaded)
        return;
    log(QStringLiteral("action"));
    // The action is logged before closing, so events read "action" then "close".
    close();
}

// A press is refused (false) unless the window is loaded, shown and enabled. buttonAction closes
// the window before onButtonPressed runs, so the callback already sees it closed.
bool RecordingDownloadStatus::press()
{
    if (!loaded || !visible || !buttonEnabled)
        return false;
    buttonAction();
    if (onButtonPressed)
        onButtonPressed();
    return true;
}

QStringList RecordingDownloadStatus::states() const
{
    QStringList out;
    for (const Event &e : events)
        if (e.what == QLatin1String("state"))
            out.append(e.value);
    return out;
}

// Scans in order and gives the time of the earliest state starting with prefix, or -1 when there
// is none. For example, with states "Sending 1" and "Sending 2", prefix "Sending" gives the first
// one's time.
qint64 RecordingDownloadStatus::timeOfState(const QString &prefix) const
{
    for (const Event &e : events)
        if (e.what == QLatin1String("state") && e.value.startsWith(prefix))
            return e.atMs;
    return -1;
}

QList<float> RecordingDownloadStatus::progresses() const
{
    QList<float> out;
    for (const Event &e : events)
        if (e.what == QLatin1String("progress"))
            out.append(e.value.toFloat());
    return out;
}

// simOptions must be set before openPort, because the rig's port factory takes them when the port
// opens on the simulated device. Clear_Received then runs so the test starts with an empty
// response pane.
DownloadFixture::DownloadFixture(const sim::BalanceModel::Options &options)
{
    rig.simOptions = options;
    rig.openPort(kUserLine);
    rig.receiveHandler.Clear_Received();
}

void DownloadFixture::write(const QString &path, const QByteArray &bytes)
{
    // A failed open or a short write aborts the test process, so no test runs against a partial
    // file.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QString DownloadFixture::file(const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    write(path, bytes);
    return path;
}

DownloadOutcome DownloadFixture::run(const QString &path)
{
    // The request's other fields are left as the test set them. The status windows are always c51
    // and c161.
    request.programFile = path;
    outcome = runDownloadCommand(rig, {c51, c161}, request);
    return outcome;
}

DownloadOutcome runDownloadCommand(Rig &rig, DownloadWindows windows,
                                   const DownloadRequest &request)
{
    // The sink writes into the rig log's response and lives only for this one run.
    ResponseTextSink response(rig.log.response());
    return DownloadCommand(rig.line, rig.boxes, response, rig.downloadSession, windows)
        .run(request);
}

QString arrival(const QString &settings, int handshaking, const QByteArray &bytes, bool garbled)
{
    // Percent encoding leaves space, '^' and '@' as they are. For example, ("9600,e,7,1", 0,
    // "A\r", false) gives "9600,e,7,1 hs0: A%0D".
    return QStringLiteral("%1 hs%2%3: %4")
        .arg(settings)
        .arg(handshaking)
        .arg(garbled ? QStringLiteral(" garbled") : QString())
        .arg(QString::fromLatin1(bytes.toPercentEncoding(" ^@")));
}

QString DownloadFixture::arrivals()
{
    QStringList out;
    for (const auto &a : port().arrivals())
        out.append(arrival(a.settings.toString(), a.handshaking, a.bytes, a.garbled));
    return out.join(QLatin1Char('\n'));
}

void DownloadFixture::verifyUserLine()
{
    // The port reports its settings with lowercase parity, so kUserLine "9600,E,7,1" compares as
    // "9600,e,7,1".
    QCOMPARE(rig.port.settings(), QStringLiteral("9600,e,7,1"));
    QCOMPARE(rig.port.handshaking(), 0);
    QCOMPARE(rig.port.rThreshold(), 1);
    QVERIFY(!rig.downloadSession.isRunning());
}

} // namespace rz::test
