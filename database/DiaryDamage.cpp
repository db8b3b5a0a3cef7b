// The check of a diary by reading it, and what follows damage that the
// engine reports of the open diary later on.

#include "database/DatabaseMessages.h"
#include "database/DatabaseUi.h"
#include "database/Databases.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace {

// An index on columns of a table, its columns in key order. An index on an
// expression has no columns and is not walked (diaries have none).
struct TableIndex
{
    QString name;
    QStringList columns;
    bool descending = false;
    QList<int> fields; // the columns' places in the rows of "SELECT *"
};

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QList<TableIndex> activeIndexes(fb::Transaction &read, const QString &table)
{
    fb::Statement query(read,
                        QStringLiteral("select i.rdb$index_name, coalesce(i.rdb$index_type, 0), "
                                       "s.rdb$field_name from rdb$indices i join rdb$index_segments s on "
                                       "s.rdb$index_name = i.rdb$index_name where i.rdb$relation_name = "
                                       ":Name and coalesce(i.rdb$index_inactive, 0) = 0 order by "
                                       "i.rdb$index_name, s.rdb$field_position"));
    query.setParam(QStringLiteral("Name"), table);
    query.open();
    QList<TableIndex> indexes;
    while (query.next()) {
        const QString name = query.value(0).toString().trimmed();
        if (indexes.isEmpty() || indexes.last().name != name)
            indexes.append({name, {}, query.value(1).toInt() == 1, {}});
        indexes.last().columns.append(query.value(2).toString().trimmed());
    }
    return indexes;
}

// The key of the current row, as text that compares equal exactly when the values do.
QString keyOf(const fb::Statement &rows, const QList<int> &fields)
{
    QString key;
    for (const int field : fields) {
        const QVariant value = rows.value(field);
        key += value.isNull() ? QStringLiteral("\x01") : QStringLiteral("\x02") + value.toString();
        key += QLatin1Char('\x1f');
    }
    return key;
}

// Every row of the table in the order it is stored, with the key of each
// of the indexes; a row that cannot be read throws.
QList<QStringList> readRows(fb::Transaction &read, const QString &table, QList<TableIndex> &indexes)
{
    fb::Statement rows(read, QStringLiteral("SELECT * FROM %1").arg(quoted(table)));
    rows.open();
    for (TableIndex &index : indexes)
        for (const QString &column : std::as_const(index.columns))
            index.fields.append(rows.fieldIndex(column));
    QList<QStringList> keys(indexes.size());
    while (rows.next())
        for (qsizetype i = 0; i < indexes.size(); ++i)
            keys[i].append(keyOf(rows, indexes.at(i).fields));
    return keys;
}

// The keys of the table in the index's order, read through the index alone:
// the engine walks its leaf pages from the first to the last. A lookup of
// single keys through a damaged index can bring the engine down with the
// process; this walk reports the damage instead.
QStringList keysInIndexOrder(fb::Transaction &read, const QString &table, const TableIndex &index)
{
    QStringList columns;
    for (const QString &column : index.columns)
        columns.append(quoted(column));
    const QString order = columns.join(index.descending ? QStringLiteral(" DESC, ") : QStringLiteral(", "))
        + (index.descending ? QStringLiteral(" DESC") : QString());
    fb::Statement rows(read,
                       QStringLiteral("SELECT %1 FROM %2 PLAN (%2 ORDER %3) ORDER BY %4")
                           .arg(columns.join(QStringLiteral(", ")), quoted(table), quoted(index.name), order));
    rows.open();
    QList<int> fields;
    for (int i = 0; i < columns.size(); ++i)
        fields.append(i);
    QStringList keys;
    while (rows.next())
        keys.append(keyOf(rows, fields));
    return keys;
}

void attachAfresh(fb::Connection &connection, const fb::ConnectionParams &params)
{
    // A damaged page stops the engine's work on this database ("can't
    // continue after bugcheck") until it is attached afresh.
    try {
        connection.close();
    } catch (const fb::Error &) {
        // Gone either way.
    }
    connection.open(params);
}

// Walks the indexes of a table whose rows were all read and compares the
// keys each gives with those of the rows; false when one is damaged.
// In a helper process (`alone`) the first damage ends the walk, and any
// engine error of it counts as damage: the helper ends without letting go of
// the attachment.
bool indexesSound(fb::Connection &connection, const fb::ConnectionParams &params, const QString &table,
                  const QList<TableIndex> &indexes, QList<QStringList> rowKeys, bool alone)
{
    bool sound = true;
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        try {
            fb::Transaction read(connection, fb::TransactionKind::ReadCommittedReadOnly);
            read.start();
            QStringList keys = keysInIndexOrder(read, table, indexes.at(i));
            read.commit();
            std::sort(keys.begin(), keys.end());
            std::sort(rowKeys[i].begin(), rowKeys[i].end());
            if (keys != rowKeys.at(i))
                sound = false;
        } catch (const fb::Error &error) {
            if (alone)
                return false;
            // Anything else is a fault of the walk itself and no damage.
            if (!fb::IsDamageError(error))
                throw;
            sound = false;
            attachAfresh(connection, params);
        }
    }
    return sound;
}

} // namespace

const QStringList &DiaryTables()
{
    static const QStringList tables{QStringLiteral("ATTACHMENTS"),    QStringLiteral("CATEGORIES"),
                                    QStringLiteral("DIARY"),          QStringLiteral("FAVORITES"),
                                    QStringLiteral("SELECTED_ITEMS"), QStringLiteral("STICKERS"),
                                    QStringLiteral("USERS")};
    return tables;
}

TableState CheckTableByReading(fb::Connection &connection, const QString &table, bool anyErrorIsDamage)
{
    const fb::ConnectionParams params = connection.params();
    QList<TableIndex> indexes;
    QList<QStringList> rowKeys;
    try {
        fb::Transaction read(connection, fb::TransactionKind::ReadCommittedReadOnly);
        read.start();
        indexes = activeIndexes(read, table);
        rowKeys = readRows(read, table, indexes);
        read.commit();
    } catch (const fb::Error &) {
        return TableState::DamagedRows;
    }
    return indexesSound(connection, params, table, indexes, std::move(rowKeys), anyErrorIsDamage)
        ? TableState::Sound
        : TableState::DamagedIndex;
}

ValidationResult CheckTablesByReading(fb::Connection &connection)
{
    const fb::ConnectionParams params = connection.params();
    ValidationResult result;
    result.finished = true;
    for (const QString &table : DiaryTables()) {
        const TableState state = CheckTableByReading(connection, table, false);
        if (state == TableState::DamagedRows) {
            result.damagedTables.append(table);
            ++result.errors;
            attachAfresh(connection, params);
        } else if (state == TableState::DamagedIndex) {
            result.damagedIndexes.append(table);
            ++result.errors;
        }
    }
    return result;
}

bool TDatabasesDM::IsOpenDiaryDamage(const std::exception &error) const
{
    const auto *engineError = dynamic_cast<const fb::Error *>(&error);
    return engineError && fb::IsDamageError(*engineError) && connection.diary.damageSeen() && !IsServerConnection;
}

void TDatabasesDM::closeDamagedDiary()
{
    try {
        disconnectMain();
    } catch (const fb::Error &) {
        // The attachment is let go of all the same.
    }
}

void TDatabasesDM::FDConnection1Damaged()
{
    if (m_opening || !connection.diary.isConnected() || !connection.diary.damageSeen())
        return;
    if (IsServerConnection) {
        // Only its server can check a server's diary.
        ShowDatabaseMessage(DamagedDiaryKey, DamagedDiaryText, vcl::MsgIcon::Error);
        return;
    }
    // A diary opened without an entry of the list is opened again by its path.
    TDatabaseObject byPath;
    byPath.Protocol = QStringLiteral("Local");
    byPath.Database = connection.diaryParams.database;
    TDatabaseObject *known = openDiaryEntry();
    TDatabaseObject *db = known ? known : &byPath;
    // What was typed since the last save is kept aside before the diary goes.
    if (Host) {
        const QScopedValueRollback busy(m_opening, true);
        const QString kept = Host->WriteRecoveryFile();
        if (!kept.isEmpty())
            DatabaseUi().ShowMessage(kept, vcl::MsgIcon::Warning, vcl::MsgButtons::Ok);
    }
    closeDamagedDiary();
    m_reopenDamaged = true;
    // The key stays the current one, so the open takes it without a prompt.
    OpenDatabase(db, false, false, false);
}
