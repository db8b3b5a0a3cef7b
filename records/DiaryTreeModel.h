#pragma once

#include "records/DiaryTreeNode.h"

#include <QAbstractItemModel>
#include <QIcon>

#include <functional>
#include <memory>
#include <vector>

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
