/*
 * Lays out the main window's menus, toolbars, status bar, ribbon and popup menus from constant
 * tables of object names. BuildBarLayout turns each name into an action through BarItem, and
 * barActions drops names without an action and tidies the separators before the containers are
 * filled. The containers share the same QAction objects, so a command's state and key are the same
 * wherever it shows. Order matters: keys are collected before menus are cleared, and submenus are
 * filled before the rows that name them. The customizing form later reads its commands back from
 * the finished menus.
 */
#include "mainwindow/MainForm.h"

#include "editor/RibbonGroup.h"
#include "mainwindow/EntryEditorPage.h"
#include "mainwindow/WindowLife.h"
#include "mainwindow/WindowStyle.h"
#include "shell/BarCustomizeForm.h"
#include "shell/ComponentTexts.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QAction>
#include <QCalendarWidget>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

// A container's items in order; a null entry starts a new group.
using Items = std::initializer_list<const char *>;

// The table's submenus: object name, English caption, items.
struct SubMenu
{
    // The object name is the key by which BuildBarLayout looks for an existing menu. The caption
    // is used just when no such menu is found and one has to be made.
    const char *name;
    const char *caption;
    // An initializer_list does not own its strings' array, and copying it copies no elements. The
    // tables are constants at namespace scope, so their arrays live as long as the program; a row
    // built as a temporary must not be kept.
    Items items;
};

// The names are lookup keys and must match the object names letter for letter, odd spellings
// included: a name that finds nothing is dropped without a message. The main menu and the ribbon
// refer to several of these submenus, so they are built before both.
const SubMenu TableSubMenus[] = {
    {"dxBarSubItemInsertRC", "&Insert", {"dxBarButtonInsertRow", "dxBarButtonInsertColumn"}},
    {"dxBarSubItemDeleteRC", "&Delete", {"dxBarButtonDeleteRows", "dxBarButtonDeleteColumns"}},
    {"dxBarSubItemSplit", "&Split", {"dxBarButtonSplitVertically", "dxBarButtonSplitHorizontally"}},
    {"dxBarSubItemVerticalAligment",
     "Vertical &Aligment",
     {"dxBarButtonAligmentTop", "dxBarButtonAligmentMiddle", "dxBarButtonAligmentBottom"}},
    {"dxBarSubItemCellBorders",
     "Cell &Borders",
     {"dxBarButtonLeftBorder", "dxBarButtonTopBorder", "dxBarButtonRightBorder", "dxBarButtonBottomBorder",
      "dxBarButtonAllBorders", "dxBarButtonNoBorders"}},
    {"dxBarSubItemNavigationPanel",
     "Navigation Panel",
     {"dxBarButtonLeftAlign", "dxBarButtonRightAlign", nullptr, "dxBarButtonFloatingPanel"}},
};

// The classic main menu, submenu by submenu.
struct MenuRow
{
    // Looked up among the window's menus; a row whose menu does not exist is passed over.
    const char *menu;
    Items items;
};

// The order of the rows is the order of the menu bar and also of the categories in the customizing
// form, where the first row takes entry 1 of WindowBars->Categories. A row added or moved here
// needs the same change there. The empty Favorites row means that this menu keeps the contents it
// already has.
const MenuRow MainMenuRows[] = {
    {"dxBarSubItemFile",
     {"dxBarButtonSave",
      nullptr,
      "dxBarSubItemTemplates",
      nullptr,
      "dxBarButtonFindRecord",
      nullptr,
      "dxBarButtonAttachmentsManager",
      "dxBarButtonDatabaseManager",
      "dxBarButtonUsersManagement",
      nullptr,
      "dxBarButtonBackup",
      "dxBarButtonRestore",
      nullptr,
      "dxBarButtonImport",
      "dxBarButtonExport",
      nullptr,
      "dxBarSubItemSynchronization",
      nullptr,
      "dxBarButtonPrint",
      nullptr,
      "dxBarButtonHide",
      "dxBarButtonClose"}},
    {"dxBarSubItemView",
     {"dxBarButtonStandard", "dxBarButtonRibbon", nullptr, "dxBarButtonColorScheme", nullptr,
      "dxBarSubItemNavigationPanel", nullptr, "dxBarSubItemLanguage", nullptr, "dxBarButtonGoToToday",
      "dxBarButtonGoToDate", "dxBarButtonNextYear", "dxBarButtonPreviousYear", nullptr, "dxBarButtonEmotions", nullptr,
      "dxBarButtonPlennic"}},
    {"dxBarSubItemRecords",
     {"dxBarButtonNewFolder",
      "dxBarButtonRenameFolder",
      "dxBarButtonDeleteFolder",
      nullptr,
      "dxBarButtonEmptyDeleted",
      nullptr,
      "dxBarSubItemChangeIcon",
      nullptr,
      "dxBarButtonNew",
      "dxBarButtonRename",
      "dxBarButtonDelete",
      nullptr,
      "dxBarButtonCutRecord",
      "dxBarButtonCopyRecord",
      "dxBarButtonPasteRecord",
      nullptr,
      "dxBarSubItemAccess",
      "dxBarButtonInfo",
      nullptr,
      "dxBarButtonAsSticker",
      "dxBarButtonHideShowStickers",
      "dxBarButtonCloseStickers",
      nullptr,
      "dxBarButtonCategories",
      "dxBarButtonFilterByCategory",
      "dxBarButtonSendEmail",
      nullptr,
      "dxBarSubItemSort",
      nullptr,
      "dxBarButtonFMoveUp",
      "dxBarButtonFMoveDown"}},
    {"dxBarSubItemFavorites", {}},
    {"dxBarSubItemEdit",
     {"dxBarButtonUndo", "dxBarButtonRedo", nullptr, "dxBarButtonCut", "dxBarButtonCopy", "dxBarButtonPaste",
      "dxBarButtonPasteSpecial", nullptr, "dxBarButtonSelectAll", nullptr, "dxBarButtonFormatPainter"}},
    {"dxBarSubItemInsert",
     {"dxBarButtonFromFile", "dxBarButtonHyperlink", "dxBarButtonPicture", "dxBarButtonSymbol",
      "dxBarButtonHorizontalLine", "dxBarButtonCheckBox", nullptr, "dxBarButtonDateandTime", "dxBarButtonDate",
      "dxBarButtonTime", nullptr, "dxBarButtonInsertPageBreak", "dxBarButtonRemovePageBreak"}},
    {"dxBarSubItemFormat",
     {"dxBarButtonParagraph",
      "dxBarButtonTextWrapping",
      nullptr,
      "dxBarButtonFont",
      "dxBarButtonGrowFont",
      "dxBarButtonShrinkFont",
      nullptr,
      "dxBarButtonCharacterCase",
      nullptr,
      "dxBarButtonSuperscript",
      "dxBarButtonSubscript",
      nullptr,
      "dxBarButtonBullets",
      "dxBarButtonNumbering",
      nullptr,
      "dxBarButtonDecreaseIndent",
      "dxBarButtonIncreaseIndent",
      nullptr,
      "dxBarButtonLineSpacing",
      nullptr,
      "dxBarButtonBackground",
      "dxBarButtonCharacrers"}},
    {"dxBarSubItemTable",
     {"dxBarButtonTable", nullptr, "dxBarSubItemInsertRC", "dxBarSubItemDeleteRC", nullptr, "dxBarButtonMergeCells",
      "dxBarSubItemSplit", nullptr, "dxBarSubItemVerticalAligment", "dxBarSubItemCellBorders", "dxBarButtonCellColor",
      nullptr, "dxBarButtonGridLines", nullptr, "dxBarButtonTableProperties"}},
    {"dxBarSubItemTools",
     {"dxBarButtonOptions", "dxBarButtonShortcuts", nullptr, "dxBarButtonPasswordProtection", nullptr,
      "dxBarButtonSpellChecking", "dxBarButtonAutomaticSpellChecking", "dxBarButtonAutoCorrect", nullptr,
      "dxBarButtonSpellingOptions", "dxBarButtonAutoCorrectOptions", "dxBarButtonAddDictionary", nullptr,
      "dxBarButtonFind", "dxBarButtonFindNext", "dxBarButtonReplace", nullptr, "dxBarButtonShowRuler"}},
    {"dxBarSubItemHelp",
     {"dxBarButtonContents", "dxBarButtonTipOfTheDay", nullptr, "dxBarButtonCheckUpdates", "dxBarButtonUpdates",
      "dxBarButtonHomepage", nullptr, "dxBarButtonAbout"}},
};

// The classic toolbars: Standard and Format above the entry (Format after
// the font name and size boxes), Records in the navigation panel.
const Items StandardBarItems = {"dxBarButtonSave",
                                nullptr,
                                "dxBarButtonEmotions",
                                nullptr,
                                "dxBarButtonCut",
                                "dxBarButtonCopy",
                                "dxBarButtonPaste",
                                "dxBarButtonSelectAll",
                                nullptr,
                                "dxBarButtonFormatPainter",
                                "dxBarButtonClearTextFormat",
                                nullptr,
                                "dxBarButtonUndo",
                                "dxBarButtonRedo",
                                nullptr,
                                "dxBarButtonSpellChecking",
                                "dxBarButtonSpellingOptions",
                                nullptr,
                                "dxBarButtonFromFile",
                                "dxBarButtonHyperlink",
                                "dxBarButtonPicture",
                                "dxBarButtonSymbol",
                                "dxBarButtonHorizontalLine",
                                "dxBarButtonCheckBox",
                                "dxBarButtonTable",
                                nullptr,
                                "dxBarButtonDateandTime",
                                "dxBarButtonDate",
                                "dxBarButtonTime",
                                nullptr,
                                "dxBarButtonFind",
                                "dxBarButtonFindNext",
                                "dxBarButtonReplace",
                                nullptr,
                                "dxBarButtonBackground",
                                "dxBarButtonCharacrers",
                                nullptr,
                                "dxBarButtonShowRuler"};
// Goes through barActions like the other lists, so a null entry becomes a separator just between
// two commands that were found.
const Items FormatBarItems = {"dxBarButtonBold",
                              "dxBarButtonItalic",
                              "dxBarButtonUnderline",
                              "dxBarButtonStrikeout",
                              nullptr,
                              "dxBarButtonSuperscript",
                              "dxBarButtonSubscript",
                              nullptr,
                              "dxBarButtonFontColor",
                              "dxBarButtonHighlight",
                              nullptr,
                              "dxBarButtonLeft",
                              "dxBarButtonCenter",
                              "dxBarButtonRight",
                              "dxBarButtonJustify",
                              "dxBarButtonLineSpacing",
                              nullptr,
                              "dxBarButtonBullets",
                              "dxBarButtonNumbering",
                              nullptr,
                              "dxBarButtonDecreaseIndent",
                              "dxBarButtonIncreaseIndent"};
// Used when the folder tree sits in a splitter, where BuildBarLayout puts the bar in front of the
// tree.
const Items RecordsBarItems = {"dxBarButtonNewFolder",
                               "dxBarButtonRenameFolder",
                               "dxBarButtonDeleteFolder",
                               nullptr,
                               "dxBarButtonNew",
                               "dxBarButtonRename",
                               "dxBarButtonDelete",
                               nullptr,
                               "dxBarButtonFindRecord",
                               "dxBarButtonPrint",
                               nullptr,
                               "dxBarButtonDatabaseManager",
                               nullptr,
                               "dxBarButtonSendEmail",
                               "dxBarButtonAsSticker",
                               "dxBarButtonFilterByCategory"};

// The ribbon's application menu and its quick-access toolbar.
const Items ApplicationMenuItems = {"dxBarButtonSave",
                                    nullptr,
                                    "dxBarButtonFindRecord",
                                    nullptr,
                                    "dxBarButtonAttachmentsManager",
                                    "dxBarButtonDatabaseManager",
                                    "dxBarButtonUsersManagement",
                                    nullptr,
                                    "dxBarButtonBackup",
                                    "dxBarButtonRestore",
                                    nullptr,
                                    "dxBarButtonImport",
                                    "dxBarButtonExport",
                                    nullptr,
                                    "dxBarButtonPrint",
                                    nullptr,
                                    "dxBarButtonHide",
                                    "dxBarButtonClose"};
// Has no null entries, so SetQuickAccessCommands receives commands without group breaks.
const Items QuickAccessItems
    = {"dxBarButtonFindRecord", "dxBarButtonDatabaseManager", "dxBarButtonPrint", "dxBarButtonHide"};

// The popup menus of the navigation panel.
const Items TreePopupItems = {"dxBarButtonNewFolder",
                              "dxBarButtonRenameFolder",
                              "dxBarButtonDeleteFolder",
                              nullptr,
                              "dxBarButtonEmptyDeleted",
                              nullptr,
                              "dxBarSubItemChangeIcon",
                              nullptr,
                              "dxBarButtonNew",
                              "dxBarButtonRename",
                              "dxBarButtonDelete",
                              nullptr,
                              "dxBarButtonCutRecord",
                              "dxBarButtonCopyRecord",
                              "dxBarButtonPasteRecord",
                              nullptr,
                              "dxBarSubItemAccess",
                              "dxBarButtonInfo",
                              nullptr,
                              "dxBarSubItemSort",
                              nullptr,
                              "dxBarButtonFMoveUp",
                              "dxBarButtonFMoveDown"};
// Fills two menus, one for the classic style and one for the ribbon, so an entry added here
// appears in both.
const Items CalendarPopupItems = {
    "dxBarButtonGoToToday", nullptr, "dxBarButtonGoToDate", nullptr, "dxBarButtonNextYear", "dxBarButtonPreviousYear"};

// A ribbon group's part: a large button, a column of small ones, or rows of picture buttons.
enum class Kind { Large, Small, Rows };

// The kind decides how the items are read. A Large part uses just its first action, which is why
// each large button is a part of its own. A Small part hands over all its actions together. In a
// Rows part a null entry begins a new row instead of a separator.
struct Part
{
    Kind kind;
    Items items;
};

// The parts are added to the group in the order given here. The launcher has a default of null, so
// a group without a caption button can leave it out and remain a plain aggregate.
struct GroupRow
{
    const char *name;
    const char *caption;
    std::initializer_list<Part> parts;
    // The command the group's caption button runs; none when null.
    const char *launcher = nullptr;
};

// The name is passed on as Latin-1 and the caption as UTF-8, so captions may hold other letters
// but names may not.
struct TabRow
{
    const char *name;
    const char *caption;
    std::initializer_list<GroupRow> groups;
};

// The ribbon's tabs and their groups. The Font group's first row begins with
// the font name and size boxes.
const TabRow RibbonTabs[] = {
    {"dxRibbon1Tab1",
     "General",
     {{"dxBarManagerMainBarEntries",
       "Records ",
       {{Kind::Large, {"dxBarButtonSave"}},
        {Kind::Large, {"dxBarButtonNewFolder"}},
        {Kind::Large, {"dxBarButtonRenameFolder"}},
        {Kind::Large, {"dxBarButtonDeleteFolder"}},
        {Kind::Large, {"dxBarButtonNew"}},
        {Kind::Large, {"dxBarButtonRename"}},
        {Kind::Large, {"dxBarButtonDelete"}},
        {Kind::Small, {"dxBarButtonAsSticker", "dxBarButtonHideShowStickers", "dxBarButtonCloseStickers"}},
        {Kind::Small, {"dxBarButtonCategories", "dxBarButtonFilterByCategory", "dxBarButtonSendEmail"}}}},
      {"dxBarManagerMainBarEdit",
       "Edit",
       {{Kind::Large, {"dxBarButtonPaste"}},
        {Kind::Small, {"dxBarButtonCut", "dxBarButtonCopy"}},
        {Kind::Small, {"dxBarButtonFormatPainter", "dxBarButtonClearTextFormat"}},
        {Kind::Small, {"dxBarButtonUndo", "dxBarButtonRedo"}},
        {Kind::Small, {"dxBarButtonEmotions", "dxBarSubItemTemplates", "dxBarSubItemFavoritesRibbon"}}}},
      {"dxBarManagerMainBarFont",
       "Font",
       {{Kind::Rows,
         {"cxBarEditItemFont", "dxBarButtonGrowFont", "dxBarButtonShrinkFont", nullptr, "dxBarButtonBold",
          "dxBarButtonItalic", "dxBarButtonUnderline", "dxBarButtonStrikeout", "dxBarButtonSuperscript",
          "dxBarButtonSubscript", "dxBarButtonFontColor", "dxBarButtonHighlight"}}},
       "dxBarButtonFont"},
      {"dxBarManagerMainBarParagraph",
       "Paragraph",
       {{Kind::Rows,
         {"dxBarButtonLeft", "dxBarButtonCenter", "dxBarButtonRight", "dxBarButtonJustify", "dxBarButtonLineSpacing",
          nullptr, "dxBarButtonBullets", "dxBarButtonNumbering", "dxBarButtonDecreaseIndent",
          "dxBarButtonIncreaseIndent", "dxBarButtonTextWrapping", "dxBarButtonBackground", "dxBarButtonCharacrers"}}},
       "dxBarButtonParagraph"}}},
    {"dxRibbon1Tab2",
     "View",
     {{"dxBarManagerMainBarStyle",
       "Style",
       {{Kind::Large, {"dxBarLargeButtonStandard"}},
        {Kind::Large, {"dxBarLargeButtonRibbon"}},
        {Kind::Small, {"dxBarLargeButtonMinimizedRibbon", "dxBarButtonColorScheme"}}}},
      {"dxBarManagerMainBarQuickAccess",
       "Quick Access Toolbar",
       {{Kind::Small, {"dxBarButtonVisible", "dxBarButtonAboveRibbon", "dxBarButtonBelowRibbon"}}}},
      {"dxBarManagerMainBarNavigation",
       "Navigation Panel",
       {{Kind::Small, {"dxBarButtonLeftAlign", "dxBarButtonRightAlign", "dxBarButtonFloatingPanel"}}}},
      {"dxBarManagerMainBarLanguage", "Language", {{Kind::Large, {"dxBarSubItemLanguage"}}}},
      {"dxBarManagerMainBarAdditional", "Additional", {{Kind::Large, {"dxBarLargeButtonPlennic"}}}}}},
    {"dxRibbon1Tab3",
     "Insert",
     {{"dxBarManagerInsertBar",
       "Insert",
       {{Kind::Large, {"dxBarLargeButtonFromFile"}},
        {Kind::Large, {"dxBarLargeButtonHyperlink"}},
        {Kind::Large, {"dxBarLargeButtonPicture"}},
        {Kind::Large, {"dxBarLargeButtonSymbol"}},
        {Kind::Large, {"dxBarLargeButtonHorizontalLine"}},
        {Kind::Large, {"dxBarLargeButtonCheckBox"}},
        {Kind::Small, {"dxBarButtonDateandTime", "dxBarButtonDate", "dxBarButtonTime"}}}},
      {"dxBarManagerPageBreakBar",
       "Page Break",
       {{Kind::Small, {"dxBarButtonInsertPageBreak", "dxBarButtonRemovePageBreak"}}}}}},
    {"dxRibbon1Tab4",
     "Table",
     {{"dxBarManagerTableBar",
       "Table",
       {{Kind::Large, {"dxBarLargeButtonTable"}},
        {Kind::Small, {"dxBarButtonGridLines", "dxBarButtonTableProperties"}},
        {Kind::Small, {"dxBarSubItemInsertRC", "dxBarSubItemDeleteRC"}}}},
      {"dxBarManagerCellsBar",
       "Cells",
       {{Kind::Large, {"dxBarLargeButtonMergeCells"}},
        {Kind::Small, {"dxBarButtonSplitVertically", "dxBarButtonSplitHorizontally", "dxBarButtonCellColor"}},
        {Kind::Rows,
         {"dxBarButtonAligmentTop", "dxBarButtonAligmentMiddle", "dxBarButtonAligmentBottom", nullptr,
          "dxBarButtonLeftBorder", "dxBarButtonTopBorder", "dxBarButtonRightBorder", nullptr, "dxBarButtonBottomBorder",
          "dxBarButtonAllBorders", "dxBarButtonNoBorders"}}}}}},
    {"dxRibbon1Tab5",
     "Tools",
     {{"dxBarManagerMainBarSettings",
       "Options",
       {{Kind::Large, {"dxBarButtonOptions"}},
        {Kind::Large, {"dxBarButtonShortcuts"}},
        {Kind::Large, {"dxBarButtonPasswordProtection"}}}},
      {"dxBarManagerMainBarSynchronization",
       "Synchronization",
       {{Kind::Small, {"dxBarSubItemDropbox", "dxBarSubItemGoogleDrive", "dxBarSubItemOneDrive"}}}},
      {"dxBarManagerSpellingBar",
       "Spelling",
       {{Kind::Large, {"dxBarLargeButtonSpellChecking"}},
        {Kind::Small, {"dxBarButtonAutomaticSpellChecking", "dxBarButtonSpellingOptions"}},
        {Kind::Small, {"dxBarButtonAutoCorrect", "dxBarButtonAutoCorrectOptions"}},
        {Kind::Large, {"dxBarLargeButtonAddDictionary"}}}},
      {"dxBarManagerFindBar",
       "Find",
       {{Kind::Large, {"dxBarLargeButtonFind"}}, {Kind::Small, {"dxBarButtonFindNext", "dxBarButtonReplace"}}}},
      {"dxBarManagerMainBarRuler", "Ruler", {{Kind::Large, {"dxBarLargeButtonShowRuler"}}}}}},
    {"dxRibbon1Tab6",
     "Help",
     {{"dxBarManagerMainBarHelp",
       "Help",
       {{Kind::Large, {"dxBarButtonContents"}}, {Kind::Large, {"dxBarButtonTipOfTheDay"}}}},
      {"dxBarManagerMainBarInformation",
       "Information",
       {{Kind::Small, {"dxBarButtonCheckUpdates", "dxBarButtonUpdates", "dxBarButtonHomepage"}},
        {Kind::Large, {"dxBarButtonAbout"}}}}}},
};

// The actions of items, a null entry for each group start after an item.
QList<QAction *> barActions(Items items, const std::function<QAction *(const char *)> &item)
{
    QList<QAction *> actions;
    // A group start is only noted here and written when the next action is found. For the items A,
    // null, X, null, B, where X has no action, the result is A, null, B. Breaks at the beginning
    // or the end and several breaks in a row thus leave no stray separators.
    bool separator = false;
    for (const char *name : items) {
        if (!name) {
            separator = true;
            continue;
        }
        // A missing command is skipped without clearing the pending break, so the group still
        // starts at its next command that exists.
        QAction *action = item(name);
        if (!action)
            continue;
        if (separator && !actions.isEmpty())
            actions.append(nullptr);
        // Cleared even when the break was dropped for coming first; otherwise it would turn up
        // before the second command.
        separator = false;
        actions.append(action);
    }
    return actions;
}

// QWidget::addAction does not take ownership, so one action can stand in many containers. A
// submenu arrives as its menu action and opens as a submenu. Separators are made for menus and
// toolbars; in another kind of widget a null entry adds nothing.
void fill(QWidget *container, Items items, const std::function<QAction *(const char *)> &item)
{
    for (QAction *action : barActions(items, item)) {
        if (action) {
            container->addAction(action);
        } else if (auto *menu = qobject_cast<QMenu *>(container)) {
            menu->addSeparator();
        } else if (auto *bar = qobject_cast<QToolBar *>(container)) {
            bar->addSeparator();
        }
    }
}

} // namespace

// Looks a name up in a fixed order: the window's commands, the entry editor's items, menus, then
// plain actions. The first hit wins, so a command hides a menu of the same name. The result is
// null when nothing matches, and callers that fill containers skip it.
QAction *TMainFrm::BarItem(const QString &name) const
{
    if (QAction *command = Command(name))
        return command;
    if (QAction *item = EntryEditorPage->BarItem(name))
        return item;
    // The menu's own action is returned, which lets the tables place submenus by name just like
    // commands.
    if (auto *menu = findChild<QMenu *>(name))
        return menu->menuAction();
    return findChild<QAction *>(name);
}

// Adds to Qt's own list of toolbar switches, in the classic style alone. It relies on
// BuildBarLayout having run, since that creates the Customize action.
QMenu *TMainFrm::createPopupMenu()
{
    QMenu *menu = QMainWindow::createPopupMenu();
    if (!WindowBars->IsClassic())
        return menu;
    // Qt returns null when the window has no toolbars or docks to list; the Customize command
    // should still be offered then.
    if (!menu)
        menu = new QMenu(this);
    // The bars outside the window's toolbar areas: the Records bar.
    for (QToolBar *bar : std::as_const(WindowBars->Bars))
        if (toolBarArea(bar) == Qt::NoToolBarArea)
            menu->addAction(bar->toggleViewAction());
    menu->addSeparator();
    menu->addAction(dxBarButtonCustomize);
    return menu;
}

// Builds the categories from what the menus hold at this moment, then shows one form. Menus count
// one level deep: a submenu is listed as a single command and its items are not.
void TMainFrm::dxBarManagerMainShowCustomizingForm()
{
    // The categories "File" to "Help" hold the commands of their menus.
    QList<BarCategory> categories;
    int index = 1;
    for (const MenuRow &row : MainMenuRows) {
        BarCategory category;
        // The index advances for each row, found or not, so a missing menu gives an empty category
        // and the later names stay in step. Beyond the end of the list value() gives an empty name
        // instead of failing.
        category.name = WindowBars->Categories.value(index++);
        if (auto *menu = findChild<QMenu *>(QLatin1String(row.menu))) {
            for (QAction *action : menu->actions()) {
                // The name may sit on the action or, for a submenu, on its menu. Entries with
                // neither, and separators, are left out of the form.
                const bool named
                    = !action->objectName().isEmpty() || (action->menu() && !action->menu()->objectName().isEmpty());
                if (!action->isSeparator() && named)
                    category.commands.append(action);
            }
        }
        categories.append(category);
    }
    // Modeless, so that commands can be dragged onto the window's bars; one at a time.
    if (auto *open = findChild<TBarCustomizeFrm *>()) {
        // A form that is already open is brought forward as it is; the categories collected above
        // are then not used.
        open->raise();
        open->activateWindow();
        return;
    }
    auto *form = new TBarCustomizeFrm(this, WindowBars->Bars, categories);
    // Closing destroys the form, so the search above finds nothing the next time and a new form
    // reads the menus afresh.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->OnBarAdded = [this](QToolBar *bar) { dxBarManagerMainBarAdd(bar); };
    form->OnBarReset = [this](QToolBar *bar) { dxBarManagerMainBarAfterReset(bar); };
    form->show();
}

void TMainFrm::dxBarManagerMainBarAdd(QToolBar *bar)
{
    // A bar added by the user gets the full width and cannot be torn off into a window of its own.
    bar->setFloatable(false);
    bar->setSizePolicy(QSizePolicy::Expanding, bar->sizePolicy().verticalPolicy());
}

void TMainFrm::dxBarManagerMainBarAfterReset(QToolBar *bar)
{
    Q_UNUSED(bar);
    // The language menu is filled again just when it has become empty, whichever bar was reset, so
    // its entries are not doubled.
    if (dxBarSubItemLanguage->actions().isEmpty())
        FillLanguageMenu(dxBarSubItemLanguage, false);
}

// Meant to run once, after the window's menus, commands, tree and calendar exist. The menus are
// cleared before they are filled, but each run also makes a new Records bar, status bar, Customize
// action and set of popup menus.
void TMainFrm::BuildBarLayout()
{
    // Every table lookup below goes through this one function, so the same name gives the same
    // action in menus, toolbars and ribbon.
    const auto item = [this](const char *name) { return BarItem(QLatin1String(name)); };
    // The commands' keys work in either style: every command that had a
    // menu item keeps its key when its menus are laid out again.
    QList<QAction *> keyed;
    // A lambda cannot name itself, so it is handed to itself as the second argument to walk down
    // the submenus. This has to happen before any menu is cleared, since a command left out of the
    // new layout could no longer be found through its menu.
    const auto collect = [&keyed](QMenu *menu, auto &&self) -> void {
        for (QAction *action : menu->actions()) {
            if (!action->shortcut().isEmpty())
                keyed.append(action);
            // The language menu is left out, so its entries never claim keys for the window.
            if (action->menu() && action->menu()->objectName() != QLatin1String("dxBarSubItemLanguage"))
                self(action->menu(), self);
        }
    };
    // The list follows the menu order, which later decides who gets a key that two commands share.
    for (QAction *top : menuBar()->actions())
        if (top->menu())
            collect(top->menu(), collect);

    // The cloud services' submenus get their names for the ribbon's group.
    if (auto *cloud = findChild<QMenu *>(QStringLiteral("dxBarSubItemSynchronization")))
        for (QAction *service : cloud->actions())
            if (service->menu() && service->menu()->objectName().isEmpty())
                service->menu()->setObjectName(QStringLiteral("dxBarSubItem")
                                               + PlainCaption(service->menu()->title()).remove(QLatin1Char(' ')));
    // Done before the main menu, the ribbon and the popups, because their tables name these
    // submenus. A menu made here is a child of the window, which is what lets BarItem find it
    // afterwards.
    for (const SubMenu &sub : TableSubMenus) {
        auto *menu = findChild<QMenu *>(QLatin1String(sub.name));
        if (!menu) {
            menu = new QMenu(QString::fromUtf8(sub.caption), this);
            menu->setObjectName(QLatin1String(sub.name));
        }
        // QMenu::clear() deletes actions that the menu owns and no other widget shows. The
        // commands named in the tables must therefore belong to another object to survive being
        // laid out again; the same holds for the clearing below.
        menu->clear();
        fill(menu, sub.items, item);
    }

    // The classic main menu, then the Database button at its end.
    menuBar()->clear();
    // Clearing the menu bar only takes the menus off it; they remain children of the window and
    // are put back in the order of the table.
    for (const MenuRow &row : MainMenuRows) {
        auto *menu = findChild<QMenu *>(QLatin1String(row.menu));
        if (!menu)
            continue;
        // An empty item list means "leave the contents alone". Clearing here without the test
        // would empty the Favorites menu with nothing to refill it.
        if (row.items.size() > 0) {
            menu->clear();
            fill(menu, row.items, item);
        }
        menuBar()->addMenu(menu);
    }
    // The same menu object also hangs on the status bar button made below, so both show the same
    // diaries.
    menuBar()->addMenu(dxBarPopupMenuDatabase);

    // The classic toolbars.
    if (auto *standard = findChild<QToolBar *>(QStringLiteral("dxBarManagerMainBarStandard")))
        WindowBars->FillToolbar(standard, barActions(StandardBarItems, item));
    if (auto *format = findChild<QToolBar *>(QStringLiteral("dxBarManagerMainBarFormat")))
        WindowBars->FillToolbar(format, barActions(FormatBarItems, item));
    // The Records bar is made just when the tree's parent is a splitter; the cast gives null for
    // another parent and the bar is left out.
    if (auto *navigation = qobject_cast<QSplitter *>(dxTreeDiary->parentWidget())) {
        auto *records = new QToolBar(QStringLiteral("Records"));
        records->setObjectName(QStringLiteral("dxBarManagerMainBarRecords"));
        WindowBars->AddPanelToolbar(records);
        WindowBars->FillToolbar(records, barActions(RecordsBarItems, item));
        // Inserting at the tree's index pushes the tree one place on, so the bar comes right
        // before it. The splitter becomes the bar's parent and owner.
        navigation->insertWidget(navigation->indexOf(dxTreeDiary), records);
        // Without this the user could drag the bar down to nothing with the splitter's handle.
        navigation->setCollapsible(navigation->indexOf(records), false);
        // Must follow FillToolbar, because the size hint depends on the buttons in the bar. The
        // fixed height keeps the splitter from stretching it.
        records->setFixedHeight(records->sizeHint().height());
    }
    // The status bar's Database button, in both styles: its click opens the
    // Database Manager, its arrow the known diaries.
    auto *status = new QToolBar(QStringLiteral("Status Bar"), statusBar());
    status->setObjectName(QStringLiteral("dxBarManagerMainBarStatus"));
    status->setMovable(false);
    status->setFloatable(false);
    status->setIconSize(QSize(16, 16));
    DatabaseStatusButton = new QToolButton(status);
    DatabaseStatusButton->setObjectName(QStringLiteral("dxBarButtonDatabaseStatus"));
    DatabaseStatusButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Splits the button in two: the main part sends clicked, and the arrow alone opens the menu.
    DatabaseStatusButton->setPopupMode(QToolButton::MenuButtonPopup);
    DatabaseStatusButton->setMenu(dxBarPopupMenuDatabase);
    DatabaseStatusButton->setText(dxBarPopupMenuDatabase->title());
    // The button triggers the command's action instead of repeating its work, so whatever is
    // connected to the action runs here as well.
    connect(DatabaseStatusButton, &QToolButton::clicked, dxBarButtonDatabaseManager, &QAction::trigger);
    status->addWidget(DatabaseStatusButton);
    statusBar()->addWidget(status);

    // Kept in a member because createPopupMenu puts it at the end of the toolbar menu each time
    // that menu is asked for.
    dxBarButtonCustomize = new QAction(ComponentText(QStringLiteral("&Customize...")), this);
    dxBarButtonCustomize->setObjectName(QStringLiteral("dxBarButtonCustomize"));
    connect(dxBarButtonCustomize, &QAction::triggered, this, &TMainFrm::dxBarManagerMainShowCustomizingForm);

    // The ribbon.
    QMenu *application = WindowBars->applicationButton->menu();
    // The application button must already have its menu; here it is only emptied and filled.
    application->clear();
    fill(application, ApplicationMenuItems, item);
    WindowBars->SetQuickAccessCommands(barActions(QuickAccessItems, item));
    // Tabs, groups and parts are added in the order of the table. The Synchronization group's
    // names, such as dxBarSubItemGoogleDrive, fit the names given above to cloud submenus that had
    // none.
    for (const TabRow &tab : RibbonTabs) {
        QWidget *page = WindowBars->AddRibbonTab(QLatin1String(tab.name), QString::fromUtf8(tab.caption));
        for (const GroupRow &row : tab.groups) {
            RibbonGroup &group
                = WindowBars->AddRibbonGroup(page, QLatin1String(row.name), QString::fromUtf8(row.caption));
            for (const Part &part : row.parts) {
                // Each part is collected in two forms: a flat list for large and small buttons,
                // and lines for picture rows. The kind then picks the one to use.
                QList<QAction *> actions;
                // Starts with one empty line, so that last() is valid for the first item.
                QList<QList<QObject *>> lines{{}};
                for (const char *name : part.items) {
                    if (!name) {
                        // In the Cells group two null entries divide nine pictures into three rows
                        // of three.
                        lines.append(QList<QObject *>());
                        continue;
                    }
                    // This name stands for the font name and size boxes, which are widgets and not
                    // an action. They go into the lines alone, so the entry has an effect just in
                    // a Rows part.
                    if (QLatin1String(name) == QLatin1String("cxBarEditItemFont")) {
                        lines.last().append(WindowBars->FontGroupBoxes());
                        continue;
                    }
                    // A command that is not found leaves no gap; the next one takes its place in
                    // the row or column.
                    if (QAction *action = item(name)) {
                        actions.append(action);
                        lines.last().append(action);
                    }
                }
                // A large part whose command is missing adds nothing, and constFirst() is never
                // called on an empty list.
                if (part.kind == Kind::Large && !actions.isEmpty())
                    group.large(actions.constFirst());
                else if (part.kind == Kind::Small)
                    group.small(actions);
                else if (part.kind == Kind::Rows)
                    group.rows(lines);
            }
            // The launcher is looked up like any other item, so the Font group's caption button
            // runs the same action as the Font command in the Format menu.
            if (row.launcher)
                group.launcher(item(row.launcher));
        }
        // Called after all groups of the page have been added.
        FinishRibbonPage(page);
    }

    // The navigation panel's popup menus, each as a bar and a ribbon menu.
    const auto popup = [this, &item](const char *name, Items items) {
        // The menu is new and belongs to the window; the actions in it are the shared ones, so
        // enabling or checking a command shows in both menus of a pair.
        auto *menu = new QMenu(this);
        menu->setObjectName(QLatin1String(name));
        fill(menu, items, item);
        return menu;
    };
    dxBarPopupMenuFolders = popup("dxBarPopupMenuFolders", TreePopupItems);
    dxRibbonPopupMenuFolders = popup("dxRibbonPopupMenuFolders", TreePopupItems);
    dxBarPopupMenuDateNavigator = popup("dxBarPopupMenuDateNavigator", CalendarPopupItems);
    dxRibbonPopupMenuDateNavigator = popup("dxRibbonPopupMenuDateNavigator", CalendarPopupItems);
    dxTreeDiary->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dxTreeDiary, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The style is asked for at each right click, so switching between classic and ribbon
        // needs no new connection.
        QMenu *menu = WindowBars->IsClassic() ? dxBarPopupMenuFolders : dxRibbonPopupMenuFolders;
        // A scroll area such as the tree reports the position in its viewport's coordinates, so
        // the viewport has to map it.
        menu->popup(dxTreeDiary->viewport()->mapToGlobal(pos));
    });
    navigatorCalendar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(navigatorCalendar, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu *menu = WindowBars->IsClassic() ? dxBarPopupMenuDateNavigator : dxRibbonPopupMenuDateNavigator;
        // The calendar is no scroll area, so its position is in its own coordinates and it maps
        // the point itself.
        menu->popup(navigatorCalendar->mapToGlobal(pos));
    });

    // Every command keeps its key whichever of its containers shows; a key
    // that another command of the window has already is left to that one.
    QSet<QString> taken;
    for (QAction *action : actions())
        if (!action->shortcut().isEmpty())
            taken.insert(action->shortcut().toString());
    // An action added to the window itself answers its key even while the menu or toolbar that
    // shows it is hidden. That is what keeps the keys alive when the ribbon replaces the classic
    // menus.
    for (QAction *action : std::as_const(keyed)) {
        // Covers commands the window had before and those met twice in the menus; without it the
        // second meeting would be judged by a key the command itself has taken.
        if (actions().contains(action))
            continue;
        const QString key = action->shortcut().toString();
        // Two active actions with one key would make Qt report it as ambiguous and run neither. If
        // two menu commands share a key, the first in menu order gets it and the second is not
        // added to the window.
        if (taken.contains(key))
            continue;
        taken.insert(key);
        addAction(action);
    }
}
