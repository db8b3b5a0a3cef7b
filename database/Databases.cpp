/*
 * Creates, checks, repairs and closes Firebird diaries, local or on a server, and turns engine
 * failures into messages for the user. CreateDatabase builds a new diary through the second
 * connection, otherDiary, while the checks, the schema upgrade and the generator repair work on
 * the main one, diary. ValidateDatabase keeps the connection parameters, lets checkDiaryFile
 * disconnect and run the helper process, then rebuilds if needed, reopens the diary and repairs
 * its generators. Messages go through the hooks of DatabaseUi().
 */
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
    // A word at the very start of the line leaves no room for a number before it.
    if (at <= 0)
        return std::nullopt;
    qsizetype start = at - 1;
    while (start >= 0 && !line.at(start).isSpace())
        --start;
    // The scan reached the start of the line without a blank, so the text counts only if it begins
    // with a digit.
    if (start < 0 && !line.at(0).isDigit())
        return std::nullopt;
    bool ok = false;
    const int value = line.mid(start + 1, at - start - 1).toInt(&ok);
    // Text that is not a number gives 0, while nullopt means there was nothing to read. In
    // "finished: 2 errors" the word " errors" begins at the blank after the 2, so "2" is cut out.
    return ok ? std::optional<int>(value) : std::optional<int>(0);
}

} // namespace

QVariant FirstValue(fb::Transaction &transaction, const QString &sql)
{
    fb::Statement query(transaction, sql);
    query.open();
    // No row gives an invalid QVariant, which toLongLong() turns into 0; callers such as
    // RepairGenerators count on that for empty results.
    return query.next() ? query.value(0) : QVariant();
}

void ShowDatabaseMessage(const QString &key, const QString &english, vcl::MsgIcon icon)
{
    DatabaseUi().HideSplashScreen();
    DatabaseUi().ShowMessage(GetMessageString(key, english), icon, vcl::MsgButtons::Ok);
}

bool DiaryPathFits(const QString &path)
{
    if (path.size() <= MaxDiaryPathLength)
        return true;
    DatabaseUi().HideSplashScreen();
    DatabaseUi().ShowMessage(
        GetMessageString(QStringLiteral("Database message34"),
                         QStringLiteral("The path of the diary \"%1\" is %2 characters long, and the database engine "
                                        "takes paths of at most %3 characters. Move the diary to a folder with a "
                                        "shorter path or give it a shorter name, then open it from there."))
            .arg(path)
            .arg(path.size())
            .arg(MaxDiaryPathLength),
        vcl::MsgIcon::Error, vcl::MsgButtons::Ok);
    return false;
}

void StepGeneratorPastTable(fb::Transaction &transaction, const QString &generator, const QString &table)
{
    transaction.start();
    try {
        // The step is at least 1, so the generator never goes back. With a highest ID of 10 and
        // the generator at 7 the step is 10 - 7 + 1 = 4, giving 11; with the generator at 20 it is
        // 1, giving 21. An empty table counts as highest ID 0.
        static_cast<void>(FirstValue(transaction,
                                     QStringLiteral("SELECT GEN_ID(%1, MAXVALUE(1, COALESCE((SELECT MAX(ID) FROM %2), "
                                                    "0) - GEN_ID(%1, 0) + 1)) FROM RDB$DATABASE")
                                         .arg(generator, table)));
        transaction.commit();
    } catch (...) {
        // Firebird generators stand outside transactions, so this ends the transaction but does
        // not take back a step already made.
        transaction.rollback();
        throw;
    }
}

// Tests run from the most specific cause to the least: another user's lock, the rights guard, a
// duplicate key, then the engine's plain text. An empty result is reserved for the lock, and
// ShowWriteFailure chooses its message by it.
QString WriteFailureCause(const vcl::Exception &error)
{
    const auto *engine = dynamic_cast<const fb::Error *>(&error);
    if (!engine)
        return error.message();
    for (qint64 code : {fb::gds::lock_conflict, fb::gds::deadlock, fb::gds::update_conflict})
        if (engine->hasCode(code))
            return {};
    // The engine's text is "exception N", the exception's name, then its
    // message and where it was raised.
    const QStringList lines = engine->message().split(QLatin1Char('\n'));
    const QString guard = QLatin1Char('-') + QLatin1String(schema::RightsGuardException);
    // Stops one short of the end because the wanted text is on the line after the exception's
    // name.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (lines.at(i).trimmed() == guard) {
            QString text = lines.at(i + 1).trimmed();
            // The engine puts a "-" before follow-up lines; it is cut off so that the user sees
            // only the sentence.
            return text.startsWith(QLatin1Char('-')) ? text.mid(1) : text;
        }
    constexpr qint64 UniqueKeyViolation = 335544665; // isc_unique_key_violation
    if (engine->hasCode(UniqueKeyViolation))
        return GetMessageString(QStringLiteral("Write refused message2"),
                                QStringLiteral("The record number the diary gave is already taken (%s)."))
            .replace(QStringLiteral("%s"), lines.value(0).trimmed());
    return engine->message().trimmed();
}

void ShowWriteFailure(const QString &key, const QString &blockedText, const vcl::Exception &error)
{
    const QString cause = WriteFailureCause(error);
    if (cause.isEmpty()) {
        ShowDatabaseMessage(key, blockedText, vcl::MsgIcon::Warning);
        return;
    }
    // The message's first sentence says what failed ("Cannot save entry.").
    const QString blocked = GetMessageString(key, blockedText);
    // For "Cannot save entry. Database has been..." the match is at 17, so the first 18
    // characters, full stop included, are kept and a blank is added. A translation without ". "
    // gives no lead sentence, just the cause.
    const qsizetype end = blocked.indexOf(QStringLiteral(". "));
    const QString what = end > 0 ? blocked.left(end + 1) + QLatin1Char(' ') : QString();
    DatabaseUi().HideSplashScreen();
    DatabaseUi().ShowMessage(what
                                 + GetMessageString(QStringLiteral("Write refused message1"),
                                                    QStringLiteral("The diary did not take the change: %s"))
                                       .replace(QStringLiteral("%s"), cause),
                             vcl::MsgIcon::Warning, vcl::MsgButtons::Ok);
}

// Understands two forms of text: the validation's blocks per table and the engine log's single
// lines. For "Relation 130 (CATEGORIES)", then "Error: Index 1 is corrupt...", then "Relation 130
// (CATEGORIES) : 1 ERRORS found", one index error covers the one error counted, so CATEGORIES
// lands in damagedIndexes. With "2 ERRORS found" one error is not of an index, and the table lands
// in damagedTables.
ValidationResult ParseValidationOutput(const QStringList &lines)
{
    ValidationResult result;
    auto addTo = [](QStringList &tables, const QString &name) {
        const QString table = name.trimmed().toUpper();
        // Names are kept in upper case and once each, as the same table may be named by its error
        // lines and again by its closing line.
        if (!table.isEmpty() && !tables.contains(table, Qt::CaseInsensitive))
            tables.append(table);
    };
    auto addTable = [&](const QString &name) { addTo(result.damagedTables, name); };
    auto addIndexTable = [&](const QString &name) { addTo(result.damagedIndexes, name); };
    // The errors reported of the indexes of the table whose part of the
    // output is being read ("Error: Index 1 is corrupt on page 186 ...").
    int indexErrors = 0;
    for (const QString &line : lines) {
        // "Relation 130 (CATEGORIES)" begins a table's part, "Relation 130
        // (CATEGORIES) : 2 ERRORS found" ends it.
        const qsizetype relation = line.indexOf(QLatin1String("Relation "), 0, Qt::CaseInsensitive);
        const qsizetype found = line.indexOf(QLatin1String(" ERRORS found"), 0, Qt::CaseInsensitive);
        if (relation >= 0 && found > relation) {
            const int errors = numberBefore(line, QStringLiteral(" ERRORS found")).value_or(1);
            const qsizetype open = line.indexOf(QLatin1Char('('), relation);
            const qsizetype close = line.indexOf(QLatin1Char(')'), open + 1);
            if (open > 0 && close > open) {
                // Only its indexes are damaged: every row of it can be copied.
                const QString table = line.mid(open + 1, close - open - 1);
                // Every error counted for the table must have been seen as an index error;
                // otherwise some of its rows may be unreadable.
                if (errors > 0 && errors <= indexErrors)
                    addIndexTable(table);
                else
                    addTable(table);
            }
            result.errors += errors;
            // The count belongs to one table only; carried over, it could make the next table's
            // row damage look like index damage.
            indexErrors = 0;
            continue;
        }
        if (relation >= 0 && !line.contains(QLatin1String("Error:"))) {
            indexErrors = 0;
            continue;
        }
        // The engine log's form: "Error: ... in table CATEGORIES (130)"
        if (line.contains(QLatin1String("Error:"))) {
            const bool ofIndex = line.contains(QLatin1String("Error: Index "));
            if (ofIndex)
                ++indexErrors;
            const qsizetype in = line.indexOf(QLatin1String("in table "));
            if (in >= 0) {
                // 9 is the length of "in table "; the name runs to the next blank, so "in table
                // CATEGORIES (130)" gives CATEGORIES.
                const QString rest = line.mid(in + 9);
                const qsizetype blank = rest.indexOf(QLatin1Char(' '));
                const QString table = blank < 0 ? rest : rest.left(blank);
                if (ofIndex)
                    addIndexTable(table);
                else
                    addTable(table);
            }
            continue;
        }
        if (line.contains(QLatin1String("Validation finished"), Qt::CaseInsensitive)) {
            // Set by this line alone. Output that breaks off earlier stays unfinished, and
            // ValidateDatabase then refuses to open the diary.
            result.finished = true;
            // The closing line's total replaces the sum gathered from the tables, and without a
            // number there the sum stands.
            if (const auto e = numberBefore(line, QStringLiteral(" errors")))
                result.errors = *e;
            if (const auto w = numberBefore(line, QStringLiteral(" warnings")))
                result.warnings = *w;
        }
    }
    // A table named in both lists has rows that cannot be read.
    for (const QString &table : std::as_const(result.damagedTables))
        result.damagedIndexes.removeAll(table);
    // Tables were named but no total was given, or it was 0: one error is counted for each table
    // so that the damage is not lost.
    if (result.errors == 0)
        result.errors = int(result.damagedTables.size() + result.damagedIndexes.size());
    return result;
}

TDatabasesDM::TDatabasesDM(QObject *parent)
    : QObject(parent)
{
    // The global pointer is set before the rest of the set-up, so code reached from here on can
    // already find the module.
    DatabasesDM = this;
    setObjectName(QStringLiteral("DatabasesDM"));
    CryptTimer = new QTimer(this);
    // The timer is only prepared here with a half-second interval; it is not started.
    CryptTimer->setInterval(500);
    connect(CryptTimer, &QTimer::timeout, this, &TDatabasesDM::CryptTimerTimer);
    connect(&connection.diary, &fb::Connection::damaged, this, &TDatabasesDM::FDConnection1Damaged);
}

TDatabasesDM::~TDatabasesDM()
{
    DataModuleDestroy();
    // Cleared only if it still points here, so destroying an older module leaves a newer one
    // reachable.
    if (DatabasesDM == this)
        DatabasesDM = nullptr;
}

void TDatabasesDM::DataModuleCreate()
{
    // Rights start out empty, before any setting is loaded or diary chosen.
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
    // Both connections are closed before the keys are wiped, so no open attachment is left that
    // could still ask for one.
    disconnectMain();
    connection.otherDiary.close();
    WipeText(CryptKey);
    MainCryptCallback().wipe();
    ClearDatabaseList();
    categories.clear();
}

void TDatabasesDM::ClearDatabaseList()
{
    // The list owns its entries, so a TDatabaseObject pointer taken from it must not be used after
    // this.
    qDeleteAll(DatabaseList);
    DatabaseList.clear();
}

void TDatabasesDM::disconnectMain()
{
    // The event alerter shares the main attachment, so it has to stop before that attachment is
    // closed.
    StopServerEvents();
    connection.closeDiary();
}

QString TDatabasesDM::settingLanguageName(const char *english) const
{
    const QString name = QLatin1String(english);
    // The English name serves both as the key and as the text used when there is no translation.
    return GetLanguageString(QStringLiteral("Categories"), name, name);
}

// Returns false only for an empty or overlong path; the other failures detected here are thrown. A
// local diary already at `path` stays untouched until the final ReplaceFile.
bool TDatabasesDM::CreateDatabase(const QString &protocol, const QString &server, const QString &path,
                                  bool withDefaultCategories)
{
    if (path.isEmpty() || !DiaryPathFits(path))
        return false;
    // A server makes its diary at the path on its own file system, which
    // need not be this computer's; a local one is built aside and moved into
    // place only once complete.
    const bool onServer = IsServerProtocol(protocol) && !server.isEmpty();
    const QString tmpDir = vcl::TmpFilesFolder();
    const QString working = onServer ? path : tmpDir + QStringLiteral("/tmp.qlrn");
    // Clears what an earlier creation may have left after failing, as the catch below closes the
    // file but does not delete it.
    if (!onServer)
        QFile::remove(working);

    fb::ConnectionParams params = connection.LocalParams(working);
    if (onServer) {
        params.protocol = fb::Protocol::TCPIP;
        // "host/port" names a server on another port than the standard one.
        const qsizetype slash = server.lastIndexOf(QLatin1Char('/'));
        bool ok = false;
        const int port = slash > 0 ? server.mid(slash + 1).toInt(&ok) : 0;
        // "box/3051" becomes server "box" with port 3051, and plain "box" keeps 3050. In "box/abc"
        // the tail is no number, so the whole text stays the server name; "box/0" gives "box" with
        // 3050.
        params.server = ok ? server.left(slash) : server;
        params.port = ok && port > 0 ? port : 3050;
    }

    QStringList statements;
    statements << schema::DomainStatements() << schema::GeneratorStatements(withDefaultCategories)
               << schema::TableStatements();
    // Marks the spot right after the tables. The default categories are inserted there, once their
    // table exists but before the keys, triggers and guards are made.
    const int categoriesAt = int(statements.size());
    statements << schema::AdministratorRowInsert() << schema::PrimaryKeyStatements() << schema::TriggerStatements()
               << schema::UsersGuardStatements() << schema::RightsGuardStatements() << schema::IdGuardStatements()
               << schema::AccountGrantStatements(QStringLiteral("SYSDBA"), true);

    const bool local = params.protocol == fb::Protocol::Local;
    try {
        FileStep(QStringLiteral("create.engine"));
        createDiaryFile(params, server);
        // The engine makes its files group-readable; a diary is its owner's alone.
        FileStep(QStringLiteral("create.restrict"));
        // Done while the file holds no schema or rows yet, so nothing of the diary is ever written
        // to a file that others may read.
        if (local && !RestrictToOwner(working))
            throw vcl::Exception(QStringLiteral("Cannot make %1 private to its owner.").arg(working));
        FileStep(QStringLiteral("create.schema"));
        // Each statement is committed on its own, because later ones build on objects that
        // Firebird makes usable only after the commit. A null `name` means the statement has no
        // parameter; an empty but non-null one would still be set.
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
            // An empty string in the list stands for no statement and is passed over.
            if (!statements.at(i).isEmpty())
                run(statements.at(i));
        }
        FileStep(QStringLiteral("create.close"));
        // The engine must let go of the file before it is synced and moved.
        connection.otherDiary.close();
        FileStep(QStringLiteral("create.sync"));
        // Without the sync, a power cut after the move could leave an incomplete file where the
        // old diary was.
        if (local && !SyncFile(working))
            throw vcl::Exception(QStringLiteral("Cannot write %1 to the disk.").arg(working));
        // The old file goes only now that the new one is complete.
        FileStep(QStringLiteral("create.replace"));
    } catch (...) {
        connection.otherDiary.close();
        throw;
    }
    // The server's diary was made at its final path, so there is nothing to move.
    if (onServer)
        return true;
    if (!ReplaceFile(working, path))
        throw vcl::Exception(QStringLiteral("Cannot move the new diary to %1.").arg(path));
    return true;
}

void TDatabasesDM::UpgradeSchema()
{
    // The guards compare logins with the column, so it comes first.
    schema::AddServerLogins(connection.readTransaction, connection.commonTransaction);
    schema::AddMissingUsersGuard(connection.readTransaction, connection.commonTransaction);
    schema::AddMissingGuards(connection.readTransaction, connection.commonTransaction);
    schema::RevokePublicGrants(connection.commonTransaction);
    // Filling in the logins is left to an administrator's open; other accounts skip it.
    if (rights.IsAdministrator)
        schema::FillServerLogins(connection.readTransaction, connection.usersTransaction);
    // The system table is asked first, because adding a column that already exists would fail.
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

void TDatabasesDM::GrantAccountRights()
{
    // No login holds rights through PUBLIC: each account of USERS has its
    // own, and an administrator's open gives them to accounts an older
    // program added without them.
    if (!IsServerConnection || !rights.IsAdministrator)
        return;
    schema::GrantMissingAccountRights(connection.commonTransaction);
}

// Brings each generator that has left the range 0 to maxId back to its table's highest ID. If one
// stands at -5 and its table holds the IDs 3, 8 and -6, the row -6 is deleted and the generator
// set to 8, so the next ID is 9. An empty table gives 0.
void TDatabasesDM::RepairGenerators()
{
    for (const auto &[generator, table, maxId] : schema::IdGenerators) {
        const QString g = QLatin1String(generator);
        const QString t = QLatin1String(table);
        connection.commonTransaction.start();
        // A step of 0 reads the generator without moving it.
        const qint64 value
            = FirstValue(connection.commonTransaction, QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(g))
                  .toLongLong();
        connection.commonTransaction.commit();
        if (value >= 0 && value <= maxId)
            continue;
        connection.commonTransaction.start();
        // This deletes the user's rows, and it runs before MAX(ID) is read: an ID above maxId left
        // in place would send the generator out of range again.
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

ValidationResult TDatabasesDM::checkDiaryFile(const fb::ConnectionParams &params, const QString &key)
{
    // The engine's validation service attaches without the client's key, so
    // an encrypted diary is checked by reading it through a keyed attachment.
    // Either runs in the helper process: damage can make the engine hang or
    // end its process, and the program must not go with it.
    const bool byReading = !key.isEmpty() && ReadCryptProgress(connection).encrypted();
    // From here on the diary is closed; reopening it is the caller's task.
    disconnectMain();
    if (byReading)
        return CheckDiaryInHelper(params, key, true);
    // The service passes some damage that the reading meets (an index root
    // page, measured): a diary it finds sound is read as well.
    const ValidationResult validated = CheckDiaryInHelper(params, key, false);
    // An unfinished check or a finding settles the matter, and the reading is done only after a
    // clean validation.
    if (!validated.finished || validated.errors != 0 || validated.warnings != 0)
        return validated;
    return CheckDiaryInHelper(params, key, true);
}

// On true the diary is open again, with readTransaction started and the generators repaired. The
// refusals below return before the reopening, so the caller must not expect an open diary after
// false.
bool TDatabasesDM::ValidateDatabase(const QString &key, bool damageSeen)
{
    // Held as a copy because checkDiaryFile closes the connection, and the same parameters are
    // needed for the rebuild and the reopening.
    const fb::ConnectionParams params = connection.diaryParams;
    ValidationResult result = checkDiaryFile(params, key);
    // The engine reported damage the check does not see: the rebuild, which
    // copies every row anew, is still the way out.
    if (damageSeen && result.finished && result.errors == 0 && result.warnings == 0)
        result.errors = 1;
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
        // Unreadable rows in these two tables end the attempt. If only their indexes are damaged
        // they are not in damagedTables, and the rebuild below is offered instead.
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
        // Anything but OK, closing the box included, leaves the diary unopened.
        if (DatabaseUi().ShowMessage(
                GetMessageString(QStringLiteral("Database message32"),
                                 QStringLiteral("Database file requires optimization. Press \"OK\" "
                                                "button to continue or \"Cancel\" to open another "
                                                "database.")),
                vcl::MsgIcon::Warning, vcl::MsgButtons::OkCancel)
            != vcl::MsgResult::Ok)
            return false;
        // The rebuild is told which tables have unreadable rows; tables with damaged indexes alone
        // are not passed on, as their rows can all be copied.
        if (!rebuildDatabase(params, result.damagedTables, key))
            return false;
    }

    connection.diary.open(params);
    connection.readTransaction.start();
    // Comes after the reopening, since it reads and writes through the main connection.
    RepairGenerators();
    return true;
}

// Counts the attachments to the diary, this program's own included. One at most means exclusive
// access, three or more mean other users, and exactly two need a closer look because the second
// may belong to a running encryption.
bool TDatabasesDM::CheckExclusiveAccess(bool showEncryptionMessage, bool acceptRunningEncryption)
{
    const QString path = connection.diaryParams.database;
    // Resolves symbolic links, as the engine may list the file under its real path. It is empty
    // when no such file exists on this computer, as with a server's path, and the plain path is
    // then used twice.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    QStringList users;
    connection.commonTransaction.start();
    {
        // The system flag leaves out the engine's own attachments, and the inner block ends the
        // query before the transaction is committed.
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
        // Above 0 while pages are still being encrypted or decrypted. With two attachments and
        // page 500 the result is whatever acceptRunningEncryption says; with page 0 the second
        // attachment is taken for another user.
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
    // Committed before the list of users is shown, so the transaction does not stay open while the
    // user reads it.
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
