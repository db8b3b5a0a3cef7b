/*
 * Maps command names to icon names and sets the resulting pictures on actions and tool buttons. A
 * lookup goes from an action's object name through CommandIconName to a row of the table, then
 * through themeIcon to Qt's icon theme, which InstallIconTheme sets up first. The current theme
 * name and the last show flag are shared by the whole namespace, while per-object state (the icon
 * an action began with, a button's designed style) sits in dynamic properties on the object
 * itself. ApplyButtonPicture reads the icon of the button's default action, so
 * ApplyCommandPictures has to run before it for a change of pictures to reach the buttons.
 */
#include "editor/CommandPictures.h"

#include <QAction>
#include <QHash>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

#include <array>

namespace pictures {

namespace {

// Serves three roles: the theme before UseIconThemeFor is first called, the theme for light
// windows, and the fallback theme under either skin.
const char *const ThemeName = "breeze";
// Used only as the main theme, never as the fallback.
const char *const DarkThemeName = "breeze-dark";
// The theme the pictures come from: the dark variant under a dark skin.
QString g_themeName = QLatin1String(ThemeName);
// Added to Qt's own search paths, not put in their place, and only when it is not already listed.
const char *const ThemeFolder = "/usr/share/icons";
// Dynamic property holding the icon an action had before ApplyCommandPictures first touched it.
// Its presence also marks that the icon has been saved, so a valid value must never be
// overwritten.
const char *const BuiltPictureProperty = "quilloraBuiltPicture";
// Dynamic property holding a Qt::ToolButtonStyle as an int. A button without it is one that
// ApplyButtonPicture leaves alone.
const char *const DesignedStyleProperty = "quilloraDesignedStyle";
// The show value of the last ApplyCommandPictures call that had a root; true until there has been
// one.
bool g_shown = true;

// One row of the table below: an action's object name and the theme icon it gets. Both strings are
// read as Latin-1 when the hash is built, so keep them to plain ASCII. Several commands may name
// the same icon, but a command should have one row only.
struct CommandIcon
{
    const char *command;
    const char *icon;
};

// A large ribbon twin ("dxBarLargeButtonX") shares the row of "dxBarButtonX".
const CommandIcon commandIcons[] = {
    // Editing and the clipboard
    {"dxBarButtonUndo", "edit-undo"},
    {"dxBarButtonRedo", "edit-redo"},
    {"dxBarButtonCut", "edit-cut"},
    {"dxBarButtonCopy", "edit-copy"},
    {"dxBarButtonPaste", "edit-paste"},
    {"dxBarButtonPasteSpecial", "edit-paste-in-place"},
    {"dxBarButtonSelectAll", "edit-select-all"},
    {"dxBarButtonFormatPainter", "draw-brush"},
    {"dxBarButtonClearTextFormat", "edit-clear-all"},
    {"dxBarButtonFind", "edit-find"},
    {"dxBarButtonFindNext", "go-down-search"},
    {"dxBarButtonReplace", "edit-find-replace"},
    // Font
    {"dxBarButtonFont", "preferences-desktop-font"},
    {"dxBarButtonBold", "format-text-bold"},
    {"dxBarButtonItalic", "format-text-italic"},
    {"dxBarButtonUnderline", "format-text-underline"},
    {"dxBarButtonStrikeout", "format-text-strikethrough"},
    {"dxBarButtonSuperscript", "format-text-superscript"},
    {"dxBarButtonSubscript", "format-text-subscript"},
    {"dxBarButtonGrowFont", "format-font-size-more"},
    {"dxBarButtonShrinkFont", "format-font-size-less"},
    {"dxBarButtonCharacterCase", "format-text-capitalize"},
    {"dxBarButtonFontColor", "format-text-color"},
    {"dxBarButtonHighlight", "draw-highlight"},
    // Paragraph
    {"dxBarButtonParagraph", "format-text-blockquote"},
    {"dxBarButtonLeft", "format-justify-left"},
    {"dxBarButtonCenter", "format-justify-center"},
    {"dxBarButtonRight", "format-justify-right"},
    {"dxBarButtonJustify", "format-justify-fill"},
    {"dxBarButtonBullets", "format-list-unordered"},
    {"dxBarButtonNumbering", "format-list-ordered"},
    {"dxBarButtonDecreaseIndent", "format-indent-less"},
    {"dxBarButtonIncreaseIndent", "format-indent-more"},
    {"dxBarButtonLineSpacing", "format-line-spacing-normal"},
    {"dxBarButtonSingleLine", "format-line-spacing-normal"},
    {"dxBarButton1_5Line", "format-line-spacing-double"},
    {"dxBarButtonDoubleLine", "format-line-spacing-triple"},
    {"dxBarButtonCharacrers", "format-text-symbol"},
    {"dxBarButtonTextWrapping", "text-wrap"},
    {"dxBarButtonBackground", "fill-color"},
    // Insert
    {"dxBarButtonPicture", "insert-image"},
    {"dxBarButtonTable", "insert-table"},
    {"dxBarButtonHyperlink", "insert-link"},
    {"dxBarButtonSymbol", "character-set"},
    {"dxBarButtonHorizontalLine", "insert-horizontal-rule"},
    {"dxBarButtonCheckBox", "checkbox"},
    {"dxBarButtonFromFile", "document-import"},
    {"dxBarButtonDateandTime", "view-calendar"},
    {"dxBarButtonDate", "view-calendar-day"},
    {"dxBarButtonTime", "clock"},
    {"dxBarButtonInsertPageBreak", "insert-page-break"},
    {"dxBarButtonRemovePageBreak", "edit-delete-remove"},
    // Table
    {"dxBarButtonInsertRow", "edit-table-insert-row-below"},
    {"dxBarButtonInsertColumn", "edit-table-insert-column-right"},
    {"dxBarButtonDeleteRows", "edit-table-delete-row"},
    {"dxBarButtonDeleteColumns", "edit-table-delete-column"},
    {"dxBarButtonMergeCells", "edit-table-cell-merge"},
    {"dxBarButtonSplitVertically", "view-split-left-right"},
    {"dxBarButtonSplitHorizontally", "view-split-top-bottom"},
    {"dxBarButtonAligmentTop", "align-vertical-top"},
    {"dxBarButtonAligmentMiddle", "align-vertical-center"},
    {"dxBarButtonAligmentBottom", "align-vertical-bottom"},
    {"dxBarButtonLeftBorder", "format-border-set-left"},
    {"dxBarButtonTopBorder", "format-border-set-top"},
    {"dxBarButtonRightBorder", "format-border-set-right"},
    {"dxBarButtonBottomBorder", "format-border-set-bottom"},
    {"dxBarButtonAllBorders", "format-border-set-all"},
    {"dxBarButtonNoBorders", "format-border-set-none"},
    {"dxBarButtonCellColor", "format-fill-color"},
    {"dxBarButtonGridLines", "show-grid"},
    {"dxBarButtonTableProperties", "document-properties"},
    // Review and view
    {"dxBarButtonSpellChecking", "tools-check-spelling"},
    {"dxBarButtonAutomaticSpellChecking", "tools-check-spelling"},
    {"dxBarButtonAutoCorrect", "autocorrection"},
    {"dxBarButtonSpellingOptions", "configure"},
    {"dxBarButtonAutoCorrectOptions", "configure"},
    {"dxBarButtonAddDictionary", "list-add"},
    {"dxBarButtonShowRuler", "measure"},
    {"dxBarButtonEmotions", "face-smile"},
    {"dxBarButtonStandard", "configure-toolbars"},
    {"dxBarButtonRibbon", "view-form"},
    {"dxBarButtonMinimizedRibbon", "go-up"},
    {"dxBarButtonVisible", "view-visible"},
    {"dxBarButtonAboveRibbon", "go-top"},
    {"dxBarButtonBelowRibbon", "go-bottom"},
    {"dxBarButtonColorScheme", "preferences-desktop-color"},
    {"dxBarButtonPlennic", "applications-office"},
    // Diary, records and the program
    {"dxBarButtonSave", "document-save"},
    {"dxBarButtonPrint", "document-print"},
    {"dxBarButtonPrintPreview", "document-print-preview"},
    {"dxBarButtonNew", "document-new"},
    {"dxBarButtonNewFolder", "folder-new"},
    {"dxBarButtonDelete", "edit-delete"},
    {"dxBarButtonDeleteFolder", "edit-delete"},
    {"dxBarButtonRename", "edit-rename"},
    {"dxBarButtonRenameFolder", "edit-rename"},
    {"dxBarButtonCutRecord", "edit-cut"},
    {"dxBarButtonCopyRecord", "edit-copy"},
    {"dxBarButtonPasteRecord", "edit-paste"},
    {"dxBarButtonEmptyDeleted", "trash-empty"},
    {"dxBarButtonFMoveUp", "go-up"},
    {"dxBarButtonFMoveDown", "go-down"},
    {"dxBarButtonFAscending", "view-sort-ascending"},
    {"dxBarButtonFDescending", "view-sort-descending"},
    {"dxBarButtonGoToToday", "go-jump-today"},
    {"dxBarButtonGoToDate", "view-calendar"},
    {"dxBarButtonCategories", "tag"},
    {"dxBarButtonFilterByCategory", "view-filter"},
    {"dxBarButtonAddToFavorites", "bookmark-new"},
    {"dxBarButtonOrganizeFavorites", "bookmarks-organize"},
    {"dxBarButtonAsSticker", "view-pim-notes"},
    {"dxBarButtonSendEmail", "mail-send"},
    {"dxBarButtonImport", "document-import"},
    {"dxBarButtonExport", "document-export"},
    {"dxBarButtonBackup", "document-save-as"},
    {"dxBarButtonRestore", "document-revert"},
    {"dxBarButtonPasswordProtection", "document-encrypt"},
    {"dxBarButtonUsersManagement", "system-users"},
    {"dxBarButtonDatabaseManager", "server-database"},
    {"dxBarButtonAttachmentsManager", "mail-attachment"},
    {"dxBarButtonFindRecord", "system-search"},
    {"dxBarButtonOpenDiary", "document-open"},
    {"dxBarButtonOptions", "configure"},
    {"dxBarButtonShortcuts", "configure-shortcuts"},
    {"dxBarButtonTipOfTheDay", "help-hint"},
    {"dxBarButtonCheckUpdates", "system-software-update"},
    {"dxBarButtonClose", "application-exit"},
    // The editing actions, as the report window and the template editor show them
    {"rvActionPPSave1", "document-save"},
    {"rvActionPPSaveAs1", "document-save-as"},
    {"ActionPageSetup1", "document-page-setup-symbolic"},
    {"ActionPrintPreview1", "document-print-preview"},
    {"rvActionPrint1", "document-print"},
    {"rvActionUndo1", "edit-undo"},
    {"rvActionRedo1", "edit-redo"},
    {"rvActionCut1", "edit-cut"},
    {"rvActionCopy1", "edit-copy"},
    {"rvActionPaste1", "edit-paste"},
    {"rvActionPasteSpecial1", "edit-paste-in-place"},
    {"rvActionSelectAll1", "edit-select-all"},
    {"rvActionFormatPainter1", "draw-brush"},
    {"rvActionClearFormat1", "edit-clear-all"},
    {"rvActionClearTextFormat1", "edit-clear-all"},
    {"rvActionFind1", "edit-find"},
    {"rvActionFindNext1", "go-down-search"},
    {"rvActionReplace1", "edit-find-replace"},
    {"rvActionFonts1", "preferences-desktop-font"},
    {"rvActionFontBold1", "format-text-bold"},
    {"rvActionFontItalic1", "format-text-italic"},
    {"rvActionFontUnderline1", "format-text-underline"},
    {"rvActionFontStrikeout1", "format-text-strikethrough"},
    {"rvActionSuperscript1", "format-text-superscript"},
    {"rvActionSubscript1", "format-text-subscript"},
    {"rvActionFontGrowOnePoint1", "format-font-size-more"},
    {"rvActionFontShrinkOnePoint1", "format-font-size-less"},
    {"rvActionCharCase1", "format-text-capitalize"},
    {"rvActionFontColor1", "format-text-color"},
    {"rvActionHighlight1", "draw-highlight"},
    {"rvActionParagraph1", "format-text-blockquote"},
    {"rvActionAlignLeft1", "format-justify-left"},
    {"rvActionAlignCenter1", "format-justify-center"},
    {"rvActionAlignRight1", "format-justify-right"},
    {"rvActionAlignJustify1", "format-justify-fill"},
    {"rvActionParaBullets1", "format-list-unordered"},
    {"rvActionParaNumbering1", "format-list-ordered"},
    {"rvActionIndentDec1", "format-indent-less"},
    {"rvActionIndentInc1", "format-indent-more"},
    {"rvActionLineSpacing100Main", "format-line-spacing-normal"},
    {"rvActionShowSpecialCharacters1", "format-text-symbol"},
    {"rvActionVAlign1", "text-wrap"},
    {"rvActionBackground1", "fill-color"},
    {"rvActionInsertPicture1", "insert-image"},
    {"rvActionInsertTable1", "insert-table"},
    {"rvActionInsertHyperlink1", "insert-link"},
    {"rvActionSymbol1", "character-set"},
    {"rvActionHorizontalLine1", "insert-horizontal-rule"},
    {"rvActionInsertCheckBox1", "checkbox"},
    {"rvActionInsertFile1", "document-import"},
    {"rvActionInsertDateTime1", "view-calendar"},
    {"rvActionInsertDate1", "view-calendar-day"},
    {"rvActionInsertTime1", "clock"},
    {"rvActionInsertPageBreak1", "insert-page-break"},
    {"rvActionRemovePageBreak1", "edit-delete-remove"},
    {"rvActionTableInsertRowsBelow1", "edit-table-insert-row-below"},
    {"rvActionTableInsertColRight1", "edit-table-insert-column-right"},
    {"rvActionTableDeleteRows1", "edit-table-delete-row"},
    {"rvActionTableDeleteCols1", "edit-table-delete-column"},
    {"rvActionTableMergeCells1", "edit-table-cell-merge"},
    {"rvActionSplitVertically1", "view-split-left-right"},
    {"rvActionSplitHorizontally1", "view-split-top-bottom"},
    {"rvActionTableCellVAlignTop1", "align-vertical-top"},
    {"rvActionTableCellVAlignMiddle1", "align-vertical-center"},
    {"rvActionTableCellVAlignBottom1", "align-vertical-bottom"},
    {"rvActionTableCellAllBorders1", "format-border-set-all"},
    {"rvActionTableCellNoBorders1", "format-border-set-none"},
    {"rvActionCellColor1", "format-fill-color"},
    {"rvActionTableGrid1", "show-grid"},
    {"rvActionTableProperties1", "document-properties"},
    {"rvActionSpellChecking1", "tools-check-spelling"},
    // The link kinds of the Hyperlink and Add to Favorites dialogs
    {"dxBarButtonWebAddressLink", "applications-internet"},
    {"dxBarButtonEmailAddressLink", "mail-message"},
    {"dxBarButtonFileLink", "document-open"},
    {"dxBarButtonFolderLink", "folder-open"},
    {"dxBarButtonDatabaseEntryLink", "view-calendar-journal"},
    {"dxBarButtonRemoveLink", "remove-link"},
};

// Turns the row list into a hash on the first call and returns that same hash by reference
// afterwards. The reference stays valid until the program's statics are destroyed, which lets
// CommandIconName hold iterators into it without a copy.
const QHash<QString, QString> &iconTable()
{
    // A function-local static is initialised once, even when several threads arrive together, and
    // being const it needs no lock for later reads.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        // insert replaces the value of an existing key, so if a command were listed twice the
        // later row would win without any warning.
        for (const CommandIcon &row : commandIcons)
            t.insert(QLatin1String(row.command), QLatin1String(row.icon));
        return t;
    }();
    return table;
}

// The actions owned under root and those its menus and widgets show, which
// may be owned elsewhere.
QList<QAction *> commandsUnder(QObject *root)
{
    // findChildren searches the whole object tree below root, not just its direct children, but it
    // never returns root itself.
    QList<QAction *> actions = root->findChildren<QAction *>();
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    // Root's own actions() would be missed otherwise, for the same reason: a window or menu passed
    // as root is not among its own children.
    if (auto *widget = qobject_cast<QWidget *>(root))
        widgets.append(widget);
    // An action can be shown by several widgets, such as a menu and a toolbar, and may already
    // have been found as a child. The contains test keeps each one in the list once. as_const
    // stops the range loop from detaching the shared list.
    for (const QWidget *widget : std::as_const(widgets))
        for (QAction *action : widget->actions())
            if (!actions.contains(action))
                actions.append(action);
    // Children come first, then the actions met only through widgets. The pointers are not owned
    // here and hold only as long as the actions live.
    return actions;
}

} // namespace

// Brings Qt's global icon settings in line with g_themeName. The lookups here call it each time,
// so every setting is compared before it is written and a repeated call changes nothing.
void InstallIconTheme()
{
    // themeSearchPaths returns a copy, so the extended list has to be handed back to Qt with
    // setThemeSearchPaths.
    QStringList paths = QIcon::themeSearchPaths();
    const QString folder = QLatin1String(ThemeFolder);
    if (!paths.contains(folder)) {
        // Goes at the end, which keeps the folders Qt already knew ahead of this one.
        paths.append(folder);
        QIcon::setThemeSearchPaths(paths);
    }
    // g_themeName is the only source for the theme name. A name set elsewhere through QIcon is put
    // back at the next lookup.
    if (QIcon::themeName() != g_themeName)
        QIcon::setThemeName(g_themeName);
    // The fallback stays on the light theme even while the dark one is current, so an icon that
    // only the light theme has can still be found.
    if (QIcon::fallbackThemeName() != QLatin1String(ThemeName))
        QIcon::setFallbackThemeName(QLatin1String(ThemeName));
}

// Decides by lightness alone and changes no state; UseIconThemeFor is the call that puts the
// choice into effect.
QString IconThemeFor(const QColor &window)
{
    // QColor's lightness runs from 0 to 255, so the split is in the middle: #202020 has lightness
    // 32 and gives the dark theme, white has 255 and gives the light one, and exactly 128 still
    // counts as light.
    return QLatin1String(window.lightness() < 128 ? DarkThemeName : ThemeName);
}

// Only switches the theme. Icons already set on actions are not set again here; the result tells
// the caller whether that is worth doing.
bool UseIconThemeFor(const QColor &window)
{
    const QString theme = IconThemeFor(window);
    // Has to be compared before the next line overwrites the old name, or the result would always
    // be false.
    const bool changed = theme != g_themeName;
    g_themeName = theme;
    // Runs even when the name is the same, so the search path and the fallback are in place after
    // any call.
    InstallIconTheme();
    return changed;
}

// Tries the exact name first and the large-button spelling second, so a large button could be
// given a row of its own that takes precedence over its twin's. An unknown name gives an empty
// string, which ApplyCommandPictures takes as "not ours".
QString CommandIconName(const QString &command)
{
    const QHash<QString, QString> &table = iconTable();
    if (const auto found = table.constFind(command); found != table.constEnd())
        return *found;
    // Built once, since this function runs for every action of a window.
    static const QString large = QStringLiteral("dxBarLargeButton");
    // Swaps the prefix and looks again: "dxBarLargeButtonPaste" loses its first 16 characters,
    // leaving "Paste", becomes "dxBarButtonPaste" and gives "edit-paste". value() returns an empty
    // string when the twin has no row either.
    if (command.startsWith(large))
        return table.value(QStringLiteral("dxBarButton") + command.mid(large.size()));
    return {};
}

namespace {

// The theme's icon of that name; null when the theme lacks it.
QIcon themeIcon(const QString &name)
{
    // Must come before the test below, which asks the theme that is current at that moment.
    InstallIconTheme();
    // Testing first guarantees a truly null icon for a missing name. CommandPicture's callers rely
    // on isNull to choose their own substitute.
    return QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : QIcon();
}

} // namespace

// Unlike the other lookups this returns what fromTheme gives without testing that the theme has
// the icon. Any type other than 0, negative values included, takes the audio icon.
QIcon RecordingPicture(int type)
{
    InstallIconTheme();
    return QIcon::fromTheme(type == 0 ? QStringLiteral("video-x-generic") : QStringLiteral("audio-x-generic"));
}

// Gives a null icon for an index outside the list, so a caller may pass -1 for "no picture".
QIcon TreePicture(int index)
{
    // The position in the list is the picture's index, so the order must not change: 1 is
    // "folder", 43 is "text-x-generic" and 47 is "user-trash". The array has a fixed size, so an
    // extra name fails to compile, but a missing one would leave a null pointer at the end.
    static const char *const names[TreePictureCount] = {
        "folder-book",       "folder",
        "folder-blue",       "folder-green",
        "folder-red",        "folder-yellow",
        "folder-orange",     "folder-violet",
        "folder-brown",      "folder-cyan",
        "folder-magenta",    "folder-grey",
        "folder-black",      "folder-documents",
        "folder-pictures",   "folder-music",
        "folder-videos",     "folder-download",
        "folder-favorites",  "folder-important",
        "folder-locked",     "folder-bookmark",
        "folder-cloud",      "folder-mail",
        "folder-notes",      "folder-text",
        "folder-image",      "folder-sound",
        "folder-games",      "folder-print",
        "folder-public",     "folder-templates",
        "folder-temp",       "folder-network",
        "folder-script",     "folder-development",
        "folder-html",       "folder-activities",
        "folder-chart",      "folder-table",
        "folder-language",   "folder-library",
        "folder-paint",      "text-x-generic",
        "mail-attachment",   "audio-x-generic",
        "document-multiple", "user-trash",
    };
    // Stands ahead of the array access and ahead of the loading, so a bad index such as -1 or 48
    // costs no theme lookups.
    if (index < 0 || index >= TreePictureCount)
        return {};
    // The tree asks for a picture at every paint of a row: look each up once.
    static const std::array<QIcon, TreePictureCount> pictures = [] {
        // The first valid request loads all 48 pictures, not just the one asked for. The lambda
        // can read names without capturing it because names is static.
        std::array<QIcon, TreePictureCount> loaded;
        for (int i = 0; i < TreePictureCount; ++i)
            loaded[i] = themeIcon(QLatin1String(names[i]));
        return loaded;
    }();
    // Returns a copy, which is cheap because QIcon shares its data.
    return pictures[index];
}

// Null has two causes here, no row for the command or no such icon in the theme, and the caller
// cannot tell them apart. CommandIconName answers the first question alone.
QIcon CommandPicture(const QString &command)
{
    const QString name = CommandIconName(command);
    return name.isEmpty() ? QIcon() : themeIcon(name);
}

QIcon ShortcutTreePicture(const QString &command)
{
    // An empty command stands for a category row, so it must be handled before CommandPicture,
    // which would give a null icon and lead to the generic symbol.
    if (command.isEmpty())
        return themeIcon(QStringLiteral("folder-open"));
    // Covers both a command without a row and an icon the theme lacks; either way the row gets
    // "system-run".
    const QIcon picture = CommandPicture(command);
    return picture.isNull() ? themeIcon(QStringLiteral("system-run")) : picture;
}

// Can be run again at any time, to switch pictures on or off or after a change of theme, because
// the original icon of each action is kept on the action.
void ApplyCommandPictures(QObject *root, bool show)
{
    if (!root)
        return;
    // Recorded only after the null check, so a call without a root leaves PicturesShown as it was.
    g_shown = show;
    InstallIconTheme();
    for (QAction *action : commandsUnder(root)) {
        // Actions without a row, unnamed ones among them, are left entirely as they are: show =
        // false does not remove their icons.
        if (CommandIconName(action->objectName()).isEmpty())
            continue;
        // Saved on the first run only. On a later run icon() is already the theme's picture, or
        // null after show = false, and saving that would lose the original for good.
        if (!action->property(BuiltPictureProperty).isValid())
            action->setProperty(BuiltPictureProperty, QVariant::fromValue(action->icon()));
        // The editing actions leave the picture of a bar item alone from now on.
        action->setProperty("OwnIcon", true);
        // Stays null when show is false, so the setIcon below clears the action's icon.
        QIcon picture;
        if (show) {
            // Looked up anew each time, so a run after UseIconThemeFor takes the pictures of the
            // new theme.
            picture = CommandPicture(action->objectName());
            if (picture.isNull())
                picture = action->property(BuiltPictureProperty).value<QIcon>();
        }
        // Changing the icon makes the action emit changed(), which is how the widgets that show it
        // follow.
        action->setIcon(picture);
        // Setting this per action overrides the application-wide choice about icons in menus.
        action->setIconVisibleInMenu(show);
    }
}

bool PicturesShown()
{
    return g_shown;
}

// Only stores the style; the button looks the same until ApplyButtonPicture runs. The button must
// not be null.
void SetDesignedButtonStyle(QToolButton *button, int style)
{
    button->setProperty(DesignedStyleProperty, style);
}

// Works out the style afresh from the stored one, so switching off and on again returns to the
// designed look.
void ApplyButtonPicture(QToolButton *button, bool show)
{
    // Read from the property and not from toolButtonStyle(), which may already be text-only from
    // an earlier call.
    const QVariant designed = button->property(DesignedStyleProperty);
    if (!designed.isValid())
        return;
    const auto style = Qt::ToolButtonStyle(designed.toInt());
    const QAction *action = button->defaultAction();
    // All three must hold: pictures are wanted, the button has a default action, and that action
    // has an icon. Without the last test an icon-only button would come out blank.
    const bool picture = show && action && !action->icon().isNull();
    // With a stored 3, ToolButtonTextUnderIcon, the button gets that style while it has a picture
    // and ToolButtonTextOnly when it has none.
    button->setToolButtonStyle(picture ? style : Qt::ToolButtonTextOnly);
}

} // namespace pictures
