#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The old-to-new IDs of one copy between two diaries: each row the copy
// writes is noted as its ID in the source (decimal text) and the ID it got
// in the receiving diary, in the order the rows were written.
class IdMap
{
public:
    // A key noted twice keeps its first value.
    void Add(const QString &oldId, qint64 newId);
    [[nodiscard]] std::optional<qint64> Find(const QString &oldId) const;

    [[nodiscard]] const QList<std::pair<QString, qint64>> &Pairs() const { return m_pairs; }
    [[nodiscard]] int Count() const { return int(m_pairs.size()); }
    [[nodiscard]] bool IsEmpty() const { return m_pairs.isEmpty(); }
    void Clear();

private:
    QList<std::pair<QString, qint64>> m_pairs;
    QHash<QString, qint64> m_values;
};

// Each line is looked up in the map: a known ID becomes its new ID, an
// unknown one is dropped; the order of the lines is kept.
void RemapIdList(const IdMap &map, QStringList &lines);
