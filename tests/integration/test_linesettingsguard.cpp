// SPDX-License-Identifier: MIT

// The guard that puts the user's line back after a download: once, in its order, on every way
// out of the download (also an early return or an exception), trying each setting when one is
// refused, and keeping the download's leftover input from the receive handler.

#include "download/linesettingsguard.h"
#include "download/portdownloadline.h"
#include "download/responsesink.h"
#include "serial/portnaming.h"
#include "support/testsupport.h"
#include "support/virtualclock.h"

#include <QStringList>
#include <QTest>
#include <stdexcept>

using namespace rz;

namespace {

// A line that writes down what is done to it, and refuses what it is told to refuse.
class RecordingLine : public DownloadLine
{
public:
    QStringList calls;
    QString refuse; // a call that starts with this is refused

    bool open() override { return record(QStringLiteral("open")).ok(); }
    LineStatus send(const QByteArray &bytes, Trace trace) override
    {
        return record((trace == Trace::Command ? "command " : "send ") +
                      QString::fromLatin1(bytes));
    }
    LineStatus pause(std::chrono::milliseconds time) override
    {
        return record(QStringLiteral("pause %1").arg(time.count()));
    }
    LineRead collect(std::chrono::milliseconds time) override
    {
        return {{}, record(QStringLiteral("collect %1").arg(time.count()))};
    }
    LineRead waitFor(const QByteArray &, std::chrono::milliseconds) override { return {}; }
    LineStatus switchLine(const LineSwitch &to) override
    {
        if (to.settings) {
            if (LineStatus status = record("settings " + *to.settings); !status.ok())
                return status;
        }
        if (to.handshaking) {
            if (LineStatus status =
                    record(QStringLiteral("handshaking %1").arg(static_cast<int>(*to.handshaking)));
                !status.ok())
                return status;
        }
        if (to.receiveThreshold)
            return record(QStringLiteral("threshold %1").arg(*to.receiveThreshold));
        return {};
    }
    LineRead drain(std::chrono::milliseconds) override { return {{}, record("drain")}; }

private:
    LineStatus record(const QString &call)
    {
        calls.append(call);
        if (!refuse.isEmpty() && call.startsWith(refuse))
            return LineStatus::refused("refused: " + call);
        return {};
    }
};

// What the download shows in the response pane.
class RecordingSink : public ResponseSink
{
public:
    QByteArray text;
    void clear() override { text.clear(); }
    void append(const QByteArray &piece) override { text += piece; }
};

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

void TestLineSettingsGuard::restoresOnceOnEveryWayOut()
{
    QFETCH(QString, wayOut);
    RecordingLine line;
    const auto download = [&] {
        LineSettingsGuard guard(line, kUser);
        QVERIFY(line.switchLine({.settings = QStringLiteral("19200,N,8,1")}).ok());
        if (wayOut == QLatin1String("return"))
            return;
        if (wayOut == QLatin1String("throw"))
            throw std::runtime_error("stopped");
        QVERIFY(guard.restore());
        if (wayOut == QLatin1String("twice"))
            QVERIFY(guard.restore());
        QVERIFY(line.send("@N\r\n", DownloadLine::Trace::None).ok()); // at the user's line, after
                                                                      // the guard has put it back
    };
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

void TestLineSettingsGuard::refusedPartDoesNotStopTheOthers()
{
    RecordingLine line;
    line.refuse = QStringLiteral("settings");
    QString failure;
    {
        LineSettingsGuard guard(line, kUser, &failure);
        QVERIFY(!guard.restore());
        QCOMPARE(guard.error(), QStringLiteral("refused: settings 9600,E,7,1"));
        // Not tried again: the first answer stands.
        QVERIFY(!guard.restore());
    }
    QCOMPARE(line.calls, kRestored);
    QCOMPARE(failure, QStringLiteral("refused: settings 9600,E,7,1"));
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

// On the line of the program, over the in-process simulated balance: what waits when the guard
// puts the line back.
void TestLineSettingsGuard::leftoverInput()
{
    QFETCH(int, threshold);
    QFETCH(QByteArray, pending);
    QFETCH(bool, drained);
    QFETCH(QByteArray, shown);
    VirtualClock clock;
    test::Rig rig(kSimulatedDevice, &clock);
    rig.simOptions = test::quietOptions();
    rig.openPort();
    rig.port.setRThreshold(threshold);
    rig.log.response().clear();
    rig.simulated->injectReceived(pending);
    RecordingSink sink;
    PortDownloadLine line(rig.line, sink);
    {
        LineSettingsGuard guard(line, {QStringLiteral("9600,N,8,1"), Handshaking::None, 1});
    }
    QCOMPARE(rig.port.rThreshold(), 1);
    QCOMPARE(sink.text, shown);
    if (drained) {
        // Taken before receive events came back: the receive handler never sees it.
        QCOMPARE(rig.port.inBufferCount(), 0);
        clock.pumpEvents();
        QCOMPARE(rig.log.response().bytes(), QByteArray());
    } else if (!pending.isEmpty()) {
        // Left to the receive handler, which shows it.
        QVERIFY(test::waitUntil([&] { return !rig.log.response().bytes().isEmpty(); }));
    }
}

QTEST_GUILESS_MAIN(TestLineSettingsGuard)
#include "test_linesettingsguard.moc"
