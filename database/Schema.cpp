#include "database/Schema.h"

#include "platform/fb/Fb.h"

namespace schema {

namespace {
const char *const Generators[] = {"G_ATTACHMENTS_ID",    "G_CATEGORIES_ID", "G_DIARY_ID",    "G_FAVORITES_ID",
                                  "G_SELECTED_ITEMS_ID", "G_SORT_NO",       "G_STICKERS_ID", "G_USERS_ID"};
const char *const Tables[] = {"ATTACHMENTS", "CATEGORIES", "DIARY", "FAVORITES", "SELECTED_ITEMS", "STICKERS", "USERS"};
} // namespace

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
    for (const char *generator : Generators) {
        const QString name = QLatin1String(generator);
        int value = 0;
        if (name == QLatin1String("G_CATEGORIES_ID") && withDefaultCategories)
            value = DefaultCategoryCount;
        else if (name == QLatin1String("G_USERS_ID"))
            value = 1;
        statements << QStringLiteral("CREATE GENERATOR %1 START WITH 0 INCREMENT BY 1").arg(name)
                   << QStringLiteral("SET GENERATOR %1 TO %2").arg(name).arg(value);
    }
    return statements;
}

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
                       "    MODIFIED           TIMESTAMP\n"
                       ")"),
    };
}

QString DefaultCategoryInsert(int row)
{
    return QStringLiteral("INSERT INTO CATEGORIES (ID, NAME, COLOR, R_NO) VALUES (%1, :Name, %2, %1)")
        .arg(row)
        .arg(DefaultCategories[row - 1].color);
}

QString AdministratorRowInsert()
{
    return QStringLiteral("INSERT INTO USERS (ID, NAME, ACCESS_LEVEL, CHANGE_DATA, CHANGE_CATEGORIES, \"ACTIVE\", "
                          "FULL_NAME, MODIFIED) VALUES (1, 'SYSDBA', 2, TRUE, TRUE, TRUE, NULL, NULL)");
}

QStringList PrimaryKeyStatements()
{
    QStringList statements;
    for (const char *table : {"ATTACHMENTS", "CATEGORIES", "DIARY", "FAVORITES", "SELECTED_ITEMS", "USERS"})
        statements << QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT PK_%1 PRIMARY KEY (ID)").arg(QLatin1String(table));
    return statements;
}

namespace {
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
                       "  IF (CURRENT_USER = 'SYSDBA' OR CURRENT_ROLE = 'RDB$ADMIN') THEN\n"
                       "    EXIT;\n"
                       "  IF (EXISTS (SELECT 1 FROM USERS A WHERE LOWER(A.NAME) = LOWER(CURRENT_USER)\n"
                       "              AND A.ACCESS_LEVEL = 2 AND A.\"ACTIVE\" IS TRUE)) THEN\n"
                       "    EXIT;\n"
                       "  IF (UPDATING) THEN\n"
                       "  BEGIN\n"
                       "    IF (LOWER(OLD.NAME) = LOWER(CURRENT_USER) AND NEW.ID = OLD.ID AND NEW.NAME = OLD.NAME\n"
                       "        AND NEW.ACCESS_LEVEL IS NOT DISTINCT FROM OLD.ACCESS_LEVEL\n"
                       "        AND NEW.CHANGE_DATA IS NOT DISTINCT FROM OLD.CHANGE_DATA\n"
                       "        AND NEW.CHANGE_CATEGORIES IS NOT DISTINCT FROM OLD.CHANGE_CATEGORIES\n"
                       "        AND NEW.\"ACTIVE\" IS NOT DISTINCT FROM OLD.\"ACTIVE\") THEN\n"
                       "      EXIT;\n"
                       "  END\n"
                       "  EXCEPTION %2;\n"
                       "END")
            .arg(QLatin1String(UsersGuardTrigger), QLatin1String(UsersGuardException)),
        // Every login runs the trigger, and with it the exception.
        QStringLiteral("GRANT USAGE ON EXCEPTION %1 TO TRIGGER %2")
            .arg(QLatin1String(UsersGuardException), QLatin1String(UsersGuardTrigger)),
    };
}

QString UsersGuardPresenceQuery()
{
    return QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = '%1'")
        .arg(QLatin1String(UsersGuardTrigger));
}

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
        if (!e.hasCode(fb::gds::no_priv) && !e.hasCode(NoDdlPrivilege))
            throw;
    }
}

QStringList PublicGrantStatements()
{
    // Every login takes the generators' next values; setting one stays the
    // owner's alone.
    QStringList statements;
    for (const char *generator : Generators)
        statements << QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO \"PUBLIC\"").arg(QLatin1String(generator));
    for (const char *table : Tables)
        statements << QStringLiteral("GRANT ALL ON %1 TO \"PUBLIC\"").arg(QLatin1String(table));
    return statements;
}

QString PublicAlterGrantQuery()
{
    return QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'PUBLIC' AND "
                          "RDB$RELATION_NAME = 'SQL$GENERATORS' AND RDB$PRIVILEGE = 'L' AND "
                          "RDB$GRANTOR = CURRENT_USER");
}

void RevokePublicAlterGrant(fb::Transaction &read, fb::Transaction &ddl)
{
    {
        fb::Statement query(read, PublicAlterGrantQuery());
        query.open();
        if (!query.next() || query.value(0).toLongLong() == 0)
            return;
    }
    ddl.start();
    try {
        fb::Statement(ddl, QStringLiteral("REVOKE ALTER ANY SEQUENCE FROM \"PUBLIC\"")).execute();
        ddl.commit();
    } catch (const fb::Error &e) {
        ddl.rollback();
        if (!e.hasCode(fb::gds::no_priv))
            throw;
    }
}

} // namespace schema
