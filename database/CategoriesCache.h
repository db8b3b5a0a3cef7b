#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace fb {
class Transaction;
}

// One cached category of the open diary.
struct TCategoryRec
{
    QString Name;
    qint64 Color = 0;
};

// The categories of the open diary, kept in memory in display order, and
// the category filter of the diary tree.
class CategoriesCache final
{
public:
    // Reads the Categories table afresh, in display order.
    void load(fb::Transaction &read);
    void RemoveCachedCategory(int index);
    [[nodiscard]] const TCategoryRec *CachedCategory(const QString &id) const;
    // Drops the categories of the filter that are no longer cached ("0", the
    // entries without a category, stays); true when one was dropped.
    bool pruneFilter();
    void clear();

    // The cached categories: their IDs and, at the same index, their records.
    QStringList ids;             // CategoriesCache
    QList<TCategoryRec> records; // CategoriesCache
    // The IDs the diary tree is filtered by; empty when it is not.
    QStringList filter; // CategoryFilter
};
