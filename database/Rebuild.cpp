// The rebuild of a damaged diary: a fresh file, encrypted first when the
// diary has a password, the content copied into it, and the rename of that
// over the original, which is kept under a second name when rows were lost.

#include "database/DatabaseEncryption.h"
#include "database/DatabaseUi.h"
#include "database/Databases.h"
#include "database/WorkingFiles.h"
#include "shell/FileReplace.h"
#include "shell/Localization_functions.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace {

// The tables of a diary in the order of the copy, with the transaction each
// is written in and the generator of its IDs.
struct TableCopy
{
    const char *table;
    bool mayBeLeftOut;
    const char *where;
    fb::Transaction DiaryConnection::*transaction;
    const char *insert;
    const char *generator;
};

const TableCopy CopiedTables[] = {
    {"Attachments", false, "", &DiaryConnection::attachmentsTransaction,
     "INSERT into Attachments (ID, Owner_ID, \"TYPE\", Name, Info_1, Info_2, Att_Size, Att_Date, Description) "
     "VALUES (:ID, :Owner_ID, :Type, :Name, :Info_1, :Info_2, :Att_Size, :Att_Date, :Description)",
     "G_ATTACHMENTS_ID"},
    {"Diary", false, "", &DiaryConnection::diaryTransaction,
     "INSERT into Diary (ID, Owner_ID, Users, Created, Modified, Deleted, Created_By, Modified_By, Deleted_By, "
     "Sort_No, FImage_Index, FImage, Type, State, Has_Attachment, Has_Multimedia, Title, Diary_Data, Diary_Text, "
     "Diary_Date, Category) VALUES (:ID, :Owner_ID, :Users, :Created, :Modified, :Deleted, :Created_By, "
     ":Modified_By, :Deleted_By, :Sort_No, :FImage_Index, :FImage, :Type, :State, :Has_Attachment, "
     ":Has_Multimedia, :Title, :Diary_Data, :Diary_Text, :Diary_Date, :Category)",
     "G_DIARY_ID"},
    {"Categories", true, "", &DiaryConnection::categoriesTransaction,
     "INSERT into Categories (ID, Name, Color, R_No) VALUES (:ID, :Name, :Color, :R_No)", "G_CATEGORIES_ID"},
    {"Favorites", true, "", &DiaryConnection::favoritesTransaction,
     "INSERT into Favorites (ID, Owner_ID, Type, Sort_No, Title, Link, User_ID) VALUES (:ID, :Owner_ID, :Type, "
     ":Sort_No, :Title, :Link, :User_ID)",
     "G_FAVORITES_ID"},
    {"Selected_Items", true, "", &DiaryConnection::selectedItemsTransaction,
     "INSERT into Selected_Items (ID, User_ID, Data_ID, Node_ID) VALUES (:ID, :User_ID, :Data_ID, :Node_ID)",
     "G_SELECTED_ITEMS_ID"},
    {"Stickers", true, "", &DiaryConnection::stickersTransaction,
     "INSERT into Stickers (ID, User_ID, Record_ID, S_Visible, S_Color, S_Left, S_Top, S_Width, S_Height, "
     "S_On_Top, S_Transparency) VALUES (:ID, :User_ID, :Record_ID, :S_Visible, :S_Color, :S_Left, :S_Top, "
     ":S_Width, :S_Height, :S_On_Top, :S_Transparency)",
     "G_STICKERS_ID"},
    {"Users", true, " where ID > 1", &DiaryConnection::usersTransaction,
     "INSERT into Users (ID, Name, Access_Level, Change_Data, Change_Categories, \"ACTIVE\", Full_Name, "
     "Modified, Server_Login) VALUES (:ID, :Name, :Access_Level, :Change_Data, :Change_Categories, :Active, "
     ":Full_Name, :Modified, :Server_Login)",
     "G_USERS_ID"},
};

// The columns that hold numbers of another table: its generator must stay
// above them even when that table itself was lost. A marker column holds
// lines such as "c47;" (category 47) or "u3;" (user 3).
struct NumberUse
{
    const char *table;
    const char *column;
    char marker; // 0: the column is the number itself
    const char *generator;
};

const NumberUse NumberUses[] = {
    {"Diary", "CATEGORY", 'c', "G_CATEGORIES_ID"}, {"Diary", "USERS", 'u', "G_USERS_ID"},
    {"Diary", "STATE", 'u', "G_USERS_ID"},         {"Diary", "CREATED_BY", 0, "G_USERS_ID"},
    {"Diary", "MODIFIED_BY", 0, "G_USERS_ID"},     {"Diary", "DELETED_BY", 0, "G_USERS_ID"},
    {"Favorites", "USER_ID", 0, "G_USERS_ID"},     {"Selected_Items", "USER_ID", 0, "G_USERS_ID"},
    {"Stickers", "USER_ID", 0, "G_USERS_ID"},
};

// The highest number of the marker lines ("c12;") of the text, 0 without one.
qint64 highestMarker(const QString &text, char marker)
{
    qint64 highest = 0;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.size() < 3 || line.front() != QLatin1Char(marker) || line.back() != QLatin1Char(';'))
            continue;
        bool ok = false;
        const qint64 number = line.sliced(1, line.size() - 2).toLongLong(&ok);
        if (ok)
            highest = std::max(highest, number);
    }
    return highest;
}

void copyTableRows(DiaryConnection &connection, const TableCopy &copy,
                   const std::function<void(int position, int maximum)> &progress, QHash<QString, qint64> &highestUsed)
{
    const QString table = QLatin1String(copy.table);
    const QString where = QLatin1String(copy.where);
    const int count
        = FirstValue(connection.otherDiaryReadTransaction, QStringLiteral("SELECT COUNT(*) FROM ") + table + where)
              .toInt();
    int position = 0;
    if (progress)
        progress(position, count);

    fb::Transaction &transaction = connection.*copy.transaction;
    fb::Statement source(connection.otherDiaryReadTransaction, QStringLiteral("Select * from ") + table + where);
    fb::Statement insert(transaction, QLatin1String(copy.insert));
    source.open();
    QList<QPair<QString, int>> columns;
    // The row's own ID counts for its table's generator (no NumberUse).
    QList<std::pair<const NumberUse *, int>> uses;
    for (int i = 0; i < source.fieldCount(); ++i) {
        const QString name = source.fieldName(i);
        columns.append({name, i});
        if (name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            uses.append({nullptr, i});
        for (const NumberUse &use : NumberUses)
            if (table == QLatin1String(use.table) && name.compare(QLatin1String(use.column), Qt::CaseInsensitive) == 0)
                uses.append({&use, i});
    }
    int batch = 0;
    try {
        while (source.next()) {
            if (!transaction.isActive()) {
                transaction.start();
                batch = 0;
            }
            insert.clearParams();
            // An older source lacks the description or the server login
            // column: it stays null.
            if (table == QLatin1String("Attachments"))
                insert.setNull(QStringLiteral("Description"));
            if (table == QLatin1String("Users"))
                insert.setNull(QStringLiteral("Server_Login"));
            for (const auto &[name, index] : std::as_const(columns))
                insert.setParam(name, source.value(index));
            insert.execute();
            for (const auto &[use, index] : std::as_const(uses)) {
                const QVariant value = source.value(index);
                const qint64 used
                    = use && use->marker ? highestMarker(value.toString(), use->marker) : value.toLongLong();
                qint64 &highest = highestUsed[QLatin1String(use ? use->generator : copy.generator)];
                highest = std::max(highest, used);
            }
            if (progress)
                progress(++position, count);
            if (++batch == 1000)
                transaction.commit();
        }
        if (transaction.isActive())
            transaction.commit();
    } catch (...) {
        if (transaction.isActive())
            transaction.rollback();
        throw;
    }
    source.close();
}

// Sets the generator of the rebuilt file above every number in use: the
// value it had in the original, the rows copied and what they refer to,
// and never below its value at creation.
void setCopiedGenerator(DiaryConnection &connection, const QString &generator, bool tableCopied, qint64 highestUsed)
{
    const QString current = QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(generator);
    qint64 value = highestUsed;
    if (tableCopied) {
        value = std::max(value, FirstValue(connection.otherDiaryReadTransaction, current).toLongLong());
    } else {
        // A table left out still has its generator, which lies apart from
        // the table's damaged pages.
        try {
            value = std::max(value, FirstValue(connection.otherDiaryReadTransaction, current).toLongLong());
        } catch (const fb::Error &) {
            // Unreadable as well: the numbers still in use are the floor.
        }
    }
    connection.commonTransaction.start();
    value = std::max(value, FirstValue(connection.commonTransaction, current).toLongLong());
    fb::Statement(connection.commonTransaction, QStringLiteral("SET GENERATOR %1 TO %2").arg(generator).arg(value))
        .execute();
    connection.commonTransaction.commit();
}

QStringList TablesLeftOut(const QStringList &damagedTables)
{
    QStringList leftOut;
    for (const TableCopy &copy : CopiedTables)
        if (copy.mayBeLeftOut && damagedTables.contains(QLatin1String(copy.table), Qt::CaseInsensitive))
            leftOut.append(QString::fromLatin1(copy.table).toUpper());
    return leftOut;
}

// A free name: a second rebuild within the same second gets a number too.
QString KeptOriginalPath(const QString &diary)
{
    const QFileInfo info(diary);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    QString kept;
    for (int n = 1; kept.isEmpty() || QFileInfo(kept).exists() || QFileInfo(kept).isSymLink(); ++n)
        kept = info.path() + QLatin1Char('/') + info.completeBaseName()
            + QStringLiteral(" (damaged %1).qlrn.bad").arg(n == 1 ? stamp : stamp + QStringLiteral(" %1").arg(n));
    return kept;
}

QString RebuildReport(const QStringList &leftOut, const QString &keptOriginal)
{
    if (keptOriginal.isEmpty())
        return {};
    QString text;
    if (leftOut.isEmpty())
        text = GetMessageString(QStringLiteral("Optimize message4"),
                                QStringLiteral("The database was rebuilt and all of its tables were copied. The "
                                               "damaged original is kept as \"%s\"."));
    else
        text = GetMessageString(QStringLiteral("Optimize message3"),
                                QStringLiteral("The database was rebuilt, but these damaged tables could not be "
                                               "copied and are empty now: %t. The damaged original, which still "
                                               "holds them, is kept as \"%s\"."))
                   .replace(QStringLiteral("%t"), leftOut.join(QStringLiteral(", ")));
    return text.replace(QStringLiteral("%s"), keptOriginal);
}

} // namespace

bool TDatabasesDM::rebuildDatabase(const fb::ConnectionParams &params, const QStringList &damagedTables,
                                   const QString &key)
{
    const QString rebuilt = RebuildWorkingFile(params.database);
    FileStep(QStringLiteral("rebuild.create"));
    QFile::remove(rebuilt);
    CreateDatabase(QString(), QString(), rebuilt, false);

    bool ok = false;
    try {
        connection.otherDiary.open(params);
        connection.diaryParams = connection.LocalParams(rebuilt);
        connection.diary.open(connection.diaryParams);
        connection.readTransaction.start();
        connection.otherDiaryReadTransaction.start();
        FileStep(QStringLiteral("rebuild.copy"));
        if (ShowOptimizeWindow)
            ok = ShowOptimizeWindow(damagedTables, key);
        else {
            // The empty file is encrypted before the first row goes into it.
            EncryptRebuiltDatabase(*this, key, {});
            CopyDatabaseContent(damagedTables);
            ok = true;
        }
    } catch (const vcl::Exception &e) {
        DatabaseUi().ShowMessage(e.message(), vcl::MsgIcon::Error, vcl::MsgButtons::Ok);
        ok = false;
    }
    disconnectMain();
    if (connection.otherDiaryReadTransaction.isActive())
        connection.otherDiaryReadTransaction.commit();
    connection.otherDiary.close();
    connection.diaryParams = params;
    if (!ok) {
        QFile::remove(rebuilt);
        return false;
    }
    // Rows of a damaged table were left out: the original stays beside the
    // rebuilt diary under a second name.
    const QString kept = damagedTables.isEmpty() ? QString() : KeptOriginalPath(params.database);
    if (!replaceWithRebuilt(params.database, rebuilt, kept)) {
        QFile::remove(rebuilt);
        DatabaseUi().ShowMessage(QStringLiteral("Cannot replace %1 with the rebuilt database.").arg(params.database),
                                 vcl::MsgIcon::Error, vcl::MsgButtons::Ok);
        return false;
    }
    const QString report = RebuildReport(TablesLeftOut(damagedTables), kept);
    if (!report.isEmpty()) {
        DatabaseUi().HideSplashScreen();
        DatabaseUi().ShowMessage(report, vcl::MsgIcon::Warning, vcl::MsgButtons::Ok);
    }
    return true;
}

bool TDatabasesDM::replaceWithRebuilt(const QString &path, const QString &rebuilt, const QString &kept)
{
    // The path never names nothing: the original gets its second name first.
    if (!kept.isEmpty()) {
        FileStep(QStringLiteral("rebuild.keep"));
        if (!KeepFileAs(path, kept))
            return false;
    }
    FileStep(QStringLiteral("rebuild.sync"));
    if (!SyncFile(rebuilt))
        return false;
    FileStep(QStringLiteral("rebuild.replace"));
    return RenameOver(rebuilt, path);
}

void TDatabasesDM::CopyDatabaseContent(const QStringList &damagedTables)
{
    // The rows of an encrypted diary go only into a file that is encrypted
    // already: copied first and encrypted after, they would lie on the disk
    // in plain text until the engine had gone over every page.
    if ((ReadCryptState(connection.otherDiary) & CryptProgress::Encrypted) != 0
        && !CryptWorkFinished(ReadCryptProgress(connection), true))
        throw vcl::Exception(QStringLiteral("The rebuilt database is not encrypted yet, so the content of the "
                                            "encrypted database is not copied into it."));
    const QStringList leftOut = TablesLeftOut(damagedTables);
    QHash<QString, qint64> highestUsed;
    for (const TableCopy &copy : CopiedTables) {
        const QString table = QLatin1String(copy.table);
        const QString generator = QLatin1String(copy.generator);
        const bool copied = !leftOut.contains(table.toUpper());
        if (copied) {
            copyTableRows(connection, copy, CopyProgress, highestUsed);
            FileStep(QStringLiteral("rebuild.copied.") + table);
        }
        setCopiedGenerator(connection, generator, copied, highestUsed.value(generator));
    }
}
