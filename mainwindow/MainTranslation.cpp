/*
 * Puts the main window's menus, bar items, ribbon, hints, tree and kept texts into the user's
 * language. TMainFrm::ApplyLanguage first resets the kept texts to English, then runs the
 * functions of TranslationSteps in order against the loaded language file. The tables pair object
 * names with a section and key, TranslationTarget finds the object, and small helpers compose and
 * set its text. The steps share state through fields of the window: DeletedItemsCaption and
 * DiaryCaption, for example, are filled by earlier steps and read by later ones, so the order
 * matters. Without a language file the steps are skipped.
 */
#include "mainwindow/MainForm.h"

#include "editor/RibbonGroup.h"
#include "mainwindow/AttachmentsPage.h"
#include "mainwindow/EntryEditorPage.h"
#include "mainwindow/NavigationPanel.h"
#include "mainwindow/TemplateCommands.h"
#include "mainwindow/VoicePage.h"
#include "mainwindow/WindowStyle.h"
#include "platform/widgets/PictureBox.h"
#include "platform/widgets/DrawGrid.h"
#include "records/OpenEntry.h"
#include "records/TreeLoading.h"
#include "shell/ComponentTexts.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QAbstractButton>
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <optional>
#include <utility>

namespace {

// These names are passed to the lookup as the section, exactly as spelled here. A respelled one
// would no longer match its section, and its texts would fall back to the English defaults.
const char *const Toolbars = "Toolbars";
const char *const EditorToolbars = "Text Editor Toolbars";
const char *const Common = "Common";
const char *const Buttons = "Buttons";
const char *const Spelling = "Spelling";
const char *const Templates = "Templates";

// What is added back to a translation.
enum class Change {
    // As the designed caption has it: an ellipsis or a colon where it ends with one.
    Designed,
    // The text is set as the file gives it, even where the designed caption ends with an ellipsis
    // or a colon.
    None,
    // Ellipsis and Colon ask for their ending whatever the designed caption looks like, so these
    // rows do not depend on how the form was drawn.
    Ellipsis,
    Colon,
};

// One caption set from the language file: the targets by object name
// (blank-separated), the section and the key. The English default is the
// target's designed caption without its access key, ellipsis and colon.
struct CaptionRow
{
    // In CaptionRows this may list several objects that share one text, such as a menu command and
    // its large ribbon button. The hint step looks the whole string up as a single name, so a
    // HintRows entry must hold just one.
    const char *targets;
    const char *section;
    // Doubles as the English default when the target has no designed caption to derive one from.
    const char *key;
    // Rows that leave this out follow the designed caption of each target separately, so two
    // targets of one row can end differently.
    Change change = Change::Designed;
};

// The window's captions, in the order of the menus, then the ribbon.
const CaptionRow CaptionRows[] = {
    // File
    {"dxBarSubItemFile", Toolbars, "File"},
    {"dxBarButtonSave dxBarLargeButtonSave", EditorToolbars, "Save"},
    {"dxBarButtonFindRecord", Toolbars, "Find Record"},
    {"dxBarButtonAttachmentsManager", Toolbars, "Attachments Manager", Change::Ellipsis},
    {"dxBarButtonDatabaseManager", Toolbars, "Database Manager", Change::Ellipsis},
    {"dxBarButtonUsersManagement", Toolbars, "Users Manager", Change::Ellipsis},
    {"dxBarButtonBackup", Toolbars, "Backup", Change::Ellipsis},
    {"dxBarButtonRestore", Toolbars, "Restore", Change::Ellipsis},
    {"dxBarSubItemSynchronization dxBarSubItemSynchronizationRibbon", Toolbars, "Synchronization"},
    {"dxBarButtonImport", Toolbars, "Import", Change::Ellipsis},
    {"dxBarButtonSaveDropbox", Toolbars, "Save to Dropbox", Change::Ellipsis},
    {"dxBarButtonLoadDropbox", Toolbars, "Load from Dropbox", Change::Ellipsis},
    {"dxBarButtonRemoveDropbox", Toolbars, "Remove from Dropbox", Change::None},
    {"dxBarButtonPrint", Toolbars, "Print", Change::Ellipsis},
    {"dxBarButtonHide", Toolbars, "Minimize to system tray", Change::None},
    {"dxBarButtonClose", Toolbars, "Exit", Change::None},
    // View
    {"dxBarSubItemView", Toolbars, "View"},
    {"dxBarButtonStandard dxBarLargeButtonStandard", Toolbars, "Standard Style"},
    {"dxBarButtonRibbon dxBarLargeButtonRibbon", Toolbars, "Ribbon Style"},
    {"dxBarButtonColorScheme dxBarLargeButtonColorScheme", Toolbars, "Color Scheme", Change::Ellipsis},
    {"dxBarSubItemNavigationPanel", Toolbars, "Navigation Panel"},
    {"dxBarButtonLeftAlign", Toolbars, "Panel at the Left"},
    {"dxBarButtonRightAlign", Toolbars, "Panel at the Right"},
    {"dxBarButtonFloatingPanel", Toolbars, "Floating Panel"},
    {"dxBarSubItemLanguage", Toolbars, "Language"},
    {"dxBarButtonGoToToday", Toolbars, "Go To Today", Change::None},
    {"dxBarButtonGoToDate", Toolbars, "Go To Date", Change::Ellipsis},
    {"dxBarButtonNextYear", Toolbars, "Next Year"},
    {"dxBarButtonPreviousYear", Toolbars, "Previous Year"},
    {"dxBarButtonEmotions", Toolbars, "Emotions"},
    {"dxBarButtonShowRuler dxBarLargeButtonShowRuler", EditorToolbars, "Show Ruler"},
    {"dxBarButtonCheckUpdates", Toolbars, "Check for updates", Change::Ellipsis},
    // Records
    {"dxBarSubItemRecords", Toolbars, "Records"},
    {"dxBarButtonNewFolder dxBarLargeButtonNewFolder", Toolbars, "New Folder"},
    {"dxBarButtonDeleteFolder dxBarLargeButtonDeleteFolder", Toolbars, "Delete Folder"},
    {"dxBarButtonRenameFolder dxBarLargeButtonRenameFolder", Toolbars, "Rename Folder"},
    {"dxBarSubItemChangeIcon dxBarSubItemChangeIconMenu", Toolbars, "Change Icon"},
    {"dxBarButtonFFromFile", Toolbars, "From File", Change::Ellipsis},
    {"dxBarButtonNew dxBarLargeButtonNew", Toolbars, "New"},
    {"dxBarButtonDelete dxBarLargeButtonDelete dxBarSubItemDeleteRC cxButton10", Toolbars, "Delete"},
    {"dxBarButtonRename dxBarLargeButtonRename", Toolbars, "Rename"},
    {"dxBarButtonCutRecord", EditorToolbars, "Cut"},
    {"dxBarButtonCopyRecord", EditorToolbars, "Copy"},
    {"dxBarButtonPasteRecord", EditorToolbars, "Paste"},
    {"dxBarButtonCategories", Common, "Categories", Change::Ellipsis},
    {"dxBarButtonSendEmail", Toolbars, "Send by Email", Change::Ellipsis},
    {"dxBarButtonAsSticker", Toolbars, "Show as Sticker"},
    {"dxBarButtonHideShowStickers", Toolbars, "Hide/Show all Stickers"},
    {"dxBarButtonCloseStickers", Toolbars, "Close all Stickers"},
    {"dxBarButtonFilterByCategory", Toolbars, "Filter By Category", Change::Ellipsis},
    {"dxBarSubItemSort", Toolbars, "Sort By"},
    {"dxBarButtonFTitle", Toolbars, "Title"},
    {"dxBarButtonFDate", EditorToolbars, "Date"},
    {"dxBarButtonFManual", Toolbars, "Manual Sorting"},
    {"dxBarButtonFAscending", Toolbars, "Ascending Order"},
    {"dxBarButtonFDescending", Toolbars, "Descending Order"},
    {"dxBarButtonFMoveUp", Toolbars, "Move Up"},
    {"dxBarButtonFMoveDown", Toolbars, "Move Down"},
    {"dxBarSubItemAccess", Toolbars, "Access"},
    {"dxBarButtonPrivate", Toolbars, "Private"},
    {"dxBarButtonPublic", Toolbars, "Public"},
    {"dxBarButtonSelectedUsers", Toolbars, "Selected Users", Change::Ellipsis},
    {"dxBarButtonInfo", Toolbars, "Information", Change::Ellipsis},
    // Edit, Insert, Format, Table
    {"dxBarSubItemEdit", Toolbars, "Edit"},
    {"dxBarSubItemInsert dxBarSubItemInsertRC", EditorToolbars, "Insert"},
    {"dxBarSubItemFormat", EditorToolbars, "Format"},
    {"dxBarSubItemTable", EditorToolbars, "Table"},
    {"dxBarSubItemSplit", EditorToolbars, "Split Cells"},
    {"dxBarSubItemVerticalAligment", EditorToolbars, "Vertical Aligment"},
    {"dxBarSubItemCellBorders", EditorToolbars, "Cell Borders"},
    // Tools
    {"dxBarSubItemTools", Toolbars, "Tools"},
    {"dxBarButtonOptions dxBarLargeButtonOptions", Toolbars, "Options", Change::Ellipsis},
    {"dxBarButtonShortcuts dxBarLargeButtonShortcuts", Toolbars, "Shortcuts", Change::Ellipsis},
    {"dxBarButtonPasswordProtection dxBarLargeButtonPasswordProtection", Toolbars, "Password protection",
     Change::Ellipsis},
    {"dxBarButtonAutomaticSpellChecking", Spelling, "Automatic spell-checking"},
    {"dxBarButtonSpellingOptions", Spelling, "Spelling Options", Change::Ellipsis},
    {"dxBarSubItemSpelling", Spelling, "Spelling"},
    // Help
    {"dxBarSubItemHelp", Toolbars, "Help"},
    {"dxBarButtonContents dxBarLargeButtonContents", Toolbars, "Contents and Index"},
    {"dxBarButtonTipOfTheDay dxBarLargeButtonTipOfTheDay", Toolbars, "Tip of the day"},
    {"dxBarButtonUpdates", Toolbars, "Information about updates", Change::Ellipsis},
    // Favorites
    {"dxBarSubItemFavorites dxBarSubItemFavoritesRibbon", Toolbars, "Favorites"},
    {"dxBarButtonAddToFavorites", Toolbars, "Add to Favorites", Change::Ellipsis},
    {"dxBarButtonOrganizeFavorites", Toolbars, "Organize Favorites", Change::Ellipsis},
    // The ribbon's own commands
    {"dxBarLargeButtonMinimizedRibbon", Toolbars, "Minimized Ribbon"},
    {"dxBarButtonVisible", Toolbars, "Visible"},
    {"dxBarButtonAboveRibbon", Toolbars, "Above the Ribbon"},
    {"dxBarButtonBelowRibbon", Toolbars, "Below the Ribbon"},
    // The colour and font commands
    {"dxBarButtonColorAutomatic", EditorToolbars, "Automatic"},
    {"dxBarButtonColorNone", Buttons, "None"},
    {"dxBarButtonFontMoreColors", EditorToolbars, "More Colors", Change::Ellipsis},
    {"cxBarEditItemFontItem", EditorToolbars, "Font"},
    {"dxBarComboSizeItem", EditorToolbars, "Size"},
    // The attachments page
    {"cxButton7", Buttons, "Attach File"},
    {"cxButton8", Buttons, "Open"},
    {"cxButton9", EditorToolbars, "Save As"},
    {"cxLabel2", Common, "Name", Change::Colon},
    {"cxLabel3", Common, "Description", Change::Colon},
};

// Hints set from the language file.
const CaptionRow HintRows[] = {
    {"cxButton1", Buttons, "Users", Change::None},
    {"cxButton2", Toolbars, "Information", Change::None},
    {"cxButtonFirst", Buttons, "First Record", Change::None},
    {"cxButtonPrev", Buttons, "Previous Record", Change::None},
    {"cxButtonNext", Buttons, "Next Record", Change::None},
    {"cxButtonLast", Buttons, "Last Record", Change::None},
    {"dxBarSubItemFavoritesRibbon", Toolbars, "Favorites", Change::None},
};

// The ribbon's tabs and groups, by the object name of the page or group
// (either name of a row matches).
struct RibbonRow
{
    // Compared with the whole object name, case included.
    const char *name;
    // The second object name that is accepted for the row. It is matched, not shown: the text
    // comes from section and key, with the key as the English default.
    const char *designed;
    const char *section;
    const char *key;
    // Appended after the lookup, so it is kept in any language and never becomes part of the key.
    // "Records " needs it for its trailing blank.
    const char *suffix = "";
};

// Searched from the top, and the first match wins. Insert, Table and Help each stand as the second
// name of both a tab and a group; this does no harm as long as both rows carry the same section
// and key, so change such a pair together.
const RibbonRow RibbonRows[] = {
    {"dxRibbon1Tab1", "General", Toolbars, "General"},
    {"dxRibbon1Tab2", "View", Toolbars, "View"},
    {"dxRibbon1Tab3", "Insert", EditorToolbars, "Insert"},
    {"dxRibbon1Tab4", "Table", EditorToolbars, "Table"},
    {"dxRibbon1Tab5", "Tools", Toolbars, "Tools"},
    {"dxRibbon1Tab6", "Help", Toolbars, "Help"},
    {"dxBarManagerMainBarEntries", "Records ", Toolbars, "Records", " "},
    {"dxBarManagerMainBarEdit", "Edit", Toolbars, "Edit"},
    {"dxBarManagerMainBarFont", "Font", EditorToolbars, "Font"},
    {"dxBarManagerMainBarParagraph", "Paragraph", EditorToolbars, "Paragraph"},
    {"dxBarManagerMainBarStyle", "Style", Toolbars, "Style"},
    {"dxBarManagerMainBarQuickAccess", "Quick Access Toolbar", Toolbars, "Quick Access Toolbar"},
    {"dxBarManagerMainBarNavigation", "Navigation Panel", Toolbars, "Navigation Panel"},
    {"dxBarManagerMainBarLanguage", "Language", Toolbars, "Language"},
    {"dxBarManagerMainBarAdditional", "Additional", Toolbars, "Additional"},
    {"dxBarManagerInsertBar", "Insert", EditorToolbars, "Insert"},
    {"dxBarManagerPageBreakBar", "Page Break", EditorToolbars, "Page Break"},
    {"dxBarManagerTableBar", "Table", EditorToolbars, "Table"},
    {"dxBarManagerCellsBar", "Cells", EditorToolbars, "Cells"},
    {"dxBarManagerMainBarSettings", "Options", Toolbars, "Options"},
    {"dxBarManagerMainBarSynchronization", "Synchronization", Toolbars, "Synchronization"},
    {"dxBarManagerSpellingBar", "Spelling", Spelling, "Spelling"},
    {"dxBarManagerFindBar", "Find", Toolbars, "Find"},
    {"dxBarManagerMainBarRuler", "Ruler", EditorToolbars, "Ruler"},
    {"dxBarManagerMainBarHelp", "Help", Toolbars, "Help"},
    {"dxBarManagerMainBarInformation", "Information", Toolbars, "Information"},
};

// The designed caption of a target, kept from the first translation on.
constexpr const char *DesignedCaptionProperty = "quilloraDesignedCaption";

// Reads the text property that setCaption writes for the same kind of object. The two lists of
// types must stay in step, or the remembered design would belong to a different property than the
// one being translated.
QString currentCaption(const QObject *target)
{
    if (const auto *menu = qobject_cast<const QMenu *>(target))
        return menu->title();
    if (const auto *action = qobject_cast<const QAction *>(target))
        return action->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(target))
        return button->text();
    if (const auto *label = qobject_cast<const QLabel *>(target))
        return label->text();
    if (const auto *bar = qobject_cast<const QToolBar *>(target))
        return bar->windowTitle();
    // Objects of other kinds yield an empty caption, which makes translated() fall back to the
    // row's key as the English default.
    return {};
}

// Remembers the caption in a dynamic property on the object itself at the first call and returns
// that copy from then on. The first call must therefore come before the first setCaption on the
// target; otherwise a translated text would be kept as the design, and the English default and the
// ending would be derived from it.
QString designedCaption(QObject *target)
{
    const QVariant kept = target->property(DesignedCaptionProperty);
    // Validity, not emptiness, tells whether a caption was kept: an empty designed caption is
    // stored as a valid value and is not read again after a translation has filled it.
    if (kept.isValid())
        return kept.toString();
    const QString caption = currentCaption(target);
    target->setProperty(DesignedCaptionProperty, caption);
    return caption;
}

// Does nothing for an object of another kind, so callers need to check only for null.
void setCaption(QObject *target, const QString &text)
{
    if (auto *menu = qobject_cast<QMenu *>(target))
        menu->setTitle(text);
    else if (auto *action = qobject_cast<QAction *>(target))
        action->setText(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(target))
        button->setText(text);
    else if (auto *label = qobject_cast<QLabel *>(target))
        label->setText(text);
    else if (auto *bar = qobject_cast<QToolBar *>(target))
        bar->setWindowTitle(text);
}

// The designed caption as a key reads: no access key, no trailing ellipsis or colon.
QString captionKey(const QString &caption)
{
    // The access key goes first, then at most one ending: "&Backup..." gives "Backup" and "Name:"
    // gives "Name".
    QString key = PlainCaption(caption);
    if (key.endsWith(QLatin1String("...")))
        key.chop(3);
    else if (key.endsWith(QLatin1Char(':')))
        key.chop(1);
    return key;
}

// Looks up the row's text with an English default taken from the design, then puts the ending
// back, since the keys and defaults are held without it. For a Print row with the design
// "&Print...", the default is "Print", the lookup may give "Drucken", and the ellipsis is added to
// that.
QString translated(const LanguageStrings &file, const CaptionRow &row, const QString &designed)
{
    // The designed wording is preferred to the key because the two can differ; the key steps in
    // only when the target had no caption.
    const QString english = designed.isEmpty() ? QString::fromUtf8(row.key) : captionKey(designed);
    const QString text = file.value(QString::fromUtf8(row.section), QString::fromUtf8(row.key), english);
    // The ending is tested on the caption without its access key but with its punctuation, which
    // captionKey has already cut from the default above.
    const QString plain = PlainCaption(designed);
    const bool ellipsis
        = row.change == Change::Ellipsis || (row.change == Change::Designed && plain.endsWith(QLatin1String("...")));
    const bool colon = row.change == Change::Colon || (row.change == Change::Designed && plain.endsWith(':'));
    // At most one ending is added, and the ellipsis is tested first.
    return ellipsis ? AddEllipsis(text) : colon ? AddColon(text) : text;
}

// The form for keys whose English text differs from the key itself, such as "AutoCorrect", which
// defaults to "Autocorrection".
QString read(const LanguageStrings &file, const char *section, const QString &key, const QString &english)
{
    return file.value(QString::fromUtf8(section), key, english);
}

// The short form for keys that are their own English text: a missing key shows the key.
QString read(const LanguageStrings &file, const char *section, const char *key)
{
    return read(file, section, QString::fromUtf8(key), QString::fromUtf8(key));
}

// The first "%s" of a text takes the word; a text without one stays.
QString withPlaceholder(QString text, const QString &word)
{
    // In "Empty \"%s\" Folder" the mark is found at index 7 and its two characters give way to the
    // word. Only that one is replaced, and a word that itself contains "%s" is not expanded again.
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, word);
    return text;
}

} // namespace

// Resolves a table name in three places, and the first hit wins: the window's controls, the bar
// items of the entry editor page, then a recursive search of the window's children by object name.
// The result can be null, and callers skip such names, so a table row without an object has no
// effect.
QObject *TMainFrm::TranslationTarget(const QString &name) const
{
    if (QObject *control = FindControl(name))
        return control;
    if (QAction *item = EntryEditorPage->BarItem(name))
        return item;
    return findChild<QObject *>(name);
}

namespace {

// The steps of the translation, in their order. Each takes the window and
// the loaded language file.
using TranslationStep = void (*)(TMainFrm &w, const LanguageStrings &file);

// 3. The words of the recordings' details.
void translateDetailTexts(TMainFrm &w, const LanguageStrings &file)
{
    // The default is the field itself, which ApplyLanguage has just reset to "%s file". Without
    // that reset, a file lacking this key would keep the wording of the language used before.
    w.FileTypeText = read(file, Common, QStringLiteral("File type"), w.FileTypeText);
    w.AudioDiaryText = read(file, Common, "Audio diary");
    w.VideoDiaryText = read(file, Common, "Video diary");
    // The ending is added here because the file's "Size" and "Date" are shared with captions that
    // have no colon.
    w.SizeLabelText = AddColon(read(file, EditorToolbars, "Size"));
    w.DateLabelText = AddColon(read(file, EditorToolbars, "Date"));
}

// 4. The captions of the menus and bar items, by the caption table.
void translateCaptions(TMainFrm &w, const LanguageStrings &file)
{
    // Set in this early step because translateNamedCaptions puts it into the Empty Folder command
    // and translateTree gives it to the recycle bin node.
    w.DeletedItemsCaption = read(file, Common, "Deleted Items");
    for (const CaptionRow &row : CaptionRows) {
        for (const QString &name : QString::fromUtf8(row.targets).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // The argument is evaluated before the call, so designedCaption reads and keeps the
            // old text before setCaption overwrites it.
            if (QObject *target = w.TranslationTarget(name))
                setCaption(target, translated(file, row, designedCaption(target)));
        }
    }
    // Export keeps its own access key, as "&Export..." has, unless the translation names one.
    QString exportCaption = AddEllipsis(read(file, Toolbars, "Export"));
    // A translation that brings its own "&" is left alone; a second one in front would mark two
    // access keys. "Export..." becomes "&Export...".
    if (!exportCaption.contains(QLatin1Char('&')))
        exportCaption.prepend(QLatin1Char('&'));
    w.dxBarButtonExport->setText(exportCaption);
}

// The Google Drive and OneDrive commands follow the Dropbox wording.
void translateCloudCommands(TMainFrm &w, const LanguageStrings &file)
{
    // One row per command: the verb goes into the object name, the English text is both the
    // Dropbox key and the pattern for the other services. The ellipsis flags agree with the
    // Dropbox rows of CaptionRows; keep them alike when either changes.
    const struct
    {
        const char *verb;
        const char *english;
        bool ellipsis;
    } clouds[] = {{"Save", "Save to Dropbox", true},
                  {"Load", "Load from Dropbox", true},
                  {"Remove", "Remove from Dropbox", false}};
    const std::pair<const char *, const char *> services[]
        = {{"GoogleDrive", "Google Drive"}, {"OneDrive", "OneDrive"}};
    for (const auto &cloud : clouds) {
        // Read once per verb, then reworded for each service, so the language file needs no
        // entries of its own for them.
        const QString dropbox = read(file, Toolbars, cloud.english);
        for (const auto &[service, serviceName] : services) {
            // The fallback is the English wording with the service's name. It stays in use when
            // the translation does not contain "Dropbox" literally, as there is then no place to
            // put the other name.
            QString text
                = QString::fromUtf8(cloud.english).replace(QStringLiteral("Dropbox"), QLatin1String(serviceName));
            if (dropbox.contains(QLatin1String("Dropbox"))) {
                text = dropbox;
                // Seven is the length of "Dropbox". In "Save to Dropbox" the name starts at index
                // 8, which gives "Save to Google Drive". The contains test above guarantees that
                // the index is not -1.
                text.replace(text.indexOf(QLatin1String("Dropbox")), 7, QLatin1String(serviceName));
            }
            // The name is put together from prefix, verb and service, for example
            // dxBarButtonSaveGoogleDrive. A renamed command would no longer be found and would
            // silently keep its old text.
            if (QAction *command
                = w.Command(QStringLiteral("dxBarButton") + QLatin1String(cloud.verb) + QLatin1String(service)))
                command->setText(cloud.ellipsis ? AddEllipsis(text) : text);
        }
    }
}

// The captions that name the product or the recycle bin, the template
// commands and the access box (by position, keeping its selection).
void translateNamedCaptions(TMainFrm &w, const LanguageStrings &file)
{
    const QString product = QStringLiteral("Quillora");
    // The key and the English default are separate here because the default carries the "%s". A
    // missing key thus still yields a caption with the word filled in, while a translation without
    // the mark is shown unchanged.
    auto placed = [](const char *key, const char *english, const QString &word) {
        return withPlaceholder(GetLanguageString(QLatin1String(Toolbars), QLatin1String(key), QLatin1String(english)),
                               word);
    };
    w.dxBarButtonHomepage->setText(placed("Visit Homepage", "Visit %s Homepage", product));
    w.dxBarButtonAbout->setText(placed("About", "About %s", product));
    // Takes over the finished text of the small command instead of looking it up again, so it has
    // to follow the line that sets it.
    if (QObject *largeAbout = w.TranslationTarget(QStringLiteral("dxBarLargeButtonAbout")))
        setCaption(largeAbout, w.dxBarButtonAbout->text());
    w.dxBarButtonOpenDiary->setText(placed("Open Program", "Open %s", product));
    if (QAction *empty = w.Command(QStringLiteral("dxBarButtonEmptyDeleted")))
        empty->setText(placed("Empty Folder", "Empty \"%s\" Folder", w.DeletedItemsCaption));
    TranslateTemplateCommands(w);
    // Blocks the box's signals until the function ends, so that renaming items and restoring the
    // index does not look like the user choosing another access level.
    const QSignalBlocker blocker(w.accessComboBox);
    const int selected = w.accessComboBox->currentIndex();
    const char *access[] = {"Private", "Public", "Selected Users"};
    // Items are matched by position, so the array must keep the order of the box's items. Both
    // bounds are needed: a shorter box is not overrun, and entries past the third keep their text.
    for (int i = 0; i < w.accessComboBox->count() && i < 3; ++i)
        w.accessComboBox->setItemText(i, read(file, Toolbars, access[i]));
    w.accessComboBox->setCurrentIndex(selected);
}

// The hints of the hint table.
void translateHints(TMainFrm &w, const LanguageStrings &file)
{
    for (const CaptionRow &row : HintRows)
        if (QObject *target = w.TranslationTarget(QString::fromUtf8(row.targets))) {
            const QString hint = read(file, row.section, row.key);
            // A menu's hint goes to its menuAction, the entry that stands for it in a bar. QMenu
            // is also a QWidget, so its test must come before the widget one, or the hint would
            // land on the popup itself.
            if (auto *action = qobject_cast<QAction *>(target))
                action->setToolTip(hint);
            else if (auto *menu = qobject_cast<QMenu *>(target))
                menu->menuAction()->setToolTip(hint);
            else if (auto *widget = qobject_cast<QWidget *>(target))
                widget->setToolTip(hint);
        }
}

// The ribbon: its tabs, its application button, its groups and the ruler.
void translateRibbon(TMainFrm &w, const LanguageStrings &file)
{
    QTabWidget *ribbon = w.WindowBars->ribbonTabWidget;
    // Gives no value for a name that is not in RibbonRows, and the callers then leave that tab or
    // group as it is. An empty string would instead blank its title.
    auto ribbonText = [&file](const QString &name) -> std::optional<QString> {
        for (const RibbonRow &row : RibbonRows)
            if (name == QLatin1String(row.name) || name == QLatin1String(row.designed))
                return read(file, row.section, row.key) + QLatin1String(row.suffix);
        return std::nullopt;
    };
    for (int i = 0; i < ribbon->count(); ++i)
        if (const std::optional<QString> text = ribbonText(ribbon->widget(i)->objectName()))
            ribbon->setTabText(i, *text);
    w.WindowBars->applicationButton->setText(read(file, Toolbars, "File"));
    for (RibbonGroup *group : w.WindowBars->RibbonGroups()) {
        if (const std::optional<QString> text = ribbonText(group->objectName())) {
            group->titleLabel()->setText(*text);
            // The group's dialog button tells which group it opens.
            if (group->findChild<QToolButton *>(group->objectName() + QStringLiteral("CaptionButton")))
                group->SetLauncherHint(*text);
        }
    }
    TranslateRulerHints(w.EntryEditorPage->entryRuler->Hints);
}

// 5. The main menu's access keys; 6. the bars' and the ribbon's own texts.
void translateBarTexts(TMainFrm &w, const LanguageStrings &)
{
    // Has to run after translateCaptions, which replaces the menu titles; access keys assigned
    // earlier would be overwritten with them.
    AssignMenuAccelerators(w.menuBar()->actions());
    TranslateBarTexts();
    w.dxBarButtonCustomize->setText(ComponentText(QStringLiteral("&Customize...")));
    w.WindowBars->TranslateRibbonMenus();
}

// 7. The classic bars and the command categories.
void translateClassicBars(TMainFrm &w, const LanguageStrings &file)
{
    const struct
    {
        const char *bar;
        const char *section;
        const char *key;
    } bars[] = {{"dxBarManagerMainBarStandard", Toolbars, "Standard"},
                {"dxBarManagerMainBarRecords", Toolbars, "Records"},
                {"dxBarManagerMainBarFormat", EditorToolbars, "Format"}};
    // Bars are matched by object name, and one that is not in the table keeps its title.
    for (QToolBar *bar : std::as_const(w.WindowBars->Bars))
        for (const auto &row : bars)
            if (bar->objectName() == QLatin1String(row.bar))
                bar->setWindowTitle(read(file, row.section, row.key));
    w.WindowBars->TranslateCategories(file);
}

// 8. The other kept texts.
void translateKeptTexts(TMainFrm &w, const LanguageStrings &file)
{
    // Fields whose English form in ApplyLanguage ends with a colon or an ellipsis get it back
    // here, since the file's texts are read without it. A new kept text needs both places: the
    // English reset there and the lookup here.
    w.NavigationPanel->TodayText = AddColon(read(file, Toolbars, "Today"));
    w.NewFolderText = read(file, Common, "New Folder");
    w.ModifiedText = AddColon(read(file, Common, "Modified"));
    w.AttachmentsText = read(file, Common, "Attachments");
    w.MultimediaDiaryText = read(file, Common, "Multimedia Diary");
    w.RecordingText = read(file, Common, "Recording");
    w.FileLabelText = AddColon(read(file, Toolbars, "File"));
    w.PleaseWaitText = AddEllipsis(read(file, "Backup and Restore", "Please wait"));
    w.DiaryCaption = read(file, Common, "Diary");
}

// 9. The tree's root and recycle bin, the panel's caption after them; 10.
// the line above the editor.
void translateTree(TMainFrm &w, const LanguageStrings &)
{
    if (w.dxTreeDiary->TopCount() > 0) {
        // Tag is 1 only while the node captions are being changed and goes back to 0 before the
        // panel's caption is shown. An early return between the two assignments would leave it
        // raised.
        w.dxTreeDiary->Tag = 1;
        TDiaryTreeNode *root = w.dxTreeDiary->TopItem(0);
        root->Caption = w.DiaryCaption;
        w.dxTreeDiary->NodeChanged(root);
        // The recycle bin is found by its fixed id "-1", not by its caption, which changes with
        // the language. It may be absent, hence the null tests.
        TDiaryTreeNode *deleted = FindTreeNodeById(QStringLiteral("-1"));
        if (deleted) {
            deleted->Caption = w.DeletedItemsCaption;
            w.dxTreeDiary->NodeChanged(deleted);
        }
        w.dxTreeDiary->Tag = 0;
        // The panel shows the caption of the current node, so it is renewed only when that is one
        // of the two nodes renamed here. The root is recognised by focus, the recycle bin by
        // selection; for other nodes the shown caption stays.
        if (w.dxTreeDiary->FocusedNode() == root)
            w.NavigationPanel->ShowCaption(root->Caption);
        else if (deleted && w.dxTreeDiary->SelectedNodes().contains(deleted))
            w.NavigationPanel->ShowCaption(deleted->Caption);
    }
    w.NavigationPanel->captionPaintBox->update();
    // Without an open entry only the bare label is shown; otherwise the line is built again from
    // the entry's time. ModifiedText must be translated by then, which translateKeptTexts does
    // earlier.
    w.modifiedLabel->setText(w.CurrentEntryID.isEmpty() ? w.ModifiedText : ModifiedLine(w.EntryModifiedTime));
}

// 11. The hints of the category strip and the page buttons; 12. the page
// buttons' hints with their counts and the painted parts; 13. the
// attachments and the voice/video page.
void translatePages(TMainFrm &w, const LanguageStrings &file)
{
    // The strip paints its hint while the entry has no category.
    w.CategoriesImage->Hint = read(file, Common, "Click here to add a category");
    // The hint is held twice, in the field used for painting and as the tooltip, so both are set
    // together.
    w.CategoriesImage->setToolTip(w.CategoriesImage->Hint);
    w.PBTextButton->Hint = read(file, Toolbars, "General");
    w.PBTextButton->setToolTip(w.PBTextButton->Hint);
    w.EntryDisplayChanged();
    w.NavigationPanel->todayPaintBox->update();
    w.PaintEntryCategories();
    for (QWidget *page : {w.PBTextButton, w.PBAttachmentsButton, w.PBVoiceButton})
        page->update();
    // The page pointer can be null, in which case there is nothing to translate yet.
    if (w.VoicePage)
        w.VoicePage->ApplyLanguage();
}

// 14. The calendar's and the spell checker's texts.
void translateCalendarAndSpelling(TMainFrm &w, const LanguageStrings &file)
{
    TranslateCalendarTexts();
    if (auto *today = w.navigatorCalendar->findChild<QToolButton *>(QStringLiteral("cxDateNavigator1TodayButton")))
        today->setText(ComponentText(QStringLiteral("Today")));
    // These spelling commands are set directly rather than through CaptionRows, so their design is
    // not remembered and the ellipsis is added explicitly. The small and the large command get the
    // same text.
    for (const char *name : {"dxBarButtonAddDictionary", "dxBarLargeButtonAddDictionary"})
        if (QObject *target = w.TranslationTarget(QLatin1String(name)))
            setCaption(target, AddEllipsis(read(file, Spelling, "Add Dictionary")));
    if (QObject *autoCorrect = w.TranslationTarget(QStringLiteral("dxBarButtonAutoCorrect")))
        setCaption(autoCorrect, read(file, Spelling, QStringLiteral("AutoCorrect"), QStringLiteral("Autocorrection")));
    if (QObject *options = w.TranslationTarget(QStringLiteral("dxBarButtonAutoCorrectOptions")))
        setCaption(options,
                   AddEllipsis(read(file, Spelling, QStringLiteral("AutoCorrect Options"),
                                    QStringLiteral("Autocorrection Options"))));
    TranslateSpellingTexts();
}

// ApplyLanguage runs these from first to last. A new step must stand after the ones that fill the
// fields it reads: translateTree, for instance, needs DeletedItemsCaption from translateCaptions
// and DiaryCaption from translateKeptTexts.
const TranslationStep TranslationSteps[] = {
    translateDetailTexts, translateCaptions, translateCloudCommands, translateNamedCaptions,
    translateHints,       translateRibbon,   translateBarTexts,      translateClassicBars,
    translateKeptTexts,   translateTree,     translatePages,         translateCalendarAndSpelling,
};

} // namespace

// Can be called again for each change of language: the English reset clears what the previous
// language left in the kept fields, and the designed captions stored on the targets keep the
// defaults independent of it.
void TMainFrm::ApplyLanguage()
{
    // 1. The kept texts in English.
    DeletedItemsCaption = QStringLiteral("Deleted Items");
    DiaryCaption = QStringLiteral("Diary");
    NewFolderText = QStringLiteral("New Folder");
    AttachmentsText = QStringLiteral("Attachments");
    MultimediaDiaryText = QStringLiteral("Multimedia Diary");
    ModifiedText = QStringLiteral("Modified:");
    NavigationPanel->TodayText = QStringLiteral("Today:");
    RecordingText = QStringLiteral("Recording");
    FileLabelText = QStringLiteral("File:");
    PleaseWaitText = QStringLiteral("Please wait...");
    FileTypeText = QStringLiteral("%s file");
    AudioDiaryText = QStringLiteral("Audio diary");
    VideoDiaryText = QStringLiteral("Video diary");
    SizeLabelText = QStringLiteral("Size:");
    DateLabelText = QStringLiteral("Date:");
    // 2. Without a language file only the painted texts are shown again.
    const LanguageStrings *language = LanguageFile();
    // A null result ends the work here, with the kept texts in English. The painted parts need an
    // explicit update, because assigning a plain field does not repaint a widget.
    if (!language) {
        NavigationPanel->captionPaintBox->update();
        NavigationPanel->todayPaintBox->update();
        for (QWidget *page : {PBTextButton, PBAttachmentsButton, PBVoiceButton})
            page->update();
        return;
    }
    for (const TranslationStep step : TranslationSteps)
        step(*this, *language);
}
