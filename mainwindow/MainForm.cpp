/*
 * Builds the main diary window, joins its menus, pages and side windows to the database module,
 * and takes them apart again in a fixed order. The constructor makes the menus first, because
 * later steps fill them, and then the panes, bars and hooks. FormCreate is the second stage: it
 * loads the settings, connects the data module, opens a diary and then sets SettingsLoaded,
 * without which closeEvent stores nothing. Many of the remaining methods pass a request on to a
 * page or dialog and do nothing when that object is not there.
 */
#include "mainwindow/MainForm.h"

#include "exchange/ExportForm.h"

#include "mainwindow/AttachmentsPage.h"
#include "mainwindow/FullScreenVideoForm.h"
#include "mainwindow/VoicePage.h"
#include "printing/DiaryPrintForm.h"
#include "printing/PagePreviewForm.h"
#include "printing/PrintPreviewForm.h"
#include "printing/PrintTemplatesForm.h"
#include "mainwindow/EmoticonPanel.h"
#include "mainwindow/EntryEditorPage.h"
#include "mainwindow/NavigationPanel.h"
#include "mainwindow/TemplateCommands.h"
#include "mainwindow/WindowLife.h"
#include "mainwindow/WindowStyle.h"
#include "platform/widgets/DrawGrid.h"
#include "platform/widgets/PictureBox.h"
#include "platform/richtext/RichEditor.h"

#include "admin/AutoBackupForm.h"
#include "admin/BackupForm.h"
#include "admin/DatabaseManagerForm.h"
#include "admin/ConvertDatabaseForm.h"
#include "admin/OptimizeDatabaseForm.h"
#include "admin/PasswordProtectionForm.h"
#include "admin/RestoreForm.h"
#include "exchange/CloudCopy.h"
#include "admin/UsersManagementForm.h"
#include "admin/UsersSelectionForm.h"
#include "organize/AddToFavoritesForm.h"
#include "organize/CategoriesForm.h"
#include "organize/FindForm.h"
#include "organize/StickerForm.h"
#include "organize/Stickers.h"
#include "organize/Favorites.h"
#include "organize/OrganizeFavoritesForm.h"
#include "editor/Hyperlinks.h"
#include "exchange/ImportForm.h"
#include "editor/CommandPictures.h"
#include "database/DatabaseList.h"
#include "database/Databases.h"
#include "platform/vcl/MessageBox.h"
#include "settings/DialogSettings.h"
#include "settings/MainWindowSettings.h"
#include "settings/Registry_functions.h"
#include "settings/SettingsGroup.h"
#include "settings/ProgramOptions.h"
#include "settings/SmallGroups.h"
#include "shell/ColorSchemeForm.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"
#include "shell/PopupMenuControlsForm.h"
#include "shell/SplashScreenForm.h"
#include "shell/TipOfTheDayForm.h"
#include "platform/cab/CabArchive.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/OptionsForm.h"
#include "settings/ShortcutsForm.h"
#include "shell/ColorScheme.h"
#include "shell/DialogForms.h"
#include "shell/Drawing.h"

#include "records/AttachmentsManagerForm.h"
#include "records/Navigation.h"
#include "records/RecoveryCopy.h"
#include "records/OpenEntry.h"
#include "mainwindow/SaveConfirmationForm.h"
#include "records/WelcomeContent.h"
#include "records/TreeLoading.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QPushButton>
#include <QSplitter>
#include <QTextCharFormat>
#include <QVBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

TMainFrm *MainFrm = nullptr;

// Offers the sealed recovery copies of the open diary once no prompt or
// other step is under way, trying again for a while.
static void OfferRecoveryCopiesWhenIdle(QObject *owner, int triesLeft)
{
    // Each check comes 200 ms after the last. A start with 50 tries gives at most 51 checks, a
    // little over ten seconds, and then the offer is dropped. The owner is the timer's context, so
    // a destroyed window ends the chain.
    QTimer::singleShot(200, owner, [owner, triesLeft] {
        // The diary may have been closed during the wait; then there is nothing left to offer.
        if (!DatabasesDM || !DatabasesDM->connection.diary.isConnected())
            return;
        if (vcl::MessageShowing || QApplication::activeModalWidget()) {
            if (triesLeft > 0)
                OfferRecoveryCopiesWhenIdle(owner, triesLeft - 1);
            return;
        }
        OfferRecoveryCopies();
    });
}

namespace {
QAction *command(QObject *parent, const char *name, const QString &caption)
{
    // The object name matters beyond debugging: the shortcuts window's ButtonHint finds an action
    // by it through findChild.
    auto *action = new QAction(caption, parent);
    action->setObjectName(QLatin1String(name));
    return action;
}
} // namespace

// The commands in the initializer list must exist before the body runs, because createMainMenus
// puts them into menus and connects them. They are children of the window, which deletes them.
TMainFrm::TMainFrm(QWidget *parent)
    : QMainWindow(parent)
    , dxBarButtonOpenDiary(command(this, "dxBarButtonOpenDiary", QStringLiteral("Open")))
    , dxBarButtonClose(command(this, "dxBarButtonClose", QStringLiteral("Exit")))
    , dxBarButtonOptions(command(this, "dxBarButtonOptions", QStringLiteral("Options...")))
    , dxBarButtonTipOfTheDay(command(this, "dxBarButtonTipOfTheDay", QStringLiteral("Tip of the Day")))
    , dxBarButtonDatabaseManager(command(this, "dxBarButtonDatabaseManager", QStringLiteral("Database Manager...")))
    , dxBarPopupMenuDatabase(new QMenu(QStringLiteral("&Database"), this))
    , navigatorCalendar(new QCalendarWidget)
    , dxBarButtonPasswordProtection(Command(QStringLiteral("dxBarButtonPasswordProtection")))
    , dxBarButtonSave(Command(QStringLiteral("dxBarButtonSave")))
    , m_requestedDiary(new QLabel(this))
{
    MainFrm = this;
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(QStringLiteral("Quillora"));
    resize(900, 640);

    // The Records menu comes back nearly empty and is handed to SetUpCalendar and SetUpDiaryTree
    // below, so the menus have to be made before those calls.
    QMenu *records = createMainMenus();

    // The navigation side: the diary tree above the calendar; the entry side
    // shows the focused record.
    auto *splitter = new QSplitter(this);
    auto *navigation = new QSplitter(Qt::Vertical, splitter);
    navigation->addWidget(dxTreeDiary);
    navigatorCalendar->setObjectName(QStringLiteral("cxDateNavigator1"));
    navigatorCalendar->setFirstDayOfWeek(Qt::Monday);
    navigation->addWidget(navigatorCalendar);
    auto *entry = new QWidget(splitter);
    auto *entryLayout = new QVBoxLayout(entry);
    CreatePaintedParts();
    entryLayout->addWidget(dateHeaderPaintBox);
    modifiedLabel->setObjectName(QStringLiteral("Label5"));
    entryLayout->addWidget(modifiedLabel);
    auto *accessRow = new QHBoxLayout;
    accessRow->addWidget(accessComboBox);
    auto *users = new QPushButton(QStringLiteral("Users"));
    users->setObjectName(QStringLiteral("cxButton1"));
    auto *info = new QPushButton(QStringLiteral("Entry Info"));
    info->setObjectName(QStringLiteral("cxButton2"));
    // The button the member held so far is replaced by the one in this row. Deleting it first
    // keeps a second button without a place from staying behind.
    delete entryInfoButton;
    entryInfoButton = info;
    accessRow->addWidget(users);
    accessRow->addWidget(info);
    accessRow->addWidget(CategoriesImage, 1);
    entryLayout->addLayout(accessRow);
    // The entry editor page below the entry's controls; the bars and the
    // ribbon around the window.
    EntryEditorPage = new TEntryEditorPage(entry);
    // The page brings its own rich editor, which takes over the entryEditor member. This has to
    // happen before the signal connection and RegisterControl below, or both would be tied to the
    // deleted editor.
    delete entryEditor;
    entryEditor = EntryEditorPage->entryRichEditor;
    EntryEditorPage->dropDownFocusWidget = dateHeaderPaintBox;
    // Click focus lets the header take the focus from the mouse while the Tab key passes it by.
    dateHeaderPaintBox->setFocusPolicy(Qt::ClickFocus);
    connect(entryEditor, &QTextEdit::textChanged, this, [this] { entryEditorChanged(); });
    PlacePaintedParts(entryLayout);
    // The attachments page holds the list and the boxes; the recordings
    // stand above their page's header.
    delete TDiaryView::attachmentDetailsPaintBox;
    // The base class has its own member of the same name. Pointing it at this class's box makes
    // base code and this class work on one and the same widget.
    TDiaryView::attachmentDetailsPaintBox = attachmentDetailsPaintBox;
    VoicePage = new TVoicePage(*this);
    RegisterControl(entryEditor);
    WindowBars = new TWindowBars(this, EntryEditorPage);
    // The bars get functions instead of pointers, so each request reads the member as it is at
    // that moment.
    WindowBars->Calendar = [this] { return static_cast<QWidget *>(navigatorCalendar); };
    WindowBars->Tree = [this] { return static_cast<QWidget *>(dxTreeDiary); };
    WindowBars->FindItem = [this](const QString &name) { return BarItem(name); };
    for (QWidget *control :
         {static_cast<QWidget *>(modifiedLabel), static_cast<QWidget *>(users), static_cast<QWidget *>(info),
          static_cast<QWidget *>(navigatorCalendar), static_cast<QWidget *>(dateHeaderPaintBox)})
        RegisterControl(control);
    splitter->addWidget(navigation);
    splitter->addWidget(entry);
    // The navigation side keeps its width when the window grows, since only the pane with index 1,
    // the entry, has a stretch factor.
    splitter->setStretchFactor(1, 1);
    // The two widths add up to the 900 pixels given to resize above.
    splitter->setSizes({280, 620});
    setCentralWidget(splitter);
    // The navigation panel's header, docking side and size limits.
    NavigationPanel = new TNavigationPanel(splitter, navigation, entry, navigatorCalendar);
    // A click on today has to do both steps: move the calendar and then run the selection handling
    // for that day.
    NavigationPanel->OnToday = [this](const QDate &day) {
        SetCalendarDate(day);
        calendarSelectionChanged(day);
    };
    NavigationPanel->OnPinClick = [this] { PaintEntryCategories(); };
    WindowBars->OnWindowColor = [this] { PaintWindowParts(); };
    for (QAction *colorScheme : {WindowBars->dxBarButtonColorScheme, WindowBars->dxBarLargeButtonColorScheme})
        connect(colorScheme, &QAction::triggered, this, &TMainFrm::dxBarButtonColorSchemeClick);
    WindowBars->dxBarSubItemView->addSeparator();
    // These actions belong to the navigation panel, while the menu belongs to the bars, so both
    // objects must exist before this point.
    WindowBars->dxBarSubItemView->addActions({NavigationPanel->dxBarButtonFloatingPanel,
                                              NavigationPanel->dxBarButtonLeftAlign,
                                              NavigationPanel->dxBarButtonRightAlign});
    WindowBars->dxBarSubItemView->addSeparator();
    WindowBars->dxBarSubItemView->addAction(WindowBars->dxBarButtonPlennic);
    SetUpCalendar(records);
    SetUpDiaryTree(records);
    statusBar()->addWidget(m_requestedDiary, 1);
    ConnectRecordCommands();
    createFavoritesMenus();
    CreateWindowLife();
    BuildBarLayout();
    // The registration is global. The destructor withdraws it, but only while it still names this
    // window.
    settings::SetMainWindowSettingsSource(this);
    ApplyDefaultShortcuts(this);
}

// Fills two Favorites menus with the same two commands, one for the menu bar and one for the
// ribbon. The host set at the end tells the favorites code through CurrentSubmenu which of the two
// is in use, so a change of style has to be followed by a rebuild.
void TMainFrm::createFavoritesMenus()
{
    QAction *add = Command(QStringLiteral("dxBarButtonAddToFavorites"));
    QAction *organize = Command(QStringLiteral("dxBarButtonOrganizeFavorites"));
    add->setText(QStringLiteral("Add to Favorites..."));
    organize->setText(QStringLiteral("Organize Favorites..."));
    connect(add, &QAction::triggered, this, &TMainFrm::dxBarButtonAddToFavoritesClick);
    connect(organize, &QAction::triggered, this, &TMainFrm::dxBarButtonOrganizeFavoritesClick);
    dxBarSubItemFavoritesRibbon = new QMenu(dxBarSubItemFavorites->title(), this);
    dxBarSubItemFavoritesRibbon->setObjectName(QStringLiteral("dxBarSubItemFavoritesRibbon"));
    for (QMenu *menu : {dxBarSubItemFavorites, dxBarSubItemFavoritesRibbon}) {
        menu->addAction(add);
        menu->addAction(organize);
        menu->setToolTipsVisible(true);
    }
    // The ribbon's application menu offers the ribbon's own submenu.
    if (QMenu *application = WindowBars->applicationButton->menu())
        connect(application, &QMenu::aboutToShow, this, [this, application] {
            // The loop works on a copy of the list, because the insertion and removal below change
            // the menu's own list. Once the swap is done the old submenu is no longer found, and
            // later openings change nothing until it is put back.
            const QList<QAction *> items = application->actions();
            for (QAction *item : items)
                if (item->menu() == dxBarSubItemFavorites) {
                    // Inserting before the old item and only then removing it puts the ribbon's
                    // submenu in exactly the same place.
                    application->insertMenu(item, dxBarSubItemFavoritesRibbon);
                    application->removeAction(item);
                }
        });
    for (QAction *style : {WindowBars->dxBarButtonStandard, WindowBars->dxBarButtonRibbon})
        connect(style, &QAction::toggled, this, [this](bool down) {
            // The signal also comes from the style that is being switched off. Acting only on the
            // one going down avoids a second rebuild for the same change.
            if (down)
                RebuildFavoritesMenu();
        });
    pictures::InstallIconTheme();
    FavoritesMenuHost host;
    host.CurrentSubmenu = [this] {
        // The style is read at each call, so the answer follows a switch without setting the host
        // again.
        return WindowBars->dxBarButtonStandard->isChecked() ? dxBarSubItemFavorites : dxBarSubItemFavoritesRibbon;
    };
    host.FolderImage = pictures::TreePicture(18);
    host.LinkImage = QIcon::fromTheme(QStringLiteral("bookmarks"));
    host.ItemClick = [this](const QString &link) { FavoriteItemClick(link); };
    SetFavoritesMenuHost(std::move(host));
}

// The global function of the same name does the work. Without its leading scope operator the call
// would find this method and recurse without end.
void TMainFrm::RebuildFavoritesMenu()
{
    ::RebuildFavoritesMenu();
}

// Favorite links take the same way as other link targets, so this code needs no cases for the kind
// of link.
void TMainFrm::FavoriteItemClick(const QString &link)
{
    OpenLinkTarget(link);
}

// The File, Database, Records, Tools, Language and Help menus; the Records
// menu is filled later by the tree, the calendar and the record commands.
QMenu *TMainFrm::createMainMenus()
{
    dxBarSubItemFile = menuBar()->addMenu(QStringLiteral("&File"));
    dxBarSubItemFile->setObjectName(QStringLiteral("dxBarSubItemFile"));
    dxBarButtonSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // The small and the large Save are two separate actions, so the enabled state and the handler
    // have to be set on both.
    dxBarButtonSave->setEnabled(false);
    Command(QStringLiteral("dxBarLargeButtonSave"))->setEnabled(false);
    dxBarSubItemFile->addAction(dxBarButtonSave);
    // The window holds the action as well as the menu. This keeps its shortcut working while the
    // menu bar is hidden; the same goes for the other addAction calls on the window here.
    addAction(dxBarButtonSave);
    connect(dxBarButtonSave, &QAction::triggered, this, [this] { dxBarButtonSaveClick(); });
    connect(Command(QStringLiteral("dxBarLargeButtonSave")), &QAction::triggered, this,
            [this] { dxBarButtonSaveClick(); });
    dxBarSubItemFile->addSeparator();
    CreateTemplatesMenu(*this);
    dxBarSubItemFile->addAction(Command(QStringLiteral("dxBarSubItemTemplates")));
    dxBarButtonFindRecord = command(this, "dxBarButtonFindRecord", QStringLiteral("Find Record"));
    dxBarButtonFindRecord->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
    dxBarSubItemFile->addAction(dxBarButtonFindRecord);
    addAction(dxBarButtonFindRecord);
    connect(dxBarButtonFindRecord, &QAction::triggered, this, &TMainFrm::dxBarButtonFindRecordClick);
    dxBarButtonAttachmentsManager
        = command(this, "dxBarButtonAttachmentsManager", QStringLiteral("Attachments Manager..."));
    dxBarSubItemFile->addAction(dxBarButtonAttachmentsManager);
    connect(dxBarButtonAttachmentsManager, &QAction::triggered, this, &TMainFrm::dxBarButtonAttachmentsManagerClick);
    // The menu receives a function that supplies commands by name and one handler for its clicks.
    // The handler gets the chosen service as an argument and passes it on, so the three methods
    // below serve whichever service was picked, whatever their names say.
    dxBarSubItemFile->addMenu(CreateCloudMenu(
        this, [this](const QString &name) { return Command(name); },
        [this](CloudCommand cloudCommand, TCloudService service) {
            switch (cloudCommand) {
            case CloudCommand::Save:
                dxBarButtonSaveDropboxClick(service);
                break;
            case CloudCommand::Load:
                dxBarButtonLoadDropboxClick(service);
                break;
            case CloudCommand::Remove:
                dxBarButtonRemoveDropboxClick(service);
                break;
            }
        }));
    dxBarButtonPrint = command(this, "dxBarButtonPrint", QStringLiteral("Print..."));
    dxBarButtonPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    dxBarSubItemFile->addAction(dxBarButtonPrint);
    connect(dxBarButtonPrint, &QAction::triggered, this, &TMainFrm::dxBarButtonPrintClick);
    dxBarButtonExport = command(this, "dxBarButtonExport", QStringLiteral("&Export..."));
    dxBarSubItemFile->addAction(dxBarButtonExport);
    connect(dxBarButtonExport, &QAction::triggered, this, &TMainFrm::dxBarButtonExportClick);
    dxBarSubItemFile->addAction(Command(QStringLiteral("dxBarButtonImport")));
    connect(Command(QStringLiteral("dxBarButtonImport")), &QAction::triggered, this, &TMainFrm::dxBarButtonImportClick);
    dxBarSubItemFile->addSeparator();
    dxBarSubItemFile->addAction(dxBarButtonOptions);
    dxBarSubItemFile->addSeparator();
    dxBarSubItemFile->addAction(dxBarButtonClose);
    // The menu bar's Database button: the open diary's name, no access key.
    dxBarPopupMenuDatabase->menuAction()->setObjectName(QStringLiteral("dxBarButtonDatabase"));
    menuBar()->addMenu(dxBarPopupMenuDatabase);
    // The menu bar's button has no click of its own: the Database Manager
    // follows the known diaries.
    connect(dxBarPopupMenuDatabase, &QMenu::aboutToShow, this, [this] {
        // The menu is filled at each opening. When the filling reports false, neither the
        // separator nor the Database Manager is added.
        if (!dxBarPopupMenuDatabasePopup(dxBarPopupMenuDatabase))
            return;
        dxBarPopupMenuDatabase->addSeparator();
        dxBarPopupMenuDatabase->addAction(dxBarButtonDatabaseManager);
    });
    connect(dxBarButtonDatabaseManager, &QAction::triggered, this, &TMainFrm::dxBarButtonDatabaseManagerClick);

    QMenu *records = menuBar()->addMenu(QStringLiteral("&Records"));
    records->setObjectName(QStringLiteral("dxBarSubItemRecords"));
    // Stays empty here; createFavoritesMenus adds the two fixed commands and builds the ribbon's
    // counterpart from this menu's title.
    dxBarSubItemFavorites = menuBar()->addMenu(QStringLiteral("F&avorites"));
    dxBarSubItemFavorites->setObjectName(QStringLiteral("dxBarSubItemFavorites"));
    QMenu *tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("dxBarSubItemTools"));
    tools->addAction(dxBarButtonPasswordProtection);
    // These three get their handlers at the end of this method. Putting them on the window too
    // gives their shortcuts a place apart from the menu.
    for (const char *name : {"dxBarButtonUsersManagement", "dxBarButtonBackup", "dxBarButtonRestore"}) {
        tools->addAction(Command(QLatin1String(name)));
        addAction(Command(QLatin1String(name)));
    }
    dxBarButtonShortcuts = command(this, "dxBarButtonShortcuts", QStringLiteral("Shortcuts..."));
    tools->addAction(dxBarButtonShortcuts);
    addAction(dxBarButtonShortcuts);
    connect(dxBarButtonShortcuts, &QAction::triggered, this, &TMainFrm::dxBarButtonShortcutsClick);
    // Left empty at this point; FormCreate fills it after the window has registered as a language
    // client.
    dxBarSubItemLanguage = menuBar()->addMenu(QStringLiteral("&Language"));
    dxBarSubItemLanguage->setObjectName(QStringLiteral("dxBarSubItemLanguage"));
    dxBarSubItemHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    dxBarSubItemHelp->setObjectName(QStringLiteral("dxBarSubItemHelp"));
    dxBarButtonContents = command(this, "dxBarButtonContents", QStringLiteral("&Contents and Index"));
    dxBarSubItemHelp->addAction(dxBarButtonContents);
    addAction(dxBarButtonContents);
    connect(dxBarButtonContents, &QAction::triggered, this, &TMainFrm::dxBarButtonContentsClick);
    dxBarSubItemHelp->addAction(dxBarButtonTipOfTheDay);
    dxBarButtonHomepage = command(this, "dxBarButtonHomepage", QStringLiteral("&Visit Quillora Homepage"));
    dxBarSubItemHelp->addAction(dxBarButtonHomepage);
    connect(dxBarButtonHomepage, &QAction::triggered, this, &TMainFrm::dxBarButtonHomepageClick);
    dxBarSubItemHelp->addSeparator();
    CreateUpdateCheckCommand();
    dxBarButtonUpdates = command(this, "dxBarButtonUpdates", QStringLiteral("&Information about updates..."));
    dxBarSubItemHelp->addAction(dxBarButtonUpdates);
    dxBarSubItemHelp->addSeparator();
    dxBarButtonAbout = command(this, "dxBarButtonAbout", QStringLiteral("&About Quillora"));
    dxBarSubItemHelp->addAction(dxBarButtonAbout);
    // None of the menus built here contains this command, so the window itself has to hold it for
    // a shortcut to work.
    addAction(dxBarButtonOpenDiary);

    connect(dxBarButtonOpenDiary, &QAction::triggered, this, &TMainFrm::dxBarButtonOpenDiaryClick);
    connect(dxBarButtonClose, &QAction::triggered, this, &TMainFrm::dxBarButtonCloseClick);
    connect(dxBarButtonOptions, &QAction::triggered, this, &TMainFrm::dxBarButtonOptionsClick);
    connect(dxBarButtonTipOfTheDay, &QAction::triggered, this, &TMainFrm::dxBarButtonTipOfTheDayClick);
    connect(dxBarButtonUpdates, &QAction::triggered, this, &TMainFrm::dxBarButtonUpdatesClick);
    connect(dxBarButtonAbout, &QAction::triggered, this, &TMainFrm::dxBarButtonAboutClick);
    // As with Save, the bars have a small and a large action for one command, and both lead to the
    // same handler.
    for (QAction *passwordProtection :
         {dxBarButtonPasswordProtection, Command(QStringLiteral("dxBarLargeButtonPasswordProtection"))})
        connect(passwordProtection, &QAction::triggered, this, &TMainFrm::dxBarButtonPasswordProtectionClick);
    connect(Command(QStringLiteral("dxBarButtonBackup")), &QAction::triggered, this, &TMainFrm::dxBarButtonBackupClick);
    connect(Command(QStringLiteral("dxBarButtonRestore")), &QAction::triggered, this,
            &TMainFrm::dxBarButtonRestoreClick);
    connect(Command(QStringLiteral("dxBarButtonUsersManagement")), &QAction::triggered, this,
            &TMainFrm::dxBarButtonUsersManagementClick);
    return records;
}

// Takes the parts apart by hand, because Qt deletes child objects only after this destructor's
// body and the class's members are gone, too late for pages and hooks that still refer to the
// window. The settings are written here unless closeEvent has already stored them and set
// EndSettingsSaved.
TMainFrm::~TMainFrm()
{
    // The page lets go of its boxes before they go, so that their last loss
    // of the focus stores nothing.
    delete AttachmentsPage;
    // The null pointer matters: UpdateAttachmentButtons tests it, so a late call during the
    // teardown does nothing.
    AttachmentsPage = nullptr;
    // The full-screen window keeps references to this window and to the voice page, so it has to
    // go before both of them.
    if (FullScreenVideoFrm)
        delete FullScreenVideoFrm;
    // The page's choices are taken while its boxes are there: the save
    // below writes them.
    if (VoicePage && SettingsLoaded && !EndSettingsSaved)
        VoicePage->FillSettings();
    // The graphs let go of their video windows while the panels are there.
    delete VoicePage;
    // StopPlaybackAndRecording and UpdateMultimediaButtons test this pointer and must not reach
    // the deleted page.
    VoicePage = nullptr;
    // Removing the editor's spelling marks as it goes is no change of the entry.
    entryEditor->disconnect(this);
    if (!EndSettingsSaved) {
        // The batch lasts until the closing brace, so everything SaveRunSettings writes falls
        // inside it. It must stay a named variable; a temporary would end at once.
        const settings::SettingsWriteBatch batch;
        SaveRunSettings();
    }
    // Another window may have registered in the meantime. Here and in the checks below, only what
    // still points to this window is withdrawn.
    if (settings::mainWindowSettingsSource() == this)
        settings::SetMainWindowSettingsSource(nullptr);
    if (DatabasesDM && DatabasesDM->Host == this)
        DatabasesDM->Host = nullptr;
    if (MainFrm == this) {
        SetRecordWindowHooks({});
        SetFavoritesMenuHost({});
    }
    UnregisterLanguageClient(this);
    CloseAttachmentsManager();
    // Deleting a null pointer does nothing, so a window that was never opened needs no check.
    delete FindFrm;
    delete TipOfTheDayFrm;
    // Open stickers go without their close handling: they come back next time.
    ReleaseStickerWindows();
    // The working files are cleared only after the pages, the players and the side windows above
    // have gone.
    ClearTempFiles();
    if (MainFrm == this) {
        MainFrm = nullptr;
        // The language file goes last, after this window has unregistered as a client and the
        // windows that show captions have been closed.
        ReleaseLanguageFile();
    }
}

// Hands the data module the windows, prompts and conversions it needs as callbacks, so that it can
// call for them without including any form. It has to run before the first diary is opened, or
// that open would miss the callbacks and the databaseOpened signal. It must run once only, since a
// second run would connect the signals twice.
void TMainFrm::ConnectDataModule()
{
    DatabasesDM->ShowOptimizeWindow = &RunOptimizeDatabase;
    DatabasesDM->ShowAutoBackupWindow = &ShowAutoBackup;
    // After the backup has run, the returned value gives the timers the next time at which one is
    // due.
    Timers->ScheduledBackupDue = [] {
        RunAutoBackupAt(AutoBackupMoment::TimeOfDay);
        return NextScheduledBackup();
    };
    DatabasesDM->ShowConvertWindow = &RunConvertDatabase;
    // A legacy backup is converted protected with the password of the diary
    // it replaces.
    DatabasesDM->ConvertOldDiary = [](TDatabaseObject &oldDiary, const QString &key) {
        // ConvertOldDatabase takes only the old diary, so the password has to be put into the
        // module before the call.
        DatabasesDM->CryptKey = key;
        return DatabasesDM->ConvertOldDatabase(&oldDiary);
    };
    DatabasesDM->OldDatabaseConverted = [](const QString &oldPath, const QString &newPath) {
        // The manager's list needs the new path only while that window exists.
        if (DatabaseManagerFrm)
            DatabaseManagerFrm->takeConvertedDiary(oldPath, newPath);
    };
    DatabasesDM->CreateWelcomeContent = &CreateWelcomeContent;
    DatabasesDM->Host = this;
    connect(DatabasesDM, &TDatabasesDM::databaseOpened, this, &TMainFrm::showOpenDiary);
    // The kept text of an encrypted diary is offered once the open is over.
    connect(DatabasesDM, &TDatabasesDM::databaseOpened, this, [this] {
        // The check runs while the open is still being reported, so the offer itself is put off to
        // the idle timer.
        if (HasSealedRecoveryCopies())
            OfferRecoveryCopiesWhenIdle(this, 50);
    });
    // Once the open has shown the diary, text a lost connection kept aside is offered.
    connect(
        DatabasesDM, &TDatabasesDM::databaseOpened, this, [this] { static_cast<void>(OfferRecoveryCopy()); },
        Qt::QueuedConnection);
}

// Finishes the start that the constructor began. A path from the command line is opened as a file;
// with an empty one the default diary is used. Both early returns leave SettingsLoaded false, so
// closeEvent then stores nothing over settings that were only partly read.
void TMainFrm::FormCreate(const QString &commandLinePath)
{
    if (auto *app = vcl::Application())
        app->setMainWindow(this);
    RegisterLanguageClient(LanguageSlot::MainFrm, this, [this]() { ApplyLanguage(); });
    FillLanguageMenu(dxBarSubItemLanguage, true);
    FillEmotionsMenu(EntryEditorPage->emoticonRichView, entryEditor);
    // Also creates the group MainForm, which marks every later start as no first start.
    LoadToolbarsLayout(this, SettingsInRegistry());
    // The interface settings are kept in the member because the colour scheme and the bars are
    // both set from the same values, the scheme first.
    LoadedInterface = LoadInterfaceSettings(SettingsInRegistry());
    ApplyColorSchemeSettings(LoadedInterface);
    WindowBars->ApplyInterfaceSettings(LoadedInterface);
    WindowBars->SetWindowColor(false);
    Multimedia = LoadMultimediaSettings(SettingsInRegistry(), Multimedia);
    VoicePage->InitMultimedia();
    (void)vcl::TmpFilesFolder();
    // Nothing of this run uses the working files yet: those of an earlier,
    // interrupted run go too.
    ClearTempFiles();
    cab::RemoveLeftExtractions();
    // The prompts have to be in place before one of the opens below can need them.
    InstallOpenPrompts();
    if (!DatabasesDM)
        return;
    ConnectDataModule();

    if (!commandLinePath.isEmpty()) {
        // A failed open is not handled at this spot: the connection test below then leads to the
        // Database Manager, as for a missing default diary.
        DatabasesDM->OpenDatabaseFile(commandLinePath);
    } else {
        // No entry: the list of diaries was lost, and the manager below lets the user choose.
        TDatabaseObject *db = ResolveDefaultDatabase(SettingsInRegistry());
        if (db && !DatabasesDM->connection.diary.isConnected()) {
            // Only a local diary has a file that can be looked for. One on a server goes straight
            // to OpenDatabase.
            if (db->isLocal() && !QFileInfo::exists(db->Database)) {
                // The splash screen is taken away first so that it does not stand over the
                // warning.
                HideSplashScreen();
                vcl::MessageBox::show(
                    GetMessageString(QStringLiteral("Database message1"), QStringLiteral("Database not found.")),
                    vcl::MsgIcon::Warning);
            } else {
                DatabasesDM->OpenDatabase(db, true, true, true);
            }
        }
    }
    // Without a diary the program offers to describe one; still none ends it.
    if (auto *app = vcl::Application()) {
        // The manager opens on request even when a diary is connected, and without a request when
        // none is. Without an application object this whole step is skipped and the start goes on.
        if (DatabasesDM->ShowDatabaseManagerRequested || !DatabasesDM->connection.diary.isConnected()) {
            // Cleared before the manager opens, so that one request shows it once and a new
            // request made meanwhile is not lost.
            DatabasesDM->ShowDatabaseManagerRequested = false;
            dxBarButtonDatabaseManagerClick();
        }
        // Tested again, because the user may have opened a diary in the manager. If not, the
        // program ends and the rest of the start, with its timers and the backup, is skipped.
        if (!DatabasesDM->connection.diary.isConnected()) {
            app->terminate();
            return;
        }
    }
    // The current tree settings are passed in along with the store, and the result is applied in
    // one go.
    ApplyTreeSettings(LoadTreeSettings(SettingsInRegistry(), treeSettings()));
    // From here on the settings are completely read, and closeEvent may write them back.
    SettingsLoaded = true;
    Tray->ApplyTraySettings();
    if (settings::OptionsHeld())
        Timers->NextBackupTime
            = NextBackupDue(LoadLastBackupDate(SettingsInRegistry()), settings::Options().backupIntervalDays,
                            settings::Options().autoBackupTime);
    Timers->ReminderTimer->start();
    ScheduleUpdateCheck();
    // A successful open has already called this through the signal. The extra call covers a start
    // without a diary, where the status bar has to say so.
    showOpenDiary();
    // The start backup comes last, when the diary is open and the settings and timers are set.
    RunAutoBackupAt(AutoBackupMoment::Start);
}

// Brings the status bar and the password command in line with the connection. It may be called at
// any time, also without a data module, which counts as no open diary.
void TMainFrm::showOpenDiary()
{
    const bool open = DatabasesDM && DatabasesDM->connection.diary.isConnected();
    m_requestedDiary->setText(open ? DatabasesDM->CurrentDatabasePath : QStringLiteral("No diary is open."));
    // With no diary the command is off, with a local diary it is on, and with a server diary it is
    // on for an administrator only.
    dxBarButtonPasswordProtection->setEnabled(
        open && (!DatabasesDM->IsServerConnection || DatabasesDM->rights.IsAdministrator));
}

// Brings the window back from the tray or from its minimized state. It opens no diary itself,
// whatever its name says.
void TMainFrm::dxBarButtonOpenDiaryClick()
{
    // While a message box or a modal prompt is up, only come to the front.
    if (vcl::MessageShowing) {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
        return;
    }
    // When this answers false the window stays as it is, so the question has to come before
    // anything is shown.
    if (!Tray->AskPasswordBeforeShowing())
        return;
    // The flag marks the time in which the program itself restores the window. A return added
    // between here and the last line would leave it set.
    TrayTransition = true;
    // A plain show leaves a minimized window minimized, so that state has to be undone first.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    TrayTransition = false;
}

// Ends the program in a fixed order: the entry is saved, playback stops, the exit backup runs, and
// then the application terminates. An entry that could not be saved, or a prompt that was
// cancelled, gives up the exit before anything has been stopped.
void TMainFrm::dxBarButtonCloseClick()
{
    if (EntryHasUnsavedChanges()) {
        // The time of the save prompt does not count; a save stuck after it does.
        armEndingWatchdog();
        const bool saved = SaveCurrentEntry(QString(), true, true);
        // Disarmed before the result is looked at. An exit that is given up thus leaves no
        // watchdog running, and the stop and the backup below are not cut off by it.
        m_endingWatchdog.reset();
        if (!saved)
            return;
    }
    StopMultimedia();
    // Events still waiting after the stop are delivered now, before the backup begins.
    QCoreApplication::processEvents();
    RunAutoBackupAt(AutoBackupMoment::Exit);
    // The backup has its own progress; what follows it is bounded again.
    armEndingWatchdog();
    if (auto *app = vcl::Application())
        app->terminate();
    else
        close();
}

void TMainFrm::centerOverMainWindow(QWidget *dialog) const
{
    // For a window at x 100 that is 900 wide and a dialog 300 wide, the left edge is 100 + 600 / 2
    // = 400. A dialog wider than the window gets a negative offset and sticks out equally on both
    // sides. Over a hidden window the dialog is not moved.
    if (isVisible())
        dialog->move(x() + (width() - dialog->width()) / 2, y() + (height() - dialog->height()) / 2);
}

void TMainFrm::dxBarButtonOptionsClick()
{
    if (!OptionsFrm)
        return;
    centerOverMainWindow(OptionsFrm);
    // While the dialog is open the flag holds back the offer of recovery copies and makes the Open
    // command merely raise the dialog.
    vcl::MessageShowing = true;
    const bool confirmed = OptionsFrm->exec() == QDialog::Accepted;
    vcl::MessageShowing = false;
    // After a cancel nothing has to follow; after OK the calendar and the command pictures take
    // over the new options.
    if (confirmed) {
        AdjustDateNavigator(true);
        WindowBars->ApplyCommandPictures();
    }
}

void TMainFrm::dxBarButtonColorSchemeClick()
{
    // The dialog works on the window through these functions. They capture the window, so they
    // must not be called after it has gone.
    ColorSchemeHost host;
    host.skinWindowFrame = [this] { return SkinWindowFrame; };
    host.setSkinWindowFrame = [this](bool on) { SkinWindowFrame = on; };
    host.setWindowColor = [this](bool save) { WindowBars->SetWindowColor(save); };
    ShowColorSchemeDialog(host, this);
}

// Collects the windows whose bars the shortcuts window works with: this one first, then the
// printing windows that exist, then the open stickers. The pointers are not owned and may be out
// of date as soon as a window closes, so the list has to be made anew for each use.
QList<QObject *> TMainFrm::OpenBarManagers()
{
    QList<QObject *> managers{this};
    for (QObject *window : std::initializer_list<QObject *>{PrintPreviewFrm1, PrintPreviewFrm2, PrintTemplatesFrm})
        if (window)
            managers << window;
    for (TStickerFrm *sticker : std::as_const(StickerWindows))
        managers << sticker;
    return managers;
}

void TMainFrm::dxBarButtonShortcutsClick()
{
    // The window is built on first use and kept for later calls. That is why it gets functions and
    // not values: they read the diary, the caption and the open windows at the time of the call.
    if (!ShortcutsFrm) {
        ShortcutsFrm = new TShortcutsFrm(this);
        ShortcutsFrm->IsServerConnection = [] { return DatabasesDM && DatabasesDM->IsServerConnection; };
        ShortcutsFrm->DeletedItemsCaption = [this] { return DeletedItemsCaption; };
        ShortcutsFrm->ButtonHint = [this](const QString &name) {
            // The search goes through all the window's descendants by object name. An unknown name
            // gives an empty hint.
            const QAction *button = findChild<QAction *>(name);
            return button ? button->toolTip() : QString();
        };
        ShortcutsFrm->BarManagers = [this] { return OpenBarManagers(); };
        ShortcutsFrm->Picture = [](const QString &name, int) { return pictures::ShortcutTreePicture(name); };
        ShortcutsFrm->ShowHelp = [](int topic) { ShowHelp(topic); };
        ShortcutsFrm->ApplyFormColorHook = [](QWidget *form) { ApplyWindowColor(form); };
        ShortcutsFrm->DrawCellHook = [](QPainter &painter, const QRect &rect, bool selected, const QVariant &value,
                                        int column) {
            return DrawShortcutsCell(painter, rect, selected, value,
                                     column == TShortcutsFrm::ColumnTitle || column == TShortcutsFrm::ColumnShortcut);
        };
        ShortcutsFrm->FillBackgroundHook
            = [](QPainter &painter, const QRect &rect) { FillShortcutsBackground(painter, rect); };
        ShortcutsFrm->DrawIndentHook = [](QPainter &painter, const QRect &rect, const QRect &verticalLine,
                                          const QRect &horizontalLine, const QRect &expandButton, bool expanded) {
            DrawShortcutsIndentCell(painter, rect, verticalLine, horizontalLine, expandButton, expanded);
            return true;
        };
        // Comes after the hooks, so that they are in place for whatever it builds.
        ShortcutsFrm->FormCreate();
        // The functions read the global pointer at each call instead of keeping the form, so a
        // form that has gone gives null and is passed over.
        RegisterFormColor(
            QStringLiteral("TShortcutsFrm"), [] { return static_cast<QWidget *>(ShortcutsFrm); },
            [] {
                if (ShortcutsFrm)
                    ShortcutsFrm->ApplyFormColor();
            });
    }
    // Done at every opening, because the main window may have moved since the last one.
    PlaceDialog(ShortcutsFrm, this);
    ShortcutsFrm->exec();
}

// An unmodified entry closes without a question. Otherwise the outcome of the save decides, and
// false keeps the window open.
bool TMainFrm::FormCloseQuery()
{
    return !entryEditor->isModified() || SaveCurrentEntry(QString(), true, true);
}

// Asks first, then stops playback or recording and stores the settings, and then takes one of
// three ways out: into the tray, merely hidden, or the end of the program with its exit backup.
void TMainFrm::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    if (IsPlaying || IsPaused || IsRecording)
        StopMultimedia();
    // Storing comes before the tray check, so going to the tray writes the settings too. After a
    // start that was cut short the flag is false and nothing is written.
    if (SettingsLoaded) {
        const settings::SettingsWriteBatch batch;
        SaveToolbarsLayout(this, SettingsInRegistry());
        SaveRunSettings();
    }
    // The event is refused because the window lives on in the tray. EndSettingsSaved stays false
    // on this way, so the real end stores the settings again.
    if (Tray->GoesToTrayOnClose()) {
        event->ignore();
        GoToTray();
        return;
    }
    event->accept();
    // What the run leaves is stored: the end of the window does not store it again.
    EndSettingsSaved = SettingsLoaded;
    // The Minimize-to-tray command outside tray mode only hides the window.
    if (Tray->HideCommandRunning())
        return;
    // Closing by the window's own button does not pass through the Exit command, so the backup is
    // started here as well.
    RunAutoBackupAt(AutoBackupMoment::Exit);
    if (auto *app = vcl::Application())
        app->terminate();
}

// The caption and hint go to the menu bar's button and, where there is one, to the status bar's.
// The picture number is taken but not used.
void TMainFrm::SetDatabaseButton(const QString &caption, const QString &hint, int image)
{
    Q_UNUSED(image);
    // An empty caption falls back to the menu's own name with its access key.
    dxBarPopupMenuDatabase->setTitle(caption.isEmpty() ? QStringLiteral("&Database") : caption);
    dxBarPopupMenuDatabase->setToolTip(hint);
    if (DatabaseStatusButton) {
        // The title is read back from the menu so that the fallback for an empty caption shows
        // here as well.
        DatabaseStatusButton->setText(dxBarPopupMenuDatabase->title());
        DatabaseStatusButton->setToolTip(hint);
    }
}

// The base class takes the new state first; the Find window is then brought in line with it.
void TMainFrm::SetFilterByCategoryDown(bool down)
{
    TDiaryView::SetFilterByCategoryDown(down);
    FollowCategoryFilterInFindWindow();
}

void TMainFrm::RefreshAttachmentsWindow()
{
    // The manager reads through the connection's read transaction, so both the window and the data
    // module have to exist.
    if (AttachmentsManagerFrm && DatabasesDM)
        AttachmentsManagerFrm->RefreshKeepingSelection(DatabasesDM->connection.readTransaction);
}

// Brings both windows to the front if they exist and returns true when at least one of them was
// there. The Find window is handled first, so the attachments window ends up on top.
bool TMainFrm::RaiseFindAndAttachmentsWindows()
{
    const bool find = RaiseFindWindow();
    if (!AttachmentsManagerFrm)
        return find;
    // Only the minimized bit is cleared, so a maximized window comes back maximized; showNormal
    // would lose that.
    AttachmentsManagerFrm->setWindowState(AttachmentsManagerFrm->windowState() & ~Qt::WindowMinimized);
    AttachmentsManagerFrm->show();
    AttachmentsManagerFrm->raise();
    AttachmentsManagerFrm->activateWindow();
    return true;
}

// Leads to the global function. The scope operator keeps the method from calling itself.
int TMainFrm::AskSaveConfirmation()
{
    return ::AskSaveConfirmation();
}

// Refreshes what depends on the shown entry: the painted date header, the counts on the two page
// buttons and the attachment commands. The counts come from the list widgets, so these have to be
// filled before the call.
void TMainFrm::EntryDisplayChanged()
{
    dateHeaderPaintBox->update();
    // The hint is the page's caption with the number of items: three attachments give the caption
    // followed by (3), an empty list gives (0).
    const std::pair<widgets::PaintBox *, QString> pages[] = {
        {PBAttachmentsButton,
         AttachmentsText + QStringLiteral(" (") + QString::number(attachmentsListView->count()) + QLatin1Char(')')},
        {PBVoiceButton,
         MultimediaDiaryText + QStringLiteral(" (") + QString::number(recordingsListView->count()) + QLatin1Char(')')},
    };
    for (const auto &[button, hint] : pages) {
        button->Hint = hint;
        button->setToolTip(hint);
        button->update();
    }
    UpdateAttachmentButtons();
}

void TMainFrm::UpdateAttachmentButtons()
{
    // The page may be missing while the window is being built or taken apart; then there are no
    // buttons to set.
    if (AttachmentsPage)
        AttachmentsPage->UpdateAttachmentButtons();
}

// The base class stores the state first, and the attachment buttons are then worked out again,
// since they would otherwise keep their old state.
void TMainFrm::SetDataReadOnly(bool readOnly)
{
    TDiaryView::SetDataReadOnly(readOnly);
    UpdateAttachmentButtons();
}

void TMainFrm::RepaintMediaStatus()
{
    // The status is painted in two places, on the page and in the full-screen window, and both
    // have to be asked to repaint.
    SoundPB->update();
    if (FullScreenVideoFrm)
        FullScreenVideoFrm->RepaintStatus();
}

void TMainFrm::UpdateMultimediaButtons()
{
    if (VoicePage)
        VoicePage->UpdateMultimediaButtons();
}

void TMainFrm::CloseFullScreenPlayer()
{
    // Closing instead of deleting sends the window through its own closeEvent.
    if (FullScreenVideoFrm)
        FullScreenVideoFrm->close();
}

void TMainFrm::StopPlaybackAndRecording()
{
    // The page does its own stopping while it exists. The base class steps in before the page is
    // made and after the destructor has deleted it.
    if (VoicePage)
        VoicePage->StopMultimedia();
    else
        TDiaryView::StopPlaybackAndRecording();
}

void TMainFrm::RefreshUserLists()
{
    // A window that exists but is hidden is passed over in both checks and keeps its old list.
    if (UsersSelectionFrm && UsersSelectionFrm->isVisible())
        UsersSelectionFrm->RefreshUsersSelectionLists();
    if (UsersManagementFrm && UsersManagementFrm->isVisible())
        UsersManagementFrm->FillUsersList();
}

void TMainFrm::RefreshCategoryLists()
{
    // As with the user lists, only a visible window is refilled.
    if (CategoriesFrm && CategoriesFrm->isVisible())
        CategoriesFrm->FillCategoriesList(0);
}

void TMainFrm::RefreshCalendar()
{
    // A null date removes the formats of all days. Without this a day whose last event was deleted
    // would stay bold.
    navigatorCalendar->setDateTextFormat(QDate(), QTextCharFormat());
    QTextCharFormat marked;
    marked.setFontWeight(QFont::Bold);
    // The colour is taken from the palette now, so after a change of palette the marks keep the
    // old one until the next refresh.
    marked.setForeground(palette().color(QPalette::Highlight));
    for (const QDate &day : calendarStorage.EventDays())
        navigatorCalendar->setDateTextFormat(day, marked);
}

// Lets the folder panel read and change the focused tree node without knowing the tree. Both
// functions capture this window, so the panel must not use them after it has gone.
void TMainFrm::ConnectFolderPanel(TPopupMenuControlsFrm &panels)
{
    panels.FocusedFolderNode = [this]() -> std::optional<TPopupMenuControlsFrm::FolderNode> {
        const TDiaryTreeNode *node = dxTreeDiary->FocusedNode();
        // Without a focused node the panel gets an empty answer instead of a made-up folder.
        if (!node)
            return std::nullopt;
        // The values are copied out of the node. They, and above all the absolute index, hold only
        // until the tree changes.
        return TPopupMenuControlsFrm::FolderNode{node->Data.ID, node->Data.Kind, node->ImageIndex,
                                                 dxTreeDiary->AbsoluteIndex(node)};
    };
    panels.SetFocusedImageIndex = [this](int imageIndex) {
        // The node is looked up again rather than remembered, since the one read before may be
        // gone. If the focus has moved, the picture goes to the node that has it now.
        if (TDiaryTreeNode *node = dxTreeDiary->FocusedNode()) {
            node->ImageIndex = imageIndex;
            // The picture held with the node's data is dropped together with the old index. The
            // tree is told last, when both fields are up to date.
            node->Data.Picture.reset();
            dxTreeDiary->NodeChanged(node);
        }
    };
}
