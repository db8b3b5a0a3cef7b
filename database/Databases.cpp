#include "database/Databases.h"

#include "database/CryptKey.h"
#include "database/DatabaseEncryption.h"
#include "database/DatabaseMessages.h"
#include "database/DatabaseUi.h"
#include "database/Schema.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/Registry_functions.h"
#include "settings/SettingsGroup.h"
#include "settings/SmallGroups.h"
#include "shell/FileReplace.h"
#include "shell/Localization_functions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

TDatabasesDM *DatabasesDM = nullptr;

namespace {

// A number right before `word` in the line, read back to the nearest blank.
std::optional<int> numberBefore(const QString &line, const QString &word)
{
    const qsizetype at = line.indexOf(word, 0, Qt::CaseInsensitive);
    if (at <= 0)
        return std::nullopt;
    qsizetype start = at - 1;
    while (start >= 0 && !line.at(start).isSpace())
        --start;
    if (start < 0 && !line.at(0).isDigit())
        return std::nullopt;
    bool ok = false;
    const int value = line.mid(start + 1, at - start - 1).toInt(&ok);
    return ok ? std::optional<int>(value) : std::optional<int>(0);
}

} // namespace

QVariant FirstValue(fb::Transaction &transaction, const QString &sql)
{
    fb::Statement query(transaction, sql);
    query.open();
    return query.next() ? query.value(0) : QVariant();
}

void ShowDatabaseMessage(const QString &key, const QString &english, vcl::MsgIcon icon)
{
    DatabaseUi().HideSplashScreen();
    DatabaseUi().ShowMessage(GetMessageString(key, english), icon, vcl::MsgButtons::Ok);
}

ValidationResult ParseValidationOutput(const QStringList &lines)
{
    ValidationResult result;
    auto addTable = [&result](const QString &name) {
        const QString table = name.trimmed().toUpper();
        if (!table.isEmpty() && !result.damagedTables.contains(table, Qt::CaseInsensitive))
            result.damagedTables.append(table);
    };
    for (const QString &line : lines) {
        // "Relation 130 (CATEGORIES) : 2 ERRORS found"
        const qsizetype relation = line.indexOf(QLatin1String("Relation "), 0, Qt::CaseInsensitive);
        const qsizetype found = line.indexOf(QLatin1String(" ERRORS found"), 0, Qt::CaseInsensitive);
        if (relation >= 0 && found > relation) {
            const qsizetype open = line.indexOf(QLatin1Char('('), relation);
            const qsizetype close = line.indexOf(QLatin1Char(')'), open + 1);
            if (open > 0 && close > open)
                addTable(line.mid(open + 1, close - open - 1));
            result.errors += numberBefore(line, QStringLiteral(" ERRORS found")).value_or(1);
            continue;
        }
        // The engine log's form: "Error: ... in table CATEGORIES (130)"
        if (line.contains(QLatin1String("Error:"))) {
            const qsizetype in = line.indexOf(QLatin1String("in table "));
            if (in >= 0) {
                const QString rest = line.mid(in + 9);
                const qsizetype blank = rest.indexOf(QLatin1Char(' '));
                addTable(blank < 0 ? rest : rest.left(blank));
            }
            continue;
        }
        if (line.contains(QLatin1String("Validation finished"), Qt::CaseInsensitive)) {
            result.finished = true;
            if (const auto e = numberBefore(line, QStringLiteral(" errors")))
                result.errors = *e;
            if (const auto w = numberBefore(line, QStringLiteral(" warnings")))
                result.warnings = *w;
        }
    }
    if (result.errors == 0 && !result.damagedTables.isEmpty())
        result.errors = int(result.damagedTables.size());
    return result;
}

TDatabasesDM::TDatabasesDM(QObject *parent)
    : QObject(parent)
{
    DatabasesDM = this;
    setObjectName(QStringLiteral("DatabasesDM"));
    CryptTimer = new QTimer(this);
    CryptTimer->setInterval(500);
    connect(CryptTimer, &QTimer::timeout, this, &TDatabasesDM::CryptTimerTimer);
}

TDatabasesDM::~TDatabasesDM()
{
    DataModuleDestroy();
    if (DatabasesDM == this)
        DatabasesDM = nullptr;
}

void TDatabasesDM::DataModuleCreate()
{
    rights.revokeAll();
    const bool useRegistry = SettingsInRegistry();
    RecentLogins = LoadUserNames(useRegistry);
    LoadDatabaseList(useRegistry);
    // Before any diary is chosen, so that a lost list is told first.
    ShowDamagedSettingsFiles();
    PasswordRequest = LoadPasswordRequest(useRegistry);
    fb::Client::configureForProgramDir(vcl::ProgramDir());
}

void TDatabasesDM::DataModuleDestroy()
{
    disconnectMain();
    connection.otherDiary.close();
    WipeText(CryptKey);
    MainCryptCallback().wipe();
    ClearDatabaseList();
    categories.clear();
}

void TDatabasesDM::ClearDatabaseList()
{
    qDeleteAll(DatabaseList);
    DatabaseList.clear();
}

void TDatabasesDM::disconnectMain()
{
    StopServerEvents();
    connection.closeDiary();
}

QString TDatabasesDM::settingLanguageName(const char *english) const
{
    const QString name = QLatin1String(english);
    return GetLanguageString(QStringLiteral("Categories"), name, name);
}

bool TDatabasesDM::CreateDatabase(const QString &protocol, const QString &server, const QString &path,
                                  bool withDefaultCategories)
{
    if (path.isEmpty())
        return false;
    // A server makes its diary at the path on its own file system, which
    // need not be this computer's; a local one is built aside and moved into
    // place only once complete.
    const bool onServer = IsServerProtocol(protocol) && !server.isEmpty();
    const QString tmpDir = vcl::ProgramPath(QStringLiteral("TmpFiles"));
    QDir().mkpath(tmpDir);
    const QString working = onServer ? path : tmpDir + QStringLiteral("/tmp.qlrn");
    if (!onServer)
        QFile::remove(working);

    fb::ConnectionParams params = connection.LocalParams(working);
    if (onServer) {
        params.protocol = fb::Protocol::TCPIP;
        // "host/port" names a server on another port than the standard one.
        const qsizetype slash = server.lastIndexOf(QLatin1Char('/'));
        bool ok = false;
        const int port = slash > 0 ? server.mid(slash + 1).toInt(&ok) : 0;
        params.server = ok ? server.left(slash) : server;
        params.port = ok && port > 0 ? port : 3050;
    }

    QStringList statements;
    statements << schema::DomainStatements() << schema::GeneratorStatements(withDefaultCategories)
               << schema::TableStatements();
    const int categoriesAt = int(statements.size());
    statements << schema::AdministratorRowInsert() << schema::PrimaryKeyStatements() << schema::TriggerStatements()
               << schema::UsersGuardStatements();

    const bool local = params.protocol == fb::Protocol::Local;
    try {
        FileStep(QStringLiteral("create.engine"));
        createDiaryFile(params, server);
        // The engine makes its files group-readable; a diary is its owner's alone.
        FileStep(QStringLiteral("create.restrict"));
        if (local && !RestrictToOwner(working))
            throw vcl::Exception(QStringLiteral("Cannot make %1 private to its owner.").arg(working));
        FileStep(QStringLiteral("create.schema"));
        auto run = [this](const QString &sql, const QString &name = {}) {
            connection.otherDiaryTransaction.start();
            fb::Statement command(connection.otherDiaryTransaction, sql);
            if (!name.isNull())
                command.setParam(QStringLiteral("Name"), name);
            command.execute();
            connection.otherDiaryTransaction.commit();
        };
        for (int i = 0; i < statements.size(); ++i) {
            if (i == categoriesAt && withDefaultCategories)
                for (int row = 1; row <= schema::DefaultCategoryCount; ++row)
                    run(schema::DefaultCategoryInsert(row),
                        settingLanguageName(schema::DefaultCategories[row - 1].name));
            if (!statements.at(i).isEmpty())
                run(statements.at(i));
        }
        FileStep(QStringLiteral("create.close"));
        connection.otherDiary.close();
        FileStep(QStringLiteral("create.sync"));
        if (local && !SyncFile(working))
            throw vcl::Exception(QStringLiteral("Cannot write %1 to the disk.").arg(working));
        // The old file goes only now that the new one is complete.
        FileStep(QStringLiteral("create.replace"));
    } catch (...) {
        connection.otherDiary.close();
        throw;
    }
    if (onServer)
        return true;
    if (!ReplaceFile(working, path))
        throw vcl::Exception(QStringLiteral("Cannot move the new diary to %1.").arg(path));
    return true;
}

void TDatabasesDM::UpgradeSchema()
{
    schema::AddMissingUsersGuard(connection.readTransaction, connection.commonTransaction);
    schema::RevokePublicAlterGrant(connection.readTransaction, connection.commonTransaction);
    const qint64 count = FirstValue(connection.readTransaction,
                                    QStringLiteral("SELECT COUNT(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = "
                                                   "'ATTACHMENTS' and RDB$FIELD_NAME = 'DESCRIPTION'"))
                             .toLongLong();
    if (count != 0)
        return;
    connection.attachmentsTransaction.start();
    fb::Statement command(connection.attachmentsTransaction,
                          QStringLiteral("ALTER TABLE ATTACHMENTS ADD DESCRIPTION BLOB SUB_TYPE 1 SEGMENT SIZE 80"));
    command.execute();
    connection.attachmentsTransaction.commit();
}

void TDatabasesDM::GrantPublicRights()
{
    if (!IsServerConnection || !rights.IsAdministrator)
        return;
    connection.commonTransaction.start();
    const qint64 count
        = FirstValue(connection.commonTransaction,
                     QStringLiteral("Select COUNT(*) from RDB$USER_PRIVILEGES where Lower(RDB$USER) = 'public' "
                                    "and Lower(RDB$GRANTOR) = 'sysdba'"))
              .toLongLong();
    if (count > 0) {
        connection.commonTransaction.commit();
        return;
    }
    fb::RunScript(connection.commonTransaction, schema::PublicGrantStatements());
    connection.commonTransaction.commit();
}

void TDatabasesDM::RepairGenerators()
{
    for (const auto &[generator, table, maxId] : schema::IdGenerators) {
        const QString g = QLatin1String(generator);
        const QString t = QLatin1String(table);
        connection.commonTransaction.start();
        const qint64 value
            = FirstValue(connection.commonTransaction, QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(g))
                  .toLongLong();
        connection.commonTransaction.commit();
        if (value >= 0 && value <= maxId)
            continue;
        connection.commonTransaction.start();
        fb::Statement(connection.commonTransaction,
                      QStringLiteral("DELETE from %1 where (ID < 0 OR ID > %2)").arg(t).arg(maxId))
            .execute();
        connection.commonTransaction.commit();
        connection.commonTransaction.start();
        const qint64 highest
            = FirstValue(connection.commonTransaction, QStringLiteral("Select MAX(ID) from %1").arg(t)).toLongLong();
        fb::Statement(connection.commonTransaction, QStringLiteral("SET GENERATOR %1 TO %2").arg(g).arg(highest))
            .execute();
        connection.commonTransaction.commit();
    }
}

ValidationResult CheckTablesByReading(fb::Connection &connection)
{
    const fb::ConnectionParams params = connection.params();
    static const char *const tables[]
        = {"ATTACHMENTS", "CATEGORIES", "DIARY", "FAVORITES", "SELECTED_ITEMS", "STICKERS", "USERS"};
    ValidationResult result;
    result.finished = true;
    for (const char *table : tables) {
        try {
            fb::Transaction read(connection, fb::TransactionKind::ReadCommittedReadOnly);
            read.start();
            fb::Statement rows(read, QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
            rows.open();
            while (rows.next()) {}
            read.commit();
        } catch (const fb::Error &) {
            result.damagedTables.append(QLatin1String(table));
            ++result.errors;
            // A damaged page stops the engine's work on this database ("can't
            // continue after bugcheck") until it is attached afresh.
            try {
                connection.close();
            } catch (const fb::Error &) {
                // Gone either way.
            }
            connection.open(params);
        }
    }
    return result;
}

ValidationResult TDatabasesDM::checkDiaryFile(const fb::ConnectionParams &params, const QString &key)
{
    // The engine's validation service attaches without the client's key, so
    // an encrypted diary is checked through the keyed attachment just made.
    if (!key.isEmpty() && ReadCryptProgress(connection).encrypted()) {
        const ValidationResult result = CheckTablesByReading(connection.diary);
        disconnectMain();
        return result;
    }
    disconnectMain();
    fb::ServiceParams service;
    service.userName = params.userName;
    service.password = params.password;
    if (params.protocol == fb::Protocol::TCPIP) {
        service.protocol = fb::Protocol::TCPIP;
        service.server = params.server;
        service.port = params.port;
    }
    return ParseValidationOutput(fb::Services(service).validate(params.database));
}

bool TDatabasesDM::ValidateDatabase(const QString &key)
{
    const fb::ConnectionParams params = connection.diaryParams;
    const ValidationResult result = checkDiaryFile(params, key);
    if (!result.finished) {
        // An unreadable result must never pass as a sound diary.
        ShowDatabaseMessage(
            QStringLiteral("Database message33"),
            QStringLiteral("The consistency check of the database did not report a result. The database "
                           "was not opened."),
            vcl::MsgIcon::Error);
        return false;
    }

    if (result.errors != 0 || result.warnings != 0) {
        if (result.damagedTables.contains(QStringLiteral("DIARY"), Qt::CaseInsensitive)
            || result.damagedTables.contains(QStringLiteral("ATTACHMENTS"), Qt::CaseInsensitive)) {
            ShowDatabaseMessage(
                QStringLiteral("Database message31"),
                QStringLiteral("Database file is damaged. Please restore your information from a backup "
                               "copy or open another database."),
                vcl::MsgIcon::Error);
            return false;
        }
        DatabaseUi().HideSplashScreen();
        if (DatabaseUi().ShowMessage(
                GetMessageString(QStringLiteral("Database message32"),
                                 QStringLiteral("Database file requires optimization. Press \"OK\" "
                                                "button to continue or \"Cancel\" to open another "
                                                "database.")),
                vcl::MsgIcon::Warning, vcl::MsgButtons::OkCancel)
            != vcl::MsgResult::Ok)
            return false;
        if (!rebuildDatabase(params, result.damagedTables, key))
            return false;
    }

    connection.diary.open(params);
    connection.readTransaction.start();
    RepairGenerators();
    return true;
}

bool TDatabasesDM::rebuildDatabase(const fb::ConnectionParams &params, const QStringList &damagedTables,
                                   const QString &key)
{
    const QFileInfo info(params.database);
    const QString rebuilt = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".tmp");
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
            CopyDatabaseContent(damagedTables);
            EncryptRebuiltDatabase(*this, key, {});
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
    // The rebuilt file of an encrypted diary may hold its content in plain text.
    if (!ok) {
        QFile::remove(rebuilt);
        return false;
    }
    if (!replaceWithRebuilt(params.database, rebuilt, !damagedTables.isEmpty())) {
        DatabaseUi().ShowMessage(QStringLiteral("Cannot replace %1 with the rebuilt database.").arg(params.database),
                                 vcl::MsgIcon::Error, vcl::MsgButtons::Ok);
        return false;
    }
    return true;
}

bool TDatabasesDM::replaceWithRebuilt(const QString &path, const QString &rebuilt, bool keepOriginal)
{
    // Rows of a damaged table were left out: the original stays beside the
    // rebuilt diary under a second name, and its path never names nothing.
    if (keepOriginal) {
        FileStep(QStringLiteral("rebuild.keep"));
        const QFileInfo info(path);
        const QString keep = info.path() + QLatin1Char('/') + info.completeBaseName()
            + QStringLiteral(" (damaged %1).qlrn.bad")
                  .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")));
        if (!KeepFileAs(path, keep))
            return false;
    }
    FileStep(QStringLiteral("rebuild.sync"));
    if (!SyncFile(rebuilt))
        return false;
    FileStep(QStringLiteral("rebuild.replace"));
    return RenameOver(rebuilt, path);
}

bool TDatabasesDM::CheckExclusiveAccess(bool showEncryptionMessage, bool acceptRunningEncryption)
{
    const QString path = connection.diaryParams.database;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    QStringList users;
    connection.commonTransaction.start();
    {
        fb::Statement query(connection.commonTransaction,
                            QStringLiteral("SELECT MON$USER FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 AND "
                                           "(UPPER(MON$ATTACHMENT_NAME) = UPPER(:Path) OR "
                                           "UPPER(MON$ATTACHMENT_NAME) = UPPER(:Canonical))"));
        query.setParam(QStringLiteral("Path"), path);
        query.setParam(QStringLiteral("Canonical"), canonical.isEmpty() ? path : canonical);
        query.open();
        while (query.next())
            users.append(query.value(0).toString().trimmed());
    }
    // The event alerter shares the main attachment, so the program holds one.
    const int own = 1;
    bool result = true;
    bool showUsers = false;
    if (users.size() == own + 1) {
        const qint64 cryptPage
            = FirstValue(connection.commonTransaction, QStringLiteral("select MON$CRYPT_PAGE from mon$database"))
                  .toLongLong();
        if (cryptPage > 0) {
            result = acceptRunningEncryption;
            if (showEncryptionMessage)
                ShowDatabaseMessage(
                    QStringLiteral("Database message21"),
                    QStringLiteral("Error. Cannot work with the database while encryption is not completed. "
                                   "Please wait few minutes and try again."),
                    vcl::MsgIcon::Error);
        } else {
            result = false;
            showUsers = true;
        }
    } else if (users.size() > own + 1) {
        result = false;
        showUsers = true;
    }
    connection.commonTransaction.commit();
    if (showUsers)
        ShowDatabaseMessage(
            QStringLiteral("Database message20"),
            GetMessageString(QStringLiteral("Database message20"),
                             QStringLiteral("Error. Cannot work with the database, because it is opened by "
                                            "other users:"))
                + QLatin1Char(' ') + users.join(QStringLiteral(", ")) + QLatin1Char('.'),
            vcl::MsgIcon::Error);
    return result;
}

void TDatabasesDM::CopyDatabaseContent(const QStringList &damagedTables)
{
    struct TableCopy
    {
        const char *table;
        bool mayBeLeftOut;
        const char *where;
        fb::Transaction DiaryConnection::*transaction;
        const char *insert;
        const char *generator;
    };
    static const TableCopy tables[] = {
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
         "Modified) VALUES (:ID, :Name, :Access_Level, :Change_Data, :Change_Categories, :Active, :Full_Name, "
         ":Modified)",
         "G_USERS_ID"},
    };

    for (const TableCopy &copy : tables) {
        const QString table = QLatin1String(copy.table);
        if (copy.mayBeLeftOut && damagedTables.contains(table, Qt::CaseInsensitive))
            continue;
        const QString where = QLatin1String(copy.where);
        const int count
            = FirstValue(connection.otherDiaryReadTransaction, QStringLiteral("SELECT COUNT(*) FROM ") + table + where)
                  .toInt();
        int position = 0;
        if (CopyProgress)
            CopyProgress(position, count);

        fb::Transaction &transaction = connection.*copy.transaction;
        fb::Statement source(connection.otherDiaryReadTransaction, QStringLiteral("Select * from ") + table + where);
        fb::Statement insert(transaction, QLatin1String(copy.insert));
        source.open();
        QList<QPair<QString, int>> columns;
        for (int i = 0; i < source.fieldCount(); ++i)
            columns.append({source.fieldName(i), i});
        int batch = 0;
        try {
            while (source.next()) {
                if (!transaction.isActive()) {
                    transaction.start();
                    batch = 0;
                }
                insert.clearParams();
                // An older source lacks the description column: it stays null.
                if (table == QLatin1String("Attachments"))
                    insert.setNull(QStringLiteral("Description"));
                for (const auto &[name, index] : std::as_const(columns))
                    insert.setParam(name, source.value(index));
                insert.execute();
                if (CopyProgress)
                    CopyProgress(++position, count);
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

        const qint64 value
            = FirstValue(connection.otherDiaryReadTransaction,
                         QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(QLatin1String(copy.generator)))
                  .toLongLong();
        connection.commonTransaction.start();
        fb::Statement(connection.commonTransaction,
                      QStringLiteral("SET GENERATOR %1 TO %2").arg(QLatin1String(copy.generator)).arg(value))
            .execute();
        connection.commonTransaction.commit();
    }
}
