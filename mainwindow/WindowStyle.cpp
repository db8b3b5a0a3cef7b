/*
 * Builds the main window's two command surfaces, classic menus with toolbars and a tabbed ribbon,
 * and saves and restores what the user changed on them. The constructor makes the style and
 * position actions, then the toolbars, then the ribbon, because the ribbon is placed relative to
 * the first toolbar. Clicks on those actions go through thin methods to the StyleSwitcher, which
 * carries them out. The list of bars and the quick-access commands are the shared state: filling,
 * pictures, saving and restoring work from them. Layout hooks registered at the end of
 * construction let the settings code call back here.
 */
#include "mainwindow/WindowStyle.h"

#include "editor/CommandPictures.h"
#include "mainwindow/EntryEditorPage.h"
#include "mainwindow/RibbonDisplay.h"
#include "editor/RibbonGroup.h"
#include "mainwindow/StyleSwitcher.h"
#include "records/ProgramForm.h"
#include "settings/MainWindowSettings.h"
#include "settings/OptionsForm.h"
#include "settings/SmallGroups.h"
#include "shell/BarCustomizeForm.h"
#include "shell/ComponentTexts.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"
#include "shell/WebSite.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDataStream>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <memory>

namespace {

// Positions matter as much as names: TranslateCategories addresses entries 1 to 10 by index, so
// "File" has to stay at 1 and "Help" at 10. An entry inserted before "Help" would shift the
// translations onto the wrong categories unless the index table there changes too.
const QStringList DesignedCategories{QStringLiteral("Main"),
                                     QStringLiteral("File"),
                                     QStringLiteral("View"),
                                     QStringLiteral("Records"),
                                     QStringLiteral("Favorites"),
                                     QStringLiteral("Edit"),
                                     QStringLiteral("Insert"),
                                     QStringLiteral("Format"),
                                     QStringLiteral("Table"),
                                     QStringLiteral("Tools"),
                                     QStringLiteral("Help"),
                                     QStringLiteral("PopupContainers"),
                                     QStringLiteral("RVRuler"),
                                     QStringLiteral("TrayPopup"),
                                     QStringLiteral("RibbonFile"),
                                     QStringLiteral("RibbonView"),
                                     QStringLiteral("RibbonFavorites"),
                                     QStringLiteral("RibbonRecords"),
                                     QStringLiteral("RibbonInsert"),
                                     QStringLiteral("RibbonTable"),
                                     QStringLiteral("RibbonTools"),
                                     QStringLiteral("RibbonHelp")};

// The object name is what findChild and the saved layouts use to find an action again, so renaming
// one breaks layouts stored under the old name.
QAction *check(QObject *parent, const char *name, const QString &caption)
{
    auto *action = new QAction(caption, parent);
    action->setObjectName(QLatin1String(name));
    action->setCheckable(true);
    return action;
}

} // namespace

// The order of the body counts. The style switcher receives this object while the bars do not
// exist yet; buildClassic fills Bars, which buildRibbon reads, and the pictures need the
// quick-access toolbar that buildRibbon makes.
TWindowBars::TWindowBars(QMainWindow *window, TEntryEditorPage *page)
    : QObject(window)
    , dxBarButtonStandard(check(this, "dxBarButtonStandard", QStringLiteral("Standard Style")))
    , dxBarButtonRibbon(check(this, "dxBarButtonRibbon", QStringLiteral("Ribbon Style")))
    , dxBarLargeButtonStandard(check(this, "dxBarLargeButtonStandard", QStringLiteral("Standard Style")))
    , dxBarLargeButtonRibbon(check(this, "dxBarLargeButtonRibbon", QStringLiteral("Ribbon Style")))
    , dxBarLargeButtonMinimizedRibbon(
          check(this, "dxBarLargeButtonMinimizedRibbon", QStringLiteral("Minimized Ribbon")))
    , dxBarButtonVisible(check(this, "dxBarButtonVisible", QStringLiteral("Visible")))
    , dxBarButtonAboveRibbon(check(this, "dxBarButtonAboveRibbon", QStringLiteral("Above the Ribbon")))
    , dxBarButtonBelowRibbon(check(this, "dxBarButtonBelowRibbon", QStringLiteral("Below the Ribbon")))
    , dxBarButtonColorScheme(new QAction(QStringLiteral("Color Scheme..."), this))
    , dxBarLargeButtonColorScheme(new QAction(QStringLiteral("Color Scheme..."), this))
    , dxBarButtonPlennic(new QAction(QStringLiteral("Plennic"), this))
    , dxBarLargeButtonPlennic(new QAction(QStringLiteral("Plennic"), this))
    , m_window(window)
    , m_page(page)
{
    Style = new StyleSwitcher(this, window, page);
    Categories = DesignedCategories;
    dxBarButtonColorScheme->setObjectName(QStringLiteral("dxBarButtonColorScheme"));
    dxBarLargeButtonColorScheme->setObjectName(QStringLiteral("dxBarLargeButtonColorScheme"));
    dxBarButtonPlennic->setObjectName(QStringLiteral("dxBarButtonPlennic"));
    dxBarLargeButtonPlennic->setObjectName(QStringLiteral("dxBarLargeButtonPlennic"));
    for (QAction *plennic : {dxBarButtonPlennic, dxBarLargeButtonPlennic})
        connect(plennic, &QAction::triggered, this, [this] { dxBarButtonPlennicClick(); });
    // An action group is exclusive by default, so checking one action unchecks its partner. The
    // small and the large style pair sit in separate groups and therefore do not uncheck each
    // other; code that changes the style has to set both pairs.
    auto *styles = new QActionGroup(this);
    styles->addAction(dxBarButtonStandard);
    styles->addAction(dxBarButtonRibbon);
    auto *largeStyles = new QActionGroup(this);
    largeStyles->addAction(dxBarLargeButtonStandard);
    largeStyles->addAction(dxBarLargeButtonRibbon);
    auto *position = new QActionGroup(this);
    position->addAction(dxBarButtonAboveRibbon);
    position->addAction(dxBarButtonBelowRibbon);
    // setChecked does not emit triggered, so these starting values run none of the click handlers
    // connected below. They describe the state the constructor leaves behind: standard style, with
    // the ribbon host hidden further down.
    dxBarButtonStandard->setChecked(true);
    dxBarLargeButtonStandard->setChecked(true);
    dxBarButtonVisible->setChecked(true);
    dxBarButtonAboveRibbon->setChecked(true);
    for (QAction *sender : {dxBarButtonStandard, dxBarButtonRibbon, dxBarLargeButtonStandard, dxBarLargeButtonRibbon})
        connect(sender, &QAction::triggered, this, [this, sender] { SetWindowStyle(sender); });
    connect(dxBarLargeButtonMinimizedRibbon, &QAction::triggered, this,
            [this] { dxBarLargeButtonMinimizedRibbonClick(); });
    connect(dxBarButtonVisible, &QAction::triggered, this, [this] { dxBarButtonVisibleClick(); });
    connect(dxBarButtonAboveRibbon, &QAction::triggered, this, [this] { dxBarButtonAboveRibbonClick(); });
    connect(dxBarButtonBelowRibbon, &QAction::triggered, this, [this] { dxBarButtonBelowRibbonClick(); });

    // The page asks at the moment it needs the answer, so it follows a later style change without
    // being told.
    page->ClassicStyle = [this] { return IsClassic(); };
    buildClassic();
    buildRibbon();

    // Keys the window sees before its controls.
    auto *next = new QAction(this);
    next->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    next->setShortcutContext(Qt::WindowShortcut);
    // Moves the focus to the calendar when there is one and it is visible, otherwise to the tree.
    // Both callbacks may be unset or return null, and then the key does nothing.
    connect(next, &QAction::triggered, this, [this] {
        QWidget *calendar = Calendar ? Calendar() : nullptr;
        QWidget *target = calendar && calendar->isVisible() ? calendar : Tree ? Tree() : nullptr;
        if (target)
            target->setFocus(Qt::TabFocusReason);
    });
    auto *help = new QAction(this);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    // Without a HelpTopic callback, help opens at topic 1.
    connect(help, &QAction::triggered, this, [this] { ShowHelp(HelpTopic ? HelpTopic() : 1); });
    // A window shortcut works only while its action belongs to a widget of that window; being a
    // child of this object is not enough.
    window->addAction(next);
    window->addAction(help);

    ribbonHostToolBar->hide();
    ApplyCommandPictures();

    // Registered last, because the callbacks use Style, Display and the bars, which have to exist
    // before a layout can be saved or restored.
    settings::BarLayoutHooks hooks;
    hooks.window = window;
    hooks.saveRibbon = [this] { return SaveRibbonState(); };
    hooks.restoreRibbon = [this](const QByteArray &state) { return RestoreRibbonState(state); };
    hooks.repair = [this] { RepairBars(); };
    settings::SetBarLayoutHooks(hooks);
}

TWindowBars::~TWindowBars()
{
    // The hooks captured this object, so they have to be withdrawn before it goes away; a later
    // save or restore would otherwise call into a destroyed object.
    settings::ClearBarLayoutHooks(m_window);
}

// Groups are created through here so that they land in m_groups; a ribbon group made elsewhere
// would miss the picture updates in ApplyCommandPictures.
RibbonGroup &TWindowBars::group(QWidget *page, const QString &caption)
{
    auto *g = new RibbonGroup(page, caption);
    m_groups.append(g);
    return *g;
}

// Switches the toolbars, the quick-access toolbar and the ribbon groups between pictures and plain
// text. It can be called repeatedly, and has to be called again after commands or bars are added,
// since it reaches only those present at the time.
void TWindowBars::ApplyCommandPictures()
{
    // The options form may not exist yet; pictures are shown in that case.
    const bool show = !(OptionsFrm && OptionsFrm->NoButtonGlyphs);
    pictures::ApplyCommandPictures(m_window, show);
    const Qt::ToolButtonStyle style = show ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly;
    for (QToolBar *bar : std::as_const(Bars))
        bar->setToolButtonStyle(style);
    quickAccessToolBar->setToolButtonStyle(style);
    for (RibbonGroup *g : std::as_const(m_groups))
        g->ApplyPictures(show);
    // The colour buttons draw their colour on the new pictures.
    m_page->UpdateDropDownMenus();
}

// Writes a stream whose field order RestoreRibbonState and restoreBars must follow exactly:
// quick-access names, bars hidden by the style, changed bars, bar options, hidden panel bars,
// auto-hide, hidden quick-access names. New fields belong at the end, because the readers
// recognise an older layout by the stream ending early.
QByteArray TWindowBars::SaveRibbonState() const
{
    QStringList quickAccess, quickAccessHidden;
    for (const QAction *action : QuickAccessCommands()) {
        quickAccess.append(action->objectName());
        if (m_quickAccessHidden.contains(const_cast<QAction *>(action)))
            quickAccessHidden.append(action->objectName());
    }
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    // Pinned to one format so that a layout stays readable when the program runs with a newer Qt;
    // the reader sets the same version.
    out.setVersion(QDataStream::Qt_6_0);
    out << quickAccess << Style->HiddenByStyle();
    // What the customization changed: the items of each bar that no longer
    // holds its designed ones, the user's own bars, the bar options.
    QList<BarRecord> changed;
    for (const QToolBar *bar : std::as_const(Bars)) {
        const QStringList items = itemNames(bar->actions());
        // A bar still holding its designed items is left out, so it takes up later changes to the
        // design instead of being frozen at today's items. The user's own bars are written even
        // when empty, since nothing else would recreate them.
        if (!TBarCustomizeFrm::IsUserBar(bar) && items == itemNames(DesignedBarItems(bar)))
            continue;
        changed.append({bar->objectName(), bar->windowTitle(), TBarCustomizeFrm::IsUserBar(bar), items});
    }
    // The explicit widths here and for the animations match the types read back in restoreBars;
    // changing one side alone would shift the fields that follow.
    out << quint32(changed.size());
    for (const BarRecord &bar : std::as_const(changed))
        out << bar.name << bar.title << bar.userBar << bar.items;
    const BarOptions options = CurrentBarOptions();
    out << options.LargeIcons << options.ShowToolTips << options.ShortcutsInToolTips << qint32(options.MenuAnimations);
    // The bars outside the window's toolbar areas (the Records bar) that the
    // user hid: the window's own state holds only those of its areas.
    QStringList hiddenPanelBars;
    const QStringList hiddenByStyle = Style->HiddenByStyle();
    for (const QToolBar *bar : std::as_const(Bars))
        if (m_window->toolBarArea(bar) == Qt::NoToolBarArea && bar->isHidden()
            && !hiddenByStyle.contains(bar->objectName()))
            hiddenPanelBars.append(bar->objectName());
    out << hiddenPanelBars << (Display->Current() == RibbonDisplay::Mode::AutoHide) << quickAccessHidden;
    return state;
}

// Turns actions into the names that are stored and compared. Leading separators are dropped
// because FillToolbar records a leading separator in the design but does not put it on an empty
// bar; without this, such a bar would look changed. For example, separator, A, separator, B
// becomes A, empty, B.
QStringList TWindowBars::itemNames(const QList<QAction *> &actions)
{
    // The font boxes keep their place of their own; a separator is an empty name.
    QStringList names;
    for (const QAction *action : actions) {
        // On the Format bar this makes a separator right after the font boxes a leading one, so it
        // is dropped from the design and the current items alike.
        if (qobject_cast<const QWidgetAction *>(action))
            continue;
        names.append(!action || action->isSeparator() ? QString() : BarItemName(action));
    }
    while (!names.isEmpty() && names.constFirst().isEmpty())
        names.removeFirst();
    return names;
}

// Reads the block of bar changes in full before touching a bar. If the data breaks off or is
// damaged, the stream status stops it and the bars stay as they were; the caller then sees the
// same status and skips the fields that follow.
void TWindowBars::restoreBars(QDataStream &in)
{
    // A layout stored before the customization ends here.
    if (in.atEnd())
        return;
    quint32 count = 0;
    in >> count;
    QList<BarRecord> stored;
    // The status check also bounds the loop: a damaged count far above the real number of records
    // ends at the first failed read.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        BarRecord bar;
        in >> bar.name >> bar.title >> bar.userBar >> bar.items;
        stored.append(bar);
    }
    BarOptions options;
    qint32 animations = 0;
    in >> options.LargeIcons >> options.ShowToolTips >> options.ShortcutsInToolTips >> animations;
    if (in.status() != QDataStream::Ok)
        return;
    // Keeps a stored number within 0 to 4, so 7 becomes 4 and -1 becomes 0.
    options.MenuAnimations = qBound(0, int(animations), 4);
    QStringList hiddenPanelBars;
    in >> hiddenPanelBars;
    if (in.status() != QDataStream::Ok)
        return;
    for (QToolBar *bar : std::as_const(Bars))
        if (hiddenPanelBars.contains(bar->objectName()))
            bar->hide();
    // Brings each recorded bar to its stored contents. Bars without a record are not refilled,
    // because saving omits those that match their design.
    for (const BarRecord &record : std::as_const(stored)) {
        auto it = std::find_if(Bars.cbegin(), Bars.cend(),
                               [&record](const QToolBar *bar) { return bar->objectName() == record.name; });
        QToolBar *bar = it == Bars.cend() ? nullptr : *it;
        if (!bar) {
            // A missing bar is recreated only if it was the user's own. A record for a program bar
            // that no longer exists is ignored.
            if (!record.userBar || record.name.isEmpty())
                continue;
            bar = new QToolBar(record.title, m_window);
            bar->setObjectName(record.name);
            bar->setFloatable(false);
            // The mark and the empty design make the new bar count as a user bar in the next save,
            // so it is stored again.
            TBarCustomizeFrm::MarkUserBar(bar);
            SetDesignedBarItems(bar, {});
            m_window->addToolBar(Qt::TopToolBarArea, bar);
            Bars.append(bar);
        }
        if (record.userBar && !record.title.isEmpty())
            bar->setWindowTitle(record.title);
        QList<QAction *> items;
        for (const QString &name : record.items) {
            if (name.isEmpty()) {
                // A null entry stands for a separator, which is how FillToolbar reads it.
                items.append(nullptr);
                continue;
            }
            // Names that no longer match a command are skipped, so a layout survives commands
            // being removed. A repeated command is taken once, since a toolbar can hold an action
            // only once; stored A, B, A gives A, B.
            if (QAction *action = FindItem ? FindItem(name) : FindBarItem(m_window, name);
                action && !items.contains(action))
                items.append(action);
        }
        // Widget actions, such as the font boxes, stay on the bar and so keep their lead; the
        // stored items are appended after them. actions() returns a copy of the list, so removing
        // inside the loop does not disturb it.
        for (QAction *action : bar->actions())
            if (!qobject_cast<QWidgetAction *>(action))
                bar->removeAction(action);
        // Passing false leaves the recorded design alone. Saving compares against it, so storing
        // the user's items as the design would make the next save drop the change.
        FillToolbar(bar, items, false);
    }
    // Comes after the loop so that bars recreated there receive the options too.
    ApplyBarOptions(m_window, Bars, options);
}

// Reads what SaveRibbonState wrote. It returns false only when the first two lists cannot be read,
// and then nothing has been changed; trouble in the later parts costs just those parts and still
// returns true.
bool TWindowBars::RestoreRibbonState(const QByteArray &state)
{
    QDataStream in(state);
    in.setVersion(QDataStream::Qt_6_0);
    QStringList quickAccess, hiddenByStyle;
    in >> quickAccess >> hiddenByStyle;
    if (in.status() != QDataStream::Ok)
        return false;
    QList<QAction *> items;
    for (const QString &name : std::as_const(quickAccess))
        if (auto *action = m_window->findChild<QAction *>(name); action && !name.isEmpty())
            items.append(action);
    // If none of the stored commands is found, the present quick-access commands are kept. This
    // call also clears the hidden set, so the stored hidden names have to be applied after it.
    if (!items.isEmpty())
        SetQuickAccessCommands(items);
    restoreBars(in);
    Style->SetHiddenByStyle(hiddenByStyle);
    // A layout stored before the display options and the quick-access menu ends here.
    bool autoHide = false;
    QStringList quickAccessHidden;
    if (in.status() == QDataStream::Ok && !in.atEnd())
        in >> autoHide >> quickAccessHidden;
    if (in.status() == QDataStream::Ok) {
        Display->AutoHideStored = autoHide;
        // Goes through the current commands rather than the stored names, so a hidden command is
        // always one that is on the list.
        for (QAction *action : std::as_const(m_quickAccess))
            if (quickAccessHidden.contains(action->objectName()))
                m_quickAccessHidden.insert(action);
        showQuickAccessCommands();
    }
    return true;
}

// Gives the repair routine a way to load a layout file and, if the language menu exists, to refill
// it. A layout file that cannot be opened is passed over silently.
bool TWindowBars::RepairBars()
{
    auto *language = m_window->findChild<QMenu *>(QStringLiteral("dxBarSubItemLanguage"));
    RibbonRepairHooks hooks;
    hooks.loadLayout = [this](const QString &file) {
        QFile layout(file);
        if (layout.open(QIODevice::ReadOnly))
            settings::RestoreBarLayoutText(m_window, QString::fromLatin1(layout.readAll().trimmed()));
    };
    if (language)
        hooks.fillLanguageMenu = [language] { FillLanguageMenu(language, false); };
    return RepairRibbonBars(ribbonTabWidget, hooks);
}

// The small standard button holds the answer for the whole window and for the entry page, so a
// style change has to leave this action in the right state.
bool TWindowBars::IsClassic() const
{
    return dxBarButtonStandard->isChecked();
}

// The order of these calls is the order of the menus on the menu bar.
void TWindowBars::buildClassic()
{
    // The editing menus; the main window lays out their items with its own.
    QMenuBar *bar = m_window->menuBar();
    auto menu = [&](const char *name, const QString &caption) {
        auto *m = new QMenu(caption, bar);
        m->setObjectName(QLatin1String(name));
        bar->addMenu(m);
        return m;
    };
    dxBarSubItemEdit = menu("dxBarSubItemEdit", QStringLiteral("&Edit"));
    dxBarSubItemFormat = menu("dxBarSubItemFormat", QStringLiteral("F&ormat"));
    dxBarSubItemInsert = menu("dxBarSubItemInsert", QStringLiteral("&Insert"));
    dxBarSubItemTable = menu("dxBarSubItemTable", QStringLiteral("&Table"));
    dxBarSubItemView = menu("dxBarSubItemView", QStringLiteral("&View"));

    buildToolbars();
}

// Creates the Standard and Format bars and registers them in Bars. They must exist before
// buildRibbon, which places its host in front of the first of them.
void TWindowBars::buildToolbars()
{
    TEntryEditorPage *p = m_page;
    auto toolbar = [this](const char *name, const QString &caption) {
        auto *b = new QToolBar(caption, m_window);
        b->setObjectName(QLatin1String(name));
        b->setIconSize(QSize(16, 16));
        b->setFloatable(false);
        m_window->addToolBar(Qt::TopToolBarArea, b);
        Bars.append(b);
        return b;
    };
    // The split buttons get their drop-down menus with the window style.
    for (const char *name : {"dxBarButtonFontColor", "dxBarButtonHighlight", "dxBarButtonCellColor", "dxBarButtonTable",
                             "dxBarButtonLineSpacing"})
        p->BarItem(QLatin1String(name))->setProperty(SplitButtonProperty, true);
    // Two rows above the entry; the main window lays out their buttons. The
    // font name and size boxes lead the Format bar.
    toolbar("dxBarManagerMainBarStandard", QStringLiteral("Standard"));
    // Starts a new row, so the Format bar added next stands below the Standard bar.
    m_window->addToolBarBreak();
    m_fontBar = toolbar("dxBarManagerMainBarFormat", QStringLiteral("Format"));
    m_fontBar->addAction(p->cxBarEditItemFontItem);
    m_fontBar->addAction(p->dxBarComboSizeItem);
}

// Appends items to a bar, where null means a separator. With asDesigned, the result is also
// recorded as the bar's design, the state against which SaveRibbonState detects changes.
void TWindowBars::FillToolbar(QToolBar *bar, const QList<QAction *> &items, bool asDesigned)
{
    // Starts from what the bar already holds, so the font boxes added earlier become part of the
    // recorded design.
    QList<QAction *> designed = bar->actions();
    for (QAction *a : items) {
        if (!a) {
            // A separator is not drawn at the very start of a bar, yet the design still records
            // it; itemNames evens out the difference.
            if (!bar->actions().isEmpty())
                bar->addSeparator();
            designed.append(nullptr);
            continue;
        }
        bar->addAction(a);
        designed.append(a);
        // The tool button exists only once the action is on the bar, so the popup mode cannot be
        // set earlier. It splits the button: a click on its face runs the command and the arrow
        // opens the menu.
        if (a->menu() || a->property(SplitButtonProperty).toBool())
            if (auto *tb = qobject_cast<QToolButton *>(bar->widgetForAction(a)))
                tb->setPopupMode(QToolButton::MenuButtonPopup);
    }
    if (asDesigned)
        SetDesignedBarItems(bar, designed);
}

// Registers a bar that lives in a panel instead of the window's toolbar areas. Being in Bars gives
// it pictures, options and saving; placing it is left to the caller.
void TWindowBars::AddPanelToolbar(QToolBar *bar)
{
    bar->setIconSize(QSize(16, 16));
    bar->setMovable(false);
    bar->setFloatable(false);
    Bars.append(bar);
}

// Builds the ribbon panel from top to bottom: the quick-access row, then the tabs with the
// application button at the left corner and the minimize and options buttons at the right. The
// host toolbar is kept out of Bars, so the customization records do not include it.
void TWindowBars::buildRibbon()
{
    ribbonHostToolBar = new QToolBar(QStringLiteral("Ribbon"), m_window);
    ribbonHostToolBar->setObjectName(QStringLiteral("dxRibbon1Host"));
    ribbonHostToolBar->setMovable(false);
    ribbonHostToolBar->setFloatable(false);
    // Hides the host's entry in the window's toolbar menu, where the ribbon could otherwise be
    // switched off like an ordinary bar.
    ribbonHostToolBar->toggleViewAction()->setVisible(false);
    m_window->addToolBar(Qt::TopToolBarArea, ribbonHostToolBar);
    // Puts the ribbon on a row of its own above the toolbars. Bars must not be empty here, as
    // constFirst needs an element.
    m_window->insertToolBarBreak(Bars.constFirst());

    m_ribbonPanel = new QWidget;
    m_ribbonPanel->setObjectName(QStringLiteral("dxRibbon1Panel"));
    m_ribbonPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *panel = new QVBoxLayout(m_ribbonPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    quickAccessToolBar = new QToolBar(QStringLiteral("Quick Access Toolbar"), m_ribbonPanel);
    quickAccessToolBar->setObjectName(QStringLiteral("dxRibbon1QuickAccessToolbar"));
    quickAccessToolBar->setIconSize(QSize(16, 16));
    // The arrow stands beside the toolbar, not on it: it is no command of it.
    quickAccessMenuButton = new QToolButton(m_ribbonPanel);
    quickAccessMenuButton->setObjectName(QStringLiteral("dxRibbon1QuickAccessMenuButton"));
    quickAccessMenuButton->setArrowType(Qt::DownArrow);
    quickAccessMenuButton->setAutoRaise(true);
    quickAccessMenuButton->setPopupMode(QToolButton::InstantPopup);
    // Removes the indicator a button with a menu normally draws, since the button already shows a
    // down arrow.
    quickAccessMenuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto *quickAccessMenu = new QMenu(quickAccessMenuButton);
    quickAccessMenu->setObjectName(QStringLiteral("dxRibbon1QuickAccessMenu"));
    quickAccessMenuButton->setMenu(quickAccessMenu);
    // Refilled each time it opens, so the menu reflects the current commands and check marks
    // without being updated elsewhere.
    connect(quickAccessMenu, &QMenu::aboutToShow, this,
            [this, quickAccessMenu] { fillQuickAccessMenu(quickAccessMenu); });
    m_quickAccessRow = new QHBoxLayout;
    m_quickAccessRow->setSpacing(0);
    m_quickAccessRow->addWidget(quickAccessToolBar);
    m_quickAccessRow->addWidget(quickAccessMenuButton);
    m_quickAccessRow->addStretch();
    ribbonTabWidget = new QTabWidget(m_ribbonPanel);
    ribbonTabWidget->setObjectName(QStringLiteral("dxRibbon1"));
    ribbonTabWidget->setDocumentMode(true);
    panel->addLayout(m_quickAccessRow);
    panel->addWidget(ribbonTabWidget);
    // Display must be created before the right corner is filled, which uses its OptionsButton, and
    // before TranslateRibbonMenus, which calls it.
    Display = new RibbonDisplay(ribbonHostToolBar, m_ribbonPanel, ribbonTabWidget, dxBarLargeButtonMinimizedRibbon);

    // The application button opens the window's own menus.
    applicationButton = new QToolButton;
    applicationButton->setObjectName(QStringLiteral("dxRibbon1ApplicationButton"));
    applicationButton->setText(QStringLiteral("File"));
    applicationButton->setPopupMode(QToolButton::InstantPopup);
    // The application menu's items are laid out by the main window.
    auto *application = new QMenu(applicationButton);
    application->setObjectName(QStringLiteral("dxBarApplicationMenuMain"));
    applicationButton->setMenu(application);
    ribbonTabWidget->setCornerWidget(applicationButton, Qt::TopLeftCorner);
    auto *corner = new QWidget;
    auto *cornerRow = new QHBoxLayout(corner);
    cornerRow->setContentsMargins(0, 0, 0, 0);
    cornerRow->setSpacing(0);
    auto *minimize = new QToolButton(corner);
    minimize->setDefaultAction(dxBarLargeButtonMinimizedRibbon);
    minimize->setToolButtonStyle(Qt::ToolButtonTextOnly);
    minimize->setAutoRaise(true);
    cornerRow->addWidget(minimize);
    cornerRow->addWidget(Display->OptionsButton);
    ribbonTabWidget->setCornerWidget(corner, Qt::TopRightCorner);
    TranslateRibbonMenus();

    // The ribbon's own menu, over its tabs, groups and quick-access toolbar.
    m_ribbonPanel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ribbonPanel, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QAction *item = nullptr;
        // Only a tool button with a default action stands for a command. Over a tab or an empty
        // spot the item stays null and the menu offers just the ribbon's own entries.
        if (auto *button = qobject_cast<QToolButton *>(m_ribbonPanel->childAt(pos)))
            item = button->defaultAction();
        // The menu is made for this one click and deleted when the handler ends; exec blocks until
        // a choice is made, so its actions have run by then.
        std::unique_ptr<QMenu> menu(RibbonContextMenu(item));
        menu->exec(m_ribbonPanel->mapToGlobal(pos));
    });
}

// Offers removal if the command is visible on the quick-access toolbar and addition otherwise, so
// a command that is listed but hidden is offered for adding. The caller gets a new menu and has to
// delete it.
QMenu *TWindowBars::RibbonContextMenu(QAction *item)
{
    auto *menu = new QMenu(m_ribbonPanel);
    menu->setObjectName(QStringLiteral("dxRibbon1PopupMenu"));
    if (item && !item->isSeparator()) {
        if (quickAccessToolBar->actions().contains(item)) {
            QAction *remove = menu->addAction(ComponentText(QStringLiteral("&Remove from Quick Access Toolbar")));
            remove->setObjectName(QStringLiteral("RemoveFromQuickAccess"));
            connect(remove, &QAction::triggered, this, [this, item] {
                // The command leaves both collections; a leftover in the hidden set would keep it
                // invisible after being added again.
                m_quickAccess.removeAll(item);
                m_quickAccessHidden.remove(item);
                showQuickAccessCommands();
            });
        } else {
            QAction *add = menu->addAction(ComponentText(QStringLiteral("&Add to Quick Access Toolbar")));
            add->setObjectName(QStringLiteral("AddToQuickAccess"));
            // A command unchecked in the quick-access menu shows again in its place.
            connect(add, &QAction::triggered, this, [this, item] {
                if (!m_quickAccess.contains(item))
                    m_quickAccess.append(item);
                ShowQuickAccessCommand(item, true);
            });
        }
        menu->addSeparator();
    }
    addRibbonPlaceItems(menu);
    return menu;
}

// Shared by the context menu and the quick-access menu. The position is read while the menu is
// being built, so both menus are built afresh before they open.
void TWindowBars::addRibbonPlaceItems(QMenu *menu)
{
    const bool below = dxBarButtonBelowRibbon->isChecked();
    QAction *position
        = menu->addAction(ComponentText(below ? QStringLiteral("&Show Quick Access Toolbar Above the Ribbon")
                                              : QStringLiteral("&Show Quick Access Toolbar Below the Ribbon")));
    position->setObjectName(QStringLiteral("QuickAccessPosition"));
    connect(position, &QAction::triggered, this, [this, below] {
        if (below)
            dxBarButtonAboveRibbonClick();
        else
            dxBarButtonBelowRibbonClick();
    });
    menu->addSeparator();
    QAction *minimize = menu->addAction(ComponentText(QStringLiteral("Mi&nimize the Ribbon")));
    minimize->setObjectName(QStringLiteral("MinimizeRibbon"));
    minimize->setCheckable(true);
    minimize->setChecked(dxBarLargeButtonMinimizedRibbon->isChecked());
    // This entry only mirrors the check mark. Triggering the real action flips its state and runs
    // its handler, just as a click on the ribbon's minimize button does.
    connect(minimize, &QAction::triggered, this, [this] { dxBarLargeButtonMinimizedRibbon->trigger(); });
}

void TWindowBars::fillQuickAccessMenu(QMenu *menu)
{
    // Clearing deletes the entries the menu created last time, and their connections go with them;
    // the quick-access commands are separate actions and remain.
    menu->clear();
    menu->setTitle(ComponentText(QStringLiteral("Customize Quick Access Toolbar")));
    QAction *title = menu->addAction(menu->title());
    title->setObjectName(QStringLiteral("QuickAccessMenuTitle"));
    title->setEnabled(false);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    for (QAction *command : std::as_const(m_quickAccess)) {
        QAction *shown = menu->addAction(command->text());
        shown->setObjectName(QStringLiteral("QuickAccessShow_") + command->objectName());
        shown->setCheckable(true);
        // Set before the connection below, because setChecked emits toggled and would otherwise
        // call ShowQuickAccessCommand while the menu is still being filled.
        shown->setChecked(!m_quickAccessHidden.contains(command));
        connect(shown, &QAction::toggled, this, [this, command](bool on) { ShowQuickAccessCommand(command, on); });
    }
    menu->addSeparator();
    addRibbonPlaceItems(menu);
}

// Replaces the whole list, dropping nulls and repeats: A, null, B, A becomes A, B. The hidden set
// is emptied as well, so the commands start out visible.
void TWindowBars::SetQuickAccessCommands(const QList<QAction *> &commands)
{
    m_quickAccess.clear();
    for (QAction *command : commands)
        if (command && !m_quickAccess.contains(command))
            m_quickAccess.append(command);
    m_quickAccessHidden.clear();
    showQuickAccessCommands();
}

// Hiding keeps the command in m_quickAccess, so it returns to its old place: with A, B, C, hiding
// B shows A, C and showing it gives A, B, C again. A command that is not on the list cannot be
// hidden, which keeps the hidden set within the list.
void TWindowBars::ShowQuickAccessCommand(QAction *command, bool show)
{
    if (show)
        m_quickAccessHidden.remove(command);
    else if (m_quickAccess.contains(command))
        m_quickAccessHidden.insert(command);
    showQuickAccessCommands();
}

// Rebuilds the toolbar from the list and the hidden set, and must follow every change to either.
// Clearing takes the actions off the bar without deleting them, as they belong elsewhere.
void TWindowBars::showQuickAccessCommands()
{
    quickAccessToolBar->clear();
    for (QAction *command : std::as_const(m_quickAccess))
        if (!m_quickAccessHidden.contains(command))
            quickAccessToolBar->addAction(command);
}

// Has to run again after a language change, since these texts are set once and not looked up on
// display. The quick-access menu's entries need no help here because they are rebuilt on opening.
void TWindowBars::TranslateRibbonMenus()
{
    const QString customize = ComponentText(QStringLiteral("Customize Quick Access Toolbar"));
    quickAccessMenuButton->setToolTip(customize);
    quickAccessMenuButton->setText(customize);
    quickAccessMenuButton->menu()->setTitle(customize);
    Display->Translate();
}

// A tab consists of two widgets: the outer one held by the tab widget gets the plain name, and the
// returned inner one, which takes the groups, gets the name with "Groups" appended. The outer one
// is found as the last tab, which relies on AddRibbonPage appending at the end.
QWidget *TWindowBars::AddRibbonTab(const QString &name, const QString &caption)
{
    QWidget *page = AddRibbonPage(ribbonTabWidget, caption);
    ribbonTabWidget->widget(ribbonTabWidget->count() - 1)->setObjectName(name);
    page->setObjectName(name + QStringLiteral("Groups"));
    return page;
}

RibbonGroup &TWindowBars::AddRibbonGroup(QWidget *page, const QString &name, const QString &caption)
{
    RibbonGroup &added = group(page, caption);
    added.setObjectName(name);
    return added;
}

// Made on the first call and returned again afterwards, so callers share one row of boxes. It
// starts without a parent and gets one from whatever layout it is put into.
QWidget *TWindowBars::FontGroupBoxes()
{
    if (!m_fontGroupBoxes) {
        m_fontGroupBoxes = new QWidget;
        auto *boxes = new QHBoxLayout(m_fontGroupBoxes);
        boxes->setContentsMargins(0, 0, 0, 0);
    }
    return m_fontGroupBoxes;
}

// The lookup uses the designed names rather than the current Categories, so a second language
// change still finds its keys, and a missing translation falls back to the designed name instead
// of the previous language.
void TWindowBars::TranslateCategories(const LanguageStrings &file)
{
    // Categories 1 to 10; "Main" and the hidden ones keep their names.
    const std::pair<int, const char *> sections[] = {{1, "Toolbars"},
                                                     {2, "Toolbars"},
                                                     {3, "Toolbars"},
                                                     {4, "Toolbars"},
                                                     {5, "Toolbars"},
                                                     {6, "Text Editor Toolbars"},
                                                     {7, "Text Editor Toolbars"},
                                                     {8, "Text Editor Toolbars"},
                                                     {9, "Toolbars"},
                                                     {10, "Toolbars"}};
    for (const auto &[index, section] : sections)
        Categories[index]
            = file.value(QLatin1String(section), DesignedCategories.at(index), DesignedCategories.at(index));
}

// The notice with the web page appears only if FindPlennicPath finds nothing. The page address
// depends on the interface language, compared without regard to case.
void TWindowBars::dxBarButtonPlennicClick()
{
    if (FindPlennicPath())
        return;
    const bool russian = LanguageName().compare(QStringLiteral("Russian"), Qt::CaseInsensitive) == 0;
    ShowProgramNotice(qobject_cast<QWidget *>(parent()), QStringLiteral("Plennic"),
                      ProgramWebPage(russian ? "/ru/plennic" : "/plennic"));
}

// The constructor's pass reached only the commands that existed then; this one covers those the
// main window added since, before the stored style is applied.
void TWindowBars::ApplyInterfaceSettings(const settings::InterfaceSettings &style)
{
    // The window's own commands are all there by now.
    ApplyCommandPictures();
    Style->ApplyInterfaceSettings(style);
}

void TWindowBars::FillInterfaceSettings(settings::InterfaceSettings &style) const
{
    Style->FillInterfaceSettings(style);
}

bool TWindowBars::RibbonMinimized() const
{
    return Style->RibbonMinimized();
}

// The sender is the style action that was clicked, small or large; the switcher gets it to tell
// which style was chosen.
void TWindowBars::SetWindowStyle(QAction *sender)
{
    Style->SetWindowStyle(sender);
}

void TWindowBars::dxBarLargeButtonMinimizedRibbonClick()
{
    Style->dxBarLargeButtonMinimizedRibbonClick();
}

void TWindowBars::dxBarButtonVisibleClick()
{
    Style->dxBarButtonVisibleClick();
}

void TWindowBars::dxBarButtonAboveRibbonClick()
{
    Style->dxBarButtonAboveRibbonClick();
}

void TWindowBars::dxBarButtonBelowRibbonClick()
{
    Style->dxBarButtonBelowRibbonClick();
}

void TWindowBars::SetWindowColor(bool save)
{
    Style->SetWindowColor(save);
}
