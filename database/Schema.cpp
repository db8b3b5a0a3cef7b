/*
 * Builds the Firebird SQL that creates a diary database, and brings an existing one in line with
 * it. The functions that return strings or lists only produce text, which has to be run in
 * dependency order: domains before tables, tables and generators before triggers. The functions
 * that take transactions run such text themselves; they start and end the ddl or write
 * transaction, but use the read transaction as they get it. Access rests on two layers: grants let
 * a login reach the tables, and triggers look up its USERS row to decide what it may write.
 * USERS.SERVER_LOGIN must exist before the guard triggers are installed, because their text refers
 * to it.
 */
#include "database/Schema.h"

#include "platform/fb/Fb.h"

#include <QHash>
#include <QSet>

namespace schema {

namespace {
// One list drives creation, grants and the PUBLIC checks, so a generator added here is covered by
// all of them. G_SORT_NO is the one that feeds no ID trigger.
const char *const Generators[] = {"G_ATTACHMENTS_ID",    "G_CATEGORIES_ID", "G_DIARY_ID",    "G_FAVORITES_ID",
                                  "G_SELECTED_ITEMS_ID", "G_SORT_NO",       "G_STICKERS_ID", "G_USERS_ID"};
// Names the tables for granting and revoking only; the CREATE TABLE texts are written out
// separately, so a new table has to be added in both places.
const char *const Tables[] = {"ATTACHMENTS", "CATEGORIES", "DIARY", "FAVORITES", "SELECTED_ITEMS", "STICKERS", "USERS"};
} // namespace

// These have to exist before the texts from TableStatements run, since the columns there are
// declared with these domains. D_OWNER_ID differs from D_ID in its default: an entry inserted
// without an owner gets 0.
QStringList DomainStatements()
{
    return {
        QStringLiteral("CREATE DOMAIN D_ID AS BIGINT NOT NULL"),
        QStringLiteral("CREATE DOMAIN D_ITEM_ID AS INTEGER NOT NULL"),
        QStringLiteral("CREATE DOMAIN D_OWNER_ID AS BIGINT DEFAULT 0 NOT NULL"),
    };
}

QStringList GeneratorStatements(bool withDefaultCategories)
{
    QStringList statements;
    // The start values have to match the rows that are inserted with fixed IDs. GEN_ID(name, 1)
    // adds one to the stored value, so with G_USERS_ID at 1 the next account gets 2, clear of the
    // administrator row. The default categories take 1 to DefaultCategoryCount in the same way,
    // and their generator starts at 0 when they are not wanted.
    for (const char *generator : Generators) {
        const QString name = QLatin1String(generator);
        int value = 0;
        if (name == QLatin1String("G_CATEGORIES_ID") && withDefaultCategories)
            value = DefaultCategoryCount;
        else if (name == QLatin1String("G_USERS_ID"))
            value = 1;
        // SET GENERATOR fixes the stored value outright, so the first ID does not depend on how
        // the server reads START WITH.
        statements << QStringLiteral("CREATE GENERATOR %1 START WITH 0 INCREMENT BY 1").arg(name)
                   << QStringLiteral("SET GENERATOR %1 TO %2").arg(name).arg(value);
    }
    return statements;
}

// No table has a foreign key, so the engine neither orders nor cascades deletions: stickers and
// attachments can outlast their entry, and ownRowsBody allows for that. TYPE and ACTIVE are quoted
// here and have to be quoted in every statement that uses them. The SERVER_LOGIN column must keep
// the same type as the one AddServerLogins adds.
QStringList TableStatements()
{
    return {
        QStringLiteral("CREATE TABLE ATTACHMENTS (\n"
                       "    ID           D_ID NOT NULL,\n"
                       "    OWNER_ID     D_ID NOT NULL,\n"
                       "    \"TYPE\"       INTEGER,\n"
                       "    NAME         VARCHAR(500),\n"
                       "    INFO_1       BLOB SUB_TYPE 0 SEGMENT SIZE 80,\n"
                       "    INFO_2       BLOB SUB_TYPE 0 SEGMENT SIZE 80,\n"
                       "    ATT_SIZE     BIGINT NOT NULL,\n"
                       "    ATT_DATE     TIMESTAMP,\n"
                       "    DESCRIPTION  BLOB SUB_TYPE 1 SEGMENT SIZE 80\n"
                       ")"),
        QStringLiteral("CREATE TABLE CATEGORIES (\n"
                       "    ID     D_ITEM_ID NOT NULL,\n"
                       "    NAME   VARCHAR(500),\n"
                       "    COLOR  BIGINT,\n"
                       "    R_NO   INTEGER\n"
                       ")"),
        QStringLiteral("CREATE TABLE DIARY (\n"
                       "    ID              D_ID NOT NULL,\n"
                       "    OWNER_ID        D_OWNER_ID,\n"
                       "    USERS           BLOB SUB_TYPE 1 SEGMENT SIZE 80,\n"
                       "    CREATED         TIMESTAMP,\n"
                       "    MODIFIED        TIMESTAMP,\n"
                       "    DELETED         TIMESTAMP,\n"
                       "    CREATED_BY      BIGINT,\n"
                       "    MODIFIED_BY     BIGINT,\n"
                       "    DELETED_BY      BIGINT,\n"
                       "    SORT_NO         BIGINT,\n"
                       "    FIMAGE_INDEX    INTEGER,\n"
                       "    FIMAGE          BLOB SUB_TYPE 0 SEGMENT SIZE 80,\n"
                       "    \"TYPE\"          SMALLINT,\n"
                       "    STATE           BLOB SUB_TYPE 1 SEGMENT SIZE 80,\n"
                       "    HAS_ATTACHMENT  BOOLEAN,\n"
                       "    HAS_MULTIMEDIA  BOOLEAN,\n"
                       "    TITLE           VARCHAR(500),\n"
                       "    DIARY_DATA      BLOB SUB_TYPE 0 SEGMENT SIZE 80,\n"
                       "    DIARY_TEXT      BLOB SUB_TYPE 1 SEGMENT SIZE 80,\n"
                       "    DIARY_DATE      TIMESTAMP,\n"
                       "    CATEGORY        BLOB SUB_TYPE 1 SEGMENT SIZE 80\n"
                       ")"),
        QStringLiteral("CREATE TABLE FAVORITES (\n"
                       "    ID        D_ID NOT NULL,\n"
                       "    OWNER_ID  D_ID NOT NULL,\n"
                       "    SORT_NO   BIGINT,\n"
                       "    \"TYPE\"    INTEGER,\n"
                       "    TITLE     VARCHAR(1000),\n"
                       "    LINK      VARCHAR(1000),\n"
                       "    USER_ID   BIGINT\n"
                       ")"),
        QStringLiteral("CREATE TABLE SELECTED_ITEMS (\n"
                       "    ID       D_ITEM_ID NOT NULL,\n"
                       "    USER_ID  D_ID NOT NULL,\n"
                       "    DATA_ID  SMALLINT,\n"
                       "    NODE_ID  D_ID NOT NULL\n"
                       ")"),
        QStringLiteral("CREATE TABLE STICKERS (\n"
                       "    ID              D_ID NOT NULL,\n"
                       "    USER_ID         D_ID NOT NULL,\n"
                       "    RECORD_ID       D_ID NOT NULL,\n"
                       "    S_VISIBLE       BOOLEAN,\n"
                       "    S_COLOR         BIGINT,\n"
                       "    S_LEFT          INTEGER,\n"
                       "    S_TOP           INTEGER,\n"
                       "    S_WIDTH         INTEGER,\n"
                       "    S_HEIGHT        INTEGER,\n"
                       "    S_TRANSPARENCY  SMALLINT,\n"
                       "    S_ON_TOP        BOOLEAN\n"
                       ")"),
        QStringLiteral("CREATE TABLE USERS (\n"
                       "    ID                 D_ID NOT NULL,\n"
                       "    NAME               VARCHAR(50) NOT NULL,\n"
                       "    ACCESS_LEVEL       SMALLINT,\n"
                       "    CHANGE_DATA        BOOLEAN,\n"
                       "    CHANGE_CATEGORIES  BOOLEAN,\n"
                       "    \"ACTIVE\"           BOOLEAN,\n"
                       "    FULL_NAME          VARCHAR(300),\n"
                       "    MODIFIED           TIMESTAMP,\n"
                       "    SERVER_LOGIN       VARCHAR(63)\n"
                       ")"),
    };
}

QString DefaultCategoryInsert(int row)
{
    // The row number counts from 1 and must not exceed DefaultCategoryCount, because row - 1
    // indexes the colour table. It fills both ID and R_NO, so row 3 reads DefaultCategories[2] and
    // gets ID 3 and R_NO 3. The name stays a parameter that the caller binds as Name.
    return QStringLiteral("INSERT INTO CATEGORIES (ID, NAME, COLOR, R_NO) VALUES (%1, :Name, %2, %1)")
        .arg(row)
        .arg(DefaultCategories[row - 1].color);
}

QString AdministratorRowInsert()
{
    // The fixed ID 1 is the value GeneratorStatements reserves in G_USERS_ID. Level 2 together
    // with ACTIVE is what the guard triggers take for an administrator, and SERVER_LOGIN is filled
    // at once so that the row matches CURRENT_USER without the fallback on NAME.
    return QStringLiteral("INSERT INTO USERS (ID, NAME, ACCESS_LEVEL, CHANGE_DATA, CHANGE_CATEGORIES, \"ACTIVE\", "
                          "FULL_NAME, MODIFIED, SERVER_LOGIN) VALUES (1, 'SYSDBA', 2, TRUE, TRUE, TRUE, NULL, NULL, "
                          "'SYSDBA')");
}

QStringList PrimaryKeyStatements()
{
    QStringList statements;
    for (const char *table : {"ATTACHMENTS", "CATEGORIES", "DIARY", "FAVORITES", "SELECTED_ITEMS", "USERS"})
        statements << QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT PK_%1 PRIMARY KEY (ID)").arg(QLatin1String(table));
    return statements;
}

namespace {
// The USERS row of the current login: by the server's name of its login,
// which the program writes (fb::StoredLogin folds "straße" to STRASSE,
// which the engine's own LOWER and UPPER do not), or for a row written
// without it, by the engine's LOWER.
QString CurrentAccount(const char *row)
{
    // The argument is a table alias or a trigger context such as OLD, not a value. The outer
    // brackets matter: callers append AND conditions, which would otherwise bind to the second
    // half of the OR alone. Once SERVER_LOGIN is filled, NAME no longer counts for the match.
    return QStringLiteral("(%1.SERVER_LOGIN = CURRENT_USER OR (%1.SERVER_LOGIN IS NULL AND LOWER(%1.NAME) = "
                          "LOWER(CURRENT_USER)))")
        .arg(QLatin1String(row));
}

// Firebird delivers a posted event when the transaction commits, so listeners hear nothing of
// changes that are rolled back.
QString postTrigger(const char *name, const char *table, const char *event)
{
    return QStringLiteral("CREATE TRIGGER %1 FOR %2\n"
                          "ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0\n"
                          "AS\n"
                          "BEGIN\n"
                          "  POST_EVENT '%3';\n"
                          "END")
        .arg(QLatin1String(name), QLatin1String(table), QLatin1String(event));
}

// Fills the ID only when the insert leaves it null, so rows with fixed IDs keep theirs. It runs at
// position 0, ahead of the guards at positions 1 and 2, which therefore see the ID already filled.
QString idTrigger(const char *table, const char *generator)
{
    return QStringLiteral("CREATE TRIGGER %1_BI0 FOR %1\n"
                          "ACTIVE BEFORE INSERT POSITION 0\n"
                          "AS\n"
                          "BEGIN\n"
                          "  IF (NEW.ID IS NULL) THEN\n"
                          "    NEW.ID = GEN_ID(%2, 1);\n"
                          "END")
        .arg(QLatin1String(table), QLatin1String(generator));
}
} // namespace

// In the update trigger, a row of TYPE 0 posts nothing when its STATE changes to a non-null value.
// For TYPE 1 the tests form one chain, so an update posts at most one event, and the tree tests
// come first: a save that changes both TITLE and DIARY_DATA posts DIARY_TREE, while one that
// changes only DIARY_DATA posts DIARY_RECORD. Rows of another TYPE post nothing on update.
QStringList TriggerStatements()
{
    // "DISTINCT FROM" holds also when one side is null; "<>" does not.
    const QString diaryUpdate = QStringLiteral(
        "CREATE TRIGGER DIARY_AU0 FOR DIARY\n"
        "ACTIVE AFTER UPDATE POSITION 0\n"
        "AS\n"
        "BEGIN\n"
        "  IF (NEW.\"TYPE\" = 0) THEN\n"
        "  BEGIN\n"
        "    IF (NEW.STATE IS NULL OR NEW.STATE = OLD.STATE) THEN\n"
        "      POST_EVENT 'DIARY_TREE';\n"
        "  END\n"
        "  ELSE IF (NEW.\"TYPE\" = 1) THEN\n"
        "  BEGIN\n"
        "    IF (NEW.OWNER_ID <> OLD.OWNER_ID) THEN\n"
        "      POST_EVENT 'DIARY_TREE';\n"
        "    ELSE IF (NEW.SORT_NO <> OLD.SORT_NO) THEN\n"
        "      POST_EVENT 'DIARY_TREE';\n"
        "    ELSE IF (NEW.HAS_ATTACHMENT <> OLD.HAS_ATTACHMENT OR NEW.HAS_MULTIMEDIA <> OLD.HAS_MULTIMEDIA) THEN\n"
        "      POST_EVENT 'DIARY_TREE';\n"
        "    ELSE IF (NEW.TITLE IS DISTINCT FROM OLD.TITLE) THEN\n"
        "      POST_EVENT 'DIARY_TREE';\n"
        "    ELSE IF (NEW.DIARY_DATE <> OLD.DIARY_DATE) THEN\n"
        "      POST_EVENT 'DIARY_TREE';\n"
        "    ELSE IF ((NEW.DELETED IS NULL AND OLD.DELETED IS NOT NULL) OR\n"
        "             (NEW.DELETED IS NOT NULL AND OLD.DELETED IS NULL)) THEN\n"
        "      POST_EVENT 'DIARY_TREE';\n"
        "    ELSE IF (NEW.USERS IS DISTINCT FROM OLD.USERS) THEN\n"
        "      POST_EVENT 'DIARY_TREE';\n"
        "    ELSE IF (NEW.CATEGORY IS DISTINCT FROM OLD.CATEGORY) THEN\n"
        "      POST_EVENT 'DIARY_TREE';\n"
        "    ELSE IF (NEW.DIARY_DATA IS DISTINCT FROM OLD.DIARY_DATA) THEN\n"
        "      POST_EVENT 'DIARY_RECORD';\n"
        "    ELSE IF (NEW.MODIFIED <> OLD.MODIFIED) THEN\n"
        "      POST_EVENT 'DIARY_RECORD';\n"
        "  END\n"
        "END");
    return {
        postTrigger("ATTACHMENTS_AIUD0", "ATTACHMENTS", "DIARY_ATTACHMENTS"),
        idTrigger("ATTACHMENTS", "G_ATTACHMENTS_ID"),
        postTrigger("CAREGORIES_AIUD0", "CATEGORIES", "DIARY_CATEGORIES"),
        idTrigger("CATEGORIES", "G_CATEGORIES_ID"),
        QStringLiteral("CREATE TRIGGER DIARY_AID0 FOR DIARY\n"
                       "ACTIVE AFTER INSERT OR DELETE POSITION 0\n"
                       "AS\n"
                       "BEGIN\n"
                       "  POST_EVENT 'DIARY_TREE';\n"
                       "END"),
        diaryUpdate,
        idTrigger("DIARY", "G_DIARY_ID"),
        idTrigger("FAVORITES", "G_FAVORITES_ID"),
        idTrigger("SELECTED_ITEMS", "G_SELECTED_ITEMS_ID"),
        idTrigger("STICKERS", "G_STICKERS_ID"),
        postTrigger("USERS_AIUD0", "USERS", "DIARY_USERS"),
        idTrigger("USERS", "G_USERS_ID"),
    };
}

// The trigger lets SYSDBA, the RDB$ADMIN role and active level-2 accounts through. Another login
// may only update its own row, and only if ID, name, login, level and rights stay as they were,
// which leaves columns such as FULL_NAME and MODIFIED; its inserts and deletes raise the
// exception. The order of the list matters: the trigger names the exception, and the grant names
// both. CREATE OR ALTER lets the list run over a guard that is already there. Quotes in the
// message are doubled to keep the SQL literal whole.
QStringList UsersGuardStatements()
{
    // The trigger fills no ID, so it follows USERS_BI0 at position 1.
    return {
        QStringLiteral("CREATE OR ALTER EXCEPTION %1 '%2'")
            .arg(QLatin1String(UsersGuardException),
                 QString::fromLatin1(UsersGuardMessage).replace(QLatin1Char('\''), QStringLiteral("''"))),
        QStringLiteral("CREATE OR ALTER TRIGGER %1 FOR USERS\n"
                       "ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 1\n"
                       "AS\n"
                       "BEGIN\n"
                       // A row renamed by a program that does not know the
                       // server's name of the login keeps no stale one.
                       "  IF (UPDATING AND NEW.NAME IS DISTINCT FROM OLD.NAME\n"
                       "      AND NEW.SERVER_LOGIN IS NOT DISTINCT FROM OLD.SERVER_LOGIN) THEN\n"
                       "    NEW.SERVER_LOGIN = NULL;\n"
                       "  IF (CURRENT_USER = 'SYSDBA' OR CURRENT_ROLE = 'RDB$ADMIN') THEN\n"
                       "    EXIT;\n"
                       "  IF (EXISTS (SELECT 1 FROM USERS A WHERE %3\n"
                       "              AND A.ACCESS_LEVEL = 2 AND A.\"ACTIVE\" IS TRUE)) THEN\n"
                       "    EXIT;\n"
                       "  IF (UPDATING) THEN\n"
                       "  BEGIN\n"
                       "    IF (%4 AND NEW.ID = OLD.ID AND NEW.NAME = OLD.NAME\n"
                       "        AND NEW.SERVER_LOGIN IS NOT DISTINCT FROM OLD.SERVER_LOGIN\n"
                       "        AND NEW.ACCESS_LEVEL IS NOT DISTINCT FROM OLD.ACCESS_LEVEL\n"
                       "        AND NEW.CHANGE_DATA IS NOT DISTINCT FROM OLD.CHANGE_DATA\n"
                       "        AND NEW.CHANGE_CATEGORIES IS NOT DISTINCT FROM OLD.CHANGE_CATEGORIES\n"
                       "        AND NEW.\"ACTIVE\" IS NOT DISTINCT FROM OLD.\"ACTIVE\") THEN\n"
                       "      EXIT;\n"
                       "  END\n"
                       "  EXCEPTION %2;\n"
                       "END")
            .arg(QLatin1String(UsersGuardTrigger), QLatin1String(UsersGuardException), CurrentAccount("A"),
                 CurrentAccount("OLD")),
        // Every login runs the trigger, and with it the exception.
        QStringLiteral("GRANT USAGE ON EXCEPTION %1 TO TRIGGER %2")
            .arg(QLatin1String(UsersGuardException), QLatin1String(UsersGuardTrigger)),
    };
}

QString UsersGuardPresenceQuery()
{
    // A trigger of this name whose source does not mention SERVER_LOGIN counts as absent, so
    // AddMissingUsersGuard replaces it. The trigger text has to keep that word, or the guard would
    // be installed again on every call.
    return QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = '%1' AND "
                          "RDB$TRIGGER_SOURCE CONTAINING 'SERVER_LOGIN'")
        .arg(QLatin1String(UsersGuardTrigger));
}

// Leaves ddl untouched when the guard is present. Otherwise ddl is started here and ends in a
// commit or a rollback before the function returns or throws, so the caller must not hand it over
// already started.
void AddMissingUsersGuard(fb::Transaction &read, fb::Transaction &ddl)
{
    {
        fb::Statement query(read, UsersGuardPresenceQuery());
        query.open();
        if (query.next() && query.value(0).toLongLong() != 0)
            return;
    }
    constexpr qint64 NoDdlPrivilege = 335545094; // isc_dyn_no_priv
    ddl.start();
    try {
        fb::RunScript(ddl, UsersGuardStatements());
        ddl.commit();
    } catch (const fb::Error &e) {
        ddl.rollback();
        // A login without the right to change the schema simply leaves the database as it was, and
        // a later call by one that has the right can install the guard. Any other database error
        // goes on to the caller.
        if (!e.hasCode(fb::gds::no_priv) && !e.hasCode(NoDdlPrivilege))
            throw;
    }
}

namespace {

// Gives the first column of the first row. Without a row the QVariant is invalid and toLongLong()
// turns it into 0, so callers that compare a count with 0 need no separate test for an empty
// result.
QVariant scalar(fb::Transaction &transaction, const QString &sql)
{
    fb::Statement query(transaction, sql);
    query.open();
    return query.next() ? query.value(0) : QVariant();
}

// RDB$USER_PRIVILEGES.RDB$USER_TYPE of a user.
constexpr int UserObjectType = 8;

void runGrants(fb::Transaction &ddl, const QStringList &statements)
{
    // Stops at the first statement that fails and lets the error out; what ran before it stays in
    // the transaction until the caller commits or rolls back.
    for (const QString &sql : statements)
        fb::Statement(ddl, sql).execute();
}

// One login's grants; false when the current login may not make them.
bool tryGrants(fb::Transaction &ddl, const QStringList &statements)
{
    try {
        // When a statement in the middle fails, the grants before it stand and those after it are
        // not tried. The error goes no further, so one login that cannot be served does not stop
        // the others.
        runGrants(ddl, statements);
        return true;
    } catch (const fb::Error &) {
        // A statement that fails is undone alone; the transaction goes on.
        return false;
    }
}

// Brings the grants into line with USERS in two passes: accounts without grants get them, then
// grantees without an account lose theirs. SELECT on DIARY stands for the whole set from
// AccountGrantStatements, so an account that holds it is not given a table added to that set
// later. Works inside a transaction the caller has started, and leaves commit and rollback to the
// caller.
void grantMissingAccountRightsIn(fb::Transaction &ddl)
{
    struct Row
    {
        QString login;
        bool administrator;
    };
    QList<Row> rows;
    {
        fb::Statement query(ddl, QStringLiteral("SELECT NAME, ACCESS_LEVEL FROM USERS"));
        query.open();
        // A null ACCESS_LEVEL converts to 0 and so counts as no administrator. ACTIVE is not read,
        // so an inactive account is still an account here and keeps its grants.
        while (query.next())
            rows.append({query.value(0).toString(), query.value(1).toInt() == 2});
    }
    // Who holds the reading of entries, and whether he may hand it on.
    QHash<QString, bool> holders;
    {
        // TRIM takes off the blanks that pad names in the system tables; with them no key would
        // equal an account name. The filter on the user type is essential: RightsGuardStatements
        // grants SELECT on DIARY to triggers as well, and without the filter those would look like
        // logins without an account.
        fb::Statement query(ddl,
                            QStringLiteral("SELECT TRIM(RDB$USER), RDB$GRANT_OPTION FROM RDB$USER_PRIVILEGES "
                                           "WHERE RDB$RELATION_NAME = 'DIARY' AND RDB$PRIVILEGE = 'S' AND "
                                           "RDB$USER_TYPE = :Type"));
        query.setParam(QStringLiteral("Type"), UserObjectType);
        query.open();
        while (query.next()) {
            const QString user = query.value(0).toString();
            // One user can have several rows, for instance from different grantors. The OR keeps a
            // grant option once seen: rows with 0, 1 and 0 give true in whatever order they
            // arrive.
            holders[user] = holders.value(user) || query.value(1).toInt() == 1;
        }
    }
    QSet<QString> accounts;
    for (const Row &row : std::as_const(rows)) {
        // As the engine stores the login that fb::DelimitedLogin writes.
        const QString engineName = row.login.toUpper();
        // Recorded before the test that may skip the row, because the revoking pass below must
        // also know the accounts that already hold their grants.
        accounts.insert(engineName);
        const auto held = holders.constFind(engineName);
        // An account is passed over if it holds the right with the grant option, or holds it
        // without the option and is no administrator. An administrator who holds it without the
        // option is granted everything again, this time with it.
        if (held != holders.constEnd() && (*held || !row.administrator))
            continue;
        static_cast<void>(tryGrants(ddl, AccountGrantStatements(row.login, row.administrator)));
    }
    // What remains are logins that can read entries but have no USERS row, such as those whose
    // account was deleted. SYSDBA is spared even when no row names it.
    for (auto it = holders.cbegin(); it != holders.cend(); ++it) {
        if (accounts.contains(it.key()) || it.key() == QLatin1String("SYSDBA"))
            continue;
        static_cast<void>(tryGrants(ddl, {AccountRevokeStatement(it.key())}));
    }
}

// Pairs each table with the generator that supplies its IDs, as the idTrigger calls do; the two
// must agree, or the guard would draw replacement IDs from the wrong sequence.
const char *const GuardedTables[][2] = {
    {"ATTACHMENTS", "G_ATTACHMENTS_ID"},
    {"CATEGORIES", "G_CATEGORIES_ID"},
    {"DIARY", "G_DIARY_ID"},
    {"FAVORITES", "G_FAVORITES_ID"},
    {"SELECTED_ITEMS", "G_SELECTED_ITEMS_ID"},
    {"STICKERS", "G_STICKERS_ID"},
    {"USERS", "G_USERS_ID"},
};

// The start of every rights trigger: the owner passes; everyone else needs
// an active USERS row, matched as the program matches its login.
const QString AccountLookup
    = QStringLiteral("DECLARE A_ID BIGINT;\n"
                     "DECLARE A_LEVEL SMALLINT;\n"
                     "DECLARE A_DATA BOOLEAN;\n"
                     "DECLARE A_CATEGORIES BOOLEAN;\n"
                     "DECLARE MARKER VARCHAR(40);\n"
                     "BEGIN\n"
                     "  IF (CURRENT_USER = 'SYSDBA' OR CURRENT_ROLE = 'RDB$ADMIN') THEN\n"
                     "    EXIT;\n"
                     "  SELECT FIRST 1 U.ID, COALESCE(U.ACCESS_LEVEL, 0), COALESCE(U.CHANGE_DATA, FALSE),\n"
                     "         COALESCE(U.CHANGE_CATEGORIES, FALSE)\n"
                     "    FROM USERS U WHERE ")
    + CurrentAccount("U")
    + QStringLiteral(" AND U.\"ACTIVE\" IS TRUE\n"
                     "    INTO :A_ID, :A_LEVEL, :A_DATA, :A_CATEGORIES;\n"
                     "  IF (A_ID IS NULL) THEN\n"
                     "    EXCEPTION E_DIARY_RIGHTS 'This login has no active account in this diary.';\n"
                     "  MARKER = 'u' || A_ID || ';';\n");

// Puts the shared account lookup before the body, so a body can use A_ID, A_LEVEL, A_DATA,
// A_CATEGORIES and MARKER. A null level reads as 0 and null rights as FALSE. The lookup leaves
// early for SYSDBA and RDB$ADMIN, so the body never runs for them. MARKER ends in a semicolon so
// that account 7, with 'u7;', is not found in a list that holds 'u71;'. Position 2 runs the check
// after the ID triggers have settled NEW.ID.
QString rightsTrigger(const char *name, const char *table, const QString &body)
{
    return QStringLiteral("CREATE OR ALTER TRIGGER %1 FOR %2\n"
                          "ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 2\n"
                          "AS\n")
               .arg(QLatin1String(name), QLatin1String(table))
        + AccountLookup + body + QStringLiteral("END");
}

// An entry hidden from a level-0 account: an access list that is neither
// empty nor names it.
QString hiddenEntry(const QString &id)
{
    // Takes the text of an SQL expression, not an ID value. If the expression is null, no row
    // matches and the entry counts as not hidden, which lets the attachment trigger ask about both
    // NEW and OLD although one of them is null on insert and on delete. MARKER needs its colon
    // here because it stands inside a query; in the plain IF conditions it goes without.
    return QStringLiteral("EXISTS (SELECT 1 FROM DIARY D WHERE D.ID = %1 AND D.USERS IS NOT NULL AND D.USERS <> '' "
                          "AND NOT (D.USERS CONTAINING :MARKER))")
        .arg(id);
}

// Produces three checks in order. A level-0 account may not change or delete an entry hidden from
// it. An account without the data right may only update, and only if no listed column changes. The
// others may enter only their own ID as writer. A column added to DIARY has to be added to the
// list as well, or accounts without the data right could change it.
QString diaryRightsBody()
{
    // Every column but the expanded state, which every account writes.
    QStringList columns
        = {QStringLiteral("ID"),         QStringLiteral("OWNER_ID"),       QStringLiteral("USERS"),
           QStringLiteral("CREATED"),    QStringLiteral("MODIFIED"),       QStringLiteral("DELETED"),
           QStringLiteral("CREATED_BY"), QStringLiteral("MODIFIED_BY"),    QStringLiteral("DELETED_BY"),
           QStringLiteral("SORT_NO"),    QStringLiteral("FIMAGE_INDEX"),   QStringLiteral("FIMAGE"),
           QStringLiteral("\"TYPE\""),   QStringLiteral("HAS_ATTACHMENT"), QStringLiteral("HAS_MULTIMEDIA"),
           QStringLiteral("TITLE"),      QStringLiteral("DIARY_DATA"),     QStringLiteral("DIARY_TEXT"),
           QStringLiteral("DIARY_DATE"), QStringLiteral("CATEGORY")};
    QStringList changed;
    // IS DISTINCT FROM also notices a change from or to null, which "<>" would let pass.
    for (const QString &column : std::as_const(columns))
        changed << QStringLiteral("NEW.%1 IS DISTINCT FROM OLD.%1").arg(column);
    QStringList foreignWriter;
    QStringList changedWriter;
    for (const char *column : {"CREATED_BY", "MODIFIED_BY", "DELETED_BY"}) {
        // A null writer makes the comparison unknown, and the IF does not fire on that. Account 7
        // can therefore insert a row with CREATED_BY 7 and DELETED_BY null, but not one with
        // CREATED_BY 5.
        foreignWriter << QStringLiteral("NEW.%1 <> A_ID").arg(QLatin1String(column));
        // On update only a writer that changes is tested. Account 7 may edit an entry whose
        // CREATED_BY is 5 as long as that stays 5, and may set DELETED_BY from 5 back to null,
        // since null <> 7 is unknown.
        changedWriter
            << QStringLiteral("(NEW.%1 IS DISTINCT FROM OLD.%1 AND NEW.%1 <> A_ID)").arg(QLatin1String(column));
    }
    return QStringLiteral("  IF (NOT INSERTING AND A_LEVEL = 0 AND OLD.USERS IS NOT NULL AND OLD.USERS <> ''\n"
                          "      AND NOT (OLD.USERS CONTAINING MARKER)) THEN\n"
                          "    EXCEPTION E_DIARY_RIGHTS 'This entry is hidden from this diary account.';\n"
                          "  IF (A_DATA IS NOT TRUE) THEN\n"
                          "  BEGIN\n"
                          "    IF (NOT UPDATING OR %1) THEN\n"
                          "      EXCEPTION E_DIARY_RIGHTS 'This diary account may not change data.';\n"
                          "    EXIT;\n"
                          "  END\n"
                          "  IF ((INSERTING AND (%2)) OR (UPDATING AND (%3))) THEN\n"
                          "    EXCEPTION E_DIARY_RIGHTS 'An entry can be marked as created, changed or deleted only "
                          "by the account that writes it.';\n")
        .arg(changed.join(QStringLiteral("\n        OR ")), foreignWriter.join(QStringLiteral(" OR ")),
             changedWriter.join(QStringLiteral(" OR ")));
}

// Restricts rows to the account in USER_ID, with level-2 accounts exempt. The stickers flag adds
// the case in which another account's row may be deleted.
QString ownRowsBody(bool stickers)
{
    QString body = QStringLiteral("  IF (A_LEVEL = 2) THEN\n"
                                  "    EXIT;\n");
    // Another account's sticker may go if its entry is already gone, or if the account may change
    // data and the entry is not hidden from it. So an entry and its stickers can be deleted in
    // either order. In all other cases control falls through to the ownership test below, which
    // raises the exception.
    if (stickers) {
        // The stickers of an entry that goes, whoever's they are, go with it.
        body += QStringLiteral("  IF (DELETING AND OLD.USER_ID <> A_ID) THEN\n"
                               "  BEGIN\n"
                               "    IF (NOT EXISTS (SELECT 1 FROM DIARY D WHERE D.ID = OLD.RECORD_ID)) THEN\n"
                               "      EXIT;\n"
                               "    IF (A_DATA IS TRUE AND (A_LEVEL > 0 OR NOT ")
            + hiddenEntry(QStringLiteral("OLD.RECORD_ID"))
            + QStringLiteral(")) THEN\n"
                             "      EXIT;\n"
                             "  END\n");
    }
    // An insert is tested on NEW, a delete on OLD and an update on both, so a row can be neither
    // handed to another account nor taken from one. IS DISTINCT FROM treats a null USER_ID, which
    // FAVORITES permits, as belonging to someone else.
    return body
        + QStringLiteral("  IF ((NOT DELETING AND NEW.USER_ID IS DISTINCT FROM A_ID)\n"
                         "      OR (NOT INSERTING AND OLD.USER_ID IS DISTINCT FROM A_ID)) THEN\n"
                         "    EXCEPTION E_DIARY_RIGHTS 'This row belongs to another diary account.';\n");
}

} // namespace

// Gives one statement for each table and each generator, 7 + 8 = 15 in all. Administrators get the
// grant option because they in turn run these grants for other accounts.
QStringList AccountGrantStatements(const QString &login, bool administrator)
{
    const QString grantee = fb::DelimitedLogin(login);
    const QString option = administrator ? QStringLiteral(" WITH GRANT OPTION") : QString();
    QStringList statements;
    // All values go into a single arg() call, which does not look for place markers in the text it
    // has just inserted. With chained calls a login containing %3 would be altered.
    for (const char *table : Tables)
        statements << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO USER %2%3")
                          .arg(QLatin1String(table), grantee, option);
    for (const char *generator : Generators)
        statements
            << QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO USER %2%3").arg(QLatin1String(generator), grantee, option);
    return statements;
}

QString AccountRevokeStatement(const QString &login)
{
    // Reaches further than the grants above: it takes away the user's privileges on all objects of
    // the database, not only on the tables and generators listed here.
    return QStringLiteral("REVOKE ALL ON ALL FROM USER %1").arg(fb::DelimitedLogin(login));
}

// Runs the reconciliation in a transaction of its own. Refused grants are already absorbed by
// tryGrants, so what arrives in the handler are other failures, such as those of the two queries
// or of the commit; they undo everything and are passed on.
void GrantMissingAccountRights(fb::Transaction &ddl)
{
    ddl.start();
    try {
        grantMissingAccountRightsIn(ddl);
        ddl.commit();
    } catch (...) {
        ddl.rollback();
        throw;
    }
}

QString PublicGrantsQuery()
{
    QStringList objects = {QStringLiteral("'SQL$GENERATORS'")};
    for (const char *table : Tables)
        objects << QLatin1Char('\'') + QLatin1String(table) + QLatin1Char('\'');
    for (const char *generator : Generators)
        objects << QLatin1Char('\'') + QLatin1String(generator) + QLatin1Char('\'');
    // Counts only grants made by the current login, so for a login that made none the result is 0
    // and RevokePublicGrants does nothing. SQL$GENERATORS is in the list because the catalogue
    // files the right to alter any sequence under that name.
    return QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'PUBLIC' AND "
                          "RDB$GRANTOR = CURRENT_USER AND RDB$RELATION_NAME IN (%1)")
        .arg(objects.join(QStringLiteral(", ")));
}

void RevokePublicGrants(fb::Transaction &ddl)
{
    ddl.start();
    try {
        // With nothing to revoke, the transaction is closed without any grant being touched, so
        // repeated calls cost one query.
        if (scalar(ddl, PublicGrantsQuery()).toLongLong() == 0) {
            ddl.commit();
            return;
        }
        // The accounts first: nobody loses what the program needs.
        grantMissingAccountRightsIn(ddl);
        QStringList statements;
        for (const char *table : Tables)
            statements << QStringLiteral("REVOKE ALL ON %1 FROM \"PUBLIC\"").arg(QLatin1String(table));
        for (const char *generator : Generators)
            statements << QStringLiteral("REVOKE USAGE ON SEQUENCE %1 FROM \"PUBLIC\"").arg(QLatin1String(generator));
        // The general sequence right is revoked only if the catalogue shows that PUBLIC holds it.
        if (scalar(ddl,
                   QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'PUBLIC' AND "
                                  "RDB$RELATION_NAME = 'SQL$GENERATORS' AND RDB$PRIVILEGE = 'L'"))
                .toLongLong()
            != 0)
            statements << QStringLiteral("REVOKE ALTER ANY SEQUENCE FROM \"PUBLIC\"");
        // Unlike the account grants, these must all succeed. The first failure leads to the
        // handler, whose rollback also undoes the account grants made above, so PUBLIC never ends
        // up half revoked.
        runGrants(ddl, statements);
        ddl.commit();
    } catch (const fb::Error &e) {
        ddl.rollback();
        // A login that may not revoke leaves everything as it was, without an error for the
        // caller; other database errors are passed on.
        if (!e.hasCode(fb::gds::no_priv))
            throw;
    }
}

// The exception comes first because every trigger raises it, and the grants come last because they
// name the triggers. The trigger texts spell out E_DIARY_RIGHTS, so RightsGuardException has to
// hold that same name, and RightsGuardTriggers has to list the triggers created here.
QStringList RightsGuardStatements()
{
    // The attachment trigger tests the entry on both sides, so a level-0 account can move an
    // attachment neither out of a hidden entry nor into one. The category trigger leaves R_NO out
    // of its comparison: an account with the data right but not the category right may still
    // reorder categories, but not add, delete, rename or recolour them. RightsGuardMessage is
    // inserted as it stands, so it must not contain a single quote.
    QStringList statements = {
        QStringLiteral("CREATE OR ALTER EXCEPTION %1 '%2'")
            .arg(QLatin1String(RightsGuardException), QLatin1String(RightsGuardMessage)),
        rightsTrigger("DIARY_BIUD2", "DIARY", diaryRightsBody()),
        rightsTrigger("ATTACHMENTS_BIUD2", "ATTACHMENTS",
                      QStringLiteral("  IF (A_DATA IS NOT TRUE) THEN\n"
                                     "    EXCEPTION E_DIARY_RIGHTS 'This diary account may not change data.';\n"
                                     "  IF (A_LEVEL = 0 AND (")
                          + hiddenEntry(QStringLiteral("NEW.OWNER_ID")) + QStringLiteral(" OR ")
                          + hiddenEntry(QStringLiteral("OLD.OWNER_ID"))
                          + QStringLiteral(")) THEN\n"
                                           "    EXCEPTION E_DIARY_RIGHTS 'This entry is hidden from this diary "
                                           "account.';\n")),
        rightsTrigger("CATEGORIES_BIUD2", "CATEGORIES",
                      QStringLiteral("  IF (A_DATA IS NOT TRUE) THEN\n"
                                     "    EXCEPTION E_DIARY_RIGHTS 'This diary account may not change data.';\n"
                                     "  IF (A_CATEGORIES IS NOT TRUE AND (NOT UPDATING OR NEW.ID <> OLD.ID\n"
                                     "      OR NEW.NAME IS DISTINCT FROM OLD.NAME OR NEW.COLOR IS DISTINCT FROM "
                                     "OLD.COLOR)) THEN\n"
                                     "    EXCEPTION E_DIARY_RIGHTS 'This diary account may not change "
                                     "categories.';\n")),
        rightsTrigger("FAVORITES_BIUD2", "FAVORITES", ownRowsBody(false)),
        rightsTrigger("STICKERS_BIUD2", "STICKERS", ownRowsBody(true)),
        rightsTrigger("SELECTED_ITEMS_BIUD2", "SELECTED_ITEMS", ownRowsBody(false)),
    };
    // The triggers read the accounts and entries and raise the exception
    // whatever the login's own grants.
    for (const char *trigger : RightsGuardTriggers) {
        statements << QStringLiteral("GRANT USAGE ON EXCEPTION %1 TO TRIGGER %2")
                          .arg(QLatin1String(RightsGuardException), QLatin1String(trigger))
                   << QStringLiteral("GRANT SELECT ON USERS TO TRIGGER %1").arg(QLatin1String(trigger))
                   << QStringLiteral("GRANT SELECT ON DIARY TO TRIGGER %1").arg(QLatin1String(trigger));
    }
    return statements;
}

QStringList IdGuardStatements()
{
    QStringList statements;
    // The trigger replaces an ID that is zero, negative or already taken, and moves the generator
    // past the highest ID in one step. With MAX(ID) 40 and the generator at 37 the step is 40 - 37
    // + 1 = 4, giving 41. With the generator at 50 the difference is negative, so MAXVALUE makes
    // the step 1, giving 51. In an empty table with the generator at 0 the new ID is 1. GEN_ID
    // with 0 reads the value without moving it.
    for (const auto &[table, generator] : GuardedTables) {
        const QString t = QLatin1String(table);
        const QString g = QLatin1String(generator);
        // Position 1 comes after the _BI0 trigger, so an ID that a lagging generator has just
        // supplied is checked too. AddMissingGuards looks for DIARY_BI1 by name, so the suffix has
        // to match there. The two grants let the trigger read the table and use the sequence even
        // if the inserting login holds neither right.
        const QString trigger = t + QStringLiteral("_BI1");
        statements << QStringLiteral("CREATE OR ALTER TRIGGER %1 FOR %2\n"
                                     "ACTIVE BEFORE INSERT POSITION 1\n"
                                     "AS\n"
                                     "BEGIN\n"
                                     "  IF (NEW.ID IS NOT NULL AND (NEW.ID <= 0 OR EXISTS (SELECT 1 FROM %2 T WHERE "
                                     "T.ID = NEW.ID))) THEN\n"
                                     "    NEW.ID = GEN_ID(%3, MAXVALUE(1, COALESCE((SELECT MAX(T.ID) FROM %2 T), 0) - "
                                     "GEN_ID(%3, 0) + 1));\n"
                                     "END")
                          .arg(trigger, t, g)
                   << QStringLiteral("GRANT SELECT ON %1 TO TRIGGER %2").arg(t, trigger)
                   << QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO TRIGGER %2").arg(g, trigger);
    }
    return statements;
}

void AddMissingGuards(fb::Transaction &read, fb::Transaction &ddl)
{
    // Three triggers stand for the whole set, which works because both scripts run in one
    // transaction and are committed together. DIARY_BI1 counts by name alone, the other two only
    // if their source mentions SERVER_LOGIN. A change to any trigger text goes unnoticed in a
    // database that passes this test, so the test has to change with it.
    const QString presence = QStringLiteral(
        "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'DIARY_BI1' OR (RDB$TRIGGER_NAME IN "
        "('DIARY_BIUD2', 'STICKERS_BIUD2') AND RDB$TRIGGER_SOURCE CONTAINING 'SERVER_LOGIN')");
    if (scalar(read, presence).toLongLong() == 3)
        return;
    constexpr qint64 NoDdlPrivilege = 335545094; // isc_dyn_no_priv
    ddl.start();
    try {
        // CREATE OR ALTER in both scripts lets this run over a partly equipped database, where
        // existing triggers are replaced.
        fb::RunScript(ddl, RightsGuardStatements());
        fb::RunScript(ddl, IdGuardStatements());
        ddl.commit();
    } catch (const fb::Error &e) {
        ddl.rollback();
        // As with the users guard, a login that may not change the schema leaves the database
        // unaltered and gets no error.
        if (!e.hasCode(fb::gds::no_priv) && !e.hasCode(NoDdlPrivilege))
            throw;
    }
}

bool HasServerLogins(fb::Transaction &read)
{
    // Asks the catalogue rather than USERS, because a query that names a missing column would fail
    // instead of giving an answer.
    return scalar(read,
                  QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'USERS' "
                                 "AND RDB$FIELD_NAME = 'SERVER_LOGIN'"))
               .toLongLong()
        != 0;
}

// Must be committed before the guards or FillServerLogins use the column. The new column is null
// in every row, and until it is filled CurrentAccount falls back on comparing NAME.
void AddServerLogins(fb::Transaction &read, fb::Transaction &ddl)
{
    if (HasServerLogins(read))
        return;
    constexpr qint64 NoDdlPrivilege = 335545094; // isc_dyn_no_priv
    ddl.start();
    try {
        fb::Statement(ddl, QStringLiteral("ALTER TABLE USERS ADD SERVER_LOGIN VARCHAR(63)")).execute();
        ddl.commit();
    } catch (const fb::Error &e) {
        ddl.rollback();
        if (!e.hasCode(fb::gds::no_priv) && !e.hasCode(NoDdlPrivilege))
            throw;
    }
}

// Brings SERVER_LOGIN into line with NAME for every account. This also refills rows whose login
// the users guard cleared after a rename.
void FillServerLogins(fb::Transaction &read, fb::Transaction &write)
{
    if (!HasServerLogins(read))
        return;
    write.start();
    try {
        // The rows are gathered first and written only after the query has gone out of scope, so
        // no cursor is reading USERS while it is being changed.
        QList<std::pair<qint64, QString>> stale;
        {
            fb::Statement query(write, QStringLiteral("SELECT ID, NAME, SERVER_LOGIN FROM USERS"));
            query.open();
            while (query.next()) {
                const QString login = fb::StoredLogin(query.value(1).toString());
                // The null test is needed on its own: a null value converts to an empty string,
                // which would pass as equal if the computed login were empty too.
                if (query.value(2).isNull() || query.value(2).toString() != login)
                    stale.append({query.value(0).toLongLong(), login});
            }
        }
        // With nothing to correct, USERS is not written at all, so its trigger posts no
        // DIARY_USERS event and a login without administrator rights meets no refusal.
        if (stale.isEmpty()) {
            write.commit();
            return;
        }
        // Prepared once and executed for each row with new parameters. NAME stays unchanged, so
        // the users guard does not reset the login being written here.
        fb::Statement update(write, QStringLiteral("UPDATE USERS SET SERVER_LOGIN = :Login WHERE ID = :ID"));
        for (const auto &[id, login] : std::as_const(stale)) {
            update.setParam(QStringLiteral("Login"), login);
            update.setParam(QStringLiteral("ID"), id);
            update.execute();
        }
        write.commit();
    } catch (const fb::Error &) {
        // Only an administrator may write the users table; the next open
        // of one does.
        write.rollback();
    }
}

} // namespace schema
