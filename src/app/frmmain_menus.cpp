// SPDX-License-Identifier: MIT

// The menu bar: file commands, the Interface Properties dialog, the stored options, the hidden
// service options and the About box. Check marks live in the shared options; each checkable item
// shows its option and sets it.

#include "app/frmabout.h"
#include "app/frmmain.h"
#include "app/frmproperties.h"
#include "core/option.h"
#include "core/responselog.h"
#include "core/storedvalues.h"
#include "serial/line.h"
#include "serial/receivehandler.h"
#include "settings/settingsstore.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>

namespace rz {

namespace {
// Keys of the stored options in the "Properties" section.
const QString kKeyDezimalpunkt = QStringLiteral("Dezimalpunkt");
const QString kKeyForward = QStringLiteral("Forward");
const QString kKeyF12forPrint = QStringLiteral("F12forPrint");
const QString kKeyTypingLog = QStringLiteral("TypingLog");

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

void frmMain::buildMenus()
{
    auto *bar = new MenuBar(this);
    setMenuBar(bar);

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
            m_menuCommands.insert(item, run);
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
        m_store.write(kSectionProperties, key, stored::fromBool(option.isChecked()));
    };
    MenuOptions &o = m_options;

    QMenu *file = submenu("mnuFile", QStringLiteral("&File"), kShown);
    mnuFile = file->menuAction();
    mnuNew = command(file, "mnuNew", QStringLiteral("&New"), kShown, [this] { mnuNew_Click(); });
    mnuOpen =
        command(file, "mnuOpen", QStringLiteral("&Open"), kShown, [this] { mnuOpen_Click(); });
    mnuSave =
        command(file, "mnuSave", QStringLiteral("&Save"), kShown, [this] { mnuSave_Click(); });
    mnuSaveAs = command(file, "mnuSaveAs", QStringLiteral("Save &As"), kShown,
                        [this] { mnuSaveAs_Click(); });
    mnuFile_spacer0 = separator(file, "mnuFile_spacer0");
    mnuExit =
        command(file, "mnuExit", QStringLiteral("E&xit"), kShown, [this] { mnuExit_Click(); });

    // Enabled by the start-up sequence and never shown: a program file comes only from a dropped
    // file or the command line.
    QMenu *update = submenu("mnuUpdate", QStringLiteral("&Update Balance"), kHidden);
    mnuUpdate = update->menuAction();
    mnuLoad = command(update, "mnuLoad", QStringLiteral("&Load program"), kShown,
                      [this] { mnuLoad_Click(); });
    mnuDownload = command(update, "mnuDownload", QStringLiteral("&Donwload into balance"), kShown,
                          [this] { mnuDownload_Click(); });

    mnuInterface = command(bar, "mnuInterface", QStringLiteral("&Interface"), kShown,
                           [this] { mnuInterface_Click(); });

    QMenu *format = submenu("mnuFromat", QStringLiteral("&Format"), kShown);
    mnuFromat = format->menuAction();
    mnuDezimalpunkt = toggle(
        format, "mnuDezimalpunkt", QStringLiteral("Decimal - &Point"), o.mnuDezimalpunkt, kShown,
        [this, storeMark] { storeMark(kKeyDezimalpunkt, m_options.mnuDezimalpunkt); });

    QMenu *options = submenu("mnuOptions", QStringLiteral("&Options"), kShown);
    mnuOptions = options->menuAction();
    mnuNoCRLF =
        toggle(options, "mnuNoCRLF", QStringLiteral("Send - &NoCRLF"), o.mnuNoCRLF, kHidden, {});
    mnuStartESC = toggle(options, "mnuStartESC", QStringLiteral("Send - &StartESC"), o.mnuStartESC,
                         kHidden, {});
    mnuSendZero =
        toggle(options, "mnuSendZero", QStringLiteral("Send - &Zero"), o.mnuSendZero, kHidden, {});
    mnuModeBinary = toggle(options, "mnuModeBinary", QStringLiteral("Mode - &Binary"),
                           o.mnuModeBinary, kHidden, {});
    mnuNewlineStx = toggle(options, "mnuNewlineStx", QStringLiteral("New Line &STX "),
                           o.mnuNewlineStx, kHidden, {});
    mnuWatchEvents = toggle(options, "mnuWatchEvents", QStringLiteral("Watch &Events"),
                            o.mnuWatchEvents, kHidden, {});
    mnuWatchReceive = toggle(options, "mnuWatchReceive", QStringLiteral("Watch &Receive"),
                             o.mnuWatchReceive, kHidden, [this] { m_terminal.Clear_Received(); });
    mnuTestmode =
        toggle(options, "mnuTestmode", QStringLiteral("&Testmode"), o.mnuTestmode, kHidden, {});
    mnuForward = toggle(options, "mnuForward", QStringLiteral("&Forward"), o.mnuForward, kShown,
                        [this, storeMark] {
                            // Switched on: a desktop that refused typing earlier is asked again.
                            if (m_options.mnuForward.isChecked())
                                m_terminal.typing.typingSwitchedOn();
                            storeMark(kKeyForward, m_options.mnuForward);
                        });
    // Its mark is never set by a click; nothing reads it.
    mnuSendkeys_tab =
        command(options, "mnuSendkeys_tab", QStringLiteral("Insert &TABs"), kHidden, {});
    mnuWatchkeys =
        toggle(options, "mnuWatchkeys", QStringLiteral("&Watch Keys"), o.mnuWatchkeys, kHidden, {});
    mnuOptions_spacer3 = separator(options, "mnuOptions_spacer3");
    mnuF12forPrint = toggle(options, "mnuF12forPrint", QStringLiteral("&F12 for Print"),
                            o.mnuF12forPrint, kShown, [this, storeMark] {
                                // The hook may refuse, and take the mark back: store what holds.
                                setPrintKey(m_options.mnuF12forPrint.isChecked());
                                storeMark(kKeyF12forPrint, m_options.mnuF12forPrint);
                            });
    mnuTypingLog =
        toggle(options, "mnuTypingLog", QStringLiteral("Typing &Log"), o.mnuTypingLog, kShown,
               [this, storeMark] { storeMark(kKeyTypingLog, m_options.mnuTypingLog); });
    mnuGetStableWeights =
        toggle(options, "mnuGetStableWeights", QStringLiteral("Stable &Weights only"),
               o.mnuGetStableWeights, kHidden, {});

    QMenu *windows = submenu("mnuWindows", QStringLiteral("&Windows"), kHidden);
    mnuWindows = windows->menuAction();
    mnuClearResponse = command(windows, "mnuClearResponse", QStringLiteral("Clear &Response"),
                               kShown, [this] { m_terminal.Clear_Received(); });
    mnuClearWatch = command(windows, "mnuClearWatch", QStringLiteral("Clear &Watch"), kShown,
                            [this] { m_log.watch().clear(); });

    mnuAbout =
        command(bar, "mnuAbout", QStringLiteral("About"), kShown, [this] { mnuAbout_Click(); });
}

void frmMain::clickMenuItem(QAction *item)
{
    // QAction::toggle also works on a disabled item; the binding carries the mark to the option.
    if (item->isCheckable())
        item->toggle();
    if (const auto run = m_menuCommands.value(item))
        run();
}

void frmMain::mnuExit_Click()
{
    close();
}

void frmMain::mnuInterface_Click()
{
    // One dialog: while it is open, showing it again brings the same one forward.
    if (!m_properties) {
        m_properties = new frmProperties(m_line, m_session, m_boxes, m_store, this);
        m_properties->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_properties->show();
    m_properties->raise();
    m_properties->activateWindow();
    m_terminal.Clear_Received();
}

void frmMain::mnuAbout_Click()
{
    if (!m_about) {
        m_about = new frmAbout(this);
        m_about->setAttribute(Qt::WA_DeleteOnClose);
        m_about->setPlatformNote(m_platformNote);
    }
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void frmMain::setPlatformNote(const QString &note)
{
    m_platformNote = note;
    if (m_about)
        m_about->setPlatformNote(note);
}

frmProperties *frmMain::propertiesDialog() const
{
    return m_properties;
}

frmAbout *frmMain::aboutBox() const
{
    return m_about;
}

} // namespace rz
