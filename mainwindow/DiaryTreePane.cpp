/*
 * Links the diary tree to the entry editor, the calendar and the record commands. SetUpDiaryTree()
 * installs the callbacks and fills the sort and move part of the menu. Before the focus moves,
 * dxTreeDiaryCanFocusNode() saves the open entry; afterwards dxTreeDiaryFocusedNodeChanged() loads
 * the new one and updates the current folder, calendar and buttons. A drag keeps its target in
 * DropTargetNode, which the hover timer expands and the drop uses, so it must be cleared whenever
 * its node goes away.
 */
#include "mainwindow/MainForm.h"

#include "editor/CommandPictures.h"
#include "mainwindow/NavigationPanel.h"
#include "platform/widgets/DrawGrid.h"
#include "database/Databases.h"
#include "records/CopyRecords.h"
#include "records/MoveRecords.h"
#include "records/Navigation.h"
#include "records/OpenEntry.h"
#include "records/TreeLoading.h"
#include "shell/Helpers.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace {

// The two groups of sort buttons. The menu lists them in this order, and dxBarButtonFTitleClick()
// switches buttons off only within a group.
const char *const SortFieldButtons[] = {"dxBarButtonFTitle", "dxBarButtonFDate", "dxBarButtonFManual"};
const char *const SortDirectionButtons[] = {"dxBarButtonFAscending", "dxBarButtonFDescending"};

// A node counts as being inside itself. A null node gives false, so callers need no test of their
// own.
bool isInside(const TDiaryTreeNode *node, const TDiaryTreeNode *ancestor)
{
    for (; node; node = node->Parent())
        if (node == ancestor)
            return true;
    return false;
}

} // namespace

void TMainFrm::SetUpDiaryTree(QMenu *records)
{
    TDiaryTree *tree = dxTreeDiary;
    ExpandNodeTimer = new QTimer(this);
    ExpandNodeTimer->setObjectName(QStringLiteral("ExpandNodeTimer"));
    // Half a second over a closed node expands it during a drag.
    ExpandNodeTimer->setInterval(500);
    connect(ExpandNodeTimer, &QTimer::timeout, this, &TMainFrm::ExpandNodeTimerTimer);

    // dxTreeDiaryFocusedNodeChanged() reads an empty CanFocusNode as a sign that the tree is being
    // refreshed, so this callback is a state as well as a hook.
    tree->CanFocusNode = [this](TDiaryTreeNode *node) { return dxTreeDiaryCanFocusNode(node); };
    tree->Collapsing = [this](TDiaryTreeNode *node) { return dxTreeDiaryCollapsing(node); };
    tree->MouseDown
        = [this](TDiaryTreeNode *node, Qt::MouseButton button) { return dxTreeDiaryMouseDown(node, button); };
    tree->DragOver
        = [this](QObject *source, TDiaryTreeNode *node, bool ctrl) { return dxTreeDiaryDragOver(source, node, ctrl); };
    tree->DragDrop = [this](QObject *source, bool ctrl) { dxTreeDiaryDragDrop(source, ctrl); };
    tree->EndDrag = [this] { dxTreeDiaryEndDrag(); };
    tree->Model()->CaptionEdited
        = [this](TDiaryTreeNode *node, QString &caption) { return dxTreeDiaryEdited(node, caption); };
    connect(tree, &TDiaryTree::nodeSelectionChanged, this, &TMainFrm::dxTreeDiarySelectionChanged);
    connect(tree, &TDiaryTree::nodeExpanding, this, &TMainFrm::dxTreeDiaryExpanding);
    connect(tree, &TDiaryTree::nodeCollapsed, this, &TMainFrm::dxTreeDiaryCollapsed);
    connect(tree, &TDiaryTree::nodeDeleting, this, &TMainFrm::dxTreeDiaryDeletion);
    // Clearing the tree removes its nodes, and the pointer must not outlive them.
    connect(tree, &TDiaryTree::cleared, this, [this] { DropTargetNode = nullptr; });

    records->addSeparator();
    QMenu *sort = records->addMenu(QStringLiteral("&Sort By"));
    sort->setObjectName(QStringLiteral("dxBarSubItemSort"));
    for (const char *name : SortFieldButtons)
        sort->addAction(Command(QLatin1String(name)));
    sort->addSeparator();
    for (const char *name : SortDirectionButtons)
        sort->addAction(Command(QLatin1String(name)));
    // One handler serves all sort buttons and tells them apart by object name, which therefore has
    // to equal the command's name.
    for (QAction *action : sort->actions())
        if (!action->isSeparator())
            connect(action, &QAction::triggered, this,
                    [this, action] { dxBarButtonFTitleClick(action->objectName()); });
    QAction *up = Command(QStringLiteral("dxBarButtonFMoveUp"));
    QAction *down = Command(QStringLiteral("dxBarButtonFMoveDown"));
    up->setText(QStringLiteral("&Move Up"));
    down->setText(QStringLiteral("M&ove Down"));
    records->addAction(up);
    records->addAction(down);
    connect(up, &QAction::triggered, this, &TMainFrm::dxBarButtonFMoveUpClick);
    connect(down, &QAction::triggered, this, &TMainFrm::dxBarButtonFMoveDownClick);
}

void TMainFrm::dxTreeDiaryFocusedNodeChanged()
{
    TDiaryTree &tree = *dxTreeDiary;
    TDiaryTreeNode *focused = tree.FocusedNode();
    // A Tag of 1 switches this handler off, so the focus can move without loading anything.
    if (tree.Tag == 1 || !focused)
        return;
    const bool server = DatabasesDM && DatabasesDM->IsServerConnection;
    const bool refreshMode = !tree.CanFocusNode;
    // Playback goes on only during a refresh of a server diary; in the other cases it stops.
    if (!refreshMode || !server)
        StopMultimedia();

    // An entry belongs to its parent folder, a folder stands for itself.
    TDiaryTreeNode *folder = focused->IsFolder() ? focused : focused->Parent();
    bool folderChanged = false;
    if (folder && folder->Data.ID != CurrentDiaryID) {
        CurrentDiaryID = folder->Data.ID;
        // The filter has to be in place before the refresh, or the calendar would be filled for
        // the previous folder.
        calendarStorage.SetOwnerFilter(CurrentDiaryID);
        calendarStorage.FullRefresh();
        folderChanged = true;
    }

    const bool unsaved = EntryHasUnsavedChanges();
    const QString id = QString::number(focused->Data.ID);
    if (focused->IsEntry()) {
        // On a local diary an entry is loaded when its ID differs from the open one. On a server,
        // unsaved changes block loading altogether, and the entry already open is read again only
        // if someone else changed it.
        if (!server) {
            if (id != CurrentEntryID)
                LoadEntry(id, {});
        } else if (!unsaved) {
            if (id == CurrentEntryID && !CurrentEntryID.isEmpty()) {
                if (RecordModifiedElsewhere())
                    LoadEntry(id, {});
            } else {
                LoadEntry(id, {});
            }
        }
    } else if (!server || !unsaved) {
        // With a folder focused, an entry of the selected day is opened if the day has one;
        // otherwise an empty ID with that date opens a blank page.
        TDiaryTreeNode *entry = DayHasEntries() ? FindEntryNodeByDate(SelectedDate) : nullptr;
        if (entry)
            LoadEntry(QString::number(entry->Data.ID), {});
        else
            LoadEntry(QString(), SelectedDate);
    }

    if (folderChanged || focused->IsFolder()) {
        const TDiaryTreeNode *current = GetCurrentFolderNode();
        QString caption = current ? current->Caption : QString();
        if (caption.isEmpty())
            caption = DiaryCaption;
        if (NavigationPanel)
            NavigationPanel->ShowCaption(caption);
        SaveSelectedNode();
    }
    // Loading may have changed the entry's date, so the calendar follows the entry here and not
    // the other way round.
    if (SelectedDate != EntryDate.date())
        SetCalendarDate(EntryDate.date());
    UpdateNavigationButtons();
    if (UpdateClipboardCommandsHook)
        UpdateClipboardCommandsHook();
    calendarStorage.FullRefresh();
}

// Returning false keeps the focus where it is. That happens when there are unsaved changes and
// saving them does not succeed; playback has stopped by then in either case.
bool TMainFrm::dxTreeDiaryCanFocusNode(TDiaryTreeNode *)
{
    StopMultimedia();
    return !EntryHasUnsavedChanges() || SaveCurrentEntry(QString(), true, true);
}

bool TMainFrm::dxTreeDiaryCollapsing(TDiaryTreeNode *node)
{
    // The node with index 0, the first of the tree, can't be collapsed.
    return dxTreeDiary->AbsoluteIndex(node) != 0;
}

void TMainFrm::dxTreeDiaryCollapsed(TDiaryTreeNode *node)
{
    if (ClearFolderExpandedHook)
        ClearFolderExpandedHook(dxTreeDiary, node);
}

void TMainFrm::dxTreeDiaryExpanding(TDiaryTreeNode *node)
{
    if (SetFolderExpandedHook)
        SetFolderExpandedHook(dxTreeDiary, node);
}

void TMainFrm::dxTreeDiaryDeletion(TDiaryTreeNode *node)
{
    // Deleting a folder takes its branch along, so the target is dropped when it is the node
    // itself or lies anywhere below it.
    if (isInside(DropTargetNode, node))
        DropTargetNode = nullptr;
}

QIcon TMainFrm::TreeImage(int imageIndex) const
{
    return pictures::TreePicture(imageIndex);
}

bool TMainFrm::dxTreeDiaryEdited(TDiaryTreeNode *node, QString &caption)
{
    // The root and "Deleted Items" never reach here: the tree refuses to
    // edit their captions.
    if (RenameRecordHook)
        RenameRecordHook(dxTreeDiary, node, caption);
    return true;
}

// Decides after each change whether several nodes may be selected. Fewer than two leave it
// allowed; otherwise all must be entries of one folder. Two entries of folder 5 pass, but one from
// folder 5 and one from folder 8 switch it off.
void TMainFrm::dxTreeDiarySelectionChanged()
{
    TDiaryTree &tree = *dxTreeDiary;
    const QList<TDiaryTreeNode *> selected = tree.SelectedNodes(); // the last selected first
    bool multi = true;
    if (selected.size() >= 2) {
        const TDiaryTreeNode *primary = tree.FocusedNode();
        // The list runs backwards, so last() is the node selected first.
        const TDiaryTreeNode *firstSelected = selected.last();
        const TDiaryTreeNode *lastSelected = selected.first();
        if (primary && primary->IsFolder())
            multi = false;
        else if (firstSelected->IsFolder() || lastSelected->IsFolder()
                 || firstSelected->Parent() != lastSelected->Parent())
            multi = false;
        else
            multi = std::all_of(selected.cbegin(), selected.cend(), [firstSelected](const TDiaryTreeNode *n) {
                return n->IsEntry() && n->Parent() == firstSelected->Parent();
            });
    }
    tree.SetMultiSelect(multi);
}

bool TMainFrm::dxTreeDiaryMouseDown(TDiaryTreeNode *node, Qt::MouseButton button)
{
    // A right click on another node selects it. On the focused node nothing changes, so a
    // selection of several entries is kept.
    if (button != Qt::RightButton || !node || node == dxTreeDiary->FocusedNode())
        return false;
    dxTreeDiary->SelectOnly(node);
    return true;
}

bool TMainFrm::dxTreeDiaryDragOver(QObject *source, TDiaryTreeNode *node, bool ctrl)
{
    if (!DatabasesDM || !DatabasesDM->rights.CanChangeData || source != dxTreeDiary)
        return false;
    const TDiaryTreeNode *focused = dxTreeDiary->FocusedNode();
    // A folder can be moved but not copied.
    const bool accepted = (focused && focused->IsEntry()) || !ctrl;
    // Acts only when the pointer reaches a different node. Stopping the timer first gives each
    // node its own full delay.
    if (accepted && node && node != DropTargetNode) {
        if (ExpandNodeTimer->isActive())
            ExpandNodeTimer->stop();
        DropTargetNode = node;
        if (!dxTreeDiary->IsExpanded(node) && node->HasChildren() && !ExpandNodeTimer->isActive()) {
            ExpandNodeTimerTag = 1;
            ExpandNodeTimer->start();
        }
    }
    return accepted;
}

void TMainFrm::dxTreeDiaryDragDrop(QObject *source, bool ctrl)
{
    if (!DatabasesDM || (DatabasesDM->IsServerConnection && !DatabasesDM->rights.CanChangeData))
        return;
    TDiaryTree &tree = *dxTreeDiary;
    const QList<TDiaryTreeNode *> selected = tree.SelectedNodes();
    if (selected.isEmpty() || !DropTargetNode || source != dxTreeDiary)
        return;
    // The node selected first decides: for an entry the whole selection is copied or moved, for a
    // folder just the focused node is moved.
    if (selected.last()->IsEntry()) {
        if (ctrl)
            CopyTreeNodes(selected, DropTargetNode);
        else
            MoveTreeNodes(selected, DropTargetNode);
        // The focused node may now have another parent, so the current folder and the calendar are
        // worked out again.
        if (tree.FocusedNode())
            dxTreeDiaryFocusedNodeChanged();
        else if (!tree.SelectedNodes().isEmpty())
            tree.SelectOnly(tree.SelectedNodes().last());
    } else if (TDiaryTreeNode *focused = tree.FocusedNode()) {
        MoveTreeNodes({focused}, DropTargetNode);
        if (tree.FocusedNode())
            dxTreeDiaryFocusedNodeChanged();
    }
}

void TMainFrm::dxTreeDiaryEndDrag()
{
    // Without this a pending tick would expand a node after the drag is over.
    if (ExpandNodeTimer->isActive())
        ExpandNodeTimer->stop();
}

void TMainFrm::ExpandNodeTimerTimer()
{
    // Tested again because the target may have been deleted or expanded during the delay.
    if (DropTargetNode && !dxTreeDiary->IsExpanded(DropTargetNode) && DropTargetNode->HasChildren()) {
        dxTreeDiary->Expand(DropTargetNode);
        if (ExpandNodeTimerTag == 1)
            dxTreeDiary->viewport()->update();
    }
    // The timer repeats by default; stopping it here makes each start good for one tick.
    ExpandNodeTimer->stop();
}

void TMainFrm::dxBarButtonFTitleClick(const QString &buttonName)
{
    // Each group keeps exactly one button down.
    for (const auto &group : {QList<const char *>(std::begin(SortFieldButtons), std::end(SortFieldButtons)),
                              QList<const char *>(std::begin(SortDirectionButtons), std::end(SortDirectionButtons))}) {
        // A group without the clicked button is left alone. For "dxBarButtonFDate" the date is
        // checked, title and manual are unchecked, and the direction stays. setChecked() does not
        // emit triggered(), so this handler is not entered again.
        if (!std::any_of(group.cbegin(), group.cend(),
                         [&](const char *name) { return buttonName == QLatin1String(name); }))
            continue;
        for (const char *name : group)
            Command(QLatin1String(name))->setChecked(buttonName == QLatin1String(name));
    }
    // Sorting comes first, so the navigation buttons are updated for the new order.
    SortDiaryTree();
    UpdateNavigationButtons();
}

void TMainFrm::dxBarButtonFMoveUpClick()
{
    MoveRecordUpDown(true);
}

void TMainFrm::dxBarButtonFMoveDownClick()
{
    MoveRecordUpDown(false);
}
