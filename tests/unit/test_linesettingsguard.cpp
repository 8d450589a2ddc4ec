// SPDX-License-Identifier: MIT

// The guard that puts the user's line back after a download: once, in its order, on every way
// out of the download (also an early return or an exception), trying each setting when one is
// refused, and keeping the download's leftover input from the receive handler.

#include "core/responsetext.h"
#include "download/linesettingsguard.h"
#include "serial/commport.h"

#include <QStringList>
#include <QTest>
#include <stdexcept>

using namespace rz;

namespace {

// A line that writes down what is done to it, and refuses what it is told to refuse.
class RecordingLine : public DownloadLine
{
public:
    // Every call in the order made, as name and arguments, so one comparison checks both order and
    // count.
    QStringList calls;
    // Empty refuses nothing; with "settings", every setSettings call throws.
    QString refuse; // a call that starts with this throws
    // Input waiting on the line: inputCount reports its size and drain hands it over.
    QByteArray pending;
    // Returned by receiveThreshold; leftoverInput shows that a non-zero value keeps the guard from
    // draining.
    int threshold = 0;

    bool open() override { return record(QStringLiteral("open")), true; }
    void send(const QByteArray &bytes) override { record("send " + QString::fromLatin1(bytes)); }
    void sendCommand(const QByteArray &command) override
    {
        record("command " + QString::fromLatin1(command));
    }
    void pause(std::chrono::milliseconds time) override
    {
        record(QStringLiteral("pause %1").arg(time.count()));
    }
    // Records the wait but returns no input, so nothing collected can reach the response.
    QByteArray collect(std::chrono::milliseconds time, bool) override
    {
        record(QStringLiteral("collect %1").arg(time.count()));
        return {};
    }
    QByteArray waitFor(const QByteArray &, std::chrono::milliseconds, bool) override { return {}; }
    void setSettings(const QString &settings) override { record("settings " + settings); }
    // Recorded as the enum's number, which is why kRestored expects "handshaking 2" for RtsCts.
    void setHandshaking(Handshaking handshaking) override
    {
        record(QStringLiteral("handshaking %1").arg(static_cast<int>(handshaking)));
    }
    int receiveThreshold() override { return threshold; }
    void setReceiveThreshold(int value) override
    {
        record(QStringLiteral("threshold %1").arg(value));
        threshold = value;
    }
    // std::exchange hands over the bytes and leaves pending empty, so inputCount then reports 0
    // and a second drain gets nothing.
    QByteArray drain() override
    {
        record(QStringLiteral("drain"));
        return std::exchange(pending, QByteArray());
    }
    int inputCount() override { return static_cast<int>(pending.size()); }
    int outputCount() override { return 0; }

private:
    // The call is appended before the refusal check, so a refused call still shows in calls; the
    // CommError text is what the guard's error() is expected to report.
    void record(const QString &call)
    {
        calls.append(call);
        if (!refuse.isEmpty() && call.startsWith(refuse))
            throw CommError(("refused: " + call).toStdString());
    }
};

// The user's line, and the calls that put it back in the order settings, handshaking, threshold;
// each test expects that list exactly once.
const UserLine kUser{QStringLiteral("9600,E,7,1"), Handshaking::RtsCts, 1};
const QStringList kRestored{"settings 9600,E,7,1", "handshaking 2", "threshold 1"};

} // namespace

class TestLineSettingsGuard : public QObject
{
    Q_OBJECT
private slots:
    void restoresOnceOnEveryWayOut_data();
    void restoresOnceOnEveryWayOut();
    void refusedPartDoesNotStopTheOthers();
    void leftoverInput_data();
    void leftoverInput();
};

void TestLineSettingsGuard::restoresOnceOnEveryWayOut_data()
{
    QTest::addColumn<QString>("wayOut");
    QTest::newRow("early return") << "return";
    QTest::newRow("restored, then gone") << "restore";
    QTest::newRow("restored twice") << "twice";
    QTest::newRow("exception") << "throw";
}

// The download changes the line, then leaves by the row's way. The expected calls are that change,
// one restore, and the send only where it is reached. So a second restore() answers true without
// touching the line, and the destructor adds nothing.
void TestLineSettingsGuard::restoresOnceOnEveryWayOut()
{
    QFETCH(QString, wayOut);
    RecordingLine line;
    ResponseText response;
    const auto download = [&] {
        LineSettingsGuard guard(line, kUser, response);
        line.setSettings(QStringLiteral("19200,N,8,1"));
        if (wayOut == QLatin1String("return"))
            return;
        if (wayOut == QLatin1String("throw"))
            throw std::runtime_error("stopped");
        QVERIFY(guard.restore());
        if (wayOut == QLatin1String("twice"))
            QVERIFY(guard.restore());
        line.send("@N\r\n"); // at the user's line, after the guard has put it back
    };
    // The guard is destroyed while the exception unwinds, before the catch runs, so its restore is
    // already in calls on the "throw" row.
    try {
        download();
    } catch (const std::runtime_error &) {
        QCOMPARE(wayOut, QStringLiteral("throw"));
    }
    QStringList expected{"settings 19200,N,8,1"};
    expected += kRestored;
    if (wayOut == QLatin1String("restore") || wayOut == QLatin1String("twice"))
        expected.append(QStringLiteral("send @N\r\n"));
    QCOMPARE(line.calls, expected);
}

// Every setSettings throws, so restore() answers false with the exception's text. Handshaking and
// threshold are still set, and neither the second restore() nor the destructor calls the line
// again.
void TestLineSettingsGuard::refusedPartDoesNotStopTheOthers()
{
    RecordingLine line;
    line.refuse = QStringLiteral("settings");
    ResponseText response;
    {
        LineSettingsGuard guard(line, kUser, response);
        QVERIFY(!guard.restore());
        QCOMPARE(guard.error(), QStringLiteral("refused: settings 9600,E,7,1"));
        // Not tried again: the first answer stands.
        QVERIFY(!guard.restore());
    }
    QCOMPARE(line.calls, kRestored);
}

void TestLineSettingsGuard::leftoverInput_data()
{
    QTest::addColumn<int>("threshold");
    QTest::addColumn<QByteArray>("pending");
    QTest::addColumn<bool>("drained");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("line end behind the checksum: dropped")
        << 0 << QByteArray("\r\n") << true << QByteArray();
    QTest::newRow("text: shown, not typed")
        << 0 << QByteArray("CHK 13BA\r\n") << true << QByteArray("CHK 13BA\r\n");
    QTest::newRow("nothing waiting") << 0 << QByteArray() << false << QByteArray();
    QTest::newRow("receive events on: left to the handler")
        << 1 << QByteArray("12.5 g\r\n") << false << QByteArray();
}

// The guard's destructor alone restores. With threshold 0 and bytes waiting, it drains, shows text
// in the response and drops a bare line end.
void TestLineSettingsGuard::leftoverInput()
{
    QFETCH(int, threshold);
    QFETCH(QByteArray, pending);
    QFETCH(bool, drained);
    QFETCH(QByteArray, shown);
    RecordingLine line;
    line.threshold = threshold;
    line.pending = pending;
    ResponseText response;
    {
        LineSettingsGuard guard(line, kUser, response);
    }
    QStringList expected = kRestored;
    // Index 2 puts the drain after handshaking and before threshold.
    if (drained)
        expected.insert(2, QStringLiteral("drain"));
    QCOMPARE(line.calls, expected);
    QCOMPARE(response.bytes(), shown);
}

QTEST_GUILESS_MAIN(TestLineSettingsGuard)
#include "test_linesettingsguard.moc"
