/*
 * Joins the diary tree, the entry editor and the attachment lists to the commands that act on
 * them. The constructor creates the commands and widgets and registers them by object name, which
 * is how FindControl() reaches them later. An edit enables Save and arms the autosave timer; a
 * focus change in the tree sets the current folder, filters the calendar by it and refreshes the
 * navigation buttons. The sort order is kept nowhere but in the checked sort buttons, and is read
 * from them whenever nodes are compared, sorted or copied.
 */
#include "records/DiaryView.h"

#include "database/Databases.h"
#include "records/AttachmentLists.h"
#include "records/MarkerList.h"
#include "records/Navigation.h"
#include "records/OpenEntry.h"
#include "database/ui/NetworkRecordForm.h"
#include "settings/ProgramOptions.h"
#include "records/TreeLoading.h"

#include "platform/richtext/RichEditor.h"
#include "platform/vcl/MessageBox.h"

#include <QAction>
#include <QCheckBox>
#include <QSpinBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QWidget>

#include <algorithm>

// Set by the constructor and reset by the destructor, so it is null whenever no view exists.
TDiaryView *DiaryView = nullptr;

namespace {

struct CommandDef
{
    // Becomes the action's object name and its key in Command(), so it has to be unique and must
    // match the names used in the code below.
    const char *name;
    const char *caption;
    bool checkable = false;
};

// The record, folder, access and database commands of the main window.
const CommandDef Commands[] = {
    {"dxBarButtonNew", "New Entry"},
    {"dxBarLargeButtonNew", "New Entry"},
    {"dxBarButtonRename", "Rename"},
    {"dxBarLargeButtonRename", "Rename"},
    {"dxBarButtonDelete", "Delete"},
    {"dxBarLargeButtonDelete", "Delete"},
    {"dxBarButtonSave", "Save"},
    {"dxBarLargeButtonSave", "Save"},
    {"dxBarButtonNewFolder", "New Folder"},
    {"dxBarLargeButtonNewFolder", "New Folder"},
    {"dxBarButtonRenameFolder", "Rename Folder"},
    {"dxBarLargeButtonRenameFolder", "Rename Folder"},
    {"dxBarButtonDeleteFolder", "Delete Folder"},
    {"dxBarLargeButtonDeleteFolder", "Delete Folder"},
    {"dxBarButtonEmptyDeleted", "Empty \"Deleted Items\" Folder"},
    {"dxBarSubItemChangeIcon", "Change Icon"},
    {"dxBarButtonCutRecord", "Cut Record"},
    {"dxBarButtonCopyRecord", "Copy Record"},
    {"dxBarButtonPasteRecord", "Paste Record"},
    {"dxBarButtonCategories", "Categories..."},
    {"dxBarButtonFilterByCategory", "Filter by Category", true},
    {"dxBarButtonAddToFavorites", "Add to Favorites"},
    {"dxBarButtonOrganizeFavorites", "Organize Favorites"},
    {"dxBarSubItemAccess", "Access"},
    {"dxBarButtonPrivate", "Private", true},
    {"dxBarButtonPublic", "Public", true},
    {"dxBarButtonSelectedUsers", "Selected Users...", true},
    {"dxBarButtonInfo", "Information..."},
    {"dxBarButtonUsersManagement", "Users Manager..."},
    {"dxBarButtonBackup", "Backup..."},
    {"dxBarButtonRestore", "Restore..."},
    {"dxBarButtonPasswordProtection", "Password Protection..."},
    {"dxBarLargeButtonPasswordProtection", "Password Protection..."},
    {"dxBarSubItemTemplates", "Templates"},
    {"dxBarButtonImport", "Import..."},
    {"dxBarButtonSaveDropbox", "Save to Dropbox"},
    {"dxBarButtonLoadDropbox", "Load from Dropbox"},
    {"dxBarButtonRemoveDropbox", "Remove from Dropbox"},
    {"dxBarButtonSaveGoogleDrive", "Save to Google Drive"},
    {"dxBarButtonLoadGoogleDrive", "Load from Google Drive"},
    {"dxBarButtonRemoveGoogleDrive", "Remove from Google Drive"},
    {"dxBarButtonSaveOneDrive", "Save to OneDrive"},
    {"dxBarButtonLoadOneDrive", "Load from OneDrive"},
    {"dxBarButtonRemoveOneDrive", "Remove from OneDrive"},
    {"dxBarButtonSendEmail", "Send by Email..."},
    {"dxBarButtonAsSticker", "Show as Sticker"},
    {"dxBarButtonHideShowStickers", "Hide/Show all Stickers", true},
    {"dxBarButtonCloseStickers", "Close all Stickers"},
    {"dxBarButtonFMoveUp", "Move Up"},
    {"dxBarButtonFMoveDown", "Move Down"},
    {"dxBarButtonFTitle", "Sort by Title", true},
    {"dxBarButtonFDate", "Sort by Date", true},
    {"dxBarButtonFManual", "Manual Sort", true},
    {"dxBarButtonFAscending", "Ascending", true},
    {"dxBarButtonFDescending", "Descending", true},
    {"cxButtonFirst", "First Record"},
    {"cxButtonPrev", "Previous Record"},
    {"cxButtonNext", "Next Record"},
    {"cxButtonLast", "Last Record"},
    {"dxBarButtonDatabase", "Database"},
};

} // namespace

TDiaryView::TDiaryView()
    : dxTreeDiary(new TDiaryTree)
    , accessComboBox(new QComboBox)
    , m_commands(std::make_unique<QObject>())
    , m_entryControls(std::make_unique<QWidget>())
{
    DiaryView = this;
    // The copier goes through the global pointer instead of capturing this: once the view is gone
    // it returns nothing rather than using a dead object.
    SetDiaryTreeCopier(
        []() -> std::optional<TEntryLinkNode> { return DiaryView ? DiaryView->CopyDiaryTree() : std::nullopt; });
    createCommands();
    // The window places these; until then (and without a window) they live here.
    QWidget *owner = m_entryControls.get();
    entryEditor = new richtext::RichEditor(owner);
    entryEditor->setObjectName(QStringLiteral("cxRichViewEdit1"));
    modifiedLabel = new QLabel(QStringLiteral("Modified:"), owner);
    modifiedLabel->setObjectName(QStringLiteral("Label5"));
    entryInfoButton = new QWidget(owner);
    entryInfoButton->setObjectName(QStringLiteral("cxButton2"));
    attachmentsListView = new QListWidget(owner);
    attachmentsListView->setObjectName(QStringLiteral("cxListView1"));
    attachmentsListView->setViewMode(QListView::IconMode);
    attachmentsListView->setIconSize(QSize(32, 32));
    // Items stay where the sort puts them, names change only in the details
    // below, files come in from the desktop, and the selection shows also
    // while the list has no focus.
    attachmentsListView->setMovement(QListView::Static);
    attachmentsListView->setResizeMode(QListView::Adjust);
    attachmentsListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    attachmentsListView->setDragDropMode(QAbstractItemView::DropOnly);
    attachmentsListView->setAcceptDrops(true);
    QPalette listColors = attachmentsListView->palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        listColors.setColor(QPalette::Inactive, role, listColors.color(QPalette::Active, role));
    attachmentsListView->setPalette(listColors);
    recordingsListView = new QListWidget(owner);
    recordingsListView->setObjectName(QStringLiteral("cxListView2"));
    PrepareRecordingsList(recordingsListView);
    attachmentNameEdit = new QLineEdit(owner);
    attachmentNameEdit->setObjectName(QStringLiteral("cxTextEdit1"));
    attachmentDescriptionMemo = new QPlainTextEdit(owner);
    attachmentDescriptionMemo->setObjectName(QStringLiteral("cxMemo1"));
    attachmentDetailsPaintBox = new QWidget(owner);
    attachmentDetailsPaintBox->setObjectName(QStringLiteral("PaintBox5"));
    recordingNameEdit = new QLineEdit(owner);
    recordingNameEdit->setObjectName(QStringLiteral("cxTextEdit2"));
    recordingDescriptionMemo = new QPlainTextEdit(owner);
    recordingDescriptionMemo->setObjectName(QStringLiteral("cxMemo2"));
    recordingDetailsLabel = new QLabel(owner);
    recordingDetailsLabel->setObjectName(QStringLiteral("cxLabel5"));
    AutoSaveTimer.setObjectName(QStringLiteral("AutoSaveTimer"));
    // With the editor as context object the connection ends when the editor is deleted, even if a
    // window deletes it before this view goes.
    QObject::connect(&AutoSaveTimer, &QTimer::timeout, entryEditor, [this] { AutoSaveTimerTimer(); });
    // The object names must be set by now, because RegisterControl() uses them as keys.
    for (QWidget *control :
         {static_cast<QWidget *>(entryEditor), static_cast<QWidget *>(modifiedLabel), entryInfoButton,
          static_cast<QWidget *>(attachmentsListView), static_cast<QWidget *>(recordingsListView),
          static_cast<QWidget *>(attachmentNameEdit), static_cast<QWidget *>(attachmentDescriptionMemo),
          static_cast<QWidget *>(recordingNameEdit), static_cast<QWidget *>(recordingDescriptionMemo)})
        RegisterControl(control);
    accessComboBox->setObjectName(QStringLiteral("cxComboBox4"));
    accessComboBox->addItems({QStringLiteral("Private"), QStringLiteral("Public"), QStringLiteral("Selected Users")});
    RegisterControl(accessComboBox);
    RegisterControl(dxTreeDiary);
    dxTreeDiary->Model()->ImageProvider = [this](int index) { return TreeImage(index); };
    QObject::connect(dxTreeDiary, &TDiaryTree::focusedNodeChanged, dxTreeDiary,
                     [this] { dxTreeDiaryFocusedNodeChanged(); });
    QObject::connect(&calendarStorage, &TSchedulerStorage::changed, dxTreeDiary, [this] { RefreshCalendar(); });
    // The context of these connections is the list, not this view, so the handles are kept for the
    // destructor to cut them.
    m_listConnections = {QObject::connect(attachmentsListView, &QListWidget::currentItemChanged, attachmentsListView,
                                          [this] { attachmentSelected(attachmentsListView, false); }),
                         QObject::connect(recordingsListView, &QListWidget::currentItemChanged, recordingsListView,
                                          [this] { attachmentSelected(recordingsListView, true); })};
}

void TDiaryView::attachmentSelected(QListWidget *list, bool isRecording)
{
    if (!DatabasesDM)
        return;
    const qint64 id = SelectedAttachmentId(list);
    // Without a diary there is nothing to show but empty details.
    const bool connected = DatabasesDM->connection.diary.isConnected();
    // No selection (id 0) and a closed diary both pass an empty string; an id of 12 is passed as
    // "12".
    ShowAttachmentDetails(DatabasesDM->connection.readTransaction,
                          id != 0 && connected ? QString::number(id) : QString(), isRecording);
}

// Widgets still parented to m_entryControls need no delete here: they go with it when the members
// are destroyed. The tree and the access box start without a parent, so they are checked one by
// one.
TDiaryView::~TDiaryView()
{
    // The window may delete the lists after this part of it is gone.
    for (const QMetaObject::Connection &connection : m_listConnections)
        QObject::disconnect(connection);
    // Widgets placed in a window belong to it; the others are ours.
    for (QWidget *widget : {static_cast<QWidget *>(dxTreeDiary), static_cast<QWidget *>(accessComboBox)})
        if (!widget->parent())
            delete widget;
    // If another view has taken over the pointer in the meantime, it is left alone.
    if (DiaryView == this)
        DiaryView = nullptr;
}

void TDiaryView::createCommands()
{
    for (const CommandDef &def : Commands) {
        // The actions are children of m_commands and live exactly as long as it does, even when a
        // window shows them.
        auto *action = new QAction(QString::fromUtf8(def.caption), m_commands.get());
        action->setObjectName(QLatin1String(def.name));
        action->setCheckable(def.checkable);
        m_commandByName.insert(action->objectName(), action);
    }
    // Save is enabled only while the open entry has unsaved changes.
    SetSaveEnabled(false);
    // The sort buttons form groups: one field, one direction.
    Command(QStringLiteral("dxBarButtonFDate"))->setChecked(true);
    Command(QStringLiteral("dxBarButtonFAscending"))->setChecked(true);
}

// Both buttons stand for the same command and must change together. Command() gives null for an
// unknown name and the result is used unchecked, so neither name may leave the Commands table.
void TDiaryView::SetSaveEnabled(bool enabled)
{
    Command(QStringLiteral("dxBarButtonSave"))->setEnabled(enabled);
    Command(QStringLiteral("dxBarLargeButtonSave"))->setEnabled(enabled);
}

void TDiaryView::dxBarButtonSaveClick()
{
    SaveCurrentEntry(QString(), false, true);
}

void TDiaryView::entryEditorChanged()
{
    if (entryEditor->hasSearchMarks())
        entryEditor->clearSearchMarks();
    // Save follows the modified flag both ways: a change that leaves the editor unmodified, such
    // as an undo back to the saved text, disables it again.
    SetSaveEnabled(entryEditor->isModified());
    if (entryEditor->isModified())
        ArmAutoSave();
}

// Starts the autosave countdown unless it already runs. A running timer is not restarted, so
// steady typing cannot keep putting the save off. The order of the tests matters: DatabasesDM is
// checked before its rights are read, and OptionsHeld() before Options().
void TDiaryView::ArmAutoSave()
{
    if (!DatabasesDM || !DatabasesDM->rights.CanChangeData || !settings::OptionsHeld() || !settings::Options().autoSave
        || AutoSaveTimer.isActive())
        return;
    // Minutes to milliseconds: 5 minutes give 5 * 60 * 1000 = 300000. A changed option takes
    // effect the next time the timer is armed.
    AutoSaveTimer.setInterval(settings::Options().autoSaveMinutes * 60 * 1000);
    AutoSaveTimer.start();
}

void TDiaryView::AutoSaveTimerTimer()
{
    // A tick with nothing to save stops the timer; the next modifying edit arms it again through
    // ArmAutoSave().
    if (!EntryHasUnsavedChanges()) {
        AutoSaveTimer.stop();
        return;
    }
    SaveCurrentEntry(QString(), false, false);
}

// Returns the Windows dialog codes: 6 for Yes and 7 for No. Whatever else the box answers gives 2,
// so it counts as Cancel.
int TDiaryView::AskSaveConfirmation()
{
    const vcl::MsgResult answer = vcl::MessageBox::show(QStringLiteral("Do you want to save changes?"),
                                                        vcl::MsgIcon::Question, vcl::MsgButtons::YesNoCancel);
    return answer == vcl::MsgResult::Yes ? 6 : answer == vcl::MsgResult::No ? 7 : 2;
}

// Returns false when the entry is not to be saved. createNew is written in every case, and is true
// only when the user chose a new record; a true result with createNew false means saving without
// making one.
bool TDiaryView::AskEditConflict(bool &createNew)
{
    const NetworkConflictChoice choice = AskNetworkConflict();
    createNew = choice == NetworkConflictChoice::NewRecord;
    return choice != NetworkConflictChoice::NotSaved;
}

// Null when no command has this name.
QAction *TDiaryView::Command(const QString &name) const
{
    return m_commandByName.value(name);
}

// The name is read once, so a control renamed later is still found only under its old name.
void TDiaryView::RegisterControl(QWidget *control)
{
    m_controls.insert(control->objectName(), control);
}

// Commands are searched before widgets, so a command hides a widget of the same name. Null when
// neither is found.
QObject *TDiaryView::FindControl(const QString &name) const
{
    if (QAction *action = Command(name))
        return action;
    return m_controls.value(name).data();
}

void TDiaryView::SetDataReadOnly(bool readOnly)
{
    m_dataReadOnly = readOnly;
    dxTreeDiary->SetReadOnly(readOnly);
    // The map yields plain QWidget pointers, so the state is set by property name. QListWidget
    // declares no such property; there Qt keeps it as a dynamic one that other code can read back.
    for (const char *name : {"cxRichViewEdit1", "cxListView2"})
        if (QWidget *control = m_controls.value(QLatin1String(name)).data())
            control->setProperty("readOnly", readOnly);
}

void TDiaryView::LoadDiaryTree(const QString &nodeId)
{
    ::LoadDiaryTree(nodeId, QStringLiteral("0"));
}

// The leading :: picks the free function; without it this method would call itself without end.
void TDiaryView::ReloadDiaryTree()
{
    ::ReloadDiaryTree();
}

void TDiaryView::SetFilterByCategoryDown(bool down)
{
    // setChecked() emits toggled() but not triggered(), so a handler of user clicks does not run
    // from here.
    Command(QStringLiteral("dxBarButtonFilterByCategory"))->setChecked(down);
}

// Compares two captions by UTF-16 code units, ignoring case for a to z. Only the sign of the
// result counts: "a" against "C" gives 65 - 67 = -2. When one caption begins the other, the
// shorter comes first, so "Plan" against "plans" gives -1.
int CompareCaptions(const QString &caption1, const QString &caption2)
{
    // Folds a to z only: "é" and "É" stay different, and the result does not depend on the user's
    // locale.
    const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; };
    const qsizetype n = std::min(caption1.size(), caption2.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int a = fold(caption1.at(i).unicode());
        const int b = fold(caption2.at(i).unicode());
        if (a != b)
            return a - b;
    }
    return caption1.size() < caption2.size() ? -1 : caption1.size() > caption2.size() ? 1 : 0;
}

// Orders two siblings: negative when node1 comes first, 0 when they rank equal. Folders precede
// entries in every sort, and Descending reverses the order only within a kind, never the two
// groups. If several fields are set, Title wins over Date and Date over Manual.
int CompareDiaryNodes(const TDiaryTreeNode *node1, const TDiaryTreeNode *node2, const DiarySortOrder &order)
{
    if (!node1 || !node2)
        return 0;
    const TTreeRec &a = node1->Data;
    const TTreeRec &b = node2->Data;
    if (a.Kind == 0 && b.Kind == 0) {
        // "Deleted Items" goes after every other folder, whatever the sort.
        if (a.ID < 0 || b.ID < 0)
            return a.ID < 0 ? 1 : -1;
        if (order.Title) {
            const int c = CompareCaptions(node1->Caption, node2->Caption);
            return order.Descending ? -c : c;
        }
        // Under the date sort folders go by caption from A to Z, even when Descending is set; only
        // entries are compared by date.
        if (order.Date)
            return CompareCaptions(node1->Caption, node2->Caption);
        // The manual order ignores Descending. The numbers are compared, not subtracted, because a
        // qint64 difference may not fit into the int result.
        if (order.Manual)
            return a.SortNo < b.SortNo ? -1 : a.SortNo > b.SortNo ? 1 : 0;
        return 0;
    }
    if (a.Kind == 0 && b.Kind == 1)
        return -1;
    if (a.Kind == 1 && b.Kind == 0)
        return 1;
    // A pair with a kind other than 0 and 1 ranks equal.
    if (a.Kind != 1 || b.Kind != 1)
        return 0;
    if (order.Title) {
        const int c = CompareCaptions(node1->Caption, node2->Caption);
        return order.Descending ? -c : c;
    }
    if (order.Date) {
        // An entry of 5 May against one of 3 May gives 1, so the older comes first; Descending
        // turns it into -1 and puts the newer first.
        const int c = a.Date > b.Date ? 1 : a.Date < b.Date ? -1 : 0;
        return order.Descending ? -c : c;
    }
    if (order.Manual)
        return a.SortNo < b.SortNo ? -1 : a.SortNo > b.SortNo ? 1 : 0;
    return 0;
}

DiarySortOrder TDiaryView::sortOrder() const
{
    const auto down = [this](const char *name) { return Command(QLatin1String(name))->isChecked(); };
    // The values fill DiarySortOrder by position, so they must stay in the order of its fields.
    // The Ascending button is not read: ascending is simply Descending unchecked.
    return {down("dxBarButtonFTitle"), down("dxBarButtonFDate"), down("dxBarButtonFManual"),
            down("dxBarButtonFDescending")};
}

int TDiaryView::CompareDiaryNodes(const TDiaryTreeNode *node1, const TDiaryTreeNode *node2) const
{
    return ::CompareDiaryNodes(node1, node2, sortOrder());
}

// The button states are read once and captured by value, so the order cannot change in the middle
// of a sort and the function stays usable after this view is gone.
std::function<bool(const TDiaryTreeNode *, const TDiaryTreeNode *)> TDiaryView::DiaryNodeOrder() const
{
    return [order = sortOrder()](const TDiaryTreeNode *a, const TDiaryTreeNode *b) {
        return ::CompareDiaryNodes(a, b, order) < 0;
    };
}

void TDiaryView::SortDiaryTree()
{
    dxTreeDiary->SortChildren(nullptr, true, DiaryNodeOrder());
}

namespace {

// Copies a node and everything below it, depth first, into values that do not point back to the
// tree. Children are sorted through a list of pointers, so the copy follows the given order while
// the tree keeps its own.
TEntryLinkNode copyNodeBranch(const TDiaryTreeNode *source,
                              const std::function<bool(const TDiaryTreeNode *, const TDiaryTreeNode *)> &less)
{
    TEntryLinkNode copy;
    copy.Caption = source->Caption;
    copy.ImageIndex = source->ImageIndex;
    copy.ID = source->Data.ID;
    copy.Kind = source->Data.Kind;
    if (source->Data.Picture)
        copy.Picture = *source->Data.Picture;
    std::vector<const TDiaryTreeNode *> children;
    children.reserve(size_t(source->Count()));
    for (int i = 0; i < source->Count(); ++i)
        children.push_back(source->Item(i));
    // Stable, so children that rank equal keep the order they have in the tree.
    std::stable_sort(children.begin(), children.end(), less);
    copy.Children.reserve(children.size());
    for (const TDiaryTreeNode *child : children)
        copy.Children.push_back(copyNodeBranch(child, less));
    return copy;
}

} // namespace

std::optional<TEntryLinkNode> TDiaryView::CopyDiaryTree() const
{
    const TDiaryTreeNode *root = dxTreeDiary->Root();
    if (!root)
        return std::nullopt;
    return copyNodeBranch(root, DiaryNodeOrder());
}

QIcon TDiaryView::TreeImage(int) const
{
    return {};
}

void TDiaryView::dxTreeDiaryFocusedNodeChanged()
{
    if (dxTreeDiary->Tag == 1)
        return;
    TDiaryTreeNode *folder = GetCurrentFolderNode();
    if (!folder)
        return;
    // The calendar filter is set again only when the folder really changes, not on each step
    // between entries of one folder.
    if (CurrentDiaryID != folder->Data.ID) {
        CurrentDiaryID = folder->Data.ID;
        calendarStorage.SetOwnerFilter(CurrentDiaryID);
    }
    // Moving from one entry to another in folder 5 saves nothing; entering folder 5 from another
    // folder, or focusing its own node, does.
    if (m_lastFolderId != folder->Data.ID || dxTreeDiary->FocusedNode() == folder) {
        m_lastFolderId = folder->Data.ID;
        SaveSelectedNode();
    }
    // Reached for every focus move with a current folder, because the entry's neighbours may
    // differ even when the folder does not.
    UpdateNavigationButtons();
}

void TDiaryView::calendarSelectionChanged(const QDate &date)
{
    SelectedDate = date;
    UpdateNavigationButtons();
}
