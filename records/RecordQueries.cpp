/*
 * Answers small questions about stored rows with single-value queries on the read transaction.
 */
#include "records/RecordQueries.h"

#include "database/Databases.h"
#include "records/MarkerList.h"

bool RecordExists(const QString &id)
{
    return FirstValue(DatabasesDM->connection.readTransaction,
                      QStringLiteral("Select COUNT(*)from Diary where ID = ") + SqlId(id) + QLatin1Char(' '))
               .toLongLong()
        > 0;
}

// With a highest number of 7 the result is 8, and in an empty folder 1. Nothing is reserved: a
// second call before an insert gives the same number.
qint64 GetMaxSortNo(const QString &ownerId, int type)
{
    // A folder without such rows gives a null maximum, read as 0.
    return FirstValue(DatabasesDM->connection.readTransaction,
                      QStringLiteral("Select MAX(Sort_No) from Diary where Owner_ID = ") + SqlId(ownerId)
                          + QStringLiteral(" and Type = ") + QString::number(type))
               .toLongLong()
        + 1;
}
