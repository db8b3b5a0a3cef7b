/*
 * Serves the node tree to Qt's view classes without keeping any index data of its own: an index
 * carries its node as the internal pointer, and its row is the node's place among its siblings.
 * While m_updating is set, rows and nodes give no index and every row count is zero, so a view
 * that asks in the middle of a rebuild sees an empty tree. Edited captions pass through
 * CaptionEdited before they reach the node.
 */
#include "records/DiaryTreeModel.h"

#include "shell/Drawing.h"
#include "shell/Helpers.h"

#include <QIcon>
#include <QPixmap>

TDiaryTreeModel::TDiaryTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{}

TDiaryTreeModel::~TDiaryTreeModel() = default;

TDiaryTreeNode *TDiaryTreeModel::nodeAt(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<TDiaryTreeNode *>(index.internalPointer()) : nullptr;
}

// The row is taken from m_index without a search, so a changed sibling list has to be renumbered
// before its nodes are looked up here.
QModelIndex TDiaryTreeModel::indexOf(const TDiaryTreeNode *node) const
{
    if (!node || m_updating)
        return {};
    return createIndex(node->m_index, 0, const_cast<TDiaryTreeNode *>(node));
}

QModelIndex TDiaryTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (m_updating || column != 0 || row < 0)
        return {};
    const auto &list = parent.isValid() ? nodeAt(parent)->m_children : m_top;
    if (size_t(row) >= list.size())
        return {};
    return createIndex(row, 0, list.at(size_t(row)).get());
}

QModelIndex TDiaryTreeModel::parent(const QModelIndex &child) const
{
    const TDiaryTreeNode *node = nodeAt(child);
    if (!node || !node->m_parent)
        return {};
    return indexOf(node->m_parent);
}

int TDiaryTreeModel::rowCount(const QModelIndex &parent) const
{
    if (m_updating || parent.column() > 0)
        return 0;
    return parent.isValid() ? nodeAt(parent)->Count() : int(m_top.size());
}

int TDiaryTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TDiaryTreeModel::data(const QModelIndex &index, int role) const
{
    const TDiaryTreeNode *node = nodeAt(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return ShownTitle(node->Caption);
    case Qt::EditRole:
        return node->Caption;
    case NodePictureRole:
        if (node->ImageIndex < 0 && node->Data.Picture)
            return *node->Data.Picture;
        return {};
    case Qt::DecorationRole:
        // A node's own picture counts only while ImageIndex is negative. Without one,
        // ImageProvider is asked even for a negative index.
        if (node->ImageIndex < 0 && node->Data.Picture)
            return QIcon(QPixmap::fromImage(*node->Data.Picture));
        if (ImageProvider)
            return ImageProvider(node->ImageIndex);
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags TDiaryTreeModel::flags(const QModelIndex &index) const
{
    const TDiaryTreeNode *node = nodeAt(index);
    // The invalid index stands for the empty area and the tree's top, which take drops.
    if (!node)
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (node->IsFolder())
        flags |= Qt::ItemIsDropEnabled;
    // The root and "Deleted Items" keep their captions.
    if (node->m_parent && node->Data.ID > 0)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TDiaryTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TDiaryTreeNode *node = nodeAt(index);
    if (!node || role != Qt::EditRole)
        return false;
    QString caption = value.toString();
    // A refusal returns before the node is touched: the old caption stays and no view is told of a
    // change.
    if (CaptionEdited && !CaptionEdited(node, caption))
        return false;
    node->Caption = caption;
    Q_EMIT dataChanged(index, index);
    return true;
}
