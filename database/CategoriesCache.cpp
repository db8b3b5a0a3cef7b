/*
 * Loads the diary's categories into two parallel lists and answers lookups by ID. An ID and its
 * record share one index, so whatever adds or removes in one list must do the same in the other.
 * Loading leaves the filter alone; pruneFilter is the step that matches it to the new IDs.
 */
#include "database/CategoriesCache.h"

#include "platform/fb/Fb.h"

void CategoriesCache::load(fb::Transaction &read)
{
    while (!records.isEmpty())
        RemoveCachedCategory(0);
    fb::Statement query(read, QStringLiteral("Select * from Categories order by R_No"));
    query.open();
    while (query.next()) {
        TCategoryRec record;
        record.Name = query.value(QStringLiteral("NAME")).toString();
        // Narrowed to signed 32 bits: a stored 4278190080 (0xFF000000) becomes -16777216.
        record.Color = qint32(query.value(QStringLiteral("COLOR")).toLongLong());
        ids.append(QString::number(query.value(QStringLiteral("ID")).toLongLong()));
        records.append(record);
    }
}

void CategoriesCache::RemoveCachedCategory(int index)
{
    if (index < 0 || index >= records.size())
        return;
    ids.removeAt(index);
    records.removeAt(index);
}

const TCategoryRec *CategoriesCache::CachedCategory(const QString &id) const
{
    const qsizetype index = ids.indexOf(id);
    // The pointer refers into records, so it must not be kept across a load or a removal.
    return index < 0 ? nullptr : &records.at(index);
}

bool CategoriesCache::pruneFilter()
{
    bool removed = false;
    // Runs backwards so that a removal does not shift the entries still to be checked.
    for (qsizetype i = filter.size() - 1; i >= 0; --i)
        if (filter.at(i) != QLatin1String("0") && !ids.contains(filter.at(i))) {
            filter.removeAt(i);
            removed = true;
        }
    return removed;
}

void CategoriesCache::clear()
{
    records.clear();
    ids.clear();
    filter.clear();
}
