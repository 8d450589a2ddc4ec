// SPDX-License-Identifier: MIT

// The firmware download as the main window carries it: program files (the stored one, "Load
// program", drops on the window and the command pane), the start-up step of "P<" with its line on
// the error channel, the status window, and everything else keeping off the line while a download
// runs. The balance is the in-process simulated one, on a virtual clock.

#include "app/frmdownload.h"
#include "app/frmproperties.h"
#include "core/programfile.h"
#include "logfiles/exittimertick.h"
#include "serial/portnaming.h"
#include "support/virtualclock.h"
#include "support/windowrig.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace rz;
using namespace std::chrono_literals;
using Result = DownloadOutcome::Result;

namespace {

const QString kStoredKey = QStringLiteral("Properties/FileToProgram");

// The program on the simulated balance, on a virtual clock; the current folder is a temporary
// one holding the program files (names in upper case, as "P<" delivers them).
struct DownloadRig
{
    explicit DownloadRig(const QString &commandLine = QString())
        : rig(kSimulatedDevice, commandLine, &clock)
    {
        QDir::setCurrent(dir.path());
        rig.simOptions.silent = true;
        rig.simOptions.line = PortSettings::parse(QStringLiteral("9600,E,7,1"));
    }
    ~DownloadRig() { QDir::setCurrent(QDir::tempPath()); }

    QString file(const QString &name, const QByteArray &bytes = QByteArray(100, '\x11'))
    {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(name));
        return dir.filePath(name);
    }
    QByteArray arrived() { return rig.simulated ? rig.simulated->arrivedBytes() : QByteArray(); }

    QTemporaryDir dir;
    VirtualClock clock;
    test::WindowRig rig;
};

QMimeData *files(const QStringList &paths)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls.append(QUrl::fromLocalFile(p));
    data->setUrls(urls);
    return data;
}

// Drags the data over the target and drops it there; whether the drop was taken.
bool drop(QWidget *target, QMimeData *data)
{
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
    delete data;
    return enter.isAccepted() && dropped.isAccepted();
}

} // namespace

class TestDownload : public QObject
{
    Q_OBJECT
private slots:
    void fileToProgramNew();
    void storedFileIsRestoredWithoutADownload();
    void programSwitchDownloadsBeforeTheWindowShows();
    void programSwitchWithoutAValue();
    void drops_data();
    void drops();
    void loadProgram();
    void nothingElseTouchesTheLineDuringADownload();
    void closingDuringADownloadAsks_data();
    void closingDuringADownloadAsks();
    void exitTimerTickWaitsForTheDownload();
    void statusWindow();
};

void TestDownload::fileToProgramNew()
{
    DownloadRig d;
    frmMain &w = d.rig.load();
    QCOMPARE(w.stateLabel->text(), QStringLiteral("No file loaded"));
    d.rig.log.response().setText("kept");
    w.FileToProgram_New(QString());
    QVERIFY(d.rig.window->programFile().isEmpty());
    QCOMPARE(w.stateLabel->text(), QStringLiteral("No file loaded"));
    QCOMPARE(d.rig.log.response().bytes(), QByteArray("kept"));
    QVERIFY(!d.rig.store.values.contains(kStoredKey));

    // Selecting a file empties the response pane, even though nothing is downloaded.
    const QString path = QStringLiteral("C:\\FW\\N1234567.P01");
    w.FileToProgram_New(path);
    QCOMPARE(d.rig.window->programFile(), path);
    QCOMPARE(w.stateLabel->text(), path);
    QVERIFY(w.menus().download->isEnabled());
    QVERIFY(d.rig.log.response().isEmpty());
    QCOMPARE(d.rig.log.receivedCount(), 0);
    QCOMPARE(d.rig.store.values.value(kStoredKey), path);
    QVERIFY(d.arrived().isEmpty());
}

void TestDownload::storedFileIsRestoredWithoutADownload()
{
    DownloadRig d;
    const QString path = d.file(QStringLiteral("N1234567.P01"));
    d.rig.store.values.insert(kStoredKey, path);
    frmMain &w = d.rig.load();
    QCOMPARE(d.rig.window->programFile(), path);
    QCOMPARE(w.stateLabel->text(), path);
    QCOMPARE(d.rig.store.values.value(kStoredKey), path);
    QVERIFY(d.arrived().isEmpty());
    QVERIFY(!w.downloadStatusC51().isLoaded());
}

void TestDownload::programSwitchDownloadsBeforeTheWindowShows()
{
    DownloadRig d(QStringLiteral("P<N1234567.P01"));
    const QByteArray firmware(300, '\x22');
    d.file(QStringLiteral("N1234567.P01"), firmware);
    d.rig.store.values.insert(kStoredKey, QStringLiteral("OTHER.P01"));
    QTest::ignoreMessage(QtWarningMsg, "Rerezer: Download successful: " + checksumText(300 * 0x22));
    bool shownDuring = true;
    bool windowSeen = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (d.rig.window && d.rig.window->isVisible())
            shownDuring = true;
        if (d.rig.window && d.rig.window->downloadStatusC51().window())
            windowSeen = true;
    });
    shownDuring = false;
    probe.start(0);
    frmMain &w = d.rig.load();
    probe.stop();
    QVERIFY(!shownDuring);
    QVERIFY(windowSeen);
    QCOMPARE(d.rig.window->programFile(), QStringLiteral("N1234567.P01"));
    QCOMPARE(d.rig.store.values.value(kStoredKey), QStringLiteral("N1234567.P01"));
    QCOMPARE(d.rig.simulated->model()->c51Data(), firmware + QByteArray(84, '\0'));
    // The status window has closed itself; the user's line is back.
    QVERIFY(!w.downloadStatusC51().isLoaded());
    QCOMPARE(d.rig.port.settings(), QStringLiteral("9600,e,7,1"));
    QCOMPARE(d.rig.port.rThreshold(), 1);
    QVERIFY(d.rig.log.response().bytes().endsWith(
        "Download successful: " + checksumText(300 * 0x22) + "\r\n"));
}

void TestDownload::programSwitchWithoutAValue()
{
    // "P<" alone names the file EMPTY (in whatever case the switch reader gives it): not a
    // program file.
    DownloadRig d(QStringLiteral("P<"));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Rerezer: Program file not valid ! "
                                                           "File: (EMPTY|empty)$")));
    d.rig.load();
    QCOMPARE(d.rig.boxes.shown.size(), 1);
    QCOMPARE(d.rig.boxes.shown[0].text.toUpper(),
             QStringLiteral("PROGRAM FILE NOT VALID !\nFILE: EMPTY"));
    QCOMPARE(d.rig.store.values.value(kStoredKey).toUpper(), QStringLiteral("EMPTY"));
    QVERIFY(d.arrived().isEmpty());
}

void TestDownload::drops_data()
{
    QTest::addColumn<bool>("onCommandPane");
    QTest::newRow("on the window") << false;
    QTest::newRow("on the command pane") << true;
}

void TestDownload::drops()
{
    QFETCH(bool, onCommandPane);
    DownloadRig d;
    frmMain &w = d.rig.load();
    QWidget *target = onCommandPane ? w.commandEdit->viewport() : static_cast<QWidget *>(&w);
    const QString first = d.file(QStringLiteral("N1234567.P01"));
    const QString second = d.file(QStringLiteral("S1234567.P01"));
    const QString third = d.file(QStringLiteral("R0X12345.A01"));
    d.rig.log.response().setText("before");

    // Text without files does nothing, not even in the command pane.
    auto *text = new QMimeData;
    text->setText(QStringLiteral("QAXRS"));
    QVERIFY(!drop(target, text));
    QVERIFY(d.rig.window->programFile().isEmpty());
    QVERIFY(w.commandEdit->toPlainText().isEmpty());
    QCOMPARE(d.rig.log.response().bytes(), QByteArray("before"));

    // Of three files the first counts; nothing starts.
    QVERIFY(drop(target, files({first, second, third})));
    QCOMPARE(d.rig.window->programFile(), first);
    QCOMPARE(w.stateLabel->text(), first);
    QVERIFY(d.rig.log.response().isEmpty());
    QVERIFY(w.commandEdit->toPlainText().isEmpty());
    QVERIFY(d.arrived().isEmpty());
}

void TestDownload::loadProgram()
{
    DownloadRig d;
    frmMain &w = d.rig.load();
    const QString path = d.file(QStringLiteral("R0X12345.A01"));
    d.rig.dialogs.answers.push_back(path);
    w.menus().clickMenuItem(w.menus().loadProgram);
    QCOMPARE(d.rig.window->programFile(), path);
    QCOMPARE(d.rig.dialogs.requests.size(), 1);
    QCOMPARE(d.rig.dialogs.requests[0].title, QStringLiteral("Load program file"));
    QCOMPARE(d.rig.dialogs.requests[0].filter,
             QStringLiteral("*.BIN;*.P*;*.E*;*.A* (Program File)|*.BIN;*.P*;*.E*;*.A*|"
                            "*.* (All Files)|*.*"));
    QCOMPARE(d.rig.dialogs.requests[0].initialDir, QDir::currentPath());

    // Cancelled: nothing changes.
    d.rig.log.response().setText("kept");
    w.menus().clickMenuItem(w.menus().loadProgram);
    QCOMPARE(d.rig.window->programFile(), path);
    QCOMPARE(d.rig.log.response().bytes(), QByteArray("kept"));
}

void TestDownload::nothingElseTouchesTheLineDuringADownload()
{
    DownloadRig d;
    frmMain &w = d.rig.load();
    w.FileToProgram_New(d.file(QStringLiteral("N1234567.P01")));
    QVERIFY(d.rig.printKey.installed);

    bool acted = false;
    QTimer::singleShot(0, &w, [&] {
        acted = d.rig.downloadSession.isRunning();
        // A command typed and sent from the command pane stays there.
        w.commandEdit->setFocus();
        QTest::keyClicks(w.commandEdit, QStringLiteral("PRT"));
        QTest::keyClick(w.commandEdit, Qt::Key_Return);
        // The print key.
        d.rig.printKeyCatcher.press();
        // The Interface dialog's OK: refused, the dialog stays.
        w.menus().openInterfaceProperties();
        frmProperties *dialog = w.menus().propertiesDialog();
        dialog->cmdOK->click();
        QVERIFY(dialog->isVisible());
        dialog->close();
    });
    const DownloadOutcome outcome = w.mnuDownload_Click();
    QVERIFY(acted);
    QCOMPARE(outcome.result, Result::Succeeded);
    QCOMPARE(w.commandEdit->toPlainText(), QStringLiteral("PRT"));
    QVERIFY(!d.arrived().contains("PRT"));
    QVERIFY(!d.arrived().contains("PRT"));
    // Told once, in a box that does not wait; the dialog's refusal in its own box.
    int notes = 0;
    int dialogRefusals = 0;
    for (const auto &box : d.rig.boxes.shown) {
        if (box.text == DownloadSession::busyText())
            box.waited ? ++dialogRefusals : ++notes;
    }
    QCOMPARE(notes, 1);
    QCOMPARE(dialogRefusals, 1);

    // Afterwards the command goes out.
    d.rig.receiveHandler.Clear_Received();
    w.commandEdit->setFocus();
    QTest::keyClick(w.commandEdit, Qt::Key_Return);
    d.rig.line.pauseHandlingEvents(500ms);
    QVERIFY(d.arrived().endsWith("PRT\r\n"));
}

void TestDownload::closingDuringADownloadAsks_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("No keeps the window and the download") << false;
    QTest::newRow("Yes stops the download") << true;
}

void TestDownload::closingDuringADownloadAsks()
{
    QFETCH(bool, close);
    DownloadRig d;
    frmMain &w = d.rig.load();
    w.FileToProgram_New(d.file(QStringLiteral("N1234567.P01")));
    w.show();
    d.rig.boxes.answers.push_back(close ? MessageBoxes::Answer::Yes : MessageBoxes::Answer::No);
    QTimer::singleShot(0, &w, [&] { w.close(); });
    const DownloadOutcome outcome = w.mnuDownload_Click();
    QCOMPARE(d.rig.boxes.shown.size(), 1);
    QVERIFY(d.rig.boxes.shown[0].text.contains(QStringLiteral("download mode")));
    QCOMPARE(d.rig.boxes.shown[0].buttons, MessageBoxes::Buttons::YesNo);
    QCOMPARE(w.isVisible(), !close);
    QCOMPARE(outcome.result, close ? Result::Cancelled : Result::Succeeded);
    // Closing ends every wait for the line at once, so the query may not even have left the
    // port; nothing of the download follows it.
    if (close)
        QVERIFY(QByteArray("\r\nREADE3F0\r\n").startsWith(d.arrived()));
    QCOMPARE(d.rig.port.settings(), QStringLiteral("9600,e,7,1"));
    QCOMPARE(d.rig.port.rThreshold(), 1);
}

void TestDownload::exitTimerTickWaitsForTheDownload()
{
    test::WindowRig rig;
    int closes = 0;
    ExitTimerTick tick(rig.log, rig.downloadSession, rig.run, rig.clock, rig.receiveHandler,
                       rig.files, [&] { ++closes; });
    {
        DownloadSession::Scope running(rig.downloadSession);
        tick.Exit_Timer_Timer();
        tick.Exit_Timer_Timer();
        QCoreApplication::processEvents();
        QCOMPARE(closes, 0);
    }
    QCOMPARE(closes, 0); // from the event loop
    QTRY_COMPARE(closes, 1);
    QCoreApplication::processEvents();
    QCOMPARE(closes, 1);
}

void TestDownload::statusWindow()
{
    test::WindowRig rig;
    frmMain &w = rig.load();
    w.resize(800, 600);
    w.move(100, 50);
    w.show();
    QtDownloadStatus &status = w.downloadStatusC51();
    QVERIFY(!status.isLoaded());
    QVERIFY(status.load());
    QVERIFY(!status.load());
    frmDownload *window = status.window();
    QVERIFY(!window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Download Status"));
    QCOMPARE(window->cmdCtrlButton->text(), QStringLiteral("Cancel"));
    QVERIFY(window->cmdCtrlButton->isEnabled());
    QCOMPARE(window->ProgressBar1->value(), 0);
    QCOMPARE(window->stateLabel->text(), QStringLiteral("Initalizing"));
    QVERIFY(!(window->windowFlags() & Qt::WindowCloseButtonHint));
    // Centred over the main window's frame.
    const QPoint centre = w.frameGeometry().center();
    QVERIFY(qAbs(window->frameGeometry().center().x() - centre.x()) <= 2);
    QVERIFY(qAbs(window->frameGeometry().center().y() - centre.y()) <= 2);

    status.show();
    QVERIFY(window->isVisible());
    status.setStateText(
        QStringLiteral("Download in progress ... \r\nSize: 256 (0x100)  /  Done: 0"));
    QCOMPARE(window->stateLabel->text(),
             QStringLiteral("Download in progress ... \nSize: 256 (0x100)  /  Done: 0"));
    status.setProgress(78.125f);
    QCOMPARE(window->ProgressBar1->value(), 781);
    // Neither its close box (there is none) nor Escape closes it.
    window->close();
    QVERIFY(window->isVisible());
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(window->isVisible());

    // The button closes it and says so; updates after that go nowhere.
    bool pressed = false;
    status.onButtonPressed = [&] { pressed = true; };
    window->cmdCtrlButton->click();
    QVERIFY(pressed);
    QVERIFY(!status.isLoaded());
    status.setStateText(QStringLiteral("late"));
    status.show();
    // Loaded afresh next time.
    QVERIFY(status.load());
    QCOMPARE(status.window()->cmdCtrlButton->text(), QStringLiteral("Cancel"));
    status.close();
    QVERIFY(!status.isLoaded());
}

QTEST_MAIN(TestDownload)
#include "test_download.moc"
