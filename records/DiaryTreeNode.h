/*
 * Holds a diary node and the record behind it. A node owns its children, so destroying it destroys
 * the whole branch, while its parent and sibling list are plain pointers that own nothing. The
 * links are private, and only the tree and its model may change them.
 */
#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

#include <memory>
#include <vector>

// The data of one diary-tree node: the record it stands for.
struct TTreeRec
{
    qint64 ID = 0;
    qint64 SortNo = 0;
    int Kind = 0; // 0 folder, 1 entry
    QDateTime Date;
    // Null when there is no such picture. The unique_ptr also keeps records, and so nodes, from
    // being copied.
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
    // An index out of range throws std::out_of_range.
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
    // The vector that holds this node, with m_index as its position there; the two must change
    // together when the node moves.
    std::vector<std::unique_ptr<TDiaryTreeNode>> *m_siblings = nullptr;
    std::vector<std::unique_ptr<TDiaryTreeNode>> m_children;
    int m_index = 0;
    bool m_expanded = false;
};
