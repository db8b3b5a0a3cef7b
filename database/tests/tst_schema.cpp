/*
 * Creates diary files with the data module and asks the Firebird engine what they contain: tables,
 * generators, triggers, default rows and the events that the triggers post. Each test gets a new
 * environment and a new path, calls CreateDatabase() and, for most checks, reads the result
 * through a connection of its own. The upgrade and repair tests first spoil the file through such
 * a connection, close it, and only then let the module open the diary. The remaining tests cover
 * failed creation and the check for other users.
 */
#include "DiaryTestEnv.h"

#include "database/Databases.h"
#include "database/Schema.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

// Gives the first column of the first row, or an invalid QVariant when there is no row. An invalid
// value turns into 0 or an empty string on conversion, so the queries that expect 0 use count(*),
// which returns a row in any case.
QVariant scalar(fb::Transaction &transaction, const QString &sql)
{
    fb::Statement query(transaction, sql);
    query.open();
    return query.next() ? query.value(0) : QVariant();
}

// Runs in a read-only transaction of its own, so each call sees what has been committed by then.
// The values are trimmed because the system tables pad their names with blanks, which would break
// the comparison with the expected lists.
QStringList column(fb::Connection &connection, const QString &sql)
{
    fb::Transaction transaction(connection, fb::TransactionKind::ReadCommittedReadOnly);
    transaction.start();
    fb::Statement query(transaction, sql);
    query.open();
    QStringList values;
    while (query.next())
        values << query.value(0).toString().trimmed();
    return values;
}

} // namespace

class TestSchema : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before each test function and again before each data row, so no row sees
    // the diary of another. Clearing the message box answer keeps one queued by an earlier test
    // from being used up here.
    void init()
    {
        m_env = std::make_unique<DiaryTestEnv>();
        m_path = m_env->path(QStringLiteral("test.qlrn"));
        vcl::MessageBox::clearNextAnswer();
    }

    // The connections that a test declares locally are already destroyed when this runs, so the
    // environment goes last.
    void cleanup() { m_env.reset(); }

    // Compares the system tables of a new diary with fixed lists, so an added, renamed or missing
    // object fails the test. The filter on rdb$system_flag leaves out the engine's own objects.
    // For the columns of DIARY, nullability is the flag of the column, else that of its domain,
    // else 0; the position is part of the check because the rows are sorted by it.
    void metadataOfANewDiary()
    {
        QVERIFY(m_env->dm->CreateDatabase(QString(), QString(), m_path, true));
        fb::Connection c;
        c.open(m_env->dm->connection.LocalParams(m_path));
        QCOMPARE(
            column(c,
                   QStringLiteral("select rdb$relation_name from rdb$relations where rdb$system_flag = 0 "
                                  "order by 1")),
            (QStringList{"ATTACHMENTS", "CATEGORIES", "DIARY", "FAVORITES", "SELECTED_ITEMS", "STICKERS", "USERS"}));
        QCOMPARE(column(c,
                        QStringLiteral("select rdb$generator_name from rdb$generators where rdb$system_flag = 0 "
                                       "order by 1")),
                 (QStringList{"G_ATTACHMENTS_ID", "G_CATEGORIES_ID", "G_DIARY_ID", "G_FAVORITES_ID",
                              "G_SELECTED_ITEMS_ID", "G_SORT_NO", "G_STICKERS_ID", "G_USERS_ID"}));
        // Only active triggers at position 0 are listed. One that was deactivated is therefore
        // reported as missing, while one added at another position would not be noticed here.
        QCOMPARE(column(c,
                        QStringLiteral("select rdb$trigger_name from rdb$triggers where rdb$system_flag = 0 "
                                       "and rdb$trigger_inactive = 0 and rdb$trigger_sequence = 0 order by 1")),
                 (QStringList{"ATTACHMENTS_AIUD0", "ATTACHMENTS_BI0", "CAREGORIES_AIUD0", "CATEGORIES_BI0",
                              "DIARY_AID0", "DIARY_AU0", "DIARY_BI0", "FAVORITES_BI0", "SELECTED_ITEMS_BI0",
                              "STICKERS_BI0", "USERS_AIUD0", "USERS_BI0"}));
        // Six names for seven tables: no primary key is listed for STICKERS, although it has a
        // generator for its IDs.
        QCOMPARE(column(c,
                        QStringLiteral("select rdb$constraint_name from rdb$relation_constraints where "
                                       "rdb$constraint_type = 'PRIMARY KEY' order by 1")),
                 (QStringList{"PK_ATTACHMENTS", "PK_CATEGORIES", "PK_DIARY", "PK_FAVORITES", "PK_SELECTED_ITEMS",
                              "PK_USERS"}));
        // The prefix picks the named domains. Columns declared with a plain type get a domain too,
        // but the engine names it RDB$ and a number, so it stays out of the list.
        QCOMPARE(column(c,
                        QStringLiteral("select rdb$field_name from rdb$fields where rdb$field_name starting "
                                       "'D_' order by 1")),
                 (QStringList{"D_ID", "D_ITEM_ID", "D_OWNER_ID"}));
        // Column order and types of DIARY: type code, sub-type, length in characters, nullability.
        QCOMPARE(
            column(c,
                   QStringLiteral("select trim(rf.rdb$field_name) || ':' || f.rdb$field_type || ':' || "
                                  "coalesce(f.rdb$field_sub_type, 0) || ':' || coalesce(f.rdb$character_length, 0) || "
                                  "':' || coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0) from rdb$relation_fields rf "
                                  "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source where "
                                  "rf.rdb$relation_name = 'DIARY' order by rf.rdb$field_position")),
            (QStringList{
                "ID:16:0:0:1",         "OWNER_ID:16:0:0:1",    "USERS:261:1:0:0",         "CREATED:35:0:0:0",
                "MODIFIED:35:0:0:0",   "DELETED:35:0:0:0",     "CREATED_BY:16:0:0:0",     "MODIFIED_BY:16:0:0:0",
                "DELETED_BY:16:0:0:0", "SORT_NO:16:0:0:0",     "FIMAGE_INDEX:8:0:0:0",    "FIMAGE:261:0:0:0",
                "TYPE:7:0:0:0",        "STATE:261:1:0:0",      "HAS_ATTACHMENT:23:0:0:0", "HAS_MULTIMEDIA:23:0:0:0",
                "TITLE:37:0:500:0",    "DIARY_DATA:261:0:0:0", "DIARY_TEXT:261:1:0:0",    "DIARY_DATE:35:0:0:0",
                "CATEGORY:261:1:0:0"}));
        // Shared by the scalar() calls below; column() starts its own transaction each time.
        fb::Transaction read(c, fb::TransactionKind::ReadCommittedReadOnly);
        read.start();
        // The column that upgradeAddsTheDescriptionOnce() removes to imitate a diary without it. A
        // new diary must have it from the start.
        QCOMPARE(scalar(read,
                        QStringLiteral("select count(*) from rdb$relation_fields where rdb$relation_name = "
                                       "'ATTACHMENTS' and rdb$field_name = 'DESCRIPTION'"))
                     .toInt(),
                 1);
        QCOMPARE(
            scalar(read, QStringLiteral("select mon$page_size || ':' || mon$sql_dialect from mon$database")).toString(),
            QStringLiteral("16384:3"));
        QCOMPARE(scalar(read, QStringLiteral("select trim(rdb$character_set_name) from rdb$database")).toString(),
                 QStringLiteral("UTF8"));
        QCOMPARE(scalar(read,
                        QStringLiteral("select trim(rdb$owner_name) from rdb$relations where "
                                       "rdb$relation_name = 'DIARY'"))
                     .toString(),
                 QStringLiteral("SYSDBA"));
        // In SQL, joining a null to a string gives null, so this one comparison also proves that
        // none of the four columns is null. The same holds for the category rows below.
        QCOMPARE(scalar(read,
                        QStringLiteral("select name || ':' || access_level || ':' || change_data || ':' || "
                                       "\"ACTIVE\" from users where id = 1"))
                     .toString(),
                 QStringLiteral("SYSDBA:2:TRUE:TRUE"));
        QCOMPARE(column(c,
                        QStringLiteral("select id || ':' || name || ':' || color || ':' || r_no from categories "
                                       "order by id")),
                 (QStringList{"1:Red Category:10658279:1", "2:Orange Category:9026297:2", "3:Yellow Category:9501436:3",
                              "4:Green Category:6869368:4", "5:Blue Category:15251357:5", "6:Navy Category:10836008:6",
                              "7:No Color:536870911:7"}));
    }

    void generatorValues_data()
    {
        QTest::addColumn<bool>("defaults");
        QTest::addColumn<qint64>("firstCategory");
        // The default categories take the IDs 1 to 7, so the generator must stand at 7 for the
        // next insert to get 8. If it were left at 0, the first category a user adds would collide
        // with ID 1. Without the defaults, counting begins at 1.
        QTest::newRow("with default categories") << true << qint64(8);
        QTest::newRow("without default categories") << false << qint64(1);
    }

    // The inserts give no ID, so the database has to supply one, and "returning id" hands it back.
    // This shows where each generator stands after creation without reading the generator itself.
    void generatorValues()
    {
        QFETCH(bool, defaults);
        QFETCH(qint64, firstCategory);
        QVERIFY(m_env->dm->CreateDatabase(QString(), QString(), m_path, defaults));
        fb::Connection c;
        c.open(m_env->dm->connection.LocalParams(m_path));
        fb::Transaction t(c, fb::TransactionKind::Snapshot);
        t.start();
        fb::Statement insertCategory(t, QStringLiteral("insert into categories (name) values ('x') returning id"));
        insertCategory.execute();
        QCOMPARE(insertCategory.value(0).toLongLong(), firstCategory);
        fb::Statement insertUser(t, QStringLiteral("insert into users (name) values ('anna') returning id"));
        insertUser.execute();
        // The SYSDBA row has ID 1 with or without default categories, so the first added user gets
        // 2.
        QCOMPARE(insertUser.value(0).toLongLong(), qint64(2));
        fb::Statement sticker(t,
                              QStringLiteral("insert into stickers (user_id, record_id) values (1, 1) returning id"));
        sticker.execute();
        QCOMPARE(sticker.value(0).toLongLong(), qint64(1));
        // No diary row is inserted, so the generator is advanced directly; a result of 1 means
        // that it stood at 0.
        QCOMPARE(scalar(t, QStringLiteral("select next value for g_diary_id from rdb$database")).toLongLong(),
                 qint64(1));
        t.commit();
    }

    // The name is bound as a parameter, so its apostrophe needs no doubling. The diary is made
    // without default categories because scalar() reads only the first row, which must be the
    // inserted one. The query runs in the inserting transaction and so sees the row before a
    // commit.
    void categoryNameWithApostrophe()
    {
        QVERIFY(m_env->dm->CreateDatabase(QString(), QString(), m_path, false));
        fb::Connection c;
        c.open(m_env->dm->connection.LocalParams(m_path));
        fb::Transaction t(c, fb::TransactionKind::Snapshot);
        fb::Statement insert(t, QStringLiteral("insert into categories (name) values (:Name)"));
        insert.setParam(QStringLiteral("Name"), QStringLiteral("Anna's"));
        insert.execute();
        QCOMPARE(scalar(t, QStringLiteral("select name from categories")).toString(), QStringLiteral("Anna's"));
    }

    // Each row is one statement and the complete list of events it may cause. The statements refer
    // to the rows that triggerEvents() inserts: 1 is a folder with a state, 2 an entry without
    // title and sort number, 3 a folder without state, 4 an entry with most fields filled, and 5
    // an entry that is already deleted. A change to those rows can turn an expected event into
    // silence, since several cases depend on whether the old value is null.
    void triggerEvents_data()
    {
        QTest::addColumn<QString>("update");
        QTest::addColumn<QStringList>("events");
        const QStringList tree{QStringLiteral("DIARY_TREE")};
        const QStringList record{QStringLiteral("DIARY_RECORD")};
        // A folder's state may change from 'u1;' to 'u2;', or from null to 'u1;', without an
        // event. Setting it to null does post DIARY_TREE, as the fourth row shows.
        QTest::newRow("folder state only") << "update diary set state = 'u2;' where id = 1" << QStringList();
        QTest::newRow("folder state from null") << "update diary set state = 'u1;' where id = 3" << QStringList();
        QTest::newRow("folder title, state kept") << "update diary set title = 'F' where id = 1" << tree;
        QTest::newRow("folder state to null") << "update diary set state = null where id = 1" << tree;
        QTest::newRow("entry owner") << "update diary set owner_id = 3 where id = 2" << tree;
        // Filling an empty sort number is silent, but changing it from 1 to 9 in the next row
        // posts DIARY_TREE. The title behaves differently: there, going from null to a value does
        // post.
        QTest::newRow("entry sort from null") << "update diary set sort_no = 5 where id = 2" << QStringList();
        QTest::newRow("entry sort") << "update diary set sort_no = 9 where id = 4" << tree;
        QTest::newRow("entry attachment flag") << "update diary set has_attachment = true where id = 4" << tree;
        QTest::newRow("entry title from null") << "update diary set title = 'T' where id = 2" << tree;
        QTest::newRow("entry date") << "update diary set diary_date = '2024-01-02' where id = 4" << tree;
        QTest::newRow("entry deleted") << "update diary set deleted = current_timestamp where id = 4" << tree;
        // Entry 5 already carries a stamp from 2019, so only the date changes and nothing is
        // posted. In the row before, entry 4 goes from null to a stamp, which moves it to the
        // deleted ones and posts DIARY_TREE.
        QTest::newRow("entry deleted stamp renewed")
            << "update diary set deleted = '2020-01-01' where id = 5" << QStringList();
        QTest::newRow("entry users") << "update diary set users = 'u1;' where id = 4" << tree;
        QTest::newRow("entry category") << "update diary set category = 'c1;' where id = 4" << tree;
        QTest::newRow("entry document") << "update diary set diary_data = x'0102' where id = 4" << record;
        // When the document and the title change together, only DIARY_TREE comes. The two events
        // exclude each other here: the document alone, in the row before, gives DIARY_RECORD and
        // nothing else.
        QTest::newRow("entry document and title")
            << "update diary set diary_data = x'0102', title = 'New' where id = 4" << tree;
        QTest::newRow("entry modified") << "update diary set modified = current_timestamp where id = 4" << record;
        // The plain text alone announces nothing, unlike the document data.
        QTest::newRow("entry plain text only") << "update diary set diary_text = 'abc' where id = 4" << QStringList();
        QTest::newRow("insert") << "insert into diary (\"TYPE\") values (1)" << tree;
        QTest::newRow("delete") << "delete from diary where id = 4" << tree;
        QTest::newRow("category") << "insert into categories (name) values ('c')"
                                  << QStringList{QStringLiteral("DIARY_CATEGORIES")};
        QTest::newRow("user") << "update users set full_name = 'Admin' where id = 1"
                              << QStringList{QStringLiteral("DIARY_USERS")};
        QTest::newRow("attachment") << "insert into attachments (owner_id, att_size) values (4, 0)"
                                    << QStringList{QStringLiteral("DIARY_ATTACHMENTS")};
        // Changes to favorites, stickers and selected items are not announced, so other
        // connections learn nothing of them through events.
        QTest::newRow("favorite") << "insert into favorites (owner_id) values (0)" << QStringList();
        QTest::newRow("sticker") << "insert into stickers (user_id, record_id) values (1, 4)" << QStringList();
        QTest::newRow("selected item") << "insert into selected_items (user_id, data_id, node_id) values (1, 1, 4)"
                                       << QStringList();
    }

    // Fills a new diary, starts listening, runs the one statement of the data row and compares all
    // that arrives. The comparison is exact, so a surplus event fails the test just as a missing
    // one does.
    void triggerEvents()
    {
        QFETCH(QString, update);
        QFETCH(QStringList, events);
        QVERIFY(m_env->dm->CreateDatabase(QString(), QString(), m_path, false));
        fb::Connection c;
        c.open(m_env->dm->connection.LocalParams(m_path));
        // The IDs are given explicitly because the statements in the data rows name them.
        Exec(c,
             QStringLiteral("execute block as begin "
                            "insert into diary (id, \"TYPE\", title, state) values (1, 0, 'Folder', 'u1;'); "
                            "insert into diary (id, owner_id, \"TYPE\") values (2, 1, 1); "
                            "insert into diary (id, \"TYPE\", title) values (3, 0, 'Other'); "
                            "insert into diary (id, owner_id, \"TYPE\", title, sort_no, diary_date, has_attachment, "
                            "has_multimedia, modified) values (4, 1, 1, 'Entry', 1, '2024-01-01', false, false, "
                            "'2024-01-01 10:00'); "
                            "insert into diary (id, owner_id, \"TYPE\", deleted) values (5, -1, 1, '2019-01-01'); "
                            "end"));
        // Moves the generator beyond the IDs 1 to 5 used above, so the "insert" row, which gives
        // no ID, cannot run into one of them.
        Exec(c, QStringLiteral("set generator g_diary_id to 100"));

        QStringList names;
        // Listens for all event names the schema declares, not just the expected one, so that a
        // wrong event is seen as well.
        for (const char *name : schema::EventNames)
            names << QLatin1String(name);
        fb::EventAlerter alerter(c, names);
        QStringList received;
        connect(&alerter, &fb::EventAlerter::alert, this, [&](const QString &name, int) { received.append(name); });
        alerter.start();
        // Lets the registration settle and drops whatever it delivered, so that only events of the
        // tested statement are counted.
        QTest::qWait(100);
        received.clear();

        Exec(c, update);
        // Events arrive on commit; wait long enough for one that should not come.
        QTest::qWait(300);
        received.sort();
        QCOMPARE(received, events);
    }

    // Opening a diary without the column must add it, and a further UpgradeSchema() on the
    // finished diary must neither fail nor change anything.
    void upgradeAddsTheDescriptionOnce()
    {
        QVERIFY(m_env->dm->CreateDatabase(QString(), QString(), m_path, false));
        {
            // The inner block closes this connection before the module opens the same file.
            fb::Connection c;
            c.open(m_env->dm->connection.LocalParams(m_path));
            Exec(c, QStringLiteral("alter table attachments drop description"));
        }
        TDatabaseObject db;
        db.Protocol = QStringLiteral("Local");
        db.Database = m_path;
        m_env->dm->OpenDatabase(&db, true, true, false);
        QVERIFY(m_env->dm->connection.diary.isConnected());
        // Restarts the module's read transaction so that each count is taken in one that began
        // after the upgrade.
        auto descriptionColumns = [this] {
            m_env->dm->connection.readTransaction.commit();
            m_env->dm->connection.readTransaction.start();
            return scalar(m_env->dm->connection.readTransaction,
                          QStringLiteral("select count(*) from rdb$relation_fields where rdb$relation_name = "
                                         "'ATTACHMENTS' and rdb$field_name = 'DESCRIPTION'"))
                .toInt();
        };
        QCOMPARE(descriptionColumns(), 1);
        m_env->dm->UpgradeSchema();
        QCOMPARE(descriptionColumns(), 1);
    }

    // Counts the rights that SYSDBA, who owns the tables, has granted to PUBLIC. The filter on the
    // grantor leaves out rights recorded under other names.
    void localDiaryGrantsNothing()
    {
        QVERIFY(m_env->dm->CreateDatabase(QString(), QString(), m_path, false));
        TDatabaseObject db;
        db.Protocol = QStringLiteral("Local");
        db.Database = m_path;
        m_env->dm->OpenDatabase(&db, true, true, false);
        QVERIFY(m_env->dm->connection.diary.isConnected());
        QCOMPARE(scalar(m_env->dm->connection.readTransaction,
                        QStringLiteral("select count(*) from rdb$user_privileges where rdb$user = 'PUBLIC' and "
                                       "rdb$grantor = 'SYSDBA'"))
                     .toInt(),
                 0);
    }

    // A generator is brought back only from where no ID of its table's ID
    // column can be: below 0, or beyond the 32 bits of a D_ITEM_ID column.
    // The 64-bit IDs beyond 32 bits are kept.
    void repairGenerators_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("generatorName");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<qint64>("generator");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<int>("rows");
        // The second ID is one more than 2147483647, the largest signed 32-bit number, so only a
        // 64-bit ID column can hold it. The categories therefore get just the 10.
        const QStringList wide{QStringLiteral("10"), QStringLiteral("2147483648")};
        const QStringList narrow{QStringLiteral("10")};
        // When a generator is brought back, it goes to the highest ID in the table: from -5 to
        // 2147483648 for the favorites, from 2147483648 to 10 for the categories. A value within
        // the range is left alone, even 2147483647 in the favorites, where a higher ID exists.
        const struct
        {
            const char *name;
            const char *table;
            const char *generator;
            QStringList ids;
            // The generator's value before the repair; the next field is the value after it.
            qint64 value;
            qint64 expected;
            // Equals the number of inserted IDs, since the repair must not delete rows.
            int rows;
        } cases[] = {
            {"64 bits, beyond 32 bits", "favorites", "g_favorites_id", wide, 2147483648LL, 2147483648LL, 2},
            {"64 bits, at the 32-bit limit", "favorites", "g_favorites_id", wide, 2147483647LL, 2147483647LL, 2},
            {"64 bits, negative", "favorites", "g_favorites_id", wide, -5, 2147483648LL, 2},
            {"32 bits, beyond 32 bits", "categories", "g_categories_id", narrow, 2147483648LL, 10, 1},
            {"32 bits, at the limit", "categories", "g_categories_id", narrow, 2147483647LL, 2147483647LL, 1},
            {"32 bits, negative", "categories", "g_categories_id", narrow, -5, 10, 1},
        };
        for (const auto &c : cases)
            QTest::newRow(c.name) << QString::fromLatin1(c.table) << QString::fromLatin1(c.generator) << c.ids
                                  << c.value << c.expected << c.rows;
    }

    void repairGenerators()
    {
        QFETCH(QString, table);
        QFETCH(QString, generatorName);
        QFETCH(QStringList, ids);
        QFETCH(qint64, generator);
        QFETCH(qint64, expected);
        QFETCH(int, rows);
        QVERIFY(m_env->dm->CreateDatabase(QString(), QString(), m_path, false));
        {
            fb::Connection c;
            c.open(m_env->dm->connection.LocalParams(m_path));
            // The diary has no default categories, so these are the only IDs in the table and the
            // highest one is known.
            for (const QString &id : ids)
                Exec(c,
                     table == QLatin1String("favorites")
                         ? QStringLiteral("insert into favorites (id, owner_id) values (%1, 0)").arg(id)
                         : QStringLiteral("insert into categories (id, name) values (%1, 'c')").arg(id));
            // Set after the inserts, so that nothing they do to the generator can alter the
            // starting value.
            Exec(c, QStringLiteral("set generator %1 to %2").arg(generatorName).arg(generator));
        }
        TDatabaseObject db;
        db.Protocol = QStringLiteral("Local");
        db.Database = m_path;
        m_env->dm->OpenDatabase(&db, true, true, false);
        m_env->dm->RepairGenerators();
        fb::Transaction t(m_env->dm->connection.diary, fb::TransactionKind::ReadCommittedReadOnly);
        t.start();
        // A step of 0 makes gen_id return the current value without moving the generator.
        QCOMPARE(scalar(t, QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(generatorName)).toLongLong(),
                 expected);
        QCOMPARE(scalar(t, QStringLiteral("select count(*) from %1").arg(table)).toInt(), rows);
    }

    // Checks three outcomes at the same path: a failed creation keeps the old file, a successful
    // one replaces it even if a temporary file was left behind, and a call without a path returns
    // false instead of throwing.
    void createReplacesOnlyWhenComplete()
    {
        {
            QFile old(m_path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the old diary");
        }
        // A creation that fails leaves the old file in place.
        QVERIFY_THROWS_EXCEPTION(
            vcl::Exception,
            m_env->dm->CreateDatabase(QStringLiteral("TCPIP"), QStringLiteral("127.0.0.1"), m_path, true));
        QFile old(m_path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("the old diary"));
        // Closed before the next creation, because on Windows an open handle can keep a file from
        // being replaced.
        old.close();

        QFile stale(m_env->path(QStringLiteral("bin/TmpFiles/tmp.qlrn")));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("left over");
        stale.close();
        QVERIFY(m_env->dm->CreateDatabase(QString(), QString(), m_path, true));
        // Opening the file as a database shows that the old text is really gone.
        fb::Connection c;
        c.open(m_env->dm->connection.LocalParams(m_path));
        QVERIFY(!QFile::exists(m_env->path(QStringLiteral("bin/TmpFiles/tmp.qlrn"))));
        QVERIFY(!m_env->dm->CreateDatabase(QString(), QString(), QString(), true));
    }

    // The module's own access must not count as another user, so the check passes at first. It
    // fails while a second connection is open and passes again once that is closed, which shows
    // that the state is read anew on each call.
    void exclusiveAccess()
    {
        QVERIFY(m_env->dm->CreateDatabase(QString(), QString(), m_path, false));
        TDatabaseObject db;
        db.Protocol = QStringLiteral("Local");
        db.Database = m_path;
        m_env->dm->OpenDatabase(&db, true, true, false);
        QVERIFY(m_env->dm->connection.diary.isConnected());
        QVERIFY(m_env->dm->CheckExclusiveAccess(true, false));

        fb::Connection second;
        second.open(m_env->dm->connection.LocalParams(m_path));
        // The answer is queued before the call, as the failing check shows a message and would
        // otherwise wait for someone to press the button.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(!m_env->dm->CheckExclusiveAccess(true, false));
        // Both names are the same user, so the list is not reduced to distinct names.
        QCOMPARE(vcl::MessageBox::lastText(),
                 QStringLiteral("Error. Cannot work with the database, because it is opened by other users: "
                                "SYSDBA, SYSDBA."));
        second.close();
        QVERIFY(m_env->dm->CheckExclusiveAccess(true, false));
    }

private:
    // Replaced by init() for each test; m_path lies within it and is valid only as long as it
    // lives.
    std::unique_ptr<DiaryTestEnv> m_env;
    QString m_path;
};

// Written out because the application object is a vcl::TApplication, which QTEST_MAIN would not
// create. It is declared before the test object and so outlives it. The exit code is 0 only if no
// test failed.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestSchema test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_schema.moc"
