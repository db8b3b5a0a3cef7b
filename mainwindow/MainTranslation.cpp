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

namespace {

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
    None,
    Ellipsis,
    Colon,
};

// One caption set from the language file: the targets by object name
// (blank-separated), the section and the key. The English default is the
// target's designed caption without its access key, ellipsis and colon.
struct CaptionRow
{
    const char *targets;
    const char *section;
    const char *key;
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
    const char *name;
    const char *designed;
    const char *section;
    const char *key;
    const char *suffix = "";
};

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
    return {};
}

QString designedCaption(QObject *target)
{
    const QVariant kept = target->property(DesignedCaptionProperty);
    if (kept.isValid())
        return kept.toString();
    const QString caption = currentCaption(target);
    target->setProperty(DesignedCaptionProperty, caption);
    return caption;
}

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
    QString key = PlainCaption(caption);
    if (key.endsWith(QLatin1String("...")))
        key.chop(3);
    else if (key.endsWith(QLatin1Char(':')))
        key.chop(1);
    return key;
}

QString translated(const LanguageStrings &file, const CaptionRow &row, const QString &designed)
{
    const QString english = designed.isEmpty() ? QString::fromUtf8(row.key) : captionKey(designed);
    const QString text = file.value(QString::fromUtf8(row.section), QString::fromUtf8(row.key), english);
    const QString plain = PlainCaption(designed);
    const bool ellipsis
        = row.change == Change::Ellipsis || (row.change == Change::Designed && plain.endsWith(QLatin1String("...")));
    const bool colon = row.change == Change::Colon || (row.change == Change::Designed && plain.endsWith(':'));
    return ellipsis ? AddEllipsis(text) : colon ? AddColon(text) : text;
}

QString read(const LanguageStrings &file, const char *section, const QString &key, const QString &english)
{
    return file.value(QString::fromUtf8(section), key, english);
}

QString read(const LanguageStrings &file, const char *section, const char *key)
{
    return read(file, section, QString::fromUtf8(key), QString::fromUtf8(key));
}

// The first "%s" of a text takes the word; a text without one stays.
QString withPlaceholder(QString text, const QString &word)
{
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, word);
    return text;
}

} // namespace

QObject *TMainFrm::TranslationTarget(const QString &name) const
{
    if (QObject *control = FindControl(name))
        return control;
    if (QAction *item = EntryEditorPage->BarItem(name))
        return item;
    return findChild<QObject *>(name);
}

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
    if (!language) {
        NavigationPanel->captionPaintBox->update();
        NavigationPanel->todayPaintBox->update();
        for (QWidget *page : {PBTextButton, PBAttachmentsButton, PBVoiceButton})
            page->update();
        return;
    }
    const LanguageStrings &file = *language;
    // 3.
    FileTypeText = read(file, Common, QStringLiteral("File type"), FileTypeText);
    AudioDiaryText = read(file, Common, "Audio diary");
    VideoDiaryText = read(file, Common, "Video diary");
    SizeLabelText = AddColon(read(file, EditorToolbars, "Size"));
    DateLabelText = AddColon(read(file, EditorToolbars, "Date"));

    // 4. Captions of the menus, the bar items and the ribbon.
    DeletedItemsCaption = read(file, Common, "Deleted Items");
    for (const CaptionRow &row : CaptionRows) {
        for (const QString &name : QString::fromUtf8(row.targets).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            QObject *target = TranslationTarget(name);
            if (!target)
                continue;
            setCaption(target, translated(file, row, designedCaption(target)));
        }
    }
    // Export keeps its own access key, as "&Export..." has, unless the translation names one.
    QString exportCaption = AddEllipsis(read(file, Toolbars, "Export"));
    if (!exportCaption.contains(QLatin1Char('&')))
        exportCaption.prepend(QLatin1Char('&'));
    dxBarButtonExport->setText(exportCaption);
    // The Google Drive and OneDrive commands follow the Dropbox wording.
    const struct
    {
        const char *verb;
        const char *english;
        bool ellipsis;
    } clouds[] = {{"Save", "Save to Dropbox", true},
                  {"Load", "Load from Dropbox", true},
                  {"Remove", "Remove from Dropbox", false}};
    for (const auto &cloud : clouds) {
        const QString dropbox = read(file, Toolbars, cloud.english);
        for (const char *service : {"GoogleDrive", "OneDrive"}) {
            const QString serviceName = QLatin1String(service) == QLatin1String("GoogleDrive")
                ? QStringLiteral("Google Drive")
                : QStringLiteral("OneDrive");
            QString text = QString::fromUtf8(cloud.english).replace(QStringLiteral("Dropbox"), serviceName);
            if (dropbox.contains(QLatin1String("Dropbox"))) {
                text = dropbox;
                text.replace(text.indexOf(QLatin1String("Dropbox")), 7, serviceName);
            }
            if (QAction *command
                = Command(QStringLiteral("dxBarButton") + QLatin1String(cloud.verb) + QLatin1String(service)))
                command->setText(cloud.ellipsis ? AddEllipsis(text) : text);
        }
    }
    // The captions that name the product or the recycle bin.
    const QString product = QStringLiteral("Quillora");
    dxBarButtonHomepage->setText(
        withPlaceholder(GetLanguageString(QLatin1String(Toolbars), QStringLiteral("Visit Homepage"),
                                          QStringLiteral("Visit %s Homepage")),
                        product));
    dxBarButtonAbout->setText(withPlaceholder(
        GetLanguageString(QLatin1String(Toolbars), QStringLiteral("About"), QStringLiteral("About %s")), product));
    if (QObject *largeAbout = TranslationTarget(QStringLiteral("dxBarLargeButtonAbout")))
        setCaption(largeAbout, dxBarButtonAbout->text());
    dxBarButtonOpenDiary->setText(withPlaceholder(
        GetLanguageString(QLatin1String(Toolbars), QStringLiteral("Open Program"), QStringLiteral("Open %s")),
        product));
    if (QAction *empty = Command(QStringLiteral("dxBarButtonEmptyDeleted")))
        empty->setText(withPlaceholder(GetLanguageString(QLatin1String(Toolbars), QStringLiteral("Empty Folder"),
                                                         QStringLiteral("Empty \"%s\" Folder")),
                                       DeletedItemsCaption));
    TranslateTemplateCommands(*this);
    // The access box by position, keeping its selection.
    {
        const QSignalBlocker blocker(accessComboBox);
        const int selected = accessComboBox->currentIndex();
        const char *access[] = {"Private", "Public", "Selected Users"};
        for (int i = 0; i < accessComboBox->count() && i < 3; ++i)
            accessComboBox->setItemText(i, read(file, Toolbars, access[i]));
        accessComboBox->setCurrentIndex(selected);
    }
    for (const CaptionRow &row : HintRows)
        if (QObject *target = TranslationTarget(QString::fromUtf8(row.targets))) {
            const QString hint = read(file, row.section, row.key);
            if (auto *action = qobject_cast<QAction *>(target))
                action->setToolTip(hint);
            else if (auto *menu = qobject_cast<QMenu *>(target))
                menu->menuAction()->setToolTip(hint);
            else if (auto *widget = qobject_cast<QWidget *>(target))
                widget->setToolTip(hint);
        }
    // The ribbon: its tabs, its application button and its groups.
    QTabWidget *ribbon = WindowBars->ribbonTabWidget;
    auto ribbonText = [&file](const QString &name) -> std::optional<QString> {
        for (const RibbonRow &row : RibbonRows)
            if (name == QLatin1String(row.name) || name == QLatin1String(row.designed))
                return read(file, row.section, row.key) + QLatin1String(row.suffix);
        return std::nullopt;
    };
    for (int i = 0; i < ribbon->count(); ++i)
        if (const std::optional<QString> text = ribbonText(ribbon->widget(i)->objectName()))
            ribbon->setTabText(i, *text);
    WindowBars->applicationButton->setText(read(file, Toolbars, "File"));
    for (RibbonGroup *group : WindowBars->RibbonGroups()) {
        if (const std::optional<QString> text = ribbonText(group->objectName())) {
            group->titleLabel()->setText(*text);
            // The group's dialog button tells which group it opens.
            if (group->findChild<QToolButton *>(group->objectName() + QStringLiteral("CaptionButton")))
                group->SetLauncherHint(*text);
        }
    }
    TranslateRulerHints(EntryEditorPage->entryRuler->Hints);

    // 5. The main menu's access keys.
    AssignMenuAccelerators(menuBar()->actions());

    // 6. The bars' and the ribbon's own texts.
    TranslateBarTexts();
    dxBarButtonCustomize->setText(ComponentText(QStringLiteral("&Customize...")));
    WindowBars->TranslateRibbonMenus();

    // 7. The classic bars.
    for (QToolBar *bar : std::as_const(WindowBars->Bars)) {
        const QString name = bar->objectName();
        if (name == QLatin1String("dxBarManagerMainBarStandard"))
            bar->setWindowTitle(read(file, Toolbars, "Standard"));
        else if (name == QLatin1String("dxBarManagerMainBarRecords"))
            bar->setWindowTitle(read(file, Toolbars, "Records"));
        else if (name == QLatin1String("dxBarManagerMainBarFormat"))
            bar->setWindowTitle(read(file, EditorToolbars, "Format"));
    }
    WindowBars->TranslateCategories(file);

    // 8. The other kept texts.
    NavigationPanel->TodayText = AddColon(read(file, Toolbars, "Today"));
    NewFolderText = read(file, Common, "New Folder");
    ModifiedText = AddColon(read(file, Common, "Modified"));
    AttachmentsText = read(file, Common, "Attachments");
    MultimediaDiaryText = read(file, Common, "Multimedia Diary");
    RecordingText = read(file, Common, "Recording");
    FileLabelText = AddColon(read(file, Toolbars, "File"));
    PleaseWaitText = AddEllipsis(read(file, "Backup and Restore", "Please wait"));
    DiaryCaption = read(file, Common, "Diary");

    // 9. The tree's root and recycle bin; the panel's caption follows.
    if (dxTreeDiary->TopCount() > 0) {
        dxTreeDiary->Tag = 1;
        TDiaryTreeNode *root = dxTreeDiary->TopItem(0);
        root->Caption = DiaryCaption;
        dxTreeDiary->NodeChanged(root);
        TDiaryTreeNode *deleted = FindTreeNodeById(QStringLiteral("-1"));
        if (deleted) {
            deleted->Caption = DeletedItemsCaption;
            dxTreeDiary->NodeChanged(deleted);
        }
        dxTreeDiary->Tag = 0;
        if (dxTreeDiary->FocusedNode() == root)
            NavigationPanel->ShowCaption(root->Caption);
        else if (deleted && dxTreeDiary->SelectedNodes().contains(deleted))
            NavigationPanel->ShowCaption(deleted->Caption);
    }
    NavigationPanel->captionPaintBox->update();

    // 10. The line above the editor.
    modifiedLabel->setText(CurrentEntryID.isEmpty() ? ModifiedText : ModifiedLine(EntryModifiedTime));

    // 11. The hints of the category strip and the page buttons.
    CategoriesImage->setToolTip(read(file, Common, "Click here to add a category"));
    PBTextButton->Hint = read(file, Toolbars, "General");
    PBTextButton->setToolTip(PBTextButton->Hint);
    // 12. The page buttons' hints with their counts, and the painted parts.
    EntryDisplayChanged();
    NavigationPanel->todayPaintBox->update();
    PaintEntryCategories();
    for (QWidget *page : {PBTextButton, PBAttachmentsButton, PBVoiceButton})
        page->update();

    // 13. The attachments and the voice/video page.
    if (VoicePage)
        VoicePage->ApplyLanguage();

    // 14. The calendar's and the spell checker's texts.
    TranslateCalendarTexts();
    if (auto *today = navigatorCalendar->findChild<QToolButton *>(QStringLiteral("cxDateNavigator1TodayButton")))
        today->setText(ComponentText(QStringLiteral("Today")));
    for (const char *name : {"dxBarButtonAddDictionary", "dxBarLargeButtonAddDictionary"})
        if (QObject *target = TranslationTarget(QLatin1String(name)))
            setCaption(target, AddEllipsis(read(file, Spelling, "Add Dictionary")));
    if (QObject *autoCorrect = TranslationTarget(QStringLiteral("dxBarButtonAutoCorrect")))
        setCaption(autoCorrect, read(file, Spelling, QStringLiteral("AutoCorrect"), QStringLiteral("Autocorrection")));
    if (QObject *options = TranslationTarget(QStringLiteral("dxBarButtonAutoCorrectOptions")))
        setCaption(options,
                   AddEllipsis(read(file, Spelling, QStringLiteral("AutoCorrect Options"),
                                    QStringLiteral("Autocorrection Options"))));
    TranslateSpellingTexts();
}
