// Server logins reaching the users table with another SQL tool: only an
// administrator of the diary may change users and rights, while the program
// of every level keeps working.

#include "DiaryTestEnv.h"

#include "database/Databases.h"
#include "database/Schema.h"
#include "mainwindow/MainForm.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/MessageBox.h"
#include "organize/Favorites.h"
#include "organize/Stickers.h"
#include "records/AttachmentStore.h"
#include "records/FolderOperations.h"
#include "records/MoveRecords.h"
#include "records/OpenEntry.h"
#include "records/TreeLoading.h"
#include "settings/ProgramOptions.h"
#include "tests/support/ServerFixture.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFile>
#include <QTest>

#include <optional>

namespace {

// Pairs one server login with the Users row that init inserts for it. The fields are filled by
// position, so their order matters; the two flags can be left out, as Plain does.
struct Login
{
    const char *name;
    // Inserted as Users.ID. The SQL texts below repeat these numbers as literals (30 to 34), so a
    // changed ID here must be changed there too.
    int id;
    // Goes into Access_Level. Level 2 is the administrator of the diary in these tests, which is
    // why Keeper may write to Users while Plain and Reader may not.
    int level;
    bool changeData = true;
    bool changeCategories = false;
};
constexpr Login Plain{"quillora_plain", 30, 0};
constexpr Login Reader{"quillora_reader", 31, 1, true, true};
constexpr Login Keeper{"quillora_keeper", 32, 2, true, true};
// Same level as Reader but without the right to change data, so the tests can tell what the level
// gives from what the flag gives.
constexpr Login Viewer{"quillora_viewer", 33, 1, false};
// The server keeps this login as QUILLORA_STRASSE, which the engine's LOWER
// and UPPER do not match with the name as written.
constexpr Login Folded{"quillora_stra\xC3\x9F"
                       "e",
                       34, 0};
// A login of the server that has no account in the diary.
constexpr const char *Stranger = "quillora_stranger";
// Shared by the logins created here. SYSDBA is the exception and uses the password from the server
// fixture.
const QString LoginPassword = QStringLiteral("pw123");

} // namespace

// QtTest runs init and cleanup around each test function and each data row, so they all start from
// a newly created diary with the same accounts. A test then writes either as a foreign SQL tool,
// through asLogin and tryAsLogin, or through the program's data module and main window, and checks
// the outcome over a separate connection.
class tst_UsersGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The order counts: the diary must exist before the administrator opens it, the accounts are
    // inserted into the opened diary, and a second open gives them their rights. A failed check
    // returns from init, and QtTest then skips the test function for that row.
    void init()
    {
        const auto server = ServerFixture::load();
        if (!server)
            QFAIL("no test server: run the test through ctest (fixture fbserver)");
        m_server = *server;
        m_env = std::make_unique<DiaryTestEnv>();
        // Set before CreateDatabase, whose arguments carry the host, the port and the path but no
        // password.
        m_env->dm->connection.administratorPassword = m_server.password;
        m_path = m_env->path(QStringLiteral("shared.qlrn"));
        // The queued answers belong to the message box class, not to m_env, so one left behind by
        // a test that stopped halfway would still be waiting here.
        vcl::MessageBox::clearNextAnswer();
        QVERIFY(m_env->dm->CreateDatabase(
            QStringLiteral("TCPIP"), QStringLiteral("%1/%2").arg(m_server.host).arg(m_server.port), m_path, false));
        // The administrator's first open grants the program's rights to every login.
        m_admin = new TDatabaseObject(entry(QStringLiteral("SYSDBA"), m_server.password));
        // The tests reuse this pointer for later opens by the owner and do not delete it
        // themselves.
        m_env->dm->DatabaseList.append(m_admin);
        m_env->dm->OpenDatabase(m_admin, true, false, false);
        QVERIFY(m_env->dm->connection.diary.isConnected());
        for (const Login &login : {Plain, Reader, Keeper, Viewer, Folded}) {
            // Server logins live in the server's security database and outlast the diary of one
            // test. A plain create would fail from the second init on, while create or alter also
            // sets the password again.
            asLogin(QStringLiteral("SYSDBA"),
                    QStringLiteral("create or alter user %1 password '%2' using plugin Srp")
                        .arg(fb::DelimitedLogin(QString::fromUtf8(login.name)), LoginPassword));
            // The ID is given outright instead of being taken from a generator, which keeps the
            // literals in the tests valid. The chained arg calls fill the lowest free placeholder
            // first, and the last call fills %4 and %5 together. ACTIVE is quoted because it is a
            // keyword of the engine.
            asLogin(QStringLiteral("SYSDBA"),
                    QStringLiteral("insert into Users (ID, Name, Access_Level, Change_Data, Change_Categories, "
                                   "\"ACTIVE\") values (%1, '%2', %3, %4, %5, TRUE)")
                        .arg(login.id)
                        .arg(QString::fromUtf8(login.name))
                        .arg(login.level)
                        .arg(QLatin1String(login.changeData ? "TRUE" : "FALSE"),
                             QLatin1String(login.changeCategories ? "TRUE" : "FALSE")));
        }
        // Accounts added beside the program get their rights at the next
        // open by an administrator.
        m_env->dm->OpenDatabase(m_admin, true, false, false);
        QVERIFY(m_env->dm->connection.diary.isConnected());
        asLogin(QStringLiteral("SYSDBA"),
                QStringLiteral("create or alter user %1 password '%2' using plugin Srp")
                    .arg(QLatin1String(Stranger), LoginPassword));
    }

    // The window goes first because it works on the data module held by the environment. Tests
    // that opened no window leave m_window null, which reset accepts.
    void cleanup()
    {
        m_window.reset();
        m_env.reset();
    }

    // An allowed row must change exactly one record, and in a column that usersTable lists, or the
    // test function cannot see the effect. A refused row must fail through the users guard, not
    // through a mistake in its SQL.
    void writesOfAnotherSqlTool_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("allowed");
        auto row = [](const char *name, const Login &login, const QString &sql, bool allowed) {
            QTest::newRow(name) << QString::fromLatin1(login.name) << sql << allowed;
        };
        row("level 0 makes itself administrator", Plain,
            QStringLiteral("update Users set Access_Level = 2 where ID = 30"), false);
        row("level 0 gives itself the categories", Plain,
            QStringLiteral("update Users set Change_Categories = TRUE where ID = 30"), false);
        // The name ties an account to a server login, so writing another name is refused just like
        // raising the level. ID 30 is Plain's own row.
        row("level 0 takes an administrator's name", Plain,
            QStringLiteral("update Users set Name = 'quillora_keeper' where ID = 30"), false);
        // Full_Name is harmless in the login's own row, as a later row shows; here the refusal
        // comes from the row being Reader's (ID 31).
        row("level 0 changes another user's row", Plain,
            QStringLiteral("update Users set Full_Name = 'Someone' where ID = 31"), false);
        row("level 0 adds an administrator", Plain,
            QStringLiteral("insert into Users (Name, Access_Level, \"ACTIVE\") values ('quillora_ghost', 2, TRUE)"),
            false);
        row("level 0 removes a user", Plain, QStringLiteral("delete from Users where ID = 31"), false);
        row("level 0 names itself", Plain, QStringLiteral("update Users set Full_Name = 'Plain P.' where ID = 30"),
            true);
        // Modified is part of the usersTable listing, so the stamp alone makes the listing differ.
        row("level 0 stamps its row", Plain,
            QStringLiteral("update Users set Modified = CURRENT_TIMESTAMP where ID = 30"), true);
        row("level 1 makes itself administrator", Reader,
            QStringLiteral("update Users set Access_Level = 2 where ID = 31"), false);
        // init gives Plain level 0, so setting 1 is a real change and the comparison of the table
        // before and after can notice it.
        row("administrator changes a level", Keeper, QStringLiteral("update Users set Access_Level = 1 where ID = 30"),
            true);
        row("administrator adds a user", Keeper,
            QStringLiteral("insert into Users (Name, Access_Level, \"ACTIVE\") values ('quillora_ghost', 0, TRUE)"),
            true);
        row("administrator removes a user", Keeper, QStringLiteral("delete from Users where ID = 31"), true);
    }

    // Takes a listing of the table, runs the statement as the login, and judges both the error
    // text and a second listing. A write that raised an error but still left a change behind would
    // fail the comparison.
    void writesOfAnotherSqlTool()
    {
        QFETCH(QString, login);
        QFETCH(QString, sql);
        QFETCH(bool, allowed);
        const QString before = usersTable();
        QString refusal;
        try {
            // One affected row proves that the statement met its target. A where clause that
            // matched nothing would raise no error and would otherwise pass for an allowed write.
            QCOMPARE(asLogin(login, sql), qint64(1));
        } catch (const fb::Error &e) {
            refusal = e.message();
        }
        if (allowed) {
            QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
            // asLogin has committed by now, so the fresh connection in usersTable sees the new
            // state.
            QVERIFY(usersTable() != before);
        } else {
            // An error of another kind, such as a missing grant or bad syntax, must not pass for
            // the guard's refusal, so the text is compared with the guard's own message.
            QVERIFY2(refusal.contains(QLatin1String(schema::UsersGuardMessage)), qPrintable(refusal));
            QCOMPARE(usersTable(), before);
        }
    }

    // What each kind of login may do with each table when it uses another
    // SQL tool: reading needs a diary account, writing what the program
    // would let that account write.
    void rightsOfEachKindOfLogin()
    {
        // Seeds the targets that the cases name by ID: entry 100 is shared, entry 101 carries
        // 'u31;' in Users and so belongs to Reader, 102 is a folder, and attachments 200 and 201
        // hang on 100 and 101. A case whose target were missing would touch no row, raise no error
        // and count as allowed.
        for (const char *sql : {
                 "insert into Diary (ID, Owner_ID, Type, Title, Created_By) values (100, 0, 1, 'public', 1)",
                 "insert into Diary (ID, Owner_ID, Type, Title, Users, Created_By) values (101, 0, 1, 'private', "
                 "'u31;' || ascii_char(13) || ascii_char(10), 31)",
                 "insert into Diary (ID, Owner_ID, Type, Title) values (102, 0, 0, 'folder')",
                 "insert into Attachments (ID, Owner_ID, \"TYPE\", Name, Att_Size) values (200, 100, 2, 'a', 0)",
                 "insert into Attachments (ID, Owner_ID, \"TYPE\", Name, Att_Size) values (201, 101, 2, 'b', 0)",
                 "insert into Categories (ID, Name, Color, R_No) values (1, 'c', 0, 1)",
                 "insert into Favorites (ID, Owner_ID, Sort_No, \"TYPE\", Title, User_ID) values (300, 0, 1, 1, 'f', "
                 "31)",
                 "insert into Stickers (User_ID, Record_ID, S_Color) values (31, 100, 0)",
                 "insert into Selected_Items (User_ID, Data_ID, Node_ID) values (31, 1, 100)",
             })
            asLogin(QStringLiteral("SYSDBA"), QLatin1String(sql));

        // One bit per kind of login, so a case can name its permitted logins as a sum: Accounts is
        // 1|2|4|8 = 15. Nobody is 0 and serves twice, as the empty set in a case and as the kind
        // of the login without an account.
        enum Who { Nobody = 0, P = 1, R = 2, V = 4, K = 8, Accounts = P | R | V | K };
        struct Case
        {
            const char *what;
            const char *sql; // %1: the login's own USERS.ID
            int allowed;     // the logins that may
        };
        // tryAsLogin rolls back after each case, so a deleted entry is there again for the next
        // one and the order is free. Generator steps are the exception, because the engine does
        // not undo them with a transaction.
        const Case cases[] = {
            {"read entries", "select count(*) from Diary", Accounts},
            {"read attachments", "select count(*) from Attachments", Accounts},
            {"read categories", "select count(*) from Categories", Accounts},
            {"read favorites", "select count(*) from Favorites", Accounts},
            {"read stickers", "select count(*) from Stickers", Accounts},
            {"read selections", "select count(*) from Selected_Items", Accounts},
            {"read users", "select count(*) from Users", Accounts},
            {"take an entry ID", "select gen_id(G_DIARY_ID, 1) from rdb$database", Accounts},
            {"add an entry",
             "insert into Diary (ID, Owner_ID, Type, Title, Created_By, Modified_By) values (next value for "
             "G_DIARY_ID, 0, 1, 'new', %1, %1)",
             P | R | K},
            {"add an entry as another's",
             "insert into Diary (ID, Owner_ID, Type, Title, Created_By) values (next value for G_DIARY_ID, 0, 1, "
             "'forged', 1)",
             Nobody},
            {"rename a shared entry", "update Diary set Title = 'renamed', Modified_By = %1 where ID = 100", P | R | K},
            {"mark a shared entry changed by another", "update Diary set Modified_By = 1 where ID = 100", Nobody},
            {"move a shared entry to the bin as another",
             "update Diary set Owner_ID = -1, Deleted_By = 1 where ID = 100", Nobody},
            {"rename a private entry", "update Diary set Title = 'renamed' where ID = 101", R | K},
            {"delete a shared entry", "delete from Diary where ID = 100", P | R | K},
            {"delete a private entry", "delete from Diary where ID = 101", R | K},
            {"open or close a folder", "update Diary set State = 'u' || %1 || ';' where ID = 102", Accounts},
            {"rename a folder", "update Diary set Title = 'renamed' where ID = 102", P | R | K},
            {"attach to a shared entry",
             "insert into Attachments (ID, Owner_ID, \"TYPE\", Name, Att_Size) values (next value for "
             "G_ATTACHMENTS_ID, 100, 2, 'n', 0)",
             P | R | K},
            {"attach to a private entry",
             "insert into Attachments (ID, Owner_ID, \"TYPE\", Name, Att_Size) values (next value for "
             "G_ATTACHMENTS_ID, 101, 2, 'n', 0)",
             R | K},
            {"rename a private entry's attachment", "update Attachments set Name = 'x' where ID = 201", R | K},
            {"delete a shared entry's attachment", "delete from Attachments where ID = 200", P | R | K},
            {"add a category",
             "insert into Categories (ID, Name, Color, R_No) values (next value for G_CATEGORIES_ID, 'n', 0, 2)",
             R | K},
            {"rename a category", "update Categories set Name = 'x' where ID = 1", R | K},
            {"reorder a category", "update Categories set R_No = 5 where ID = 1", P | R | K},
            {"delete a category", "delete from Categories where ID = 1", R | K},
            {"add an own favorite",
             "insert into Favorites (ID, Owner_ID, Sort_No, \"TYPE\", Title, User_ID) values (next value for "
             "G_FAVORITES_ID, 0, 1, 1, 'f', %1)",
             Accounts},
            {"add a favorite for another",
             "insert into Favorites (ID, Owner_ID, Sort_No, \"TYPE\", Title, User_ID) values (next value for "
             "G_FAVORITES_ID, 0, 1, 1, 'f', 31)",
             R | K},
            {"delete another's favorite", "delete from Favorites where ID = 300", R | K},
            {"move another's sticker", "update Stickers set S_Left = 5 where User_ID = 31", R | K},
            {"add an own sticker", "insert into Stickers (User_ID, Record_ID, S_Color) values (%1, 100, 0)", Accounts},
            {"delete another's selection", "delete from Selected_Items where User_ID = 31", R | K},
            {"remember an own selection",
             "update or insert into Selected_Items (User_ID, Data_ID, Node_ID) values (%1, 1, 100) matching (Data_ID, "
             "User_ID)",
             Accounts},
        };
        // Maps a bit of Who to a real login. The ID replaces %1 in the SQL, so "own" rows carry
        // the right account number.
        struct Kind
        {
            int who;
            const char *login;
            int id;
        };
        // Plain and Folded share the bit P because they must get the same answers although the
        // server spells the second name differently. Stranger has no account, so its %1 becomes 0.
        const Kind kinds[] = {{Nobody, Stranger, 0},       {P, Plain.name, Plain.id},   {P, Folded.name, Folded.id},
                              {R, Reader.name, Reader.id}, {V, Viewer.name, Viewer.id}, {K, Keeper.name, Keeper.id}};
        // Mismatches are gathered instead of failing at the first one, so a single run reports the
        // complete list of wrong rights.
        QStringList wrong;
        for (const Kind &kind : kinds) {
            for (const Case &c : cases) {
                QString sql = QString::fromLatin1(c.sql);
                // A plain replace suits both kinds of statement: with two placeholders, as in "add
                // an entry", Plain gets 30 twice, and without one nothing happens, where
                // QString::arg would print a warning.
                sql.replace(QStringLiteral("%1"), QString::number(kind.id));
                QString refusal;
                try {
                    tryAsLogin(QString::fromUtf8(kind.login), sql);
                } catch (const fb::Error &e) {
                    // Engine messages span several lines; folding the white space keeps each
                    // mismatch on one line of the report and leaves the text searchable.
                    refusal = e.message().simplified();
                }
                // Example: "rename a shared entry" allows P|R|K = 1|2|8 = 11. Viewer is 4 and 11 &
                // 4 is 0, so a refusal is expected; Keeper is 8 and 11 & 8 is 8, so the statement
                // must pass.
                const bool expected = kind.who != Nobody && (c.allowed & kind.who) != 0;
                // An empty refusal means that the statement ran. Where an account is rightly
                // refused, the text must also be the engine's "no permission" or name the rights
                // guard's exception; for Stranger the fact of the refusal is enough.
                if (expected != refusal.isEmpty())
                    wrong << QStringLiteral("%1 may %2%3: %4")
                                 .arg(QString::fromUtf8(kind.login), QLatin1String(expected ? "" : "not "),
                                      QLatin1String(c.what), refusal.isEmpty() ? QStringLiteral("allowed") : refusal);
                // A refusal says why in the rights' own words, not by a broken statement.
                else if (!expected && kind.who != Nobody && !refusal.contains(QLatin1String("no permission")))
                    if (!refusal.contains(QLatin1String(schema::RightsGuardException)))
                        wrong << QStringLiteral("%1, %2: %3")
                                     .arg(QString::fromUtf8(kind.login), QLatin1String(c.what), refusal);
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // A diary made when the rights went to PUBLIC is moved over at its
    // owner's first open: every account keeps what it needs, a login
    // without an account loses everything; an account added beside the
    // program gets its rights at the next open by any administrator.
    void olderDiaryMovesToAccountRights()
    {
        TDatabasesDM &dm = *m_env->dm;
        dm.ConnectWithParams(nullptr, {}, QString());
        // From here to the grants below, the diary made by init is taken back to its older shape.
        // Triggers go before the exception, because the engine refuses to drop an object that a
        // trigger still depends on.
        for (const char *trigger : schema::RightsGuardTriggers)
            asLogin(QStringLiteral("SYSDBA"), QStringLiteral("drop trigger %1").arg(QLatin1String(trigger)));
        asLogin(QStringLiteral("SYSDBA"),
                QStringLiteral("drop exception %1").arg(QLatin1String(schema::RightsGuardException)));
        // Nor did it keep the server's names of the logins.
        asLogin(QStringLiteral("SYSDBA"),
                QStringLiteral("drop trigger %1").arg(QLatin1String(schema::UsersGuardTrigger)));
        // Comes after the trigger has gone, since a column that a trigger refers to cannot be
        // dropped.
        asLogin(QStringLiteral("SYSDBA"), QStringLiteral("alter table Users drop Server_Login"));
        // Takes away the rights granted to the single logins during init. Otherwise they would
        // hide whether the later open really grants them again.
        for (const Login &login : {Plain, Reader, Keeper, Viewer, Folded})
            asLogin(QStringLiteral("SYSDBA"), schema::AccountRevokeStatement(QString::fromUtf8(login.name)));
        asLogin(QStringLiteral("SYSDBA"), QStringLiteral("GRANT ALTER ANY SEQUENCE TO \"PUBLIC\""));
        // These broad grants, with the ones on the generators, now let a login without an account
        // in, which the count by Stranger confirms below.
        for (const char *table :
             {"ATTACHMENTS", "CATEGORIES", "DIARY", "FAVORITES", "SELECTED_ITEMS", "STICKERS", "USERS"})
            asLogin(QStringLiteral("SYSDBA"),
                    QStringLiteral("GRANT ALL ON %1 TO \"PUBLIC\"").arg(QLatin1String(table)));
        for (const auto &generator : schema::IdGenerators)
            asLogin(QStringLiteral("SYSDBA"),
                    QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO \"PUBLIC\"").arg(QLatin1String(generator.generator)));
        // The diary has no entries yet, so a permitted count yields 0 and a forbidden one throws.
        // The checks below tell the two apart in this way.
        const QString readEntries = QStringLiteral("select count(*) from Diary");
        QCOMPARE(asLogin(QLatin1String(Stranger), readEntries), qint64(0));

        // Another login's open changes nothing.
        TDatabaseObject plain = entry(QString::fromLatin1(Plain.name), LoginPassword);
        dm.OpenDatabase(&plain, true, false, false);
        QVERIFY(dm.IsActiveDatabase(&plain));
        // Stranger can still read, so the open by Plain has left the grants to PUBLIC alone.
        QCOMPARE(asLogin(QLatin1String(Stranger), readEntries), qint64(0));

        dm.OpenDatabase(m_admin, true, false, false);
        QVERIFY(dm.IsActiveDatabase(m_admin));
        // The same statement that returned 0 a moment ago must now throw, because the owner's open
        // has withdrawn the grants to PUBLIC.
        QVERIFY_THROWS_EXCEPTION(fb::Error, asLogin(QLatin1String(Stranger), readEntries));
        // Looks into the engine's privilege table for leftovers of the old grants. SQL$GENERATORS
        // is the entry under which the engine records the right to alter sequences in general.
        QCOMPARE(asLogin(QStringLiteral("SYSDBA"),
                         QStringLiteral("select count(*) from rdb$user_privileges where rdb$user = 'PUBLIC' and "
                                        "rdb$relation_name in ('DIARY', 'USERS', 'G_DIARY_ID', 'SQL$GENERATORS')")),
                 qint64(0));
        // Compared with the size of the array, so a single trigger that was not put back is
        // noticed.
        QCOMPARE(guardsOfRights(), qint64(std::size(schema::RightsGuardTriggers)));
        for (const Login &login : {Plain, Reader, Keeper, Viewer})
            QCOMPARE(asLogin(QLatin1String(login.name), readEntries), qint64(0));
        // Viewer has just read the table without trouble, so the refusal concerns writing and not
        // access to the diary as a whole.
        QVERIFY_THROWS_EXCEPTION(fb::Error,
                                 asLogin(QLatin1String(Viewer.name),
                                         QStringLiteral("insert into Diary (ID, Owner_ID, Type) values "
                                                        "(next value for G_DIARY_ID, 0, 1)")));
        // The folded login writes as its own account.
        const QString folded = QString::fromUtf8(Folded.name);
        // The open must have written the server's spelling into the account row: upper case, with
        // the sharp s turned into SS. The name as written could not be matched with it by a plain
        // change of case.
        QCOMPARE(asLogin(QStringLiteral("SYSDBA"),
                         QStringLiteral("select count(*) from Users where ID = 34 and Server_Login = "
                                        "'QUILLORA_STRASSE'")),
                 qint64(1));
        // The favorite carries User_ID 34, which a level 0 account may write only for itself.
        // Success therefore shows that the login was recognised as account 34.
        QCOMPARE(asLogin(folded,
                         QStringLiteral("insert into Favorites (ID, Owner_ID, Sort_No, \"TYPE\", Title, "
                                        "User_ID) values (next value for G_FAVORITES_ID, 0, 1, 1, 'f', 34)")),
                 qint64(1));
        // A row renamed by a program that does not write the server's name
        // keeps no stale one: the old login no longer passes as that account.
        asLogin(QStringLiteral("SYSDBA"), QStringLiteral("update Users set Name = 'quillora_renamed' where ID = 34"));
        // The rename did not mention Server_Login, so the null must come from the diary itself.
        QCOMPARE(asLogin(QStringLiteral("SYSDBA"),
                         QStringLiteral("select count(*) from Users where ID = 34 and Server_Login is null")),
                 qint64(1));
        // The favorite inserted above still exists, so the delete has a row to hit and is refused
        // because the login no longer stands for account 34.
        QVERIFY_THROWS_EXCEPTION(fb::Error,
                                 asLogin(folded, QStringLiteral("delete from Favorites where User_ID = 34")));

        // An account an older program added without rights.
        asLogin(QStringLiteral("SYSDBA"),
                QStringLiteral("create or alter user quillora_late password '%1' using "
                               "plugin Srp")
                    .arg(LoginPassword));
        asLogin(QStringLiteral("SYSDBA"),
                QStringLiteral("insert into Users (ID, Name, Access_Level, Change_Data, "
                               "\"ACTIVE\") values (40, 'quillora_late', 0, TRUE, TRUE)"));
        // With the grants to PUBLIC gone, a bare row in Users opens nothing.
        QVERIFY_THROWS_EXCEPTION(fb::Error, asLogin(QStringLiteral("quillora_late"), readEntries));
        TDatabaseObject keeper = entry(QString::fromLatin1(Keeper.name), LoginPassword);
        // Keeper is a level 2 account and not the owner, which shows that granting rights to late
        // accounts does not depend on SYSDBA.
        dm.OpenDatabase(&keeper, true, false, false);
        QVERIFY(dm.IsActiveDatabase(&keeper));
        QCOMPARE(asLogin(QStringLiteral("quillora_late"), readEntries), qint64(0));
    }

    // Any account may step a generator back; the owner's next saves still
    // get fresh IDs above every taken one, never 0 or -1, and a save that
    // the diary refuses says why.
    void steppedBackGeneratorLeavesSavesWorking()
    {
        TDatabasesDM &dm = *m_env->dm;
        m_window = std::make_unique<TMainFrm>();
        m_window->FormCreate(m_path);
        dm.OpenDatabase(m_admin, true, false, false);
        QVERIFY(dm.IsActiveDatabase(m_admin));
        m_window->show();
        // The count runs on over the life of the process, so the checks compare it with this
        // starting value instead of 0.
        const int shown = vcl::MessageBox::shownCount();
        // Writes one entry through the window, as a user would, and returns its ID. The calls use
        // different days (3, 4, 9, 10 and 8 back), so no two of them share a date. An empty
        // CurrentEntryID would convert to 0, below the IDs the checks accept.
        const auto saveEntry = [this](const QString &text, int daysBack) {
            m_window->navigatorCalendar->setSelectedDate(QDate::currentDate().addDays(-daysBack));
            m_window->entryEditor->insertText(text);
            m_window->dxBarButtonSave->trigger();
            return m_window->CurrentEntryID.toLongLong();
        };
        const qint64 first = saveEntry(QStringLiteral("first"), 3);
        QVERIFY(first > 0);
        const QString plain = QString::fromLatin1(Plain.name);
        // gen_id returns the value after the step. Getting first - 5 shows both that Plain may
        // step the generator and that it stood at first after the save.
        QCOMPARE(asLogin(plain, QStringLiteral("select gen_id(G_DIARY_ID, -5) from rdb$database")), first - 5);
        // A plain next value would now be first - 4, so a larger ID than first means that the save
        // did not use it unchecked.
        const qint64 second = saveEntry(QStringLiteral("second"), 4);
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        QVERIFY2(second > first, qPrintable(QString::number(second)));
        // Back to where the next value would be -1, then 0.
        for (const qint64 next : {qint64(-1), qint64(0)}) {
            // A step of 0 reads the generator without moving it.
            const qint64 current = asLogin(plain, QStringLiteral("select gen_id(G_DIARY_ID, 0) from rdb$database"));
            // The generator is left one below the wanted next value. With current 7 and next -1
            // the step is -1 - 1 - 7 = -9, which gives -2, and the following value is -1.
            asLogin(plain, QStringLiteral("select gen_id(G_DIARY_ID, %1) from rdb$database").arg(next - 1 - current));
            // 10 + next gives 9 and 10 days back, clear of the days used by the other saves.
            const qint64 id = saveEntry(QStringLiteral("next"), 10 + int(next));
            QCOMPARE(vcl::MessageBox::shownCount(), shown);
            QVERIFY2(id > second, qPrintable(QString::number(id)));
        }
        // 0 and -1 are in use as Owner_ID, for the top level and for the recycle bin, so an entry
        // numbered like that would be mistaken for one of them.
        QCOMPARE(asLogin(QStringLiteral("SYSDBA"), QStringLiteral("select count(*) from Diary where ID <= 0")),
                 qint64(0));

        // A diary whose guard went: the save meets the taken number, moves
        // the generator past the table and tries once more.
        asLogin(QStringLiteral("SYSDBA"), QStringLiteral("drop trigger DIARY_BI1"));
        // A generator standing at n falls to n - 3, so the following save is handed n - 2, a
        // number within the range already used.
        asLogin(plain, QStringLiteral("select gen_id(G_DIARY_ID, -3) from rdb$database"));
        // No trigger corrects the number this time, so a valid ID and an unchanged message count
        // must come from the saving code itself.
        const qint64 retried = saveEntry(QStringLiteral("retried"), 8);
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        QVERIFY2(retried > second, qPrintable(QString::number(retried)));
    }

    // A write the server refuses for the account's rights is told as such,
    // not as another user's lock.
    void refusedSaveNamesItsCause()
    {
        TDatabasesDM &dm = *m_env->dm;
        m_window = std::make_unique<TMainFrm>();
        m_window->FormCreate(m_path);
        TDatabaseObject plain = entry(QString::fromLatin1(Plain.name), LoginPassword);
        dm.OpenDatabase(&plain, true, false, false);
        QVERIFY(dm.IsActiveDatabase(&plain));
        m_window->show();
        // The administrator takes the right away; this copy has not heard yet.
        asLogin(QStringLiteral("SYSDBA"), QStringLiteral("update Users set Change_Data = FALSE where ID = 30"));
        m_window->entryEditor->insertText(QStringLiteral("not to be stored"));
        // The refused save shows a message box, and the answer has to be queued before the call
        // because nobody is there to press the button.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        // The result must be false: a save that the server turned down may not be reported as
        // done.
        QVERIFY(!SaveCurrentEntry(QString(), false, true));
        // Dropped at once, so that an unused answer cannot settle a later box.
        vcl::MessageBox::clearNextAnswer();
        const QString text = vcl::MessageBox::lastText();
        // The text must speak of the account's right. The check after it excludes the word
        // "blocked", which would point the user to a lock held by somebody else.
        QVERIFY2(text.contains(QLatin1String("This diary account may not change data.")), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("blocked")), qPrintable(text));
    }

    // The generators are the owner's to set: every diary account may only
    // take their next values, a login without one not even that.
    void sequencesAreOnlyTheOwnersToAlter_data()
    {
        // The generator column names the sequence whose value is compared before and after,
        // independently of how the SQL in the same row addresses it.
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("generator");
        QTest::addColumn<bool>("allowed");
        // Takes the login as plain text because Stranger and SYSDBA have no Login constant.
        auto row = [](const char *name, const char *login, const char *sql, const char *generator, bool allowed) {
            QTest::newRow(name) << QString::fromLatin1(login) << QString::fromLatin1(sql)
                                << QString::fromLatin1(generator) << allowed;
        };
        row("a login without an account restarts the entry IDs", Stranger,
            "ALTER SEQUENCE G_DIARY_ID RESTART WITH 2147483647", "G_DIARY_ID", false);
        row("level 0 restarts the entry IDs", Plain.name, "ALTER SEQUENCE G_DIARY_ID RESTART WITH 2147483647",
            "G_DIARY_ID", false);
        // SET GENERATOR is the engine's older spelling of the same change, so it must be refused
        // in the same way as ALTER SEQUENCE.
        row("level 0 sets the attachment IDs", Plain.name, "SET GENERATOR G_ATTACHMENTS_ID TO 2147483647",
            "G_ATTACHMENTS_ID", false);
        row("level 1 restarts the sort numbers", Reader.name, "ALTER SEQUENCE G_SORT_NO RESTART WITH 0", "G_SORT_NO",
            false);
        // Keeper administers the diary's users, yet altering a sequence follows ownership of the
        // database and not Access_Level.
        row("level 2 restarts the user IDs", Keeper.name, "ALTER SEQUENCE G_USERS_ID RESTART WITH 100", "G_USERS_ID",
            false);
        row("the owner restarts the entry IDs", "SYSDBA", "ALTER SEQUENCE G_DIARY_ID RESTART WITH 2147483647",
            "G_DIARY_ID", true);
        // Taking a value also moves the generator, so this row meets the demand that an allowed
        // statement leaves a different value behind.
        row("level 0 takes the next entry ID", Plain.name, "select next value for G_DIARY_ID from rdb$database",
            "G_DIARY_ID", true);
        row("a login without an account cannot take the next category ID", Stranger,
            "select gen_id(G_CATEGORIES_ID, 1) from rdb$database", "G_CATEGORIES_ID", false);
    }

    // Reads the generator as the owner, runs the statement as the login, and reads again. The
    // outcome is judged by the kind of error and by the value.
    void sequencesAreOnlyTheOwnersToAlter()
    {
        QFETCH(QString, login);
        QFETCH(QString, sql);
        QFETCH(QString, generator);
        QFETCH(bool, allowed);
        // gen_id with 0 returns the present value and leaves it as it is, so looking does not
        // disturb the comparison.
        const QString current = QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(generator);
        // The owner's reads around the attempt fail the row with the engine's reason.
        const auto value = [&]() -> std::optional<qint64> {
            try {
                return asLogin(QStringLiteral("SYSDBA"), current);
            } catch (const fb::Error &e) {
                qWarning("%s", qPrintable(e.message()));
                return std::nullopt;
            }
        };
        const std::optional<qint64> before = value();
        // An empty optional means that the read itself failed. It must stop the test here, because
        // the value is dereferenced further down.
        QVERIFY(before);
        QString refusal;
        bool noPrivilege = false;
        try {
            static_cast<void>(asLogin(login, sql));
        } catch (const fb::Error &e) {
            refusal = e.message();
            // The error code is kept beside the text, so that a syntax error or a failed login
            // does not pass for a missing privilege.
            noPrivilege = e.hasCode(fb::gds::no_priv);
        }
        // Read again even after a refusal: generators stand outside transactions, so a change made
        // before the error would not be rolled back with it.
        const std::optional<qint64> after = value();
        QVERIFY(after);
        if (allowed) {
            QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
            QVERIFY(*after != *before);
        } else {
            // If the statement went through, the text is empty, and "not refused" is printed to
            // make the failure readable.
            QVERIFY2(noPrivilege, qPrintable(refusal.isEmpty() ? QStringLiteral("not refused") : refusal));
            QCOMPARE(*after, *before);
        }
    }

    // A diary whose generators every login could alter loses that grant at
    // its owner's next open, and only then; the next values stay everyone's.
    void olderDiaryLosesTheAlterGrant()
    {
        TDatabasesDM &dm = *m_env->dm;
        dm.ConnectWithParams(nullptr, {}, QString());
        // Restores the old grant by hand, since the opens in init left none behind.
        asLogin(QStringLiteral("SYSDBA"), QStringLiteral("GRANT ALTER ANY SEQUENCE TO \"PUBLIC\""));
        const QString restart = QStringLiteral("ALTER SEQUENCE G_DIARY_ID RESTART WITH 40");
        const QString current = QStringLiteral("select gen_id(G_DIARY_ID, 0) from rdb$database");
        // Confirms the starting point: before the owner's open an ordinary account can really
        // alter the sequence, or the later refusal would prove nothing.
        asLogin(QString::fromLatin1(Plain.name), restart);
        // Here the restart value becomes the present value, so reading with a step of 0 gives 40
        // itself and the next value would be 41.
        QCOMPARE(asLogin(QStringLiteral("SYSDBA"), current), qint64(40));

        TDatabaseObject plain = entry(QString::fromLatin1(Plain.name), LoginPassword);
        dm.OpenDatabase(&plain, true, false, false);
        QVERIFY(dm.IsActiveDatabase(&plain));
        // Uses 41 instead of 40, so the following check can tell this restart from the earlier
        // one.
        asLogin(QString::fromLatin1(Plain.name), QStringLiteral("ALTER SEQUENCE G_DIARY_ID RESTART WITH 41"));
        QCOMPARE(asLogin(QStringLiteral("SYSDBA"), current), qint64(41));

        dm.OpenDatabase(m_admin, true, false, false);
        QVERIFY(dm.IsActiveDatabase(m_admin));
        QVERIFY_THROWS_EXCEPTION(fb::Error,
                                 asLogin(QString::fromLatin1(Plain.name),
                                         QStringLiteral("ALTER SEQUENCE G_DIARY_ID RESTART WITH 2147483647")));
        // Still 41, so the refused restart left no trace.
        QCOMPARE(asLogin(QStringLiteral("SYSDBA"), current), qint64(41));
        // 41 + 1 = 42: the right to take values has survived the loss of the right to alter.
        QCOMPARE(asLogin(QString::fromLatin1(Plain.name),
                         QStringLiteral("select next value for G_DIARY_ID from "
                                        "rdb$database")),
                 qint64(42));
        // A second open by the owner finds nothing left to take back.
        dm.OpenDatabase(m_admin, true, false, false);
        QVERIFY(dm.IsActiveDatabase(m_admin));
    }

    // The program of each level opens the diary, saves an entry and shows
    // the commands its rights allow.
    void programOfEveryLevel_data()
    {
        // The three flags are the expected rights of the login named in the row. They decide which
        // writes are tried and which commands must be visible or enabled.
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("changeData");
        QTest::addColumn<bool>("changeCategories");
        QTest::newRow("level 0") << QString::fromLatin1(Plain.name) << false << true << false;
        // This name holds a character outside ASCII and is stored as UTF-8; reading it as Latin-1
        // would split that character in two and name another login.
        QTest::newRow("level 0, folded login") << QString::fromUtf8(Folded.name) << false << true << false;
        QTest::newRow("level 1") << QString::fromLatin1(Reader.name) << false << true << true;
        QTest::newRow("level 1, read only") << QString::fromLatin1(Viewer.name) << false << false << false;
        QTest::newRow("level 2") << QString::fromLatin1(Keeper.name) << true << true << true;
        QTest::newRow("owner") << QStringLiteral("SYSDBA") << true << true << true;
    }

    void programOfEveryLevel()
    {
        QFETCH(QString, login);
        QFETCH(bool, administrator);
        QFETCH(bool, changeData);
        QFETCH(bool, changeCategories);
        TDatabasesDM &dm = *m_env->dm;
        // Created on the heap and put in the list like m_admin. In the owner's row the list
        // therefore holds two entries for SYSDBA.
        auto *db
            = new TDatabaseObject(entry(login, login == QLatin1String("SYSDBA") ? m_server.password : LoginPassword));
        dm.DatabaseList.append(db);
        // A shared folder with an entry, for the expanded state every account notes.
        asLogin(QStringLiteral("SYSDBA"),
                QStringLiteral("insert into Diary (ID, Owner_ID, \"TYPE\", Title, Sort_No) "
                               "values (500, 0, 0, 'Shared folder', 1)"));
        // The folder needs a child, or there would be nothing to expand. Both rows are committed
        // before the program opens the diary, so they can be part of the tree it loads.
        asLogin(QStringLiteral("SYSDBA"),
                QStringLiteral("insert into Diary (ID, Owner_ID, \"TYPE\", Title, Sort_No, "
                               "Diary_Date) values (501, 500, 1, 'Shared entry', 1, "
                               "CURRENT_TIMESTAMP)"));
        m_window = std::make_unique<TMainFrm>();
        m_window->FormCreate(m_path);
        dm.OpenDatabase(db, true, false, false);
        QVERIFY(dm.IsActiveDatabase(db));
        // The program must report the name as it was typed, also for the folded login, whose
        // server spelling differs.
        QCOMPARE(dm.rights.CurrentUserName, login);
        m_window->show();
        // Null if the folder did not reach the tree, for example because the login could not read
        // it.
        TDiaryTreeNode *shared = FindTreeNodeById(QStringLiteral("500"));
        QVERIFY(shared);
        SetFolderExpanded(m_window->dxTreeDiary, shared);
        // For Plain this gives "u30;". The closing semicolon keeps a shorter number from matching:
        // "u3;" is not contained in "u30;".
        const QString marker = QStringLiteral("u%1;").arg(dm.rights.CurrentUserID);
        // Read over another connection, so the note about the open folder must already be
        // committed. This holds for Viewer too, who may change nothing else in the entry table.
        QCOMPARE(
            asLogin(QStringLiteral("SYSDBA"),
                    QStringLiteral("select count(*) from Diary where ID = 500 and State containing '%1'").arg(marker)),
            qint64(1));

        if (changeData) {
            // Entry 501 is dated today, so another day keeps the new text apart from it.
            m_window->navigatorCalendar->setSelectedDate(QDate::currentDate().addDays(-2));
            m_window->entryEditor->insertText(QStringLiteral("Written by ") + login);
            m_window->dxBarButtonSave->trigger();
            QVERIFY(!m_window->CurrentEntryID.isEmpty());
            QCOMPARE(asLogin(QStringLiteral("SYSDBA"),
                             QStringLiteral("select count(*) from Diary where Diary_Text containing '%1'").arg(login)),
                     qint64(1));
            // A failed check inside the helper returns from the helper alone; the checks below
            // still run, and the row counts as failed.
            otherWritesOfTheLevel(login, changeCategories);
        }
        // The read-only state of the tree is the exact opposite of the right to change data.
        QCOMPARE(m_window->dxTreeDiary->IsReadOnly(), !changeData);

        // The rights of the server branch: access items fixed in the bars,
        // users manager and backup for administrators only.
        auto action
            = [this](const char *name) { return qobject_cast<QAction *>(m_window->FindControl(QLatin1String(name))); };
        // The access items stay visible at every level and are merely disabled without the right
        // to change data.
        for (const char *name : {"dxBarButtonPrivate", "dxBarButtonPublic", "dxBarButtonSelectedUsers"}) {
            QVERIFY2(action(name)->isVisible(), name);
            QCOMPARE(action(name)->isEnabled(), changeData);
            QCOMPARE(action(name)->property("customizable").toBool(), false);
        }
        QVERIFY(action("dxBarSubItemAccess")->isVisible());
        QVERIFY(action("dxBarButtonInfo")->isVisible());
        // The users manager is hidden from other accounts, whereas for backup, restore and
        // password protection the test looks at the enabled state.
        QCOMPARE(action("dxBarButtonUsersManagement")->isVisible(), administrator);
        QCOMPARE(action("dxBarButtonNew")->isEnabled(), changeData);
        for (const char *name : {"dxBarButtonBackup", "dxBarButtonRestore", "dxBarButtonPasswordProtection"})
            QCOMPARE(action(name)->isEnabled(), administrator);

        // A second open runs the schema checks again under this login.
        dm.OpenDatabase(db, true, false, false);
        QVERIFY(dm.IsActiveDatabase(db));
    }

    // A diary made before the guard existed gets it from the first open by
    // its owner; another login's open goes on without it.
    void olderDiaryIsGuardedAfterTheUpgrade()
    {
        TDatabasesDM &dm = *m_env->dm;
        dm.ConnectWithParams(nullptr, {}, QString());
        asLogin(QStringLiteral("SYSDBA"),
                QStringLiteral("drop trigger %1").arg(QLatin1String(schema::UsersGuardTrigger)));
        asLogin(QStringLiteral("SYSDBA"),
                QStringLiteral("drop exception %1").arg(QLatin1String(schema::UsersGuardException)));
        // Makes sure that the guard is really gone, so the 1 found after the owner's open must be
        // its return.
        QCOMPARE(guards(), qint64(0));

        TDatabaseObject plain = entry(QString::fromLatin1(Plain.name), LoginPassword);
        dm.OpenDatabase(&plain, true, false, false);
        QVERIFY(dm.IsActiveDatabase(&plain));
        // The open by Plain succeeded without adding the guard, so a missing guard does not keep
        // ordinary accounts out.
        QCOMPARE(guards(), qint64(0));

        dm.OpenDatabase(m_admin, true, false, false);
        QVERIFY(dm.IsActiveDatabase(m_admin));
        QCOMPARE(guards(), qint64(1));
        QVERIFY_THROWS_EXCEPTION(fb::Error,
                                 asLogin(QString::fromLatin1(Plain.name),
                                         QStringLiteral("update Users set Access_Level = 2 where ID = 30")));
        // For a select asLogin returns the first column, so this is the level itself: still 0
        // after the refused update.
        QCOMPARE(asLogin(QStringLiteral("SYSDBA"), QStringLiteral("select Access_Level from Users where ID = 30")),
                 qint64(0));
    }

private:
    // A folder, the entry moved into it, a file attached, a copy pasted, a
    // category, and the entry moved into the recycle bin: each takes its
    // IDs or sort numbers from a generator, and none is refused.
    void otherWritesOfTheLevel(const QString &login, bool changeCategories)
    {
        // With the confirmation on, the delete step at the end would show a box of its own and
        // upset the count of refusals.
        settings::Options().deleteConfirmation = false;
        // A refusal is counted, not waited for.
        for (int i = 0; i < 8; ++i)
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        // The queued answers close a box without waiting, and the comparison at the end of the
        // function shows whether one appeared.
        const int shown = vcl::MessageBox::shownCount();
        // Copied because CurrentEntryID follows the selection, which changes several times below.
        const QString entryId = m_window->CurrentEntryID;
        auto sysdba = [this](const QString &sql) { return asLogin(QStringLiteral("SYSDBA"), sql); };
        CreateFolder(QStringLiteral("Folder of ") + login);
        TDiaryTreeNode *folder = m_window->dxTreeDiary->FocusedNode();
        // CreateFolder is expected to leave the focus on the new folder, and its ID is read from
        // there. Above 0 means a real number and not the top level or the recycle bin.
        QVERIFY(folder && folder->IsFolder() && folder->Data.ID > 0);
        const QString folderId = QString::number(folder->Data.ID);
        MoveTreeNodes({FindTreeNodeById(entryId)}, folder);
        // Asks the database and not the tree, which could show the move without its having been
        // stored.
        QCOMPARE(sysdba(QStringLiteral("select Owner_ID from Diary where ID = %1").arg(entryId)), folder->Data.ID);

        // AddAttachmentFile is given a file name and no entry, so the right entry must be current
        // before the call.
        m_window->dxTreeDiary->SelectOnly(FindTreeNodeById(entryId));
        QCOMPARE(m_window->CurrentEntryID, entryId);
        QFile file(m_env->path(QStringLiteral("note of %1.txt").arg(login)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("attached");
        // Closing flushes the buffered bytes to disk, so the attachment is made from the finished
        // file and not from an empty one.
        file.close();
        QVERIFY(AddAttachmentFile(file.fileName()));
        QCOMPARE(sysdba(QStringLiteral("select count(*) from Attachments where Owner_ID = %1").arg(entryId)),
                 qint64(1));

        m_window->Command(QStringLiteral("dxBarButtonCopyRecord"))->trigger();
        // Copying acts on the entry and pasting on the folder, so the selection has to change
        // between the two commands.
        m_window->dxTreeDiary->SelectOnly(FindTreeNodeById(folderId));
        m_window->Command(QStringLiteral("dxBarButtonPasteRecord"))->trigger();
        // Two entries: the one moved here earlier and the pasted copy.
        QCOMPARE(sysdba(QStringLiteral("select count(*) from Diary where Owner_ID = %1").arg(folderId)), qint64(2));

        // Accounts without the category right skip this step, since a refusal would show up as a
        // message box.
        if (changeCategories)
            QVERIFY(m_env->dm->SaveCategory(0, QStringLiteral("Category of ") + login, 255) > 0);
        const qint64 own = m_env->dm->rights.CurrentUserID.toLongLong();
        QVERIFY(AddFavoritesLink(QStringLiteral("0"), QStringLiteral("Link of ") + login,
                                 QStringLiteral("diary:") + entryId));
        // No favorites were inserted for this test, so exactly one row belongs to the account.
        QCOMPARE(sysdba(QStringLiteral("select count(*) from Favorites where User_ID = %1").arg(own)), qint64(1));
        ShowEntryAsSticker(entryId, true);
        QCOMPARE(sysdba(QStringLiteral("select count(*) from Stickers where User_ID = %1 and Record_ID = %2")
                            .arg(own)
                            .arg(entryId)),
                 qint64(1));
        // The selection still rests where the paste left it, so the entry is picked again before
        // the command that makes it private.
        m_window->dxTreeDiary->SelectOnly(FindTreeNodeById(entryId));
        m_window->Command(QStringLiteral("dxBarButtonPrivate"))->trigger();
        // The entry must list the account itself, as in 'u30;' for Plain; without that mark its
        // writer would lose access to it.
        QCOMPARE(sysdba(QStringLiteral("select count(*) from Diary where ID = %1 and Users containing 'u%2;'")
                            .arg(entryId)
                            .arg(own)),
                 qint64(1));

        m_window->dxTreeDiary->SelectOnly(FindTreeNodeById(entryId));
        m_window->Command(QStringLiteral("dxBarButtonDelete"))->trigger();
        QVERIFY(IsInRecycleBin(FindTreeNodeById(entryId)));
        // Deleting moves the row and stamps it. It must still exist, now under Owner_ID -1.
        QVERIFY(sysdba(QStringLiteral("select count(*) from Diary where ID = %1 and Owner_ID = -1 and Deleted is not "
                                      "null")
                           .arg(entryId))
                == 1);
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        // Removes the answers that no box has used up, which would otherwise wait for the next
        // one.
        vcl::MessageBox::clearNextAnswer();
    }

    // Builds the connection settings of one login for this test's diary without connecting. The
    // program's opens use them directly, while asLogin and tryAsLogin turn them into parameters
    // through ParamsFor.
    TDatabaseObject entry(const QString &user, const QString &password) const
    {
        TDatabaseObject db;
        db.Protocol = QStringLiteral("TCPIP");
        db.Server = m_server.host;
        db.Port = QString::number(m_server.port);
        db.Database = m_path;
        db.User_Name = user;
        db.Password = password;
        db.RememberPassword = true;
        return db;
    }

    // One statement through a connection of its own, as that login would
    // run it in isql: the rows it changed, or the first column it selected.
    qint64 asLogin(const QString &user, const QString &sql)
    {
        const QString password = user == QLatin1String("SYSDBA") ? m_server.password : LoginPassword;
        fb::Connection connection;
        // A new connection for each call keeps the rights apart from those of the program's own
        // connection and sees what was committed before it.
        connection.open(m_env->dm->connection.ParamsFor(entry(user, password)));
        fb::Transaction t(connection, fb::TransactionKind::Snapshot);
        t.start();
        fb::Statement statement(t, sql);
        qint64 result = 0;
        // The kind of statement is told by its first word, so a query passed in here has to begin
        // with "select", without leading blanks.
        if (sql.startsWith(QLatin1String("select"), Qt::CaseInsensitive)) {
            statement.open();
            // -1 stands for a query without a row, which differs from a count of 0.
            result = statement.next() ? statement.value(0).toLongLong() : -1;
        } else {
            statement.execute();
            result = statement.rowsAffected();
        }
        // Changes to tables, triggers and grants take effect at the commit, so the engine may also
        // raise an error here. A statement refused earlier does not get this far.
        t.commit();
        return result;
    }

    // The statement as that login, undone afterwards; throws its refusal.
    void tryAsLogin(const QString &user, const QString &sql)
    {
        // Connects with the common password, so this works for the logins made by init and not for
        // SYSDBA.
        fb::Connection connection;
        connection.open(m_env->dm->connection.ParamsFor(entry(user, LoginPassword)));
        fb::Transaction t(connection, fb::TransactionKind::Snapshot);
        t.start();
        try {
            // The statement lives inside the try block and is therefore gone before either
            // rollback ends its transaction.
            fb::Statement statement(t, sql);
            if (sql.startsWith(QLatin1String("select"), Qt::CaseInsensitive)) {
                statement.open();
                // The fetch is needed although its result is dropped, because the engine can
                // report a refusal only when the row is computed.
                static_cast<void>(statement.next());
            } else {
                statement.execute();
            }
        } catch (...) {
            // Ends the transaction before the error travels on to the caller, who tells a refusal
            // by the exception.
            t.rollback();
            throw;
        }
        t.rollback();
    }

    // Counts how many of the rights triggers exist in the diary. The names are quoted one by one
    // and joined with commas to form the list of the in clause.
    qint64 guardsOfRights()
    {
        QStringList names;
        for (const char *trigger : schema::RightsGuardTriggers)
            names << QLatin1Char('\'') + QLatin1String(trigger) + QLatin1Char('\'');
        return asLogin(QStringLiteral("SYSDBA"),
                       QStringLiteral("select count(*) from rdb$triggers where rdb$trigger_name in (%1)")
                           .arg(names.join(QLatin1Char(','))));
    }

    // Gives the users table as text, one line per row, for comparison before and after a write. A
    // query of its own is needed because asLogin returns a single number.
    QString usersTable()
    {
        fb::Connection connection;
        connection.open(m_env->dm->connection.ParamsFor(entry(QStringLiteral("SYSDBA"), m_server.password)));
        fb::Transaction t(connection, fb::TransactionKind::ReadCommittedReadOnly);
        t.start();
        // In SQL, joining a null to a text gives null, so one empty column would blank the whole
        // line; coalesce prevents this. Plain without a full name and a stamp reads
        // "30:quillora_plain:0:FALSE::". Sorting by ID keeps unchanged tables equal as text. A
        // column that is not listed here can change unnoticed.
        fb::Statement query(t,
                            QStringLiteral("select ID || ':' || Name || ':' || coalesce(Access_Level, -1) || ':' "
                                           "|| coalesce(Change_Categories, FALSE) || ':' || coalesce(Full_Name, '') "
                                           "|| ':' || coalesce(Modified, '') from Users order by ID"));
        query.open();
        QStringList rows;
        while (query.next())
            rows << query.value(0).toString();
        return rows.join(QLatin1Char('\n'));
    }

    // Yields 1 with the users guard in place and 0 without it.
    qint64 guards() { return asLogin(QStringLiteral("SYSDBA"), schema::UsersGuardPresenceQuery()); }

    ServerFixture m_server;
    // Declared before m_window, so that even without cleanup the window would be destroyed first.
    std::unique_ptr<DiaryTestEnv> m_env;
    std::unique_ptr<TMainFrm> m_window;
    // Set anew by each init, together with the environment whose list holds it.
    TDatabaseObject *m_admin = nullptr;
    QString m_path;
};

// The tests show real windows, so the main function has to create an application object with
// widget support before they run.
QTEST_MAIN(tst_UsersGuard)
#include "tst_usersguard.moc"
