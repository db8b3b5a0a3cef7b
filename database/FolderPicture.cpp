/*
 * Stores a folder's picture number in one short write, using the diary transaction shared through
 * TDatabasesDM and committing before it returns.
 */
#include "database/FolderPicture.h"

#include "database/Databases.h"

#include <QDateTime>

void SaveFolderImageIndex(TDatabasesDM &dm, qint64 id, int imageIndex)
{
    fb::Transaction &transaction = dm.connection.diaryTransaction;
    try {
        transaction.start();
        fb::Statement command(transaction,
                              QStringLiteral("UPDATE DIARY SET FIMAGE_INDEX = :FImage_Index, FIMAGE = :FImage, "
                                             "MODIFIED = :Modified, MODIFIED_BY = :Modified_By WHERE ID = :ID"));
        command.setParam(QStringLiteral("FImage_Index"), imageIndex);
        // Clearing the custom picture in the same UPDATE keeps a row from holding both kinds at
        // once.
        command.setNull(QStringLiteral("FImage"));
        command.setParam(QStringLiteral("Modified"), QDateTime::currentDateTime());
        command.setParam(QStringLiteral("Modified_By"), dm.rights.CurrentUserID.toLongLong());
        command.setParam(QStringLiteral("ID"), id);
        command.execute();
        transaction.commit();
    } catch (...) {
        // When start() itself threw there may be nothing to roll back, hence the test.
        if (transaction.isActive())
            transaction.rollback();
        throw;
    }
}
