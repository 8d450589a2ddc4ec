// SPDX-License-Identifier: MIT

// The receive handler, over a real pseudo-terminal with the simulated balance on the other side.
// Line errors and CTS changes, which a pseudo-terminal cannot produce, come from a scripted device.

#include "serial/portbackend.h"
#include "support/testsupport.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>

using namespace rz;
using namespace std::chrono_literals;

namespace {

using PtyLine = test::BalanceLine;

// Runs a step while the first Enter is being typed (forwarding on), as if it happened then.
void duringFirstEnter(test::Rig &rig, std::function<void()> step)
{
    rig.options.forward.setChecked(true);
    rig.keystrokes.onWait = [first = true, step = std::move(step)]() mutable {
        if (!first)
            return;
        first = false;
        step();
    };
}

// The busy line of a skipped receive event.
const QByteArray kBusyLine = "\r\nEvent (Busy): h2 (=?)\r\n";

// The text without its busy lines (one per skipped event: how often the device reports arrivals
// is its own business), and how many there were.
QByteArray withoutBusyLines(QByteArray text, int *count)
{
    *count = static_cast<int>(text.count(kBusyLine));
    return text.replace(kBusyLine, QByteArray());
}

// A device whose line errors, CTS line, arrivals and going away the test sets.
class ScriptedBackend : public PortBackend
{
public:
    bool open(const PortSettings &, int, QString *) override { return m_open = true; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    bool applySettings(const PortSettings &, QString *) override { return true; }
    bool applyHandshaking(int, QString *) override { return true; }
    qint64 bytesAvailable() override { return m_input.size(); }
    QByteArray readAll() override { return std::exchange(m_input, QByteArray()); }
    bool write(const QByteArray &, QString *) override { return true; }
    qint64 pendingOutput() override { return 0; }
    bool ctsHolding() override { return cts; }
    bool waitForInput(int) override { return false; }

    void raiseLineError(int commEvent) { emit lineError(commEvent); }
    void changeCts(bool high)
    {
        cts = high;
        emit ctsChanged();
    }
    // Bytes arrive; with announce, the device says so.
    void arrive(const QByteArray &bytes, bool announce = true)
    {
        m_input.append(bytes);
        if (announce)
            emit readyRead();
    }
    void goAway(const QString &description)
    {
        m_open = false;
        emit lost(description);
    }

    bool cts = false;

private:
    bool m_open = false;
    QByteArray m_input;
};

// The receive handler over an open port on a scripted device, everything else as in the program.
// The handler is not connected yet.
struct ScriptedLine
{
    ScriptedLine()
    {
        port.setRThreshold(1);
        port.setPortOpen(true);
        receiveHandler.Clear_Received();
    }

    // Lets the port do what it put off to the event loop (the look at waiting bytes that a new
    // receive threshold asks for, an event owed once no handler runs), by waiting for a step
    // posted after it.
    bool settle()
    {
        bool reached = false;
        QTimer::singleShot(0, &port, [&] { reached = true; });
        return test::waitUntil([&] { return reached; });
    }

    ScriptedBackend *device = nullptr;
    CommPort port{[this](int, const QString &, QString *) { return device = new ScriptedBackend; }};
    SystemClock clock;
    test::RecordingMessageBoxes boxes;
    test::RecordingKeystrokes keystrokes;
    test::ScriptedFocusProbe focus;
    Services services{clock, boxes, keystrokes, focus};
    MenuOptions options;
    ResponseLog log;
    Line line{port, clock, log, boxes};
    ReceiveHandler receiveHandler{line, log, options, services};
    FrameCaptions captions{line, log, receiveHandler};
};

// An event as a spy saw it: "reason", then what came with a receive event.
QString described(const PortEvent &event)
{
    switch (event.input) {
    case PortEvent::Input::Kept:
        return QString::number(event.commEvent);
    case PortEvent::Input::Read:
        return QString::number(event.commEvent) + QStringLiteral(" read ") +
               QString::fromLatin1(event.bytes);
    case PortEvent::Input::Failed:
        return QString::number(event.commEvent) + QStringLiteral(" failed ") + event.failure;
    }
    return QString();
}

} // namespace

class TestReceive : public QObject
{
    Q_OBJECT
private slots:
    void pieceIsShownAndCounted();
    void lineSplitOverTwoPieces();
    void captionCountsThePieceWhileItIsTyped();
    void captionsShownOverAnEvent_data();
    void captionsShownOverAnEvent();
    void decimalPoint_data();
    void decimalPoint();
    void binaryMode_data();
    void binaryMode();
    void busyHandlerLeavesBytesForLaterEvent_data();
    void busyHandlerLeavesBytesForLaterEvent();
    void refusedKeystrokeGoesToErrorBox();
    void lineArrivingWhileErrorBoxIsOpen();
    void eventLines_data();
    void eventLines();
    void oneNotificationPerEvent_data();
    void oneNotificationPerEvent();
    void failedEventLeavesExitTimerRunning_data();
    void failedEventLeavesExitTimerRunning();
    void lineArrivingWhileHandlerTypesGetsItsEvent();
    void portClosedWhileHandlerTypes_data();
    void portClosedWhileHandlerTypes();
};

void TestReceive::pieceIsShownAndCounted()
{
    PtyLine line;
    QVERIFY(line.deliver("  -12.345 g\r\n", 13));
    QCOMPARE(line.rig.log.response().bytes(), QByteArray("  -12.345 g\r\n"));
    QCOMPARE(line.rig.captions.frameInputCaption(),
             QStringLiteral("Response: 13, ExitTimer: 0, False"));
}

void TestReceive::lineSplitOverTwoPieces()
{
    PtyLine line;
    test::Rig &g = line.rig;
    const float untouched = -1;
    g.line.setTimes({g.line.times().sent, untouched});

    QVERIFY(line.deliver("  -12.", 6));
    QCOMPARE(g.log.response().bytes(), QByteArray("  -12."));
    QCOMPARE(line.rig.captions.frameInputCaption(),
             QStringLiteral("Response: 6, ExitTimer: 0, False"));
    QCOMPARE(g.line.times().response, untouched); // no line end yet

    // Nothing was sent yet (send_time 0): the response time is the clock itself.
    QVERIFY(line.deliver("345 g\r\n", 13));
    QCOMPARE(g.log.response().bytes(), QByteArray("  -12.345 g\r\n"));
    QVERIFY(g.line.times().response > 0);
    QVERIFY(g.line.times().response <= g.line.now());
    QCOMPARE(line.rig.captions.frameInputCaption(),
             QStringLiteral("Response: 13, ExitTimer: 0, False"));
    // The number is typed across the two pieces, one Enter for CR LF.
    QCOMPARE(line.rig.keystrokes.keys, QStringList({"-", "1", "2", ".", "3", "4", "5", "{ENTER}"}));
}

void TestReceive::captionCountsThePieceWhileItIsTyped()
{
    // The window paints while a weight's Enter is typed: the caption it shows then already counts
    // the piece that the pane shows, so that both come in one paint.
    PtyLine line;
    QString duringEnter;
    duringFirstEnter(line.rig, [&] { duringEnter = line.rig.captions.frameInputCaption(); });
    QVERIFY(line.deliver("  -12.345 g\r\n", 13));
    QCOMPARE(duringEnter, QStringLiteral("Response: 13, ExitTimer: 0, False"));
    QCOMPARE(line.rig.captions.frameInputCaption(), duringEnter);
}

void TestReceive::captionsShownOverAnEvent_data()
{
    QTest::addColumn<bool>("forward");
    QTest::addColumn<bool>("restartedByLineEnds");
    QTest::addColumn<QString>("refuse");
    // The response captions in the order they were shown, and whether an error box came.
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("failed");
    const QString counted = QStringLiteral("Response: 4, ExitTimer: 0, False");
    QTest::newRow("typed: before the piece only")
        << true << false << QString() << QStringList{counted} << false;
    QTest::newRow("not typed: after the event")
        << false << false << QString() << QStringList{counted} << false;
    QTest::newRow("line ends restart the timer: after the event")
        << true << true << QString()
        << QStringList{QStringLiteral("Response: 4, ExitTimer: 60000, True")} << false;
    QTest::newRow("failed: the caption goes back")
        << true << false << QStringLiteral("2")
        << QStringList{counted, QStringLiteral("Response: 0")} << true;
}

void TestReceive::captionsShownOverAnEvent()
{
    // Each caption the window is told of is painted: one piece, one caption, unless it fails.
    QFETCH(bool, forward);
    QFETCH(bool, restartedByLineEnds);
    QFETCH(QString, refuse);
    QFETCH(QStringList, shown);
    QFETCH(bool, failed);
    PtyLine line;
    test::Rig &rig = line.rig;
    rig.options.forward.setChecked(forward);
    rig.keystrokes.refuse = refuse;
    if (restartedByLineEnds) {
        rig.receiveHandler.Exit_Timer.setRestartedByLineEnds();
        rig.receiveHandler.Exit_Timer.setInterval(60000);
    }
    QStringList captions;
    QObject::connect(&rig.captions, &FrameCaptions::captionsChanged,
                     [&] { captions.append(rig.captions.frameInputCaption()); });
    QVERIFY(line.deliver("12\r\n", 4));
    QCOMPARE(captions, shown);
    QCOMPARE(rig.boxes.shown.size(), failed ? 1 : 0);
}

void TestReceive::decimalPoint_data()
{
    QTest::addColumn<bool>("point");
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<QStringList>("typed");
    QTest::newRow("point kept") << true << QByteArray("12.5\r\n")
                                << QStringList{"1", "2", ".", "5", "{ENTER}"};
    QTest::newRow("point becomes comma")
        << false << QByteArray("12,5\r\n") << QStringList{"1", "2", ",", "5", "{ENTER}"};
}

void TestReceive::decimalPoint()
{
    QFETCH(bool, point);
    QFETCH(QByteArray, shown);
    QFETCH(QStringList, typed);
    PtyLine line;
    line.rig.options.decimalPoint.setChecked(point);
    QVERIFY(line.deliver("12.5\r\n", 6));
    QCOMPARE(line.rig.log.response().bytes(), shown);
    QCOMPARE(line.rig.keystrokes.keys, typed);
}

void TestReceive::binaryMode_data()
{
    QTest::addColumn<bool>("newlineStx");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("a line per STX") << true << QByteArray("02\r\n2B312E350D0A02\r\n2D30");
    QTest::newRow("a line per LF") << false << QByteArray("022B312E350D0A\r\n022D30");
}

void TestReceive::binaryMode()
{
    QFETCH(bool, newlineStx);
    QFETCH(QByteArray, shown);
    PtyLine line;
    line.rig.options.binaryMode.setChecked(true);
    line.rig.options.newLineStx.setChecked(newlineStx);
    // Counted as received, not as shown.
    QVERIFY(line.deliver("\x02+1.5\r\n", 7));
    QVERIFY(line.deliver("\x02-0", 10));
    QCOMPARE(line.rig.log.response().bytes(), shown);
}

void TestReceive::busyHandlerLeavesBytesForLaterEvent_data()
{
    QTest::addColumn<bool>("watchEvents");
    QTest::newRow("events watched") << true;
    QTest::newRow("no trace") << false;
}

void TestReceive::busyHandlerLeavesBytesForLaterEvent()
{
    QFETCH(bool, watchEvents);
    PtyLine line;
    test::Rig &rig = line.rig;
    rig.options.watchEvents.setChecked(watchEvents);
    QSignalSpy events(&rig.port, &CommPort::portEvent);

    // While the first line's Enter is being typed, the next line arrives: its event finds the
    // handler busy.
    bool nestedEventSeen = false;
    duringFirstEnter(rig, [&] {
        line.balance->send("2\r\n");
        nestedEventSeen = test::waitUntil([&] { return events.count() >= 2; });
        QCOMPARE(rig.log.receivedCount(), 3); // not read by the busy event
    });
    line.balance->send("1\r\n");
    // Read by a later event, with no more bytes coming.
    QVERIFY(test::waitUntil([&] { return rig.log.receivedCount() == 6; }));
    QVERIFY(nestedEventSeen);
    int busyLines = 0;
    QCOMPARE(withoutBusyLines(rig.log.response().bytes(), &busyLines), QByteArray("1\r\n2\r\n"));
    QCOMPARE(busyLines > 0, watchEvents);
    if (watchEvents)
        QVERIFY(rig.log.response().bytes().startsWith("1\r\n" + kBusyLine));
    QCOMPARE(rig.keystrokes.keys, QStringList({"1", "{ENTER}", "2", "{ENTER}"}));
    QCOMPARE(rig.captions.frameInputCaption(), QStringLiteral("Response: 6, ExitTimer: 0, False"));
}

void TestReceive::refusedKeystrokeGoesToErrorBox()
{
    PtyLine line;
    test::Rig &rig = line.rig;
    rig.options.decimalPoint.setChecked(false);
    rig.keystrokes.refuse = QStringLiteral("2");
    rig.receiveHandler.Exit_Timer.setRestartedByLineEnds();
    rig.receiveHandler.Exit_Timer.setInterval(60000);
    rig.receiveHandler.Exit_Timer.setEnabled(true);

    line.balance->send("12.5\r\n");
    QVERIFY(test::waitUntil([&] { return !rig.boxes.shown.isEmpty(); }));
    const auto box = rig.boxes.shown.first();
    QCOMPARE(box.title, QStringLiteral("MSComm_OnComm Error"));
    QCOMPARE(box.icon, MessageBoxes::Icon::Critical);
    // The piece as the decimal-point rule left it.
    QCOMPARE(box.text, QStringLiteral("Error:\nThe window system refused the keystroke\n\n"
                                      "Event:\n2\n\n"
                                      "Data (6):\n12,5\r\n\n\n"));
    QVERIFY(!rig.receiveHandler.mscomm_on_comm_active());
    // Shown and counted before the failure; the rest of the piece is not typed, the exit timer
    // counts on from the line end (the line must still be kept) and the caption keeps its text.
    QCOMPARE(rig.log.response().bytes(), QByteArray("12,5\r\n"));
    QCOMPARE(rig.log.receivedCount(), 6);
    QCOMPARE(rig.keystrokes.keys, QStringList({"1"}));
    QVERIFY(rig.receiveHandler.Exit_Timer.Enabled());
    QCOMPARE(rig.captions.frameInputCaption(), QStringLiteral("Response: 0"));

    // The next line goes through as usual.
    QVERIFY(line.deliver("3\r\n", 9));
    QCOMPARE(rig.keystrokes.keys, QStringList({"1", "3", "{ENTER}"}));
    QVERIFY(rig.receiveHandler.Exit_Timer.Enabled());
    QCOMPARE(rig.captions.frameInputCaption(),
             QStringLiteral("Response: 9, ExitTimer: 60000, True"));
    QCOMPARE(rig.boxes.shown.size(), 1);
}

void TestReceive::lineArrivingWhileErrorBoxIsOpen()
{
    PtyLine line;
    test::Rig &rig = line.rig;
    rig.options.watchEvents.setChecked(true);
    rig.keystrokes.refuse = QStringLiteral("8");
    QSignalSpy events(&rig.port, &CommPort::portEvent);

    bool busyWhileOpen = false;
    rig.boxes.whileOpen = [&] {
        QVERIFY(rig.receiveHandler.mscomm_on_comm_active());
        line.balance->send("7\r\n");
        busyWhileOpen = test::waitUntil([&] { return events.count() >= 2; });
        QCOMPARE(rig.log.receivedCount(), 3);
    };
    line.balance->send("8\r\n");
    QVERIFY(test::waitUntil([&] { return rig.log.receivedCount() == 6; }));
    QVERIFY(busyWhileOpen);
    int busyLines = 0;
    QCOMPARE(withoutBusyLines(rig.log.response().bytes(), &busyLines), QByteArray("8\r\n7\r\n"));
    QVERIFY(busyLines > 0);
    QVERIFY(rig.log.response().bytes().startsWith("8\r\n" + kBusyLine));
    QCOMPARE(rig.keystrokes.keys, QStringList({"7", "{ENTER}"}));
    QCOMPARE(rig.boxes.shown.size(), 1);
}

void TestReceive::eventLines_data()
{
    QTest::addColumn<int>("commEvent"); // 3: a rise of CTS
    QTest::addColumn<bool>("watchEvents");
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<QString>("commandCaption");
    const QString untouched = QStringLiteral("Command, CTS 0: 0");
    QTest::newRow("break") << 1001 << true << QByteArray("\r\nEvent: 1001 (=Break)\r\n")
                           << untouched;
    QTest::newRow("frame") << 1004 << true << QByteArray("\r\nEvent: 1004 (=Frame)\r\n")
                           << untouched;
    QTest::newRow("parity") << 1009 << true << QByteArray("\r\nEvent: 1009 (=Parity)\r\n")
                            << untouched;
    QTest::newRow("unknown") << 1006 << true << QByteArray("\r\nEvent: 1006 (=?)\r\n") << untouched;
    QTest::newRow("not watched") << 1004 << false << QByteArray() << untouched;
    QTest::newRow("send event") << 1 << true << QByteArray() << untouched;
    QTest::newRow("CTS high") << 3 << true << QByteArray("\r\nEvent: 3 (=CTS High)\r\n")
                              << QStringLiteral("Command, CTS 1: 0");
    QTest::newRow("CTS high, not watched")
        << 3 << false << QByteArray() << QStringLiteral("Command, CTS 1: 0");
}

void TestReceive::eventLines()
{
    QFETCH(int, commEvent);
    QFETCH(bool, watchEvents);
    QFETCH(QByteArray, shown);
    QFETCH(QString, commandCaption);

    ScriptedLine scripted;
    QObject::connect(&scripted.port, &CommPort::portEvent, &scripted.receiveHandler,
                     &ReceiveHandler::onPortEvent);
    QVERIFY(scripted.device);
    scripted.options.watchEvents.setChecked(watchEvents);

    if (commEvent == CommPort::comEvCTS)
        scripted.device->changeCts(true);
    else
        scripted.device->raiseLineError(commEvent);

    QCOMPARE(scripted.log.response().bytes(), shown);
    QCOMPARE(scripted.log.receivedCount(), 0); // event lines are not counted
    QCOMPARE(scripted.captions.frameOutputCaption(), commandCaption);
    QCOMPARE(scripted.captions.frameInputCaption(),
             QStringLiteral("Response: 0, ExitTimer: 0, False"));
    QVERIFY(scripted.boxes.shown.isEmpty());
}

void TestReceive::oneNotificationPerEvent_data()
{
    QTest::addColumn<QString>("happening");
    QTest::addColumn<bool>("handlerConnected");
    QTest::addColumn<QStringList>("events"); // as described() writes them
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<int>("leftInBuffer");
    QTest::addColumn<int>("boxes");
    QTest::newRow("bytes arrive") << "arrive" << true << QStringList{"2 read 12\r\n"}
                                  << QByteArray("12\r\n") << 0 << 0;
    QTest::newRow("device goes away")
        << "go away" << true << QStringList{"2 failed unplugged"} << QByteArray() << 0 << 1;
    // The bytes first; the next event, from the event loop, tells why no more come.
    QTest::newRow("bytes left, then the device goes away")
        << "arrive, go away" << true << QStringList{"2 read 7", "2 failed unplugged"}
        << QByteArray("7") << 0 << 1;
    QTest::newRow("CTS changes") << "CTS" << true << QStringList{"3"} << QByteArray() << 0 << 0;
    QTest::newRow("line error") << "frame" << true << QStringList{"1004"} << QByteArray() << 0 << 0;
    // Only a connected handler has the bytes read for it: a mere listener leaves them.
    QTest::newRow("bytes arrive, no handler")
        << "arrive" << false << QStringList{"2"} << QByteArray() << 4 << 0;
}

void TestReceive::oneNotificationPerEvent()
{
    QFETCH(QString, happening);
    QFETCH(bool, handlerConnected);
    QFETCH(QStringList, events);
    QFETCH(QByteArray, shown);
    QFETCH(int, leftInBuffer);
    QFETCH(int, boxes);

    ScriptedLine scripted;
    QVERIFY(scripted.device);
    if (handlerConnected)
        scripted.receiveHandler.connectPort();
    QVERIFY(scripted.port.handsOverInput() == handlerConnected);
    scripted.options.watchEvents.setChecked(false);
    QVERIFY(scripted.settle());
    QSignalSpy spied(&scripted.port, &CommPort::portEvent);
    int handled = 0;
    QObject::connect(&scripted.receiveHandler, &ReceiveHandler::eventHandled, [&] { ++handled; });
    QObject::connect(&scripted.receiveHandler, &ReceiveHandler::eventFailed, [&] { ++handled; });

    ScriptedBackend &device = *scripted.device;
    if (happening == QStringLiteral("arrive"))
        device.arrive("12\r\n");
    else if (happening == QStringLiteral("go away"))
        device.goAway(QStringLiteral("unplugged"));
    else if (happening == QStringLiteral("arrive, go away")) {
        device.arrive("7", false);
        device.goAway(QStringLiteral("unplugged"));
    } else if (happening == QStringLiteral("CTS"))
        device.changeCts(true);
    else
        device.raiseLineError(CommPort::comEventFrame);

    // An event the port owes comes from the event loop, before a step posted after it.
    QVERIFY(scripted.settle());

    QStringList seen;
    for (const QList<QVariant> &arguments : std::as_const(spied))
        seen.append(described(arguments.at(0).value<PortEvent>()));
    QCOMPARE(seen, events);
    // The handler ran once for each: a second run over the same event would show it twice.
    QCOMPARE(handled, handlerConnected ? events.size() : 0);
    QCOMPARE(scripted.log.response().bytes(), shown);
    QCOMPARE(scripted.log.receivedCount(), shown.size());
    if (scripted.port.portOpen())
        QCOMPARE(scripted.port.inBufferCount(), leftInBuffer);
    QCOMPARE(scripted.boxes.shown.size(), boxes);
}

void TestReceive::failedEventLeavesExitTimerRunning_data()
{
    QTest::addColumn<bool>("deviceLost");
    QTest::newRow("device lost after a line") << true;
    QTest::newRow("keystroke refused in a line") << false;
}

void TestReceive::failedEventLeavesExitTimerRunning()
{
    // Logging each burst (or ending after the last line): the timer counts from the last line
    // end, and a receive event that fails must leave it counting.
    QFETCH(bool, deviceLost);
    PtyLine line;
    ExitTimer &timer = line.rig.receiveHandler.Exit_Timer;
    timer.setRestartedByLineEnds();
    timer.setInterval(2000);
    if (deviceLost) {
        QVERIFY(line.deliver("1\r\n"));
        QVERIFY(timer.Enabled());
        line.balance->closeMaster();
    } else {
        line.rig.options.forward.setChecked(true);
        line.rig.keystrokes.refuse = QStringLiteral("{ENTER}");
        line.balance->send("2\r\n");
    }
    QVERIFY(test::waitUntil([&] { return !line.rig.boxes.shown.isEmpty(); }));
    QCOMPARE(line.rig.boxes.shown.first().title, QStringLiteral("MSComm_OnComm Error"));
    QVERIFY(timer.Enabled());
}

void TestReceive::lineArrivingWhileHandlerTypesGetsItsEvent()
{
    // The line had been quiet; the first line's Enter waits while the next line arrives. That
    // line gets an event of its own once the handler is done, without more bytes coming.
    PtyLine line;
    test::Rig &rig = line.rig;
    duringFirstEnter(rig, [&] {
        line.balance->send("2\r\n");
        QTest::qSleep(50);
    });
    rig.line.pauseHandlingEvents(100ms);
    line.balance->send("1\r\n");
    QVERIFY(test::waitUntil([&] { return rig.log.receivedCount() == 6; }, 3000));
    QCOMPARE(rig.log.response().bytes(), QByteArray("1\r\n2\r\n"));
}

void TestReceive::portClosedWhileHandlerTypes_data()
{
    QTest::addColumn<bool>("deviceLost");
    QTest::newRow("device lost") << true;
    QTest::newRow("port closed by another handler") << false;
}

void TestReceive::portClosedWhileHandlerTypes()
{
    // A print of several lines is being typed when the adapter is pulled (or a handler that
    // runs meanwhile closes the port): nothing crashes, and what came before is kept.
    QFETCH(bool, deviceLost);
    PtyLine line;
    test::Rig &rig = line.rig;
    duringFirstEnter(rig, [&] {
        if (deviceLost)
            line.balance->closeMaster();
        else
            QTimer::singleShot(0, &rig.port, [&] { rig.port.setPortOpen(false); });
        test::waitUntil([] { return false; }, 100);
    });
    rig.line.pauseHandlingEvents(100ms);
    line.balance->send("1\r\n2\r\n3\r\n");
    QVERIFY(test::waitUntil([&] { return !rig.port.portOpen(); }, 3000));
    rig.line.pauseHandlingEvents(100ms);
    QVERIFY(rig.log.response().bytes().startsWith("1\r\n"));
    QVERIFY(!rig.receiveHandler.mscomm_on_comm_active());
}

QTEST_GUILESS_MAIN(TestReceive)
#include "test_receive.moc"
