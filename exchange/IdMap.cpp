/*
 * Keeps each ID pair of a copy in a hash for lookup by old ID and in a list for the writing order,
 * and rewrites lists of ID lines through that lookup.
 */
#include "exchange/IdMap.h"

void IdMap::Add(const QString &oldId, qint64 newId)
{
    // Leaving before both inserts keeps the list and the hash at the same entries.
    if (m_values.contains(oldId))
        return;
    m_values.insert(oldId, newId);
    m_pairs.append({oldId, newId});
}

std::optional<qint64> IdMap::Find(const QString &oldId) const
{
    const auto found = m_values.constFind(oldId);
    if (found == m_values.constEnd())
        return std::nullopt;
    return *found;
}

void IdMap::Clear()
{
    m_pairs.clear();
    m_values.clear();
}

void RemapIdList(const IdMap &map, QStringList &lines)
{
    QStringList remapped;
    remapped.reserve(lines.size());
    for (const QString &line : std::as_const(lines)) {
        if (const auto newId = map.Find(line))
            remapped.append(QString::number(*newId));
    }
    lines = std::move(remapped);
}
