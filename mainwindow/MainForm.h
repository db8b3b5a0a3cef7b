#pragma once

// The folder mainwindow/: TMainFrm with its tray (MainTray), timers
// (MainTimers) and style switch (StyleSwitcher); the ribbon's display options
// (RibbonDisplay: tabs and commands, tabs only, or auto-hidden behind a strip
// at the window's top, kept in the ribbon's part of the stored bar layout,
// the minimized state in MinimizedRibbon); its pages (AttachmentsPage, and
// VoicePage with its recorder and players and the full-screen player
// FullScreenVideoForm); the database, transfer and tool commands with the one
// table of the checks each runs before its window opens (DiaryCommands); its
// small entry dialogs; the update check (UpdateCheck, UpdateCheckerForm); the
// menus, toolbars, ribbon tabs and groups, application menu, quick-access
// toolbar and pop-ups laid out from tables of action names, one QAction per
// command wherever it stands (BarLayout); the window's translation as a
// table of steps (MainTranslation).

#include "admin/CopyDatabaseForm.h"
#include "records/DiaryView.h"
#include "records/RecoveryCopy.h"
#include "settings/MainWindowSettings.h"

#include <QMainWindow>
#include <QPixmap>

class QAction;
class QCalendarWidget;
class QLabel;
class QLayout;
class QMenu;
class QPainter;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QTimer;
class MainTimers;
class MainTray;
class TAttachmentsPage;
class TVoicePage;
class TEntryEditorPage;
class TMyDrawPanel;
class TMyUpdater;
struct MediaStatus;
class TWindowBars;
class TNavigationPanel;
namespace widgets {
class ControlContainerItem;
}
namespace richtext {
class RichEditor;
}
namespace widgets {
class PaintBox;
class PictureBox;
} // namespace widgets

// The main window of the program.
class TMainFrm final
    : public QMainWindow
    , public TDiaryView
    , public settings::MainWindowSettingsSource
{
    Q_OBJECT

public:
    explicit TMainFrm(QWidget *parent = nullptr);
    ~TMainFrm() override;

    // Opens the diary named on the command line, else the default diary.
    // The windows and hooks the data module shows and calls: the optimisation,
    // backup and conversion windows, the welcome content, the main window itself.
    void ConnectDataModule();
    void FormCreate(const QString &commandLinePath = {});

    // Open: bring the window up (the hot key, message 8041 and the tray reach it).
    void dxBarButtonOpenDiaryClick();
    // Exit: end the program.
    void dxBarButtonCloseClick();
    // The end of the desktop session (or a termination signal): a changed
    // entry is saved without asking, the settings are saved, the diary is
    // detached and the application is told to terminate. Like Exit, it is
    // bounded: a save that has not finished within EndingTimeLimit leaves the
    // entry in the "Recovery" folder and EndWhenStuck ends the process.
    void EndSession();
    static constexpr std::chrono::seconds EndingTimeLimit{5};
    std::function<void()> EndWhenStuck = &EndingWatchdog::EndProcess;
    void dxBarButtonOptionsClick();
    // The Color Scheme dialog, modal.
    void dxBarButtonColorSchemeClick();
    // The tip window, modeless; the About and newsletter dialogs, modal.
    void dxBarButtonTipOfTheDayClick();
    void dxBarButtonAboutClick();
    void dxBarButtonUpdatesClick();
    // Opens the keyboard-shortcut editor.
    void dxBarButtonShortcutsClick();
    // The windows whose commands take the stored shortcuts when the editor's
    // OK applies them: this window, the report window, the page preview,
    // the template editor and every open sticker, those that are open.
    [[nodiscard]] QList<QObject *> OpenBarManagers();
    // An item of the Database drop-down: the known diary of that index. The
    // open diary's own item changes nothing.
    void DatabaseItemClick(int index);
    // The Database drop-down opens: the known diaries fill it; false, and the
    // menu closes again, when none can be offered.
    bool dxBarPopupMenuDatabasePopup(QMenu *menu);
    // The shared folder-picture panel works on the focused node of the tree.
    void ConnectFolderPanel(class TPopupMenuControlsFrm &panels);
    // Saves a changed entry and shows the database manager modally.
    void dxBarButtonDatabaseManagerClick();
    // Shows the Attachments Manager beside the window.
    void dxBarButtonAttachmentsManagerClick();

    // TDatabaseHost
    void SetDatabaseButton(const QString &caption, const QString &hint, int image) override;
    // The open Attachments Manager lists the rows afresh, keeping its selection.
    void RefreshAttachmentsWindow() override;
    // The Attachments Manager, when open, comes to the front; true then.
    bool RaiseFindAndAttachmentsWindows() override;
    // The Find window's "Filter by Category" box follows the filter too.
    void SetFilterByCategoryDown(bool down) override;
    // Sticker windows: reopened after a diary opens, released when it
    // closes, shown afresh after a change of their entry.
    void RestoreStickers() override;
    void CloseAllStickers() override;
    void RefreshAllStickers() override;
    void RefreshSticker(const QString &entryId, bool closeWhenHidden) override;
    // Translates the window's texts from the language file: the kept texts,
    // the captions and hints, the ribbon, the bars, the tree's fixed nodes,
    // the page buttons, and the components' own texts.
    void ApplyLanguage();
    // A translated control, menu or command by its object name; null when the window has none.
    [[nodiscard]] QObject *TranslationTarget(const QString &name) const;
    // Menus, toolbars and ribbon: every command is one action, linked into
    // each container that shows it; the layout is laid out once all commands exist.
    void BuildBarLayout();
    // A command, or a menu's action, by its object name.
    [[nodiscard]] QAction *BarItem(const QString &name) const;
    // The customization of the classic toolbars, modal; the commands are
    // offered by the categories "File" to "Help". MessageShowing is set while
    // it shows.
    void dxBarManagerMainShowCustomizingForm();
    // A toolbar the user added: it may not float and takes the rest of its row.
    void dxBarManagerMainBarAdd(QToolBar *bar);
    // After a bar's reset: a Language submenu left empty is filled again.
    void dxBarManagerMainBarAfterReset(QToolBar *bar);
    // "&Customize..." of the toolbars' own menu.
    QAction *dxBarButtonCustomize = nullptr;
    // The toolbars' own menu: the bars to show, then "&Customize..." in the classic style.
    QMenu *createPopupMenu() override;
    // The popup menus of the diary tree and of the calendar, as a bar and a
    // ribbon menu with the same items; the window style picks one.
    QMenu *dxBarPopupMenuFolders = nullptr;
    QMenu *dxRibbonPopupMenuFolders = nullptr;
    QMenu *dxBarPopupMenuDateNavigator = nullptr;
    QMenu *dxRibbonPopupMenuDateNavigator = nullptr;
    void dxBarButtonPasswordProtectionClick();
    void dxBarButtonBackupClick();
    // Restore: a changed entry is saved first; without a diary afterwards
    // the database manager comes up.
    void dxBarButtonRestoreClick();
    // Users Manager: a changed entry is saved first.
    void dxBarButtonUsersManagementClick();
    // Import into the focused folder; on a server diary no change events are
    // handled while the dialog is open.
    void dxBarButtonImportClick();
    // The Find window, modeless; an open one comes to the front.
    void dxBarButtonFindRecordClick();
    void dxBarButtonSendEmailClick();
    void dxBarButtonAsStickerClick();
    // Empties the "Deleted Items" folder for good after asking; nothing when it is empty.
    void dxBarButtonEmptyDeletedClick();
    void dxBarButtonHideShowStickersClick();
    void dxBarButtonCloseStickersClick();
    // The cloud copies of the open diary: save to, load from and remove from
    // the folder of a service.
    void dxBarButtonSaveDropboxClick(TCloudService service);
    void dxBarButtonLoadDropboxClick(TCloudService service);
    void dxBarButtonRemoveDropboxClick(TCloudService service);
    // The help file at its default topic.
    void dxBarButtonContentsClick();
    // The maker's web site in the browser.
    void dxBarButtonHomepageClick();
    QAction *dxBarButtonContents = nullptr;
    QAction *dxBarButtonHomepage = nullptr;

    // Favorites: the submenu of the classic menu and that of the ribbon, each
    // with the two fixed commands above the user's favourites.
    QMenu *dxBarSubItemFavorites = nullptr;
    QMenu *dxBarSubItemFavoritesRibbon = nullptr;
    void RebuildFavoritesMenu() override;
    // A favourite's button: opens its link.
    void FavoriteItemClick(const QString &link);
    void dxBarButtonAddToFavoritesClick();
    void dxBarButtonOrganizeFavoritesClick();

    QAction *dxBarButtonOpenDiary;
    QAction *dxBarButtonClose;
    QAction *dxBarButtonOptions;
    QAction *dxBarButtonTipOfTheDay;
    QAction *dxBarButtonUpdates = nullptr;
    QAction *dxBarButtonAbout = nullptr;
    QAction *dxBarButtonShortcuts = nullptr;
    QAction *dxBarButtonDatabaseManager;
    QAction *dxBarButtonAttachmentsManager = nullptr;
    QAction *dxBarButtonFindRecord = nullptr;
    QMenu *dxBarPopupMenuDatabase;
    // The Database button of the status bar: a click opens the Database
    // Manager, the arrow the known diaries.
    QToolButton *DatabaseStatusButton = nullptr;
    QCalendarWidget *navigatorCalendar;
    QMenu *dxBarSubItemFile;
    QMenu *dxBarSubItemHelp;
    // One checkable item per language file.
    QMenu *dxBarSubItemLanguage;
    QAction *dxBarButtonPasswordProtection;

    // The entry editor page and the bars or ribbon around it.
    TEntryEditorPage *EntryEditorPage;
    // The attachments page: its buttons, keys, dropped files and details panel.
    TAttachmentsPage *AttachmentsPage = nullptr;
    // The voice/video page with its recorder and players.
    TVoicePage *VoicePage = nullptr;
    TWindowBars *WindowBars;
    TNavigationPanel *NavigationPanel;

    // Window life: the tray and the timers, each in its own part.
    void CreateWindowLife();
    void ConnectOptionsDialog();
    // Hides the window into the tray, with the balloon unless the options turned it off.
    void GoToTray();
    void dxBarButtonHideClick();
    void TrayIcon1Click();
    void ReminderTimerTimer();
    void ScheduleUpdateCheck();
    void ThemeChanged();
    void ThemeTimerTimer();
    MainTray *Tray = nullptr;
    MainTimers *Timers = nullptr;

    // Check for updates: one check at a time and none while the update
    // window is open; the check timer as sender makes it automatic.
    void CreateUpdateCheckCommand();
    void dxBarButtonCheckUpdatesClick(QObject *sender = nullptr);
    void CheckUpdateTimerTimer();
    // The check's result, on the main thread; frees the updater.
    void VersionInfoReceived(TMyUpdater *updater);
    QAction *dxBarButtonCheckUpdates = nullptr;
    // The check under way; null when none.
    TMyUpdater *ActiveUpdater = nullptr;
    // Set while the window goes to the tray or comes back, so that the
    // state changes this causes are not taken for the user's.
    bool TrayTransition = false;
    // The window and tree settings were loaded, so closing and destruction save them.
    bool SettingsLoaded = false;
    // Exit or the session end stored what the run leaves; the window's end
    // does not store it again.
    bool EndSettingsSaved = false;

    // The window's remembered state: what the store holds is applied at
    // creation and at the first showing, and saved when the window closes
    // and when it is destroyed.
    bool FirstShowPending = true;
    // The height the window had when it went to the tray; the next showing gives it back.
    int RestoreHeight = 0;
    settings::MultimediaSettings Multimedia;
    // The attachment details panel: collapsed, and its height when open.
    bool AttachmentsMinimized = false;
    int AttachmentsHeight = 104;
    // The interface part as loaded; the scheme in force and the bars give what is saved.
    settings::InterfaceSettings LoadedInterface;
    // The skin paints the window frames.
    bool SkinWindowFrame = false;
    // The stored skin (an unknown one gives the default skin and keeps the
    // palette), palette, native colours and frames put in force.
    void ApplyColorSchemeSettings(const settings::InterfaceSettings &style);
    // Runs at every showing; the first one places the window and its side bar.
    void FormShow();
    void AlignRecordButtons();
    void ApplyTreeSettings(const settings::TreeSettings &tree);
    // usableAreas: the screens' areas less their panels, the primary's first;
    // none stands for the whole of screen.
    void ApplyWindowPlacement(const settings::WindowPlacement &placement, const QRect &screen,
                              const QList<QRect> &usableAreas = {});
    void ApplySideBarSettings(const settings::TreeSettings &tree, const settings::SideBarSettings &sideBar);
    // Saves the session groups and the voice/video values when they were loaded.
    void SaveRunSettings();
    [[nodiscard]] settings::InterfaceSettings interfaceSettings() const override;
    [[nodiscard]] settings::WindowPlacement windowPlacement() const override;
    [[nodiscard]] settings::TreeSettings treeSettings() const override;
    [[nodiscard]] settings::SideBarSettings sideBarSettings() const override;
    [[nodiscard]] spell::SpellChecker *spellChecker() const override;
    [[nodiscard]] QMainWindow *barManager() const override;

    // Open entry
    // Close asked: a changed entry is saved first; Cancel keeps the window.
    [[nodiscard]] bool FormCloseQuery();
    void EntryDisplayChanged() override;
    void RepaintMediaStatus() override;
    void UpdateMultimediaButtons() override;
    void CloseFullScreenPlayer() override;
    void StopPlaybackAndRecording() override;
    void UpdateAttachmentButtons() override;
    // The attachments page follows the right to change data too.
    void SetDataReadOnly(bool readOnly) override;
    // TDatabaseHost: the open users-selection and Categories dialogs refill.
    void RefreshUserLists() override;
    void RefreshCategoryLists() override;
    int AskSaveConfirmation() override;
    QAction *dxBarButtonSave;

    // Painted parts: the entry's date header, the category strip, the page
    // control with its page buttons, the record buttons and the status lines.
    widgets::PaintBox *dateHeaderPaintBox;
    widgets::PaintBox *gradientBarPaintBox;
    widgets::PictureBox *CategoriesImage;
    QStackedWidget *entryPageControl;
    QWidget *generalTabSheet;
    QWidget *attachmentsTabSheet;
    QWidget *voiceTabSheet;
    widgets::PaintBox *attachmentDetailsPaintBox;
    widgets::PaintBox *SoundPB;
    TMyDrawPanel *pageStripDrawPanel;
    widgets::PaintBox *PBTextButton;
    widgets::PaintBox *PBAttachmentsButton;
    widgets::PaintBox *PBVoiceButton;
    widgets::PictureBox *ImTextButton;
    widgets::PictureBox *ImAttachmentsButton;
    widgets::PictureBox *ImVoiceButton;
    QToolButton *cxButtonFirst;
    QToolButton *cxButtonPrev;
    QToolButton *cxButtonNext;
    QToolButton *cxButtonLast;
    // 16 x 16: general, attachments, voice.
    QList<QPixmap> ImageListTabs;
    QString RecordingText = QStringLiteral("Recording");
    QString FileLabelText = QStringLiteral("File:");
    QString PleaseWaitText = QStringLiteral("Please wait...");

    void PaintEntryCategories() override;
    void PaintRecordNavigatorGlyphs();
    void PaintPageButtonImage(widgets::PictureBox *image);
    // Sizes the page button to its caption, moves the ones to its right, and paints it.
    void FitPageButtonWidth(widgets::PaintBox *pageButton, QPainter &painter);
    void PBTextButtonMouseEnter(widgets::PaintBox *sender);
    void PBTextButtonMouseLeave(widgets::PaintBox *sender);
    void PBTextButtonClick(widgets::PaintBox *sender);
    void setPageButtonHot(widgets::PaintBox *sender, bool hot);
    // What the status lines of the voice/video page and the full-screen player show.
    [[nodiscard]] MediaStatus CurrentMediaStatus() const;
    // The parts SetWindowColor repaints in the new colours.
    void PaintWindowParts();
    void CreatePaintedParts();
    void CreatePageStrip();
    // The page control with the editor page as the General page, and the page buttons' strip.
    void PlacePaintedParts(QLayout *entryLayout);
    // Record commands
    void ConnectRecordCommands();
    void dxBarButtonNewClick();
    void dxBarButtonNewFolderClick();
    void dxBarButtonDeleteFolderClick();
    void dxBarButtonDeleteClick(bool fromCut = false);
    // The entry nodes this Copy put on the record clipboard.
    QList<TDiaryTreeNode *> dxBarButtonCopyRecordClick();
    void dxBarButtonCutRecordClick();
    void dxBarButtonPasteRecordClick();
    void dxBarButtonRenameFolderClick();
    void dxBarButtonRenameClick();
    void dxBarSubItemChangeIconPopup();
    void dxBarSubItemChangeIconCloseUp();
    void dxBarButtonFFromFileClick();
    void cxComboBox4PropertiesChange(int index);
    // Private (0), Public (1), Selected Users (2) for the selected records.
    void dxBarButtonPrivateClick(int kind);
    // The selected entries (the last selected first), else the open entry's node.
    [[nodiscard]] QList<TDiaryTreeNode *> SelectedEntries() const;
    // Stops playback or recording and saves the open entry when it changed;
    // false when the command must stop.
    bool StopAndSave();
    // Print: the print dialog over a saved entry.
    void dxBarButtonPrintClick();
    QAction *dxBarButtonPrint = nullptr;
    void dxBarButtonExportClick();
    QAction *dxBarButtonExport = nullptr;
    // Another diary was opened: the record clipboard forgets its users.
    void ClearClipboardUsers() override;
    [[nodiscard]] QIcon TreeImage(int imageIndex) const override;
    QMenu *dxBarSubItemChangeIconMenu = nullptr;
    widgets::ControlContainerItem *dxBarControlContainerFoldersPanel = nullptr;

    // Diary tree
    void SetUpDiaryTree(QMenu *records);
    void dxTreeDiaryFocusedNodeChanged() override;
    bool dxTreeDiaryCanFocusNode(TDiaryTreeNode *node);
    bool dxTreeDiaryCollapsing(TDiaryTreeNode *node);
    void dxTreeDiaryCollapsed(TDiaryTreeNode *node);
    void dxTreeDiaryExpanding(TDiaryTreeNode *node);
    void dxTreeDiaryDeletion(TDiaryTreeNode *node);
    bool dxTreeDiaryEdited(TDiaryTreeNode *node, QString &caption);
    void dxTreeDiarySelectionChanged();
    bool dxTreeDiaryMouseDown(TDiaryTreeNode *node, Qt::MouseButton button);
    bool dxTreeDiaryDragOver(QObject *source, TDiaryTreeNode *node, bool ctrl);
    void dxTreeDiaryDragDrop(QObject *source, bool ctrl);
    void dxTreeDiaryEndDrag();
    void ExpandNodeTimerTimer();
    // The five sort buttons, by name.
    void dxBarButtonFTitleClick(const QString &buttonName);
    void dxBarButtonFMoveUpClick();
    void dxBarButtonFMoveDownClick();
    // The last node a drag from the tree hovered over; the drop goes there.
    TDiaryTreeNode *DropTargetNode = nullptr;
    QTimer *ExpandNodeTimer = nullptr;
    int ExpandNodeTimerTag = 0;
    // Record functions of the folder operations and the record clipboard,
    // attached where those are built: the per-user expanded state, storing a
    // caption typed into the tree (may replace the caption), the clipboard
    // commands' state.
    std::function<void(TDiaryTree *tree, TDiaryTreeNode *node)> SetFolderExpandedHook;
    std::function<void(TDiaryTree *tree, TDiaryTreeNode *node)> ClearFolderExpandedHook;
    std::function<void(TDiaryTree *tree, TDiaryTreeNode *node, QString &caption)> RenameRecordHook;
    std::function<void()> UpdateClipboardCommandsHook;

    // Calendar and date navigation
    void SetUpCalendar(QMenu *records);
    void calendarSelectionChanged(const QDate &date) override;
    void SetCalendarDate(const QDate &date) override;
    bool cxDateNavigator1DragOver(QObject *source, const QDate &day, bool ctrl);
    void cxDateNavigator1DragDrop(QObject *source, const QDate &day, bool ctrl);
    void dxBarButtonGoToTodayClick();
    void dxBarButtonGoToDateClick();
    void dxBarButtonNextYearClick();
    void dxBarButtonPreviousYearClick();
    // The four record buttons, by name.
    void cxButtonFirstClick(const QString &buttonName);
    QAction *dxBarButtonGoToToday = nullptr;
    QAction *dxBarButtonGoToDate = nullptr;
    QAction *dxBarButtonNextYear = nullptr;
    QAction *dxBarButtonPreviousYear = nullptr;

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void RefreshCalendar() override;

private:
    [[nodiscard]] QMenu *createMainMenus();
    void createFavoritesMenus();
    void wireRecordCommands();
    // The Records menu with its default shortcuts, the Change Icon and Access submenus.
    void fillRecordsMenu();
    void centerOverMainWindow(QWidget *dialog) const;
    void showOpenDiary();
    // From here on the end is bounded (see EndSession).
    void armEndingWatchdog();

    std::unique_ptr<EndingWatchdog> m_endingWatchdog;

    QLabel *m_requestedDiary;
};

extern TMainFrm *MainFrm;
