#include "database/FolderPicture.h"

#include "database/Databases.h"

#include <QDateTime>

bool DiaryRowExists(TDatabasesDM &dm, const QString &id)
{
    bool ok = false;
    const qint64 key = id.toLongLong(&ok);
    if (!ok)
        return false;
    fb::Transaction transaction(dm.FDConnection1, fb::TransactionKind::ReadCommittedReadOnly);
    transaction.start();
    fb::Statement query(transaction, QStringLiteral("Select COUNT(*) from DIARY where ID = :ID"));
    query.setParam(QStringLiteral("ID"), key);
    query.execute();
    const bool exists = query.value(0).toLongLong() > 0;
    transaction.commit();
    return exists;
}

void SaveFolderImageIndex(TDatabasesDM &dm, qint64 id, int imageIndex)
{
    fb::Transaction &transaction = dm.FDTransactionDiary;
    try {
        transaction.start();
        fb::Statement command(transaction,
                              QStringLiteral("UPDATE DIARY SET FIMAGE_INDEX = :FImage_Index, FIMAGE = :FImage, "
                                             "MODIFIED = :Modified, MODIFIED_BY = :Modified_By WHERE ID = :ID"));
        command.setParam(QStringLiteral("FImage_Index"), imageIndex);
        command.setNull(QStringLiteral("FImage"));
        command.setParam(QStringLiteral("Modified"), QDateTime::currentDateTime());
        command.setParam(QStringLiteral("Modified_By"), dm.CurrentUserID.toLongLong());
        command.setParam(QStringLiteral("ID"), id);
        command.execute();
        transaction.commit();
    } catch (...) {
        if (transaction.isActive())
            transaction.rollback();
        throw;
    }
}
