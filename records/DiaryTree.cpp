/*
 * Keeps the diary's nodes in a tree of owning pointers and shows them through a QTreeView. Each
 * node stores the list that holds it and its index there, so every change to a list has to
 * renumber it and tell the model. Between BeginUpdate and EndUpdate these notices are left out and
 * one model reset covers all changes. A node's m_expanded flag records the open state, and
 * m_syncing marks view calls whose signals must not be taken for the user's. Focus changes can be
 * refused through CanFocusNode unless Tag is set, and drags and drops are handed to callbacks.
 */
#include "records/DiaryTree.h"

#include "shell/Drawing.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QSet>
#include <QTimer>

#include <algorithm>

TDiaryTree::TDiaryTree(QWidget *parent)
    : QTreeView(parent)
    , m_model(new TDiaryTreeModel(this))
{
    setObjectName(QStringLiteral("dxTreeDiary"));
    // Has to come before the connections to selectionModel() below: setModel installs a new
    // selection model, and connections to an earlier one would not hear its signals.
    setModel(m_model);
    setItemDelegate(new NodePictureDelegate(this));
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setIconSize(QSize(20, 20));
    // The root, the only top-level node, has no expand button.
    setRootIsDecorated(false);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) { onCurrentChanged(current, previous); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { onSelectionChanged(); });
    // Qt sends this signal once the branch is open, so nodeExpanding reaches its receivers after
    // the fact. It also follows a call of Expand(), which does not set m_syncing.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (TDiaryTreeNode *node = m_model->nodeAt(index); node && !m_syncing) {
            node->m_expanded = true;
            Q_EMIT nodeExpanding(node);
        }
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (TDiaryTreeNode *node = m_model->nodeAt(index); node && !m_syncing) {
            // The view has already closed the branch when Collapsing is asked, so a refusal opens
            // it again. m_syncing keeps that reopening from being announced as nodeExpanding.
            if (Collapsing && !Collapsing(node)) {
                node->m_expanded = true;
                m_syncing = true;
                QTreeView::expand(index);
                m_syncing = false;
                return;
            }
            node->m_expanded = false;
            Q_EMIT nodeCollapsed(node);
        }
    });
}

TDiaryTree::~TDiaryTree() = default;

void TDiaryTree::BeginUpdate()
{
    // Calls are not counted: a second BeginUpdate does nothing, and the first EndUpdate ends the
    // whole block.
    if (m_model->m_updating)
        return;
    m_model->beginResetModel();
    m_model->m_updating = true;
    // The reset drops the view's selection, so the remembered order goes too and holds no pointers
    // to nodes that may be deleted during the update.
    m_selectionOrder.clear();
}

void TDiaryTree::EndUpdate()
{
    if (!m_model->m_updating)
        return;
    m_model->m_updating = false;
    m_model->endResetModel();
    // After a reset the view shows all branches closed. The stored flags are applied again without
    // sending nodeExpanding for each.
    m_syncing = true;
    for (const auto &top : m_model->m_top)
        applyExpanded(top.get());
    m_syncing = false;
}

void TDiaryTree::applyExpanded(TDiaryTreeNode *node)
{
    if (!node->HasChildren())
        return;
    if (node->m_expanded)
        QTreeView::expand(m_model->indexOf(node));
    // Children are visited even below a closed node, so a branch opened later shows its inner
    // branches as they were.
    for (const auto &child : node->m_children)
        applyExpanded(child.get());
}

void TDiaryTree::Clear()
{
    // Inside a caller's update no second one is begun or ended, as an EndUpdate here would close
    // the caller's block too early.
    const bool wasUpdating = IsUpdating();
    if (!wasUpdating)
        BeginUpdate();
    // Sent while the nodes still exist, so receivers can let go of their pointers before the next
    // line frees them.
    Q_EMIT cleared();
    m_model->m_top.clear();
    m_selectionOrder.clear();
    if (!wasUpdating)
        EndUpdate();
}

TDiaryTreeNode *TDiaryTree::Root() const
{
    return m_model->m_top.empty() ? nullptr : m_model->m_top.front().get();
}

// Appends a node, at the top level when parent is null. The returned pointer stays valid through
// sorting and moving, until the node is deleted or the tree cleared, because the lists hold
// pointers and the node itself stays in place.
TDiaryTreeNode *TDiaryTree::AddChild(TDiaryTreeNode *parent, const QString &caption)
{
    auto &list = parent ? parent->m_children : m_model->m_top;
    const int row = int(list.size());
    // The model must announce the row before the list grows, and close the announcement after it.
    if (!IsUpdating())
        m_model->beginInsertRows(m_model->indexOf(parent), row, row);
    auto node = std::make_unique<TDiaryTreeNode>();
    node->Caption = caption;
    node->m_parent = parent;
    node->m_siblings = &list;
    node->m_index = row;
    TDiaryTreeNode *raw = node.get();
    list.push_back(std::move(node));
    if (!IsUpdating())
        m_model->endInsertRows();
    return raw;
}

void TDiaryTree::DeleteNode(TDiaryTreeNode *node)
{
    if (!node)
        return;
    // Sent for this node alone, not for those below it, and while the whole branch is still
    // intact.
    Q_EMIT nodeDeleting(node);
    auto &list = *node->m_siblings;
    const int row = node->m_index;
    // The node and everything below it leave the selection.
    m_selectionOrder.removeIf([node](TDiaryTreeNode *selected) {
        for (const TDiaryTreeNode *n = selected; n; n = n->Parent())
            if (n == node)
                return true;
        return false;
    });
    if (!IsUpdating())
        m_model->beginRemoveRows(m_model->indexOf(node->m_parent), row, row);
    // Frees the node and, through its child lists, everything below it; the pointer passed in is
    // dead from here on.
    list.erase(list.begin() + row);
    renumber(list);
    if (!IsUpdating())
        m_model->endRemoveRows();
}

// Hangs a node with its branch at the end of another parent's list. A node already there counts as
// success and keeps its place; null, or a target that is the node itself or lies below it, gives
// false.
bool TDiaryTree::MoveNode(TDiaryTreeNode *node, TDiaryTreeNode *parent)
{
    if (!node)
        return false;
    for (const TDiaryTreeNode *p = parent; p; p = p->Parent())
        if (p == node)
            return false;
    if (node->m_parent == parent)
        return true;
    auto &from = *node->m_siblings;
    auto &to = parent ? parent->m_children : m_model->m_top;
    const int row = node->m_index;
    const bool notify = !IsUpdating();
    // The row numbers describe both lists before the move. The two checks above exclude the moves
    // that beginMoveRows would reject.
    if (notify)
        m_model->beginMoveRows(m_model->indexOf(node->m_parent), row, row, m_model->indexOf(parent), int(to.size()));
    std::unique_ptr<TDiaryTreeNode> owned = std::move(from[size_t(row)]);
    from.erase(from.begin() + row);
    renumber(from);
    owned->m_parent = parent;
    owned->m_siblings = &to;
    owned->m_index = int(to.size());
    to.push_back(std::move(owned));
    if (notify)
        m_model->endMoveRows();
    return true;
}

// Moves many nodes as one layout change, appending them in the order given. Nodes already under
// the target are skipped, as are the target itself and its ancestors. If a folder and an entry
// inside it are both given, both end up directly under the target and the entry leaves the folder.
void TDiaryTree::MoveNodes(const QList<TDiaryTreeNode *> &nodes, TDiaryTreeNode *parent)
{
    changeLayout([&] {
        auto &to = parent ? parent->m_children : m_model->m_top;
        QSet<std::vector<std::unique_ptr<TDiaryTreeNode>> *> sources;
        QSet<const TDiaryTreeNode *> taken;
        for (TDiaryTreeNode *node : nodes) {
            if (!node || node->m_parent == parent || taken.contains(node))
                continue;
            const TDiaryTreeNode *p = parent;
            while (p && p != node)
                p = p->Parent();
            if (p)
                continue;
            taken.insert(node);
            // The emptied place is closed once per list below.
            auto &from = *node->m_siblings;
            sources.insert(&from);
            // Leaves a null in the old list, so the stored indexes of the siblings still to be
            // moved remain right.
            std::unique_ptr<TDiaryTreeNode> owned = std::move(from[size_t(node->m_index)]);
            owned->m_parent = parent;
            owned->m_siblings = &to;
            owned->m_index = int(to.size());
            to.push_back(std::move(owned));
        }
        for (auto *from : std::as_const(sources)) {
            // Of rows 0 to 3 with 1 and 3 moved away, the old rows 0 and 2 remain and become 0 and
            // 1. The target list has no gaps, since its own children were skipped.
            std::erase_if(*from, [](const auto &n) { return !n; });
            renumber(*from);
        }
    });
}

void TDiaryTree::DeleteNodes(const QList<TDiaryTreeNode *> &nodes)
{
    const QSet<const TDiaryTreeNode *> given(nodes.cbegin(), nodes.cend());
    // True for a node with an ancestor in the given set. It is freed along with that ancestor and
    // must not be removed a second time.
    const auto below = [&given](const TDiaryTreeNode *node) {
        for (const TDiaryTreeNode *p = node->Parent(); p; p = p->Parent())
            if (given.contains(p))
                return true;
        return false;
    };
    // The rows to remove, by the list that holds them.
    QHash<std::vector<std::unique_ptr<TDiaryTreeNode>> *, QList<int>> rows;
    QHash<std::vector<std::unique_ptr<TDiaryTreeNode>> *, TDiaryTreeNode *> parents;
    QSet<const TDiaryTreeNode *> seen;
    for (TDiaryTreeNode *node : nodes) {
        if (!node || below(node) || seen.contains(node))
            continue;
        seen.insert(node);
        rows[node->m_siblings].append(node->m_index);
        parents.insert(node->m_siblings, node->m_parent);
        Q_EMIT nodeDeleting(node);
    }
    m_selectionOrder.removeIf([&](TDiaryTreeNode *selected) { return given.contains(selected) || below(selected); });
    const bool notify = !IsUpdating();
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        auto &list = *it.key();
        QList<int> &doomed = it.value();
        std::sort(doomed.begin(), doomed.end());
        // Worked out afresh for each list, as removals in an earlier list may have shifted the
        // parent's row. The parent itself still exists, because nodes below a given one were left
        // out.
        const QModelIndex parentIndex = notify ? m_model->indexOf(parents.value(it.key())) : QModelIndex();
        // From the last run to the first, so that the rows still to go keep
        // their numbers.
        qsizetype end = doomed.size();
        while (end > 0) {
            qsizetype start = end - 1;
            // Joins neighbouring rows into one removal: for rows 2, 3 and 5, row 5 goes first,
            // then 2 to 3 together.
            while (start > 0 && doomed.at(start - 1) == doomed.at(start) - 1)
                --start;
            const int first = doomed.at(start);
            const int last = doomed.at(end - 1);
            if (notify)
                m_model->beginRemoveRows(parentIndex, first, last);
            list.erase(list.begin() + first, list.begin() + last + 1);
            renumber(list, size_t(first));
            if (notify)
                m_model->endRemoveRows();
            end = start;
        }
    }
}

// Runs a reordering so that focus, selection and open branches stay with their nodes. The change
// may move nodes but must not delete them, since they are looked up again by pointer afterwards.
void TDiaryTree::changeLayout(const std::function<void()> &change)
{
    const bool notify = !IsUpdating();
    if (notify)
        Q_EMIT m_model->layoutAboutToBeChanged();
    // Read after layoutAboutToBeChanged, because the view and the selection model may create
    // persistent indexes in answer to that signal.
    const QModelIndexList before = notify ? m_model->persistentIndexList() : QModelIndexList();
    QList<TDiaryTreeNode *> nodesBefore;
    nodesBefore.reserve(before.size());
    // The indexes are turned into nodes now, as their row numbers no longer fit once the change
    // has run.
    for (const QModelIndex &index : before)
        nodesBefore.append(m_model->nodeAt(index));
    change();
    if (notify) {
        QModelIndexList after;
        after.reserve(nodesBefore.size());
        for (TDiaryTreeNode *n : std::as_const(nodesBefore))
            after.append(m_model->indexOf(n));
        m_model->changePersistentIndexList(before, after);
        Q_EMIT m_model->layoutChanged();
    }
}

// Restores the rule that m_index equals the position in the list. Rows before `from` must still be
// right.
void TDiaryTree::renumber(std::vector<std::unique_ptr<TDiaryTreeNode>> &list, size_t from)
{
    for (size_t i = from; i < list.size(); ++i)
        list[i]->m_index = int(i);
}

int TDiaryTree::AbsoluteCount() const
{
    return int(AllNodes().size());
}

// Lists each node before its children, closed branches included. AbsoluteCount and AbsoluteIndex
// build this list on every call, so their cost grows with the whole tree.
QList<TDiaryTreeNode *> TDiaryTree::AllNodes() const
{
    QList<TDiaryTreeNode *> nodes;
    std::function<void(const std::vector<std::unique_ptr<TDiaryTreeNode>> &)> walk
        = [&](const std::vector<std::unique_ptr<TDiaryTreeNode>> &list) {
              for (const auto &node : list) {
                  nodes.append(node.get());
                  walk(node->m_children);
              }
          };
    walk(m_model->m_top);
    return nodes;
}

// Gives -1 for a node that is not in the tree.
int TDiaryTree::AbsoluteIndex(const TDiaryTreeNode *node) const
{
    return int(AllNodes().indexOf(const_cast<TDiaryTreeNode *>(node)));
}

// During an update only the flag is set and EndUpdate opens the branch. Closed ancestors stay
// closed.
void TDiaryTree::Expand(TDiaryTreeNode *node)
{
    if (!node)
        return;
    node->m_expanded = true;
    if (!IsUpdating()) {
        QTreeView::expand(m_model->indexOf(node));
    }
}

void TDiaryTree::Collapse(TDiaryTreeNode *node)
{
    if (!node)
        return;
    node->m_expanded = false;
    // Passes through the collapsed handler, so Collapsing can refuse and the node may be open
    // again on return.
    if (!IsUpdating())
        QTreeView::collapse(m_model->indexOf(node));
}

bool TDiaryTree::IsExpanded(const TDiaryTreeNode *node) const
{
    // Answers from the flag and not from the view, so it also holds during an update and below
    // closed ancestors.
    return node && node->m_expanded;
}

void TDiaryTree::SortChildren(TDiaryTreeNode *node, bool recursive,
                              const std::function<bool(const TDiaryTreeNode *, const TDiaryTreeNode *)> &less)
{
    std::function<void(std::vector<std::unique_ptr<TDiaryTreeNode>> &, bool)> sortList
        = [&](std::vector<std::unique_ptr<TDiaryTreeNode>> &list, bool descend) {
              // Nodes that compare equal keep their present order.
              std::stable_sort(list.begin(), list.end(),
                               [&less](const auto &a, const auto &b) { return less(a.get(), b.get()); });
              renumber(list);
              if (descend)
                  for (auto &child : list)
                      sortList(child->m_children, true);
          };
    // With a null node the branches below the top nodes are sorted to the bottom whatever
    // `recursive` says, while the top nodes keep their own order.
    changeLayout([&] {
        if (node)
            sortList(node->m_children, recursive);
        else
            for (auto &top : m_model->m_top)
                sortList(top->m_children, true);
    });
}

// Caption and Data are written directly, which the model does not notice; this makes the view draw
// the row again.
void TDiaryTree::NodeChanged(TDiaryTreeNode *node)
{
    const QModelIndex index = m_model->indexOf(node);
    if (index.isValid())
        Q_EMIT m_model->dataChanged(index, index);
}

TDiaryTreeNode *TDiaryTree::FocusedNode() const
{
    return IsUpdating() ? nullptr : m_model->nodeAt(currentIndex());
}

void TDiaryTree::SelectOnly(TDiaryTreeNode *node)
{
    // During an update the call is dropped, not put off until EndUpdate.
    if (!node || IsUpdating())
        return;
    const QModelIndex index = m_model->indexOf(node);
    // Open the way to the node, as focusing a node in a tree does.
    for (TDiaryTreeNode *p = node->Parent(); p; p = p->Parent())
        if (!p->m_expanded) {
            p->m_expanded = true;
            m_syncing = true;
            QTreeView::expand(m_model->indexOf(p));
            m_syncing = false;
        }
    // Set before the selection changes, so that receivers of the signals below already find this
    // node alone.
    m_selectionOrder = {node};
    // With Tag at 0, onCurrentChanged can refuse the node here and return to the previous one.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void TDiaryTree::AddToSelection(TDiaryTreeNode *node)
{
    if (!node || IsUpdating())
        return;
    // The focus stays where it is; onSelectionChanged enters the node in the order list.
    selectionModel()->select(m_model->indexOf(node), QItemSelectionModel::Select);
}

QList<TDiaryTreeNode *> TDiaryTree::SelectedNodes() const
{
    QList<TDiaryTreeNode *> nodes;
    // The latest selected node comes first: selecting A, B, then C gives C, B, A.
    for (auto it = m_selectionOrder.crbegin(); it != m_selectionOrder.crend(); ++it)
        nodes.append(*it);
    return nodes;
}

void TDiaryTree::onSelectionChanged()
{
    if (IsUpdating())
        return;
    QList<TDiaryTreeNode *> selected;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        selected.append(m_model->nodeAt(index));
    // Keep the order of selection: drop what left, add what came.
    m_selectionOrder.removeIf([&selected](TDiaryTreeNode *n) { return !selected.contains(n); });
    for (TDiaryTreeNode *n : std::as_const(selected))
        if (!m_selectionOrder.contains(n))
            m_selectionOrder.append(n);
    Q_EMIT nodeSelectionChanged();
}

// Permission is given unasked while Tag is set, during an update, or when there is no
// CanFocusNode.
bool TDiaryTree::askCanFocus(TDiaryTreeNode *node)
{
    return Tag != 0 || IsUpdating() || !CanFocusNode || CanFocusNode(node);
}

void TDiaryTree::onCurrentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    TDiaryTreeNode *node = m_model->nodeAt(current);
    // mousePressEvent has already asked about this node, so it is not asked about twice. The
    // approval is used up by one change of focus.
    const bool approved = node && node == m_approved;
    m_approved = nullptr;
    if (!approved && previous.isValid() && !askCanFocus(node)) {
        // Refused: the old node keeps the focus and the selection, also
        // against what the view's own key or mouse handling still applies.
        const QPersistentModelIndex back(previous);
        const auto restore = [this, back] {
            if (!back.isValid())
                return;
            // Tag is raised so that the way back is neither asked about nor announced, then
            // returned to its former value, which need not be 0.
            const int tag = Tag;
            Tag = 1;
            selectionModel()->setCurrentIndex(back, QItemSelectionModel::ClearAndSelect);
            Tag = tag;
        };
        restore();
        // Runs once more when the current key or mouse event is finished. The persistent index
        // follows the old row if it moves and is invalid if it is removed.
        QTimer::singleShot(0, this, restore);
        return;
    }
    if (Tag == 0 && !IsUpdating())
        Q_EMIT focusedNodeChanged();
}

void TDiaryTree::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    TDiaryTreeNode *node = m_model->nodeAt(index);
    // A true answer means the callback has dealt with the press, and the view does not see it. The
    // node is null beside the rows.
    if (MouseDown && MouseDown(node, event->button())) {
        event->accept();
        return;
    }
    // Ask before the view changes anything, so a refusal leaves all as it was.
    if (node && index != currentIndex() && Tag == 0 && currentIndex().isValid()) {
        if (!askCanFocus(node)) {
            event->accept();
            return;
        }
        m_approved = node;
    }
    QTreeView::mousePressEvent(event);
    // A press that did not change the focus leaves the approval unused; it must not count for a
    // later change.
    m_approved = nullptr;
}

void TDiaryTree::dragEnterEvent(QDragEnterEvent *event)
{
    if (!DragOver) {
        event->ignore();
        return;
    }
    // Accepting the entry keeps the moves coming; each move decides.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TDiaryTree::dragMoveEvent(QDragMoveEvent *event)
{
    TDiaryTreeNode *node = m_model->nodeAt(indexAt(event->position().toPoint()));
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    // Asked anew for each move, as the answer can depend on the node under the pointer and on
    // Ctrl.
    if (DragOver && DragOver(event->source(), node, ctrl)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TDiaryTree::dropEvent(QDropEvent *event)
{
    // The records move or are copied by the handler; the view itself never
    // moves rows.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The callback gets the source and the Ctrl state, but not the node under the pointer.
    if (DragDrop)
        DragDrop(event->source(), event->modifiers().testFlag(Qt::ControlModifier));
}

void TDiaryTree::startDrag(Qt::DropActions supportedActions)
{
    // Returns when the drag is over, so EndDrag runs after a drop and after a cancelled drag
    // alike. Offering no move action keeps the view from removing the dragged rows itself.
    QTreeView::startDrag(supportedActions & Qt::CopyAction);
    if (EndDrag)
        EndDrag();
}

void TDiaryTree::SetMultiSelect(bool on)
{
    if (on == MultiSelect())
        return;
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // Changing the mode does not shrink an existing selection, so it is cut down to the focused
    // node here.
    if (!on && currentIndex().isValid() && selectionModel()->selectedIndexes().size() > 1)
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
}

bool TDiaryTree::MultiSelect() const
{
    return selectionMode() == QAbstractItemView::ExtendedSelection;
}

// Limits editing and dragging by the user; the methods that change the tree go on working. The
// triggers restored here must match those set in the constructor.
void TDiaryTree::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setDragEnabled(!readOnly);
    setAcceptDrops(!readOnly);
}
