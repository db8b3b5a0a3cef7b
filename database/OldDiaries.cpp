/*
 * Converts a diary in the old Jet format into a new diary file and points the known entries at it.
 * ConvertOldDatabase leads: it asks the user, opens the source into OldDatabase, creates the new
 * file, opens it on the main connection, runs ShowConvertWindow and finally renames the result.
 * OldDatabase, CryptKey and connection.diaryParams are shared with the rest of TDatabasesDM, so a
 * conversion that fails midway has to put them in order again.
 */
#include "database/CryptKey.h"
#include "database/DatabaseMessages.h"
#include "database/DatabaseUi.h"
#include "database/Databases.h"
#include "database/WorkingFiles.h"
#include "platform/jet/OldFormatSource.h"
#include "shell/Localization_functions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString ProductName = QStringLiteral("Quillora");

void showWarning(const QString &key, const QString &english)
{
    ShowDatabaseMessage(key, english, vcl::MsgIcon::Warning);
}

// The tables the conversion reads: the tree, and the attachments under the
// name of the file's generation (the newer one has categories).
bool holdsOldDiary(jet::OldFormatSource &source)
{
    const QStringList tables = source.tableNames();
    const auto has = [&tables](const char *name) { return tables.contains(QLatin1String(name), Qt::CaseInsensitive); };
    const bool newer = tables.contains(QStringLiteral("Categories"));
    // A file with Categories must also have Attachments; one without it must have Attached. Diary
    // is needed in both cases.
    return has("Diary") && has(newer ? "Attachments" : "Attached");
}

} // namespace

bool TDatabasesDM::IsOldFormatEntry(const TDatabaseObject &db)
{
    // A converted entry has the protocol "Local" and so no longer counts as old.
    return db.Protocol.isEmpty() && db.Database.toLower().endsWith(QLatin1String(".qlrv"));
}

QString TDatabasesDM::ConvertedDatabasePath(const QString &oldPath)
{
    const QFileInfo old(oldPath);
    // Only the last suffix is dropped: "notes.2010.qlrv" becomes "notes.2010.qlrn", or
    // "notes.2010(1).qlrn" when that exists. The name is merely free at this moment, not reserved.
    const QString stem = old.absolutePath() + QLatin1Char('/') + old.completeBaseName();
    QString path = stem + QStringLiteral(".qlrn");
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("(%1).qlrn").arg(n);
    return path;
}

bool TDatabasesDM::OpenOldDatabase(const QString &path)
{
    // Closing the previous source first means a failed open leaves OldDatabase empty rather than
    // on another file.
    CloseOldDatabase();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        showWarning(QStringLiteral("Application message2"), QStringLiteral("File not found."));
        return false;
    }
    try {
        OldDatabase = OpenOldFormatFileInHelper(path);
    } catch (const jet::OldFormatError &error) {
        // Only a file in use is reported here and answered with false; other errors pass on to the
        // caller.
        if (error.kind() != jet::OldFormatError::Kind::InUse)
            throw;
        showWarning(QStringLiteral("Database message10"),
                    QStringLiteral("Database is already opened by another user. Only one user can access the local "
                                   "database at a time."));
        return false;
    }
    return true;
}

void TDatabasesDM::CloseOldDatabase()
{
    OldDatabase.reset();
}

bool TDatabasesDM::ConvertOldDatabase(TDatabaseObject *old)
{
    if (!old)
        return false;
    DatabaseUi().HideSplashScreen();
    // The text marks its gap with %s, which QString::arg does not know, so it is filled by
    // replace.
    const QString question
        = GetMessageString(QStringLiteral("Database message14"),
                           QStringLiteral("Old database format detected. %s will now convert all information into a "
                                          "new format.\r\nPress \"OK\" button to continue."))
              .replace(QStringLiteral("%s"), ProductName);
    if (DatabaseUi().ShowMessage(question, vcl::MsgIcon::Warning, vcl::MsgButtons::OkCancel) != vcl::MsgResult::Ok)
        return false;

    const QString rememberedKey = CryptKey;
    // A copy, because old->Database is overwritten at the end while the old path is still needed
    // to find other entries.
    const QString oldPath = old->Database;
    try {
        if (!OpenOldDatabase(oldPath))
            return false;
        // Another kind of Jet file is refused before anything is built.
        if (!holdsOldDiary(*OldDatabase)) {
            CloseOldDatabase();
            DatabaseUi().ShowMessage(GetMessageString(QStringLiteral("Old database message1"),
                                                      QStringLiteral("This file is not a Quillora diary."))
                                         + QStringLiteral("\n\n") + QDir::toNativeSeparators(oldPath),
                                     vcl::MsgIcon::Warning, vcl::MsgButtons::Ok);
            return false;
        }
    } catch (const vcl::Exception &e) {
        CloseOldDatabase();
        DatabaseUi().ShowMessage(e.message(), vcl::MsgIcon::Error, vcl::MsgButtons::Ok);
        return false;
    }

    // The new diary is built under a working name beside its final one and
    // takes that name only when complete, so a failed conversion leaves
    // nothing behind and the next attempt gets the same name.
    const QString newPath = ConvertedDatabasePath(oldPath);
    const QString working = ConversionWorkingFile(newPath);
    // Clears what an interrupted earlier run may have left under the working name.
    QFile::remove(working);
    disconnectMain();
    // The common way out once building has begun. It disconnects before removing the file, since
    // an open file may refuse deletion, and returns false so that callers can return its result
    // directly.
    auto giveUp = [&] {
        CloseOldDatabase();
        disconnectMain();
        connection.diaryParams = {};
        QFile::remove(working);
        CryptKey = rememberedKey;
        return false;
    };
    if (!CreateDatabase(QStringLiteral("Local"), QString(), working, true)) {
        showWarning(QStringLiteral("Database message6"), QStringLiteral("Cannot create a new database."));
        return giveUp();
    }
    HandCryptKeyToClient(QString());
    try {
        // The unfinished diary becomes the main one for the conversion, which is why the previous
        // diary was disconnected above.
        connection.diaryParams = connection.LocalParams(working);
        connection.diary.open(connection.diaryParams);
        if (!connection.readTransaction.isActive())
            connection.readTransaction.start();
        LoadUserRights(QStringLiteral("SYSDBA"));
        ApplyUserRightsToUI();
        LoadCategories();
    } catch (const vcl::Exception &e) {
        DatabaseUi().ShowMessage(e.message(), vcl::MsgIcon::Error, vcl::MsgButtons::Ok);
        return giveUp();
    }

    // Without a ShowConvertWindow handler the conversion counts as failed. The second call, with
    // true, runs only when the first succeeded and a key was remembered, and that key is made
    // current before it.
    bool converted = ShowConvertWindow && ShowConvertWindow(false);
    if (converted && !rememberedKey.isEmpty()) {
        CryptKey = rememberedKey;
        converted = ShowConvertWindow(true);
    }
    // Taken before disconnecting and set again after the rename, so the key in use at the end of
    // the conversion survives the steps between.
    const QString key = CryptKey;
    if (!converted)
        return giveUp();
    // Both files must be let go before the rename, which can fail on a file still open.
    CloseOldDatabase();
    disconnectMain();
    connection.diaryParams = {};
    // QFile::rename does not overwrite, so a file that took the final name in the meantime is kept
    // and the conversion fails instead.
    if (!QFile::rename(working, newPath)) {
        QFile::remove(working);
        showWarning(QStringLiteral("Database message6"), QStringLiteral("Cannot create a new database."));
        CryptKey = rememberedKey;
        return false;
    }
    CryptKey = key;
    // Entries change only now that the new file has its final name; an earlier failure leaves them
    // on the old diary.
    old->Protocol = QStringLiteral("Local");
    old->Database = newPath;
    // The list may hold a separate entry for the same path besides the one passed in. The first
    // such entry still without a protocol is moved too.
    for (TDatabaseObject *known : std::as_const(DatabaseList))
        if (known != old && known->Protocol.isEmpty() && known->Database == oldPath) {
            known->Protocol = QStringLiteral("Local");
            known->Database = newPath;
            break;
        }
    if (OldDatabaseConverted)
        OldDatabaseConverted(oldPath, newPath);
    return true;
}
