#pragma once

#include "records/DiaryView.h"

#include <QMainWindow>

class QAction;
class QCalendarWidget;
class QLabel;
class QMenu;
class QTimer;
class TEntryEditorPage;
class TWindowBars;
class TNavigationPanel;
namespace widgets {
class ControlContainerItem;
}
namespace richtext {
class RichEditor;
}

// The main window of the program.
class TMainFrm final : public QMainWindow, public TDiaryView
{
    Q_OBJECT

public:
    explicit TMainFrm(QWidget *parent = nullptr);
    ~TMainFrm() override;

    // Opens the diary named on the command line, else the default diary.
    void FormCreate(const QString &commandLinePath = {});

    // Open: bring the window up (the hot key, message 8041 and the tray reach it).
    void dxBarButtonOpenDiaryClick();
    // Exit: end the program.
    void dxBarButtonCloseClick();
    void dxBarButtonOptionsClick();
    void dxBarButtonTipOfTheDayClick();
    // An item of the Database drop-down: the known diary of that index.
    void DatabaseItemClick(int index);
    // The shared folder-picture panel works on the focused node of the tree.
    void ConnectFolderPanel(class TPopupMenuControlsFrm &panels);
    // Describes a known diary and opens it.
    void dxBarButtonDatabaseManagerClick();

    // TDatabaseHost
    void SetDatabaseButton(const QString &caption, const QString &hint, int image) override;
    // Translates the captions from the language file.
    void ApplyLanguage();
    void dxBarButtonPasswordProtectionClick();

    QAction *dxBarButtonOpenDiary;
    QAction *dxBarButtonClose;
    QAction *dxBarButtonOptions;
    QAction *dxBarButtonTipOfTheDay;
    QAction *dxBarButtonDatabaseManager;
    QMenu *dxBarPopupMenuDatabase;
    QCalendarWidget *cxDateNavigator1;
    QLabel *Label5;
    QMenu *dxBarSubItemFile;
    QMenu *dxBarSubItemHelp;
    // One checkable item per language file.
    QMenu *dxBarSubItemLanguage;
    QAction *dxBarButtonPasswordProtection;

    // The entry editor page and the bars or ribbon around it.
    TEntryEditorPage *EntryEditorPage;
    richtext::RichEditor *cxRichViewEdit1;
    TWindowBars *WindowBars;
    TNavigationPanel *NavigationPanel;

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
    // Another diary was opened: the record clipboard forgets its users.
    void ClearClipboardUsers() override;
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
    void cxDateNavigator1SelectionChanged(const QDate &date) override;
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
    void closeEvent(QCloseEvent *event) override;
    void LoadFocusedEntry() override;
    void RefreshCalendar() override;

private:
    void centerOverMainWindow(QWidget *dialog) const;
    void showOpenDiary();

    QLabel *m_requestedDiary;
    QLabel *m_entryTitle;
};

extern TMainFrm *MainFrm;
