// SPDX-License-Identifier: MIT

// The response file commands of the File menu, the file dialog and the Save As offered on closing.

#include "app/qtfiledialogs.h"
#include "app/responseview.h"
#include "support/windowrig.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <optional>
#include <sys/resource.h>

using namespace rz;

namespace {
const QString kNoDevice = QStringLiteral("/dev/does-not-exist");
const QString kTextFilter = QStringLiteral("*.TXT (Text Files)|*.TXT|*.* (All Files)|*.*");

// On a failed open it returns a marker instead of empty bytes, so a file that should hold text but
// cannot be read fails the comparison rather than passing as empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

// QVERIFY and QCOMPARE here record the failure and return from this helper only; the calling test
// goes on with its next line.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Text as the receive handler leaves it: appended and counted, not yet saved.
void receive(test::Rig &rig, const QByteArray &bytes)
{
    rig.log.response().append(bytes);
    rig.log.countReceived(bytes.size());
}

// Limits the size of files this process writes, as a full disk would; writes beyond it fail
// with "File too large" instead of ending the process.
class FileSizeLimit
{
public:
    // SIGXFSZ is ignored before the soft limit is lowered, so no write can meet the low limit
    // while the signal's default action still ends the process. Only rlim_cur changes; the hard
    // limit stays as found, so the destructor can raise the soft limit back.
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Undoes the constructor in reverse order: the limit goes back up before the old handler
    // returns, so a write past 64 bytes can never meet the restored handler.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    // Both the soft and the hard limit as they were before, so the destructor can set them back.
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// Answers the next modal file dialog once it is up.
void whenDialogOpens(const std::function<void(QFileDialog *)> &answer)
{
    // The timer has no parent and frees itself only once it finds a file dialog. It polls every 10
    // ms because the caller's call that opens the dialog blocks, and the timer fires from the
    // dialog's own event loop.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        // Only a QFileDialog is answered; any other modal window, such as a message box, is passed
        // over and polling goes on.
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            // Stopped before the answer runs, because an answer that waits (as waitUntil does)
            // spins the event loop and would otherwise let this timer call it a second time.
            poll->stop();
            poll->deleteLater();
            answer(dialog);
        }
    });
    poll->start(10);
}
} // namespace

// Each test function runs in a fresh temporary folder made current, so relative names such as
// "RECEIVED.TXT" land there and each test starts with an empty folder.
class TestFiles : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newSaveOpenSave();
    void saveWithoutFileAsksSaveAs();
    void cancelledDialogChangesNothing_data();
    void cancelledDialogChangesNothing();
    void allByteValuesSurvive();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void unreadableFileOpensEmpty();
    void closingOffersSaveAs_data();
    void closingOffersSaveAs();
    void closingAfterFailedSaveAsKeepsWindow();
    void closingWritesTheLastLog_data();
    void closingWritesTheLastLog();

    void dialogFilters_data();
    void dialogFilters();
    void dialogKeepsTheLastName();
    void textFilterShowsBothCases();
    void editedTextIsSavedAsEdited();

private:
    // Held by pointer so init can make a new folder for every test and cleanup can delete it after
    // the old current folder is back.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCurrent;
};

void TestFiles::init()
{
    // Runs before each test function and before each data row, so rows never see each other's
    // files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestFiles::cleanup()
{
    // The old folder is made current before the temporary one is removed, so the process never
    // sits in a deleted folder.
    QDir::setCurrent(m_oldCurrent);
    m_dir.reset();
}

void TestFiles::newSaveOpenSave()
{
    test::WindowRig rig(kNoDevice);
    frmMain &w = rig.load();
    receive(rig, "old text");

    // New drops the text without a question and writes nothing yet.
    w.mnuNew_Click();
    // New only names the file, relative to the current folder; the file is created by the first
    // save.
    QCOMPARE(rig.log.responseFile(), QStringLiteral("RECEIVED.TXT"));
    QVERIFY(rig.log.response().isEmpty());
    QCOMPARE(w.responseFrame->title(), QStringLiteral("Response ( RECEIVED.TXT): 0"));
    QVERIFY(!QFile::exists(m_dir->filePath("RECEIVED.TXT")));

    receive(rig, "ABC");
    QVERIFY(rig.log.isUnsaved());
    w.mnuSave_Click();
    // With a file named, Save asks no dialog and writes the text plus a line end: "ABC" (3 bytes)
    // becomes "ABC\r\n" (5 bytes).
    QCOMPARE(readFile(m_dir->filePath("RECEIVED.TXT")), QByteArray("ABC\r\n"));
    QVERIFY(!rig.log.isUnsaved());
    QVERIFY(rig.dialogs.requests.isEmpty());

    // Open shows the file as it is, counted and saved.
    rig.dialogs.answers.push_back(m_dir->filePath("RECEIVED.TXT"));
    w.mnuOpen_Click();
    QCOMPARE(rig.dialogs.requests.size(), 1);
    QCOMPARE(rig.dialogs.requests[0].title, QStringLiteral("Open File"));
    QCOMPARE(rig.dialogs.requests[0].filter, kTextFilter);
    QCOMPARE(rig.dialogs.requests[0].initialDir, QDir::currentPath());
    QCOMPARE(rig.log.responseFile(), m_dir->filePath("RECEIVED.TXT"));
    QCOMPARE(rig.log.response().bytes(), QByteArray("ABC\r\n"));
    // Opening counts the bytes loaded, so the five bytes of "ABC\r\n" give a count of 5.
    QCOMPARE(rig.log.receivedCount(), 5);
    QVERIFY(!rig.log.isUnsaved());
    QCOMPARE(w.responseFrame->title(),
             QStringLiteral("Response ( %1): 5").arg(m_dir->filePath("RECEIVED.TXT")));

    w.mnuSave_Click();
    // Save adds its line end again to text that already ends in one: 5 bytes loaded, 7 written.
    QCOMPARE(readFile(m_dir->filePath("RECEIVED.TXT")), QByteArray("ABC\r\n\r\n"));
    QVERIFY(rig.boxes.shown.isEmpty());
}

void TestFiles::saveWithoutFileAsksSaveAs()
{
    test::WindowRig rig(kNoDevice);
    frmMain &w = rig.load();
    // No New was chosen, so no response file is named and Save goes through Save As.
    receive(rig, "12.5 g\r\n");
    const QString target = m_dir->filePath("weights.txt");
    rig.dialogs.answers.push_back(target);

    w.mnuSave_Click();
    QCOMPARE(rig.dialogs.requests.size(), 1);
    QCOMPARE(rig.dialogs.requests[0].title, QStringLiteral("Save As"));
    QCOMPARE(rig.dialogs.requests[0].filter, kTextFilter);
    QCOMPARE(rig.dialogs.requests[0].initialDir, QDir::currentPath());
    // Written with the added line end: "12.5 g\r\n" (8 bytes) becomes 10 bytes.
    QCOMPARE(readFile(target), QByteArray("12.5 g\r\n\r\n"));
    QCOMPARE(rig.log.responseFile(), target);
    QVERIFY(!rig.log.isUnsaved());
    // The caption prefix names the new file only after the next clear.
    QCOMPARE(rig.captions.frameInputTag(), QStringLiteral("Response: "));
    rig.receiveHandler.Clear_Received();
    QCOMPARE(w.responseFrame->title(), QStringLiteral("Response ( %1): 0").arg(target));
}

void TestFiles::cancelledDialogChangesNothing_data()
{
    QTest::addColumn<bool>("open");
    QTest::newRow("Open") << true;
    QTest::newRow("Save As") << false;
}

void TestFiles::cancelledDialogChangesNothing()
{
    QFETCH(bool, open);
    test::WindowRig rig(kNoDevice);
    frmMain &w = rig.load();
    w.mnuNew_Click();
    receive(rig, "ABC");
    // The caption is switched to its long form first, so a cancel that redrew it would show up in
    // the comparison below.
    rig.captions.showLongResponseCaption();
    const QString caption = w.responseFrame->title();

    if (open)
        w.mnuOpen_Click();
    else
        w.mnuSaveAs_Click();
    // No answer is queued: the request is recorded, and the checks that follow show nothing was
    // chosen.
    QCOMPARE(rig.dialogs.requests.size(), 1);
    QCOMPARE(rig.log.responseFile(), QStringLiteral("RECEIVED.TXT"));
    QCOMPARE(rig.log.response().bytes(), QByteArray("ABC"));
    QVERIFY(rig.log.isUnsaved());
    QCOMPARE(w.responseFrame->title(), caption);
    // The folder stays empty, so not even the file New named was written.
    QVERIFY(QDir(m_dir->path()).isEmpty());
    QVERIFY(rig.boxes.shown.isEmpty());
}

void TestFiles::allByteValuesSurvive()
{
    auto balance = test::makeBalance();
    // The window talks to the slave path of the balance from makeBalance, so the bytes cross a
    // real line.
    test::WindowRig rig(balance->slavePath());
    // Eight data bits and no parity, so every one of the 256 byte values can pass the line
    // unchanged.
    rig.store.write(kSectionProperties, QStringLiteral("Settings"), QStringLiteral("9600,N,8,1"));
    frmMain &w = rig.load();
    QVERIFY(rig.port.portOpen());
    rig.options.forward.setChecked(false);

    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    balance->send(all);
    QVERIFY(test::waitUntil([&] { return rig.log.receivedCount() == 256; }));
    QCOMPARE(rig.log.response().bytes(), all);

    const QString path = m_dir->filePath("all.bin");
    rig.dialogs.answers.push_back(path);
    w.mnuSave_Click();
    // Save appends "\r\n" to the 256 bytes, 258 in the file; no byte value is dropped or
    // translated.
    QCOMPARE(readFile(path), all + "\r\n");

    rig.dialogs.answers.push_back(path);
    w.mnuOpen_Click();
    QCOMPARE(rig.log.response().bytes(), all + "\r\n");
    // Reopening loads all 258 bytes and counts them; the next save adds a second line end.
    QCOMPARE(rig.log.receivedCount(), 258);
    w.mnuSave_Click();
    QCOMPARE(readFile(path), all + "\r\n\r\n");
}

void TestFiles::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<bool>("saveAs");
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<QString>("reason");
    // A folder that cannot exist fails before anything is written; a full disk fails part-way.
    QTest::newRow("Save, folder is a file") << false << false << "Not a directory";
    QTest::newRow("Save As, folder is a file") << true << false << "Not a directory";
    QTest::newRow("Save, disk full") << false << true << "File too large";
    QTest::newRow("Save As, disk full") << true << true << "File too large";
}

void TestFiles::failedWriteKeepsOldFile()
{
    QFETCH(bool, saveAs);
    QFETCH(bool, diskFull);
    QFETCH(QString, reason);

    const QString notAFolder = m_dir->filePath("plain");
    writeFile(notAFolder, "not a folder");
    // In the disk-full rows the target is a real file already holding OLD; in the others it lies
    // under a plain file, so it can never be opened.
    const QString target =
        diskFull ? m_dir->filePath("kept.txt") : notAFolder + QStringLiteral("/kept.txt");
    const QByteArray old("OLD\r\n");
    if (diskFull)
        writeFile(target, old);

    test::WindowRig rig(kNoDevice);
    frmMain &w = rig.load();
    if (saveAs)
        rig.dialogs.answers.push_back(target);
    else
        rig.log.setResponseFile(target);
    // 4096 bytes are far beyond the 64-byte limit, so the write fails part-way through.
    const QByteArray text(4096, 'x');
    receive(rig, text);
    {
        // The limit lives only for the save: it is removed at the closing brace, before the checks
        // read files and before the second save.
        std::optional<FileSizeLimit> limit;
        if (diskFull)
            limit.emplace(64);
        if (saveAs)
            w.mnuSaveAs_Click();
        else
            w.mnuSave_Click();
    }

    QVERIFY(rig.log.isUnsaved());
    QCOMPARE(rig.log.saveMark(), 0);
    QCOMPARE(rig.log.responseFile(), target);
    if (diskFull)
        QCOMPARE(readFile(target), old);
    // No temporary file is left behind.
    const QStringList files = diskFull ? QStringList{"kept.txt", "plain"} : QStringList{"plain"};
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), files);
    QCOMPARE(rig.boxes.shown.size(), 1);
    QCOMPARE(rig.boxes.shown[0].icon, MessageBoxes::Icon::Warning);
    QVERIFY2(rig.boxes.shown[0].text.contains(reason), qPrintable(rig.boxes.shown[0].text));
    QVERIFY(rig.boxes.shown[0].text.contains(target));

    // Once the cause is gone, saving works and the text counts as saved.
    if (!diskFull)
        rig.log.setResponseFile(m_dir->filePath("kept.txt"));
    w.mnuSave_Click();
    QCOMPARE(readFile(rig.log.responseFile()), text + "\r\n");
    QVERIFY(!rig.log.isUnsaved());
}

void TestFiles::unreadableFileOpensEmpty()
{
    test::WindowRig rig(kNoDevice);
    frmMain &w = rig.load();
    receive(rig, "ABC");
    // A folder cannot be read as a file (root reads everything else).
    const QString folder = m_dir->filePath("folder");
    QVERIFY(QDir().mkdir(folder));
    rig.dialogs.answers.push_back(folder);

    w.mnuOpen_Click();
    // The name is taken even though reading failed; the pane opens empty with a count of 0 and
    // counts as saved.
    QCOMPARE(rig.log.responseFile(), folder);
    QVERIFY(rig.log.response().isEmpty());
    QCOMPARE(rig.log.receivedCount(), 0);
    QVERIFY(!rig.log.isUnsaved());
    QCOMPARE(w.responseFrame->title(), QStringLiteral("Response ( %1): 0").arg(folder));
    QCOMPARE(rig.boxes.shown.size(), 1);
    QCOMPARE(rig.boxes.shown[0].icon, MessageBoxes::Icon::Warning);
}

void TestFiles::closingOffersSaveAs_data()
{
    // withFile says New named a file, opened that the text came from Open, answer is the Save As
    // reply (empty means cancelled), asked whether closing must show Save As.
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("asked");

    QTest::newRow("unsaved, file set, cancelled") << true << false << "" << true;
    QTest::newRow("unsaved, file set, saved") << true << false << "closing.txt" << true;
    // Without a named file, closing asks nothing, even though the text is unsaved.
    QTest::newRow("unsaved, no file") << false << false << "" << false;
    // Text just opened counts as saved, so closing asks nothing.
    QTest::newRow("just opened") << true << true << "" << false;
}

void TestFiles::closingOffersSaveAs()
{
    QFETCH(bool, withFile);
    QFETCH(bool, opened);
    QFETCH(QString, answer);
    QFETCH(bool, asked);

    test::WindowRig rig(kNoDevice);
    frmMain &w = rig.load();
    if (opened) {
        writeFile(m_dir->filePath("opened.txt"), "12 g\r\n");
        rig.dialogs.answers.push_back(m_dir->filePath("opened.txt"));
        w.mnuOpen_Click();
        // Open's own request is cleared, so only the one closing makes is counted below.
        rig.dialogs.requests.clear();
    } else {
        if (withFile)
            w.mnuNew_Click();
        receive(rig, "12 g\r\n");
    }
    // Queued in every row; it is left unused where closing asks nothing.
    rig.dialogs.answers.push_back(answer);

    // Whatever Save As ends with, the window closes.
    QVERIFY(w.close());
    QCOMPARE(rig.dialogs.requests.size(), asked ? 1 : 0);
    if (asked)
        QCOMPARE(rig.dialogs.requests[0].title, QStringLiteral("Save As"));
    if (!answer.isEmpty())
        QCOMPARE(readFile(m_dir->filePath(answer)), QByteArray("12 g\r\n\r\n"));
    // New named a file but nothing was saved to it.
    QVERIFY(!QFile::exists(m_dir->filePath("RECEIVED.TXT")));
}

void TestFiles::closingAfterFailedSaveAsKeepsWindow()
{
    test::WindowRig rig(kNoDevice);
    frmMain &w = rig.load();
    QVERIFY(rig.printKey.installed);
    w.mnuNew_Click();
    receive(rig, "12 g\r\n");

    // The chosen folder is a plain file: the write fails, the user is told, the window stays,
    // and the print key works again.
    const QString notAFolder = m_dir->filePath("plain");
    writeFile(notAFolder, "not a folder");
    rig.dialogs.answers.push_back(notAFolder + QStringLiteral("/closing.txt"));
    // The failed write keeps the window open: close() returns false and the text stays unsaved.
    QVERIFY(!w.close());
    QCOMPARE(rig.boxes.shown.size(), 1);
    QVERIFY(rig.log.isUnsaved());
    QVERIFY(rig.printKey.installed);

    // A second try that is cancelled closes, as a cancel always does.
    rig.dialogs.answers.push_back(QString());
    QVERIFY(w.close());
}

void TestFiles::closingWritesTheLastLog_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("logged");
    // The second column says whether the log file can be written; in the MISSING row its folder
    // does not exist.
    QTest::newRow("log written") << "A<LOG_" << true;
    QTest::newRow("log folder missing: Save As") << "A<MISSING/LOG_" << false;
}

void TestFiles::closingWritesTheLastLog()
{
    // Logging each burst two seconds after its last line: the user closes within those two
    // seconds, and the burst is still kept.
    QFETCH(QString, prefix);
    QFETCH(bool, logged);
    test::WindowRig rig(kNoDevice, prefix);
    frmMain &w = rig.load();
    receive(rig, "12 g\r\n");
    rig.dialogs.answers.push_back(m_dir->filePath(QStringLiteral("kept.txt")));
    // Closing writes the pending log at once; where that fails, Save As is offered and the queued
    // kept.txt takes the text.
    QVERIFY(w.close());
    const QStringList logs = QDir(m_dir->path()).entryList({QStringLiteral("LOG_*")});
    if (logged) {
        QCOMPARE(logs.size(), 1);
        // The log holds the text with the line end a save adds: 6 bytes in, 8 written.
        QCOMPARE(readFile(m_dir->filePath(logs.first())), QByteArray("12 g\r\n\r\n"));
        QVERIFY(rig.dialogs.requests.isEmpty());
    } else {
        QVERIFY(logs.isEmpty());
        QCOMPARE(rig.dialogs.requests.size(), 1);
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("kept.txt"))), QByteArray("12 g\r\n\r\n"));
    }
}

void TestFiles::dialogFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // Each "description|patterns" pair becomes "description (patterns)", with ";" turned into
    // spaces and each pattern followed by its other case: "*.TXT" gives "*.TXT *.txt".
    QTest::newRow("response file")
        << kTextFilter << QStringList{"*.TXT (Text Files) (*.TXT *.txt)", "*.* (All Files) (*.*)"};
    QTest::newRow("several patterns")
        << "*.BIN;*.P*;*.E*;*.A* (Program File)|*.BIN;*.P*;*.E*;*.A*|*.* (All Files)|*.*"
        << QStringList{"*.BIN;*.P*;*.E*;*.A* (Program File) (*.BIN *.bin *.P* *.p* *.E* *.e* "
                       "*.A* *.a*)",
                       "*.* (All Files) (*.*)"};
    // A pattern given in lower case gets its upper-case twin, "log*.txt" then "LOG*.TXT"; an empty
    // filter gives no filters at all.
    QTest::newRow("lower case given") << "Logs|log*.txt" << QStringList{"Logs (log*.txt LOG*.TXT)"};
    QTest::newRow("none") << "" << QStringList{};
}

void TestFiles::dialogFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(QtFileDialogs::nameFilters(filter), expected);
}

void TestFiles::textFilterShowsBothCases()
{
    writeFile(m_dir->filePath(QStringLiteral("log.txt")), "x");
    writeFile(m_dir->filePath(QStringLiteral("OLD.TXT")), "x");
    writeFile(m_dir->filePath(QStringLiteral("other.dat")), "x");
    QtFileDialogs dialogs;
    QStringList shown;
    whenDialogOpens([&](QFileDialog *dialog) {
        // The dialog's own list of the folder, as filtered for the user.
        auto *model = dialog->findChild<QFileSystemModel *>();
        if (model) {
            const QModelIndex folder = model->index(m_dir->path());
            // The model fills the folder in the background, so the rows are waited for before they
            // are read.
            test::waitUntil([&] { return model->rowCount(folder) >= 2; });
            for (int row = 0; row < model->rowCount(folder); ++row)
                shown << model->index(row, 0, folder).data().toString();
        }
        // Rejected so that openFileName returns and the test can go on.
        dialog->reject();
    });
    dialogs.openFileName({QStringLiteral("Open File"), kTextFilter, m_dir->path()});
    shown.sort();
    // Both "OLD.TXT" and "log.txt" match the one "*.TXT" filter, while "other.dat" is left out.
    QCOMPARE(shown, (QStringList{"OLD.TXT", "log.txt"}));
}

void TestFiles::editedTextIsSavedAsEdited()
{
    // The user deletes a wrong reading in the pane: the text is unsaved, and Save writes it so.
    test::WindowRig rig(kNoDevice);
    frmMain &w = rig.load();
    w.mnuNew_Click();
    receive(rig, "1 g\r\n2 g\r\n");
    w.mnuSave_Click();
    QVERIFY(!rig.log.isUnsaved());
    // Selects the first five bytes, "1 g\r\n", the whole first reading.
    w.responseView->setSelection(0, 5);
    QTest::keyClick(w.responseView, Qt::Key_Delete);
    QVERIFY(rig.log.isUnsaved());
    w.mnuSave_Click();
    // What is left, "2 g\r\n", is written with the line end Save adds.
    QCOMPARE(readFile(m_dir->filePath("RECEIVED.TXT")), QByteArray("2 g\r\n\r\n"));
    QVERIFY(!rig.log.isUnsaved());
}

void TestFiles::dialogKeepsTheLastName()
{
    QDir(m_dir->path()).mkdir(QStringLiteral("sub"));
    const QString chosen = m_dir->filePath("sub/chosen.TXT");
    writeFile(chosen, "x");
    QtFileDialogs dialogs;

    QString title;
    QStringList filters;
    QString selectedFilter;
    QString folder;
    whenDialogOpens([&](QFileDialog *dialog) {
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        selectedFilter = dialog->selectedNameFilter();
        folder = dialog->directory().absolutePath();
        // Typed into the name field, as a user does.
        auto *nameField = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!nameField) {
            dialog->reject();
            return;
        }
        nameField->setText(chosen);
        static_cast<QDialog *>(dialog)->accept();
    });
    QCOMPARE(dialogs.openFileName({QStringLiteral("Open File"), kTextFilter, m_dir->path()}),
             chosen);
    QCOMPARE(title, QStringLiteral("Open File"));
    QCOMPARE(filters, QtFileDialogs::nameFilters(kTextFilter));
    // The first of the filters built from kTextFilter, the text files, is the one selected.
    QCOMPARE(selectedFilter, filters.value(0));
    QCOMPARE(folder, QDir(m_dir->path()).absolutePath());

    // The next use, for another command, has the name filled in; cancelling returns nothing.
    QStringList filledIn;
    whenDialogOpens([&](QFileDialog *dialog) {
        title = dialog->windowTitle();
        // The same QtFileDialogs object serves both commands, so the name chosen for Open is
        // filled into Save As.
        filledIn = dialog->selectedFiles();
        dialog->reject();
    });
    // Rejecting the dialog returns an empty name even though one was filled in.
    QCOMPARE(dialogs.saveFileName({QStringLiteral("Save As"), kTextFilter, m_dir->path()}),
             QString());
    QCOMPARE(title, QStringLiteral("Save As"));
    QCOMPARE(filledIn, QStringList{chosen});
}

QTEST_MAIN(TestFiles)
#include "test_files.moc"
