// SPDX-License-Identifier: MIT

// The menu bar: file commands, the Interface Properties dialog, the stored options, the hidden
// service options and the About box. Check marks live in the shared options; each checkable item
// shows its option and sets it. The print key: F12 anywhere makes the balance print.

#include "app/mainmenus.h"

#include "app/frmabout.h"
#include "app/frmmain.h"
#include "app/frmproperties.h"
#include "core/messageboxes.h"
#include "core/option.h"
#include "core/responselog.h"
#include "core/services.h"
#include "core/storedvalues.h"
#include "platform/printkey.h"
#include "serial/downloadsession.h"
#include "serial/line.h"
#include "serial/receivehandler.h"
#include "settings/settingsstore.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>
#include <QTimer>
#include <exception>

namespace rz {

namespace {
// Keys of the stored options in the "Properties" section.
const QString kKeyDezimalpunkt = QStringLiteral("Dezimalpunkt");
const QString kKeyForward = QStringLiteral("Forward");
const QString kKeyF12forPrint = QStringLiteral("F12forPrint");
const QString kKeyTypingLog = QStringLiteral("TypingLog");

// The balance's print command with its line end: the balance answers with one more weight.
const QByteArray kPrintCommand = QByteArrayLiteral("PRT\r\n");

// Service items are hidden and disabled; the user's items shown and enabled.
constexpr bool kShown = true;
constexpr bool kHidden = false;

void setShown(QAction *item, const char *name, bool shown)
{
    item->setObjectName(QLatin1String(name));
    item->setVisible(shown);
    item->setEnabled(shown);
}

// "&File" and "&Format" share their access key. Qt takes turns between items that share one, so
// that Alt+F would open Format every other time, and the next letter meant for File would choose
// a Format item. Here an access key shared by several items opens the first of them that is
// shown and enabled, every time.
class MenuBar : public QMenuBar
{
public:
    using QMenuBar::QMenuBar;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::Shortcut) {
            const auto *shortcut = static_cast<QShortcutEvent *>(event);
            if (shortcut->isAmbiguous()) {
                for (QAction *item : actions()) {
                    if (!item->isVisible() || !item->isEnabled() ||
                        QKeySequence::mnemonic(item->text()) != shortcut->key())
                        continue;
                    if (item->menu())
                        setActiveAction(item);
                    else
                        item->trigger();
                    return true;
                }
            }
        }
        return QMenuBar::event(event);
    }
};
} // namespace

MainMenus::MainMenus(frmMain &window, MenuOptions &options)
    : QObject(&window), m_window(window), m_services(window.services()), m_options(options)
{
    build();
    m_window.m_menus = this;
}

MainMenus::~MainMenus() = default;

void MainMenus::build()
{
    auto *bar = new MenuBar(&m_window);
    m_window.setMenuBar(bar);

    const auto submenu = [bar](const char *name, const QString &caption, bool shown) {
        QMenu *menu = bar->addMenu(caption);
        setShown(menu->menuAction(), name, shown);
        return menu;
    };
    // A command item; run is what a click does (nothing when empty).
    const auto command = [this](QWidget *menu, const char *name, const QString &caption, bool shown,
                                std::function<void()> run) {
        auto *item = new QAction(caption, menu);
        setShown(item, name, shown);
        menu->addAction(item);
        if (run) {
            m_commands.insert(item, run);
            connect(item, &QAction::triggered, this, [run] { run(); });
        }
        return item;
    };
    // A check mark bound to its option both ways; run follows the inverted mark.
    const auto toggle = [command](QMenu *menu, const char *name, const QString &caption,
                                  Option &option, bool shown, std::function<void()> run) {
        QAction *item = command(menu, name, caption, shown, std::move(run));
        item->setCheckable(true);
        item->setChecked(option.isChecked());
        connect(&option, &Option::changed, item, &QAction::setChecked);
        connect(item, &QAction::toggled, &option, &Option::setChecked);
        return item;
    };
    const auto separator = [](QMenu *menu, const char *name) {
        QAction *item = menu->addSeparator();
        setShown(item, name, kShown);
        return item;
    };
    const auto storeMark = [this](const QString &key, const Option &option) {
        m_services.store.write(kSectionProperties, key, stored::fromBool(option.isChecked()));
    };
    MenuOptions &o = m_options;
    frmMain &w = m_window;
    ReceiveHandler &receiveHandler = m_services.receiveHandler;

    QMenu *fileMenu = submenu("mnuFile", QStringLiteral("&File"), kShown);
    file = fileMenu->menuAction();
    newFile =
        command(fileMenu, "mnuNew", QStringLiteral("&New"), kShown, [&w] { w.mnuNew_Click(); });
    open =
        command(fileMenu, "mnuOpen", QStringLiteral("&Open"), kShown, [&w] { w.mnuOpen_Click(); });
    save =
        command(fileMenu, "mnuSave", QStringLiteral("&Save"), kShown, [&w] { w.mnuSave_Click(); });
    saveAs = command(fileMenu, "mnuSaveAs", QStringLiteral("Save &As"), kShown,
                     [&w] { w.mnuSaveAs_Click(); });
    fileSeparator = separator(fileMenu, "mnuFile_spacer0");
    exit = command(fileMenu, "mnuExit", QStringLiteral("E&xit"), kShown, [&w] { w.close(); });

    // Enabled by the start-up sequence and never shown: a program file comes only from a dropped
    // file or the command line.
    QMenu *update = submenu("mnuUpdate", QStringLiteral("&Update Balance"), kHidden);
    updateBalance = update->menuAction();
    loadProgram = command(update, "mnuLoad", QStringLiteral("&Load program"), kShown,
                          [&w] { w.mnuLoad_Click(); });
    download = command(update, "mnuDownload", QStringLiteral("&Donwload into balance"), kShown,
                       [&w] { w.mnuDownload_Click(); });

    interfaceProperties = command(bar, "mnuInterface", QStringLiteral("&Interface"), kShown,
                                  [this] { openInterfaceProperties(); });

    QMenu *formatMenu = submenu("mnuFromat", QStringLiteral("&Format"), kShown);
    format = formatMenu->menuAction();
    decimalPoint =
        toggle(formatMenu, "mnuDezimalpunkt", QStringLiteral("Decimal - &Point"), o.decimalPoint,
               kShown, [this, storeMark] { storeMark(kKeyDezimalpunkt, m_options.decimalPoint); });

    QMenu *optionsMenu = submenu("mnuOptions", QStringLiteral("&Options"), kShown);
    options = optionsMenu->menuAction();
    noCrLf =
        toggle(optionsMenu, "mnuNoCRLF", QStringLiteral("Send - &NoCRLF"), o.noCrLf, kHidden, {});
    startEsc = toggle(optionsMenu, "mnuStartESC", QStringLiteral("Send - &StartESC"), o.startEsc,
                      kHidden, {});
    sendZero =
        toggle(optionsMenu, "mnuSendZero", QStringLiteral("Send - &Zero"), o.sendZero, kHidden, {});
    binaryMode = toggle(optionsMenu, "mnuModeBinary", QStringLiteral("Mode - &Binary"),
                        o.binaryMode, kHidden, {});
    newLineStx = toggle(optionsMenu, "mnuNewlineStx", QStringLiteral("New Line &STX "),
                        o.newLineStx, kHidden, {});
    watchEvents = toggle(optionsMenu, "mnuWatchEvents", QStringLiteral("Watch &Events"),
                         o.watchEvents, kHidden, {});
    watchReceive =
        toggle(optionsMenu, "mnuWatchReceive", QStringLiteral("Watch &Receive"), o.watchReceive,
               kHidden, [&receiveHandler] { receiveHandler.Clear_Received(); });
    testMode =
        toggle(optionsMenu, "mnuTestmode", QStringLiteral("&Testmode"), o.testMode, kHidden, {});
    forward = toggle(optionsMenu, "mnuForward", QStringLiteral("&Forward"), o.forward, kShown,
                     [this, storeMark, &receiveHandler] {
                         // Switched on: a desktop that refused typing earlier is asked again.
                         if (m_options.forward.isChecked())
                             receiveHandler.typing.typingSwitchedOn();
                         storeMark(kKeyForward, m_options.forward);
                     });
    // Its mark is never set by a click; nothing reads it.
    insertTabs =
        command(optionsMenu, "mnuSendkeys_tab", QStringLiteral("Insert &TABs"), kHidden, {});
    watchKeys = toggle(optionsMenu, "mnuWatchkeys", QStringLiteral("&Watch Keys"), o.watchKeys,
                       kHidden, {});
    optionsSeparator = separator(optionsMenu, "mnuOptions_spacer3");
    f12ForPrint = toggle(optionsMenu, "mnuF12forPrint", QStringLiteral("&F12 for Print"),
                         o.f12ForPrint, kShown, [this, storeMark] {
                             // The hook may refuse, and take the mark back: store what holds.
                             setPrintKey(m_options.f12ForPrint.isChecked());
                             storeMark(kKeyF12forPrint, m_options.f12ForPrint);
                         });
    typingLog =
        toggle(optionsMenu, "mnuTypingLog", QStringLiteral("Typing &Log"), o.typingLog, kShown,
               [this, storeMark] { storeMark(kKeyTypingLog, m_options.typingLog); });
    stableWeightsOnly =
        toggle(optionsMenu, "mnuGetStableWeights", QStringLiteral("Stable &Weights only"),
               o.stableWeightsOnly, kHidden, {});

    QMenu *windowsMenu = submenu("mnuWindows", QStringLiteral("&Windows"), kHidden);
    windows = windowsMenu->menuAction();
    clearResponse = command(windowsMenu, "mnuClearResponse", QStringLiteral("Clear &Response"),
                            kShown, [&receiveHandler] { receiveHandler.Clear_Received(); });
    ResponseLog &log = m_services.log;
    clearWatch = command(windowsMenu, "mnuClearWatch", QStringLiteral("Clear &Watch"), kShown,
                         [&log] { log.watch().clear(); });

    about = command(bar, "mnuAbout", QStringLiteral("About"), kShown, [this] { openAbout(); });
}

void MainMenus::clickMenuItem(QAction *item)
{
    // QAction::toggle also works on a disabled item; the binding carries the mark to the option.
    if (item->isCheckable())
        item->toggle();
    if (const auto run = m_commands.value(item))
        run();
}

void MainMenus::openInterfaceProperties()
{
    // One dialog: while it is open, showing it again brings the same one forward.
    if (!m_properties) {
        m_properties = new frmProperties(m_services.line, m_services.session,
                                         m_services.services.boxes, m_services.store, &m_window);
        m_properties->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_properties->show();
    m_properties->raise();
    m_properties->activateWindow();
    m_services.receiveHandler.Clear_Received();
}

void MainMenus::openAbout()
{
    if (!m_about) {
        m_about = new frmAbout(&m_window);
        m_about->setAttribute(Qt::WA_DeleteOnClose);
        m_about->setPlatformNote(m_platformNote);
    }
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

frmProperties *MainMenus::propertiesDialog() const
{
    return m_properties;
}

frmAbout *MainMenus::aboutBox() const
{
    return m_about;
}

void MainMenus::setPlatformNote(const QString &note)
{
    m_platformNote = note;
    if (m_about)
        m_about->setPlatformNote(note);
}

void MainMenus::setPrintKey(bool on, bool tellLater)
{
    PrintKey &printKey = m_services.printKey;
    if (!on) {
        printKey.UnhookKeyboard();
        return;
    }
    const bool wasInstalled = printKey.installed;
    printKey.HookKeyboard();
    if (wasInstalled || printKey.lastResult() != PrintKeyCatcher::Result::Taken)
        return;
    switchPrintKeyOffTaken(tellLater);
}

void MainMenus::switchPrintKeyOffTaken(bool tellLater)
{
    // Another program holds F12: a check mark would promise what the key cannot do.
    m_services.printKey.UnhookKeyboard();
    m_options.f12ForPrint.setChecked(false);
    MessageBoxes &boxes = m_services.services.boxes;
    const auto tell = [&boxes] {
        boxes.show(QStringLiteral("F12 cannot make the balance print: another program holds "
                                  "F12 already.\nF12 for Print is switched off."),
                   QString(), MessageBoxes::Icon::Warning, MessageBoxes::Buttons::Ok);
    };
    if (tellLater)
        QTimer::singleShot(0, &m_window, tell);
    else
        tell();
}

void MainMenus::HookAction()
{
    if (!m_services.printKey.installed)
        return;
    // Not between firmware blocks.
    if (m_services.session.keepOff(m_services.services.boxes))
        return;
    try {
        m_services.receiveHandler.SendText(kPrintCommand);
    } catch (const std::exception &) {
        // The print key has no error path of its own: a port that fails sends nothing.
    }
}

} // namespace rz
