#include "records/RecordQueries.h"

#include "database/Databases.h"
#include "records/MarkerList.h"

namespace {

qint64 firstNumber(const QString &sql)
{
    fb::Statement query(DatabasesDM->FDTransactionRead, sql);
    query.open();
    const qint64 value = query.next() ? query.value(0).toLongLong() : 0;
    query.close();
    return value;
}

} // namespace

bool RecordExists(const QString &id)
{
    return firstNumber(QStringLiteral("Select COUNT(*)from Diary where ID = ") + SqlId(id) + QLatin1Char(' ')) > 0;
}

int GetMaxSortNo(const QString &ownerId, int type)
{
    return int(firstNumber(QStringLiteral("Select MAX(Sort_No) from Diary where Owner_ID = ") + SqlId(ownerId)
                           + QStringLiteral(" and Type = ") + QString::number(type)))
         + 1;
}
