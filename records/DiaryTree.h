#pragma once

#include <QAbstractItemModel>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QTreeView>

#include <functional>
#include <memory>
#include <vector>

// The data of one diary-tree node: the record it stands for.
struct TTreeRec
{
    int ID = 0;
    int SortNo = 0;
    int Kind = 0; // 0 folder, 1 entry
    QDateTime Date;
    std::unique_ptr<QImage> Picture; // a folder's own picture, 20 x 20
};

class TDiaryTreeNode final
{
public:
    QString Caption;
    int ImageIndex = -1;
    TTreeRec Data;

    [[nodiscard]] TDiaryTreeNode *Parent() const { return m_parent; }
    [[nodiscard]] int Count() const { return int(m_children.size()); }
    [[nodiscard]] bool HasChildren() const { return !m_children.empty(); }
    [[nodiscard]] TDiaryTreeNode *Item(int index) const { return m_children.at(size_t(index)).get(); }
    [[nodiscard]] TDiaryTreeNode *GetFirstChild() const { return m_children.empty() ? nullptr : Item(0); }
    [[nodiscard]] TDiaryTreeNode *GetLastChild() const { return m_children.empty() ? nullptr : Item(Count() - 1); }
    [[nodiscard]] TDiaryTreeNode *GetNextSibling() const;
    [[nodiscard]] TDiaryTreeNode *GetPrevSibling() const;
    // Position among the parent's children (or the top-level nodes).
    [[nodiscard]] int Index() const { return m_index; }
    [[nodiscard]] bool IsFolder() const { return Data.Kind == 0; }
    [[nodiscard]] bool IsEntry() const { return Data.Kind == 1; }

private:
    friend class TDiaryTreeModel;
    friend class TDiaryTree;
    TDiaryTreeNode *m_parent = nullptr;
    std::vector<std::unique_ptr<TDiaryTreeNode>> *m_siblings = nullptr;
    std::vector<std::unique_ptr<TDiaryTreeNode>> m_children;
    int m_index = 0;
    bool m_expanded = false;
};

// The model behind the diary tree: captions, images and the node pointers.
class TDiaryTreeModel final : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit TDiaryTreeModel(QObject *parent = nullptr);
    ~TDiaryTreeModel() override;

    [[nodiscard]] QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    [[nodiscard]] QModelIndex parent(const QModelIndex &child) const override;
    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    [[nodiscard]] TDiaryTreeNode *nodeAt(const QModelIndex &index) const;
    [[nodiscard]] QModelIndex indexOf(const TDiaryTreeNode *node) const;

    // Pictures by image index (the tree's image list); may stay empty.
    std::function<QIcon(int imageIndex)> ImageProvider;
    // A caption edited in place; the handler renames the record, may replace
    // the caption shown, and says whether the caption changes.
    std::function<bool(TDiaryTreeNode *node, QString &caption)> CaptionEdited;

private:
    friend class TDiaryTree;
    std::vector<std::unique_ptr<TDiaryTreeNode>> m_top;
    bool m_updating = false;
};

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
    [[nodiscard]] int TopCount() const { return int(m_model->m_top.size()); }
    [[nodiscard]] TDiaryTreeNode *Root() const;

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
    static void renumber(std::vector<std::unique_ptr<TDiaryTreeNode>> &list);

    TDiaryTreeModel *m_model;
    QList<TDiaryTreeNode *> m_selectionOrder;
    bool m_readOnly = false;
    bool m_syncing = false;
    // The node whose focus the mouse press already had approved.
    TDiaryTreeNode *m_approved = nullptr;
};

// One all-day event of the calendar per entry shown in the tree.
struct TSchedulerEvent
{
    QDateTime Start;
    QDateTime Finish;
    bool AllDay = true;
    bool Reminder = false;
    QString RecordID;
    QString OwnerID;
    QString Category; // bare category IDs, CR LF after each
};

// The calendar's event store; the filter shows only the events of one folder.
class TSchedulerStorage final : public QObject
{
    Q_OBJECT

public:
    explicit TSchedulerStorage(QObject *parent = nullptr);

    void BeginUpdate();
    void EndUpdate();
    void Clear();
    // The events changed in place: the calendar marks its days again.
    void FullRefresh();
    TSchedulerEvent &Add(TSchedulerEvent event);
    void Remove(const QString &recordId);
    [[nodiscard]] int EventCount() const { return int(m_events.size()); }
    [[nodiscard]] const TSchedulerEvent &Event(int i) const { return m_events.at(size_t(i)); }
    [[nodiscard]] TSchedulerEvent *Find(const QString &recordId);
    // Events that pass the filter and overlap [from, to].
    [[nodiscard]] QList<const TSchedulerEvent *> GetEvents(const QDateTime &from, const QDateTime &to) const;
    // The days of the events that pass the filter.
    [[nodiscard]] QList<QDate> EventDays() const;

    // Rejects every event whose owner differs from this folder ID.
    void SetOwnerFilter(int ownerId);
    [[nodiscard]] int OwnerFilter() const { return m_ownerFilter; }

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] bool passes(const TSchedulerEvent &event) const;

    std::vector<TSchedulerEvent> m_events;
    int m_ownerFilter = -1;
    QString m_ownerFilterText = QStringLiteral("-1");
    bool m_updating = false;
    bool m_dirty = false;
};
