// SPDX-License-Identifier: MIT

#pragma once

#include "app/framecaptions.h"
#include "core/clock.h"
#include "core/filedialogs.h"
#include "core/focusprobe.h"
#include "core/keystrokeoutput.h"
#include "core/messageboxes.h"
#include "core/option.h"
#include "core/responselog.h"
#include "core/runstate.h"
#include "core/services.h"
#include "logfiles/watchtrace.h"
#include "platform/printkeycatcher.h"
#include "serial/commport.h"
#include "serial/downloadsession.h"
#include "serial/line.h"
#include "serial/receivehandler.h"
#include "serial/simulatedportbackend.h"
#include "serial/systemclock.h"
#include "settings/settingsstore.h"
#include "support/wait.h"
#if REREZER_TEST_PSEUDO_TERMINALS
#include "sim/ptybalance.h"
#endif

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>

namespace rz::test {

// A test that cannot run for want of a tool (Xvfb, wine, a window manager, a compositor) skips
// with a reason that starts with this marker. On a developer's machine such a skip passes; under
// CI (CI=true) scripts/test.sh fails the run when any test's output holds the marker, and names
// the test and the reason (scripts/missing-tools.sh). Shell tests print the same marker.
inline constexpr char kMissingToolMarker[] = "[missing tool]";
// The skip reason for a missing tool: QSKIP(qPrintable(missingTool("Xvfb is not installed"))).
inline QString missingTool(const QString &reason)
{
    return QLatin1String(kMissingToolMarker) + QLatin1Char(' ') + reason;
}

// Message boxes that record what they said and answer from a script (Ok by default).
class RecordingMessageBoxes : public MessageBoxes
{
public:
    struct Shown
    {
        QString text;
        QString title;
        Icon icon;
        Buttons buttons;
        bool waited = true;
    };
    Answer show(const QString &text, const QString &title, Icon icon, Buttons buttons) override;
    // Recorded with the others, marked as not waiting.
    void notify(const QString &text, const QString &title, Icon icon) override;

    QList<Shown> shown;
    std::deque<Answer> answers;
    // Runs while the box is "open", before it answers.
    std::function<void()> whileOpen;
};

// File dialogs that answer from a script; an empty answer is a cancel.
class ScriptedFileDialogs : public FileDialogs
{
public:
    QString openFileName(const Request &request) override;
    QString saveFileName(const Request &request) override;

    QList<Request> requests;
    std::deque<QString> answers;
};

// Keystrokes that are recorded instead of typed.
class RecordingKeystrokes : public KeystrokeOutput
{
public:
    void sendKeys(const QString &keys, bool wait) override;
    bool available() const override { return isAvailable; }
    QString reason() const override { return whyNot; }
    void retry() override { ++retries; }

    QStringList keys;
    int retries = 0; // typing switched off and on
    QList<bool> waits;
    bool isAvailable = true;
    QString whyNot = QStringLiteral("recording only"); // reason() while not available
    // Throws KeystrokeError when this key comes.
    QString refuse;
    // Runs for a waiting keystroke, as the window system processes it.
    std::function<void()> onWait;
};

// The keyboard focus as the test puts it: on another window by default.
class ScriptedFocusProbe : public FocusProbe
{
public:
    bool ownWindowFocused() override
    {
        ++checks;
        return answering ? answering->ownWindowFocused() : window.ours;
    }
    FocusedWindow focusedWindow() override
    {
        ++lookups;
        return answering ? answering->focusedWindow() : window;
    }

    FocusedWindow window;
    // When set, the window system's probe answers instead (benchmarks on a real desktop).
    FocusProbe *answering = nullptr;
    int checks = 0;  // quick looks
    int lookups = 0; // looks with title and program
};

// A settings store in memory.
class MemorySettingsStore : public SettingsStore
{
public:
    QString read(const QString &section, const QString &key, const QString &def) const override;
    void write(const QString &section, const QString &key, const QString &text) override;
    QMap<QString, QString> values; // "Section/Key"
};

// The program's shared state and main-window logic, wired to a port whose device the test names.
// A test that needs its own clock or keystroke output passes it; otherwise the system clock and
// the recording keystrokes serve.
struct Rig
{
    explicit Rig(const QString &device = QString(), Clock *clockOverride = nullptr,
                 KeystrokeOutput *keystrokesOverride = nullptr);

    MemorySettingsStore store;
    SystemClock systemClock;
    Clock &clock;
    RecordingMessageBoxes boxes;
    RecordingKeystrokes keystrokes;
    ScriptedFocusProbe focus;
    // The in-process simulated balance's options, taken when the port opens on "simulated", and
    // the one behind the port then.
    sim::BalanceModel::Options simOptions;
    QPointer<SimulatedPortBackend> simulated;
    CommPort port;
    // What main makes and hands to the parts.
    Services services;
    RunState run;
    MenuOptions options;
    ResponseLog log;
    Line line;
    DownloadSession downloadSession;
    // The line's trace into the watch pane, as main makes it.
    WatchTrace watch;
    ReceiveHandler receiveHandler;
    // The frames' captions, as main makes them.
    FrameCaptions captions;

    // Opens the port on the device at N,8,1 (pseudo-terminals take no parity), threshold 1,
    // transmit buffer 1, receive events to the handler.
    void openPort(const QString &settings = QStringLiteral("9600,N,8,1"));
};

// A simulated balance, silent unless the test says otherwise.
sim::BalanceModel::Options quietOptions();

// Installs the grab and gives its result: where the desktop is asked (Pending), the result it
// settles on, waiting up to timeoutMs for it (Pending still when none came).
PrintKeyCatcher::Result installPrintKey(PrintKeyCatcher &grab, std::function<void()> onKeyDown,
                                        int timeoutMs = 60000);

#if REREZER_TEST_PSEUDO_TERMINALS
// A simulated balance on a pseudo-terminal (Linux and the like).
std::unique_ptr<sim::PtyBalance> makeBalance(sim::BalanceModel::Options options = quietOptions());

// A balance on a pseudo-terminal and the program's side on it, port open, response pane cleared.
struct BalanceLine
{
    explicit BalanceLine(Clock *clockOverride = nullptr,
                         KeystrokeOutput *keystrokesOverride = nullptr);

    // Sends bytes as the balance and handles events until the handler has counted `total`
    // (all of them by default); false when it counted a different number.
    bool deliver(const QByteArray &bytes, qint64 total = -1);

    std::unique_ptr<sim::PtyBalance> balance = makeBalance();
    Rig rig;
};
#endif

// Runs the test object makeTest(folder) returns with a fresh settings folder. The store finds its
// file through XDG_CONFIG_HOME, which it reads once per process: the variable is set before the
// application (App) and the test object are made.
template <typename App, typename MakeTest>
int execInFreshConfigHome(int argc, char *argv[], MakeTest makeTest)
{
    QTemporaryDir configHome;
    if (!configHome.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    App app(argc, argv);
    auto test = makeTest(configHome.path());
    return QTest::qExec(&test, argc, argv);
}

} // namespace rz::test
