#pragma once

#include "records/DiaryTreeModel.h"
#include "records/DiaryTreeNode.h"

#include <QList>
#include <QTreeView>

#include <functional>
#include <memory>
#include <vector>

// The diary tree: one root node ("Diary") with "Deleted Items" below it, the
// folders and entries the user may see, the focused node and the selection.
class TDiaryTree final : public QTreeView
{
    Q_OBJECT

public:
    explicit TDiaryTree(QWidget *parent = nullptr);
    ~TDiaryTree() override;

    // 1 while the program itself rebuilds the tree or moves its focus: the
    // focus handler does nothing then.
    int Tag = 0;

    // Between these the nodes change without telling the view.
    void BeginUpdate();
    void EndUpdate();
    [[nodiscard]] bool IsUpdating() const { return m_model->m_updating; }

    void Clear();
    // A new last child of `parent`; a top-level node when `parent` is null.
    TDiaryTreeNode *AddChild(TDiaryTreeNode *parent, const QString &caption);
    void DeleteNode(TDiaryTreeNode *node);
    // Makes the node the last child of `parent`; refused for a parent inside
    // the node's own subtree.
    bool MoveNode(TDiaryTreeNode *node, TDiaryTreeNode *parent);
    // MoveNode for many nodes at once, in their order, with one layout change
    // of the view; nodes that would go into their own subtree stay.
    void MoveNodes(const QList<TDiaryTreeNode *> &nodes, TDiaryTreeNode *parent);
    // DeleteNode for many nodes at once: one removal for every run of
    // neighbouring siblings. A node below another one given goes with it.
    void DeleteNodes(const QList<TDiaryTreeNode *> &nodes);
    [[nodiscard]] int TopCount() const { return int(m_model->m_top.size()); }
    [[nodiscard]] TDiaryTreeNode *Root() const;
    [[nodiscard]] TDiaryTreeNode *TopItem(int index) const { return m_model->m_top.at(size_t(index)).get(); }

    // All nodes in absolute (pre-order) order.
    [[nodiscard]] int AbsoluteCount() const;
    [[nodiscard]] QList<TDiaryTreeNode *> AllNodes() const;
    [[nodiscard]] int AbsoluteIndex(const TDiaryTreeNode *node) const;

    void Expand(TDiaryTreeNode *node);
    void Collapse(TDiaryTreeNode *node);
    [[nodiscard]] bool IsExpanded(const TDiaryTreeNode *node) const;

    // Sorts the children of `node` (all levels when `recursive`), or the whole tree for null.
    void SortChildren(TDiaryTreeNode *node, bool recursive,
                      const std::function<bool(const TDiaryTreeNode *, const TDiaryTreeNode *)> &less);
    // The node's caption and image changed.
    void NodeChanged(TDiaryTreeNode *node);

    [[nodiscard]] TDiaryTreeNode *FocusedNode() const;
    // Selects the node as the only selected one and focuses it.
    void SelectOnly(TDiaryTreeNode *node);
    // The selected nodes, the last selected first.
    [[nodiscard]] QList<TDiaryTreeNode *> SelectedNodes() const;
    // Adds a node to the selection (the tree keeps a multiple selection only
    // of entries of one folder).
    void AddToSelection(TDiaryTreeNode *node);

    void SetReadOnly(bool readOnly);
    [[nodiscard]] bool IsReadOnly() const { return m_readOnly; }

    // Several nodes may be selected with Ctrl and Shift clicks while on;
    // switching it off keeps only the focused node selected.
    void SetMultiSelect(bool on);
    [[nodiscard]] bool MultiSelect() const;

    // Asked before the user or code (with Tag 0) moves the focus; false keeps
    // the old node focused. Detached while the tree is rebuilt after another
    // user's change.
    std::function<bool(TDiaryTreeNode *node)> CanFocusNode;
    // Asked before a node collapses; false keeps it expanded.
    std::function<bool(TDiaryTreeNode *node)> Collapsing;
    // A mouse button pressed over a node (null over the empty area); true
    // when the handler took the press.
    std::function<bool(TDiaryTreeNode *node, Qt::MouseButton button)> MouseDown;
    // Drags: whether a drop of `source` would be accepted over the node
    // (null over the empty area); the drop; the end of a drag started here.
    std::function<bool(QObject *source, TDiaryTreeNode *node, bool ctrl)> DragOver;
    std::function<void(QObject *source, bool ctrl)> DragDrop;
    std::function<void()> EndDrag;

    [[nodiscard]] TDiaryTreeModel *Model() const { return m_model; }

Q_SIGNALS:
    // The focused node changed while Tag was 0.
    void focusedNodeChanged();
    void nodeExpanding(TDiaryTreeNode *node);
    void nodeCollapsed(TDiaryTreeNode *node);
    // The selection changed (not while the tree is being updated).
    void nodeSelectionChanged();
    // A node and everything below it are about to leave the tree; cleared()
    // when all of them go at once.
    void nodeDeleting(TDiaryTreeNode *node);
    void cleared();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void onCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    [[nodiscard]] bool askCanFocus(TDiaryTreeNode *node);
    void onSelectionChanged();
    void applyExpanded(TDiaryTreeNode *node);
    static void renumber(std::vector<std::unique_ptr<TDiaryTreeNode>> &list, size_t from = 0);
    // Runs `change` between the view's layout signals, keeping its
    // persistent indexes on their nodes.
    void changeLayout(const std::function<void()> &change);

    TDiaryTreeModel *m_model;
    QList<TDiaryTreeNode *> m_selectionOrder;
    bool m_readOnly = false;
    bool m_syncing = false;
    // The node whose focus the mouse press already had approved.
    TDiaryTreeNode *m_approved = nullptr;
};
