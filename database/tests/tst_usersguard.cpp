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
#include "records/AttachmentStore.h"
#include "records/FolderOperations.h"
#include "records/MoveRecords.h"
#include "records/TreeLoading.h"
#include "settings/ProgramOptions.h"
#include "tests/support/ServerFixture.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFile>
#include <QTest>

#include <optional>

namespace {

struct Login
{
    const char *name;
    int id;
    int level;
    bool changeData = true;
};
constexpr Login Plain{"quillora_plain", 30, 0};
constexpr Login Reader{"quillora_reader", 31, 1};
constexpr Login Keeper{"quillora_keeper", 32, 2};
constexpr Login Viewer{"quillora_viewer", 33, 1, false};
// A login of the server that has no account in the diary.
constexpr const char *Stranger = "quillora_stranger";
const QString LoginPassword = QStringLiteral("pw123");

} // namespace

class tst_UsersGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        const auto server = ServerFixture::load();
        if (!server)
            QFAIL("no test server: run the test through ctest (fixture fbserver)");
        m_server = *server;
        m_env = std::make_unique<DiaryTestEnv>();
        m_env->dm->connection.administratorPassword = m_server.password;
        m_path = m_env->path(QStringLiteral("shared.qlrn"));
        vcl::MessageBox::clearNextAnswer();
        QVERIFY(m_env->dm->CreateDatabase(
            QStringLiteral("TCPIP"), QStringLiteral("%1/%2").arg(m_server.host).arg(m_server.port), m_path, false));
        // The administrator's first open grants the program's rights to every login.
        m_admin = new TDatabaseObject(entry(QStringLiteral("SYSDBA"), m_server.password));
        m_env->dm->DatabaseList.append(m_admin);
        m_env->dm->OpenDatabase(m_admin, true, false, false);
        QVERIFY(m_env->dm->connection.diary.isConnected());
        for (const Login &login : {Plain, Reader, Keeper, Viewer}) {
            asLogin(QStringLiteral("SYSDBA"),
                    QStringLiteral("create or alter user %1 password '%2' using plugin Srp")
                        .arg(QLatin1String(login.name), LoginPassword));
            asLogin(QStringLiteral("SYSDBA"),
                    QStringLiteral("insert into Users (ID, Name, Access_Level, Change_Data, Change_Categories, "
                                   "\"ACTIVE\") values (%1, '%2', %3, %4, FALSE, TRUE)")
                        .arg(login.id)
                        .arg(QLatin1String(login.name))
                        .arg(login.level)
                        .arg(QLatin1String(login.changeData ? "TRUE" : "FALSE")));
        }
        asLogin(QStringLiteral("SYSDBA"),
                QStringLiteral("create or alter user %1 password '%2' using plugin Srp")
                    .arg(QLatin1String(Stranger), LoginPassword));
    }

    void cleanup()
    {
        m_window.reset();
        m_env.reset();
    }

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
        row("level 0 takes an administrator's name", Plain,
            QStringLiteral("update Users set Name = 'quillora_keeper' where ID = 30"), false);
        row("level 0 changes another user's row", Plain,
            QStringLiteral("update Users set Full_Name = 'Someone' where ID = 31"), false);
        row("level 0 adds an administrator", Plain,
            QStringLiteral("insert into Users (Name, Access_Level, \"ACTIVE\") values ('quillora_ghost', 2, TRUE)"),
            false);
        row("level 0 removes a user", Plain, QStringLiteral("delete from Users where ID = 31"), false);
        row("level 0 names itself", Plain, QStringLiteral("update Users set Full_Name = 'Plain P.' where ID = 30"),
            true);
        row("level 0 stamps its row", Plain,
            QStringLiteral("update Users set Modified = CURRENT_TIMESTAMP where ID = 30"), true);
        row("level 1 makes itself administrator", Reader,
            QStringLiteral("update Users set Access_Level = 2 where ID = 31"), false);
        row("administrator changes a level", Keeper, QStringLiteral("update Users set Access_Level = 1 where ID = 30"),
            true);
        row("administrator adds a user", Keeper,
            QStringLiteral("insert into Users (Name, Access_Level, \"ACTIVE\") values ('quillora_ghost', 0, TRUE)"),
            true);
        row("administrator removes a user", Keeper, QStringLiteral("delete from Users where ID = 31"), true);
    }

    void writesOfAnotherSqlTool()
    {
        QFETCH(QString, login);
        QFETCH(QString, sql);
        QFETCH(bool, allowed);
        const QString before = usersTable();
        QString refusal;
        try {
            QCOMPARE(asLogin(login, sql), qint64(1));
        } catch (const fb::Error &e) {
            refusal = e.message();
        }
        if (allowed) {
            QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
            QVERIFY(usersTable() != before);
        } else {
            QVERIFY2(refusal.contains(QLatin1String(schema::UsersGuardMessage)), qPrintable(refusal));
            QCOMPARE(usersTable(), before);
        }
    }

    // The generators are the owner's to set: every other login, with or
    // without a diary account, may only take their next values.
    void sequencesAreOnlyTheOwnersToAlter_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("generator");
        QTest::addColumn<bool>("allowed");
        auto row = [](const char *name, const char *login, const char *sql, const char *generator, bool allowed) {
            QTest::newRow(name) << QString::fromLatin1(login) << QString::fromLatin1(sql)
                                << QString::fromLatin1(generator) << allowed;
        };
        row("a login without an account restarts the entry IDs", Stranger,
            "ALTER SEQUENCE G_DIARY_ID RESTART WITH 2147483647", "G_DIARY_ID", false);
        row("level 0 restarts the entry IDs", Plain.name, "ALTER SEQUENCE G_DIARY_ID RESTART WITH 2147483647",
            "G_DIARY_ID", false);
        row("level 0 sets the attachment IDs", Plain.name, "SET GENERATOR G_ATTACHMENTS_ID TO 2147483647",
            "G_ATTACHMENTS_ID", false);
        row("level 1 restarts the sort numbers", Reader.name, "ALTER SEQUENCE G_SORT_NO RESTART WITH 0", "G_SORT_NO",
            false);
        row("level 2 restarts the user IDs", Keeper.name, "ALTER SEQUENCE G_USERS_ID RESTART WITH 100", "G_USERS_ID",
            false);
        row("the owner restarts the entry IDs", "SYSDBA", "ALTER SEQUENCE G_DIARY_ID RESTART WITH 2147483647",
            "G_DIARY_ID", true);
        row("level 0 takes the next entry ID", Plain.name, "select next value for G_DIARY_ID from rdb$database",
            "G_DIARY_ID", true);
        row("a login without an account takes the next category ID", Stranger,
            "select gen_id(G_CATEGORIES_ID, 1) from rdb$database", "G_CATEGORIES_ID", true);
    }

    void sequencesAreOnlyTheOwnersToAlter()
    {
        QFETCH(QString, login);
        QFETCH(QString, sql);
        QFETCH(QString, generator);
        QFETCH(bool, allowed);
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
        QVERIFY(before);
        QString refusal;
        bool noPrivilege = false;
        try {
            static_cast<void>(asLogin(login, sql));
        } catch (const fb::Error &e) {
            refusal = e.message();
            noPrivilege = e.hasCode(fb::gds::no_priv);
        }
        const std::optional<qint64> after = value();
        QVERIFY(after);
        if (allowed) {
            QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
            QVERIFY(*after != *before);
        } else {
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
        asLogin(QStringLiteral("SYSDBA"), QStringLiteral("GRANT ALTER ANY SEQUENCE TO \"PUBLIC\""));
        const QString restart = QStringLiteral("ALTER SEQUENCE G_DIARY_ID RESTART WITH 40");
        const QString current = QStringLiteral("select gen_id(G_DIARY_ID, 0) from rdb$database");
        asLogin(QString::fromLatin1(Plain.name), restart);
        QCOMPARE(asLogin(QStringLiteral("SYSDBA"), current), qint64(40));

        TDatabaseObject plain = entry(QString::fromLatin1(Plain.name), LoginPassword);
        dm.OpenDatabase(&plain, true, false, false);
        QVERIFY(dm.IsActiveDatabase(&plain));
        asLogin(QString::fromLatin1(Plain.name), QStringLiteral("ALTER SEQUENCE G_DIARY_ID RESTART WITH 41"));
        QCOMPARE(asLogin(QStringLiteral("SYSDBA"), current), qint64(41));

        dm.OpenDatabase(m_admin, true, false, false);
        QVERIFY(dm.IsActiveDatabase(m_admin));
        QVERIFY_THROWS_EXCEPTION(fb::Error,
                                 asLogin(QString::fromLatin1(Plain.name),
                                         QStringLiteral("ALTER SEQUENCE G_DIARY_ID RESTART WITH 2147483647")));
        QCOMPARE(asLogin(QStringLiteral("SYSDBA"), current), qint64(41));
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
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("changeData");
        QTest::newRow("level 0") << QString::fromLatin1(Plain.name) << false << true;
        QTest::newRow("level 1") << QString::fromLatin1(Reader.name) << false << true;
        QTest::newRow("level 1, read only") << QString::fromLatin1(Viewer.name) << false << false;
        QTest::newRow("level 2") << QString::fromLatin1(Keeper.name) << true << true;
    }

    void programOfEveryLevel()
    {
        QFETCH(QString, login);
        QFETCH(bool, administrator);
        QFETCH(bool, changeData);
        TDatabasesDM &dm = *m_env->dm;
        auto *db = new TDatabaseObject(entry(login, LoginPassword));
        dm.DatabaseList.append(db);
        m_window = std::make_unique<TMainFrm>();
        m_window->FormCreate(m_path);
        dm.OpenDatabase(db, true, false, false);
        QVERIFY(dm.IsActiveDatabase(db));
        QCOMPARE(dm.rights.CurrentUserName, login);
        m_window->show();

        if (changeData) {
            m_window->navigatorCalendar->setSelectedDate(QDate::currentDate().addDays(-2));
            m_window->entryEditor->insertText(QStringLiteral("Written by ") + login);
            m_window->dxBarButtonSave->trigger();
            QVERIFY(!m_window->CurrentEntryID.isEmpty());
            QCOMPARE(asLogin(QStringLiteral("SYSDBA"),
                             QStringLiteral("select count(*) from Diary where Diary_Text containing '%1'").arg(login)),
                     qint64(1));
            otherWritesOfTheLevel(login);
        }
        QCOMPARE(m_window->dxTreeDiary->IsReadOnly(), !changeData);

        // The rights of the server branch: access items fixed in the bars,
        // users manager and backup for administrators only.
        auto action
            = [this](const char *name) { return qobject_cast<QAction *>(m_window->FindControl(QLatin1String(name))); };
        for (const char *name : {"dxBarButtonPrivate", "dxBarButtonPublic", "dxBarButtonSelectedUsers"}) {
            QVERIFY2(action(name)->isVisible(), name);
            QCOMPARE(action(name)->isEnabled(), changeData);
            QCOMPARE(action(name)->property("customizable").toBool(), false);
        }
        QVERIFY(action("dxBarSubItemAccess")->isVisible());
        QVERIFY(action("dxBarButtonInfo")->isVisible());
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
        QCOMPARE(guards(), qint64(0));

        TDatabaseObject plain = entry(QString::fromLatin1(Plain.name), LoginPassword);
        dm.OpenDatabase(&plain, true, false, false);
        QVERIFY(dm.IsActiveDatabase(&plain));
        QCOMPARE(guards(), qint64(0));

        dm.OpenDatabase(m_admin, true, false, false);
        QVERIFY(dm.IsActiveDatabase(m_admin));
        QCOMPARE(guards(), qint64(1));
        QVERIFY_THROWS_EXCEPTION(fb::Error,
                                 asLogin(QString::fromLatin1(Plain.name),
                                         QStringLiteral("update Users set Access_Level = 2 where ID = 30")));
        QCOMPARE(asLogin(QStringLiteral("SYSDBA"), QStringLiteral("select Access_Level from Users where ID = 30")),
                 qint64(0));
    }

private:
    // A folder, the entry moved into it, a file attached, a copy pasted, a
    // category, and the entry moved into the recycle bin: each takes its
    // IDs or sort numbers from a generator, and none is refused.
    void otherWritesOfTheLevel(const QString &login)
    {
        settings::Options().deleteConfirmation = false;
        // A refusal is counted, not waited for.
        for (int i = 0; i < 8; ++i)
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        const int shown = vcl::MessageBox::shownCount();
        const QString entryId = m_window->CurrentEntryID;
        auto sysdba = [this](const QString &sql) { return asLogin(QStringLiteral("SYSDBA"), sql); };
        CreateFolder(QStringLiteral("Folder of ") + login);
        TDiaryTreeNode *folder = m_window->dxTreeDiary->FocusedNode();
        QVERIFY(folder && folder->IsFolder() && folder->Data.ID > 0);
        const QString folderId = QString::number(folder->Data.ID);
        MoveTreeNodes({FindTreeNodeById(entryId)}, folder);
        QCOMPARE(sysdba(QStringLiteral("select Owner_ID from Diary where ID = %1").arg(entryId)), folder->Data.ID);

        m_window->dxTreeDiary->SelectOnly(FindTreeNodeById(entryId));
        QCOMPARE(m_window->CurrentEntryID, entryId);
        QFile file(m_env->path(QStringLiteral("note of %1.txt").arg(login)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("attached");
        file.close();
        QVERIFY(AddAttachmentFile(file.fileName()));
        QCOMPARE(sysdba(QStringLiteral("select count(*) from Attachments where Owner_ID = %1").arg(entryId)),
                 qint64(1));

        m_window->Command(QStringLiteral("dxBarButtonCopyRecord"))->trigger();
        m_window->dxTreeDiary->SelectOnly(FindTreeNodeById(folderId));
        m_window->Command(QStringLiteral("dxBarButtonPasteRecord"))->trigger();
        QCOMPARE(sysdba(QStringLiteral("select count(*) from Diary where Owner_ID = %1").arg(folderId)), qint64(2));

        QVERIFY(m_env->dm->SaveCategory(0, QStringLiteral("Category of ") + login, 255) > 0);

        m_window->dxTreeDiary->SelectOnly(FindTreeNodeById(entryId));
        m_window->Command(QStringLiteral("dxBarButtonDelete"))->trigger();
        QVERIFY(IsInRecycleBin(FindTreeNodeById(entryId)));
        QVERIFY(sysdba(QStringLiteral("select count(*) from Diary where ID = %1 and Owner_ID = -1 and Deleted is not "
                                      "null")
                           .arg(entryId))
                == 1);
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        vcl::MessageBox::clearNextAnswer();
    }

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
        connection.open(m_env->dm->connection.ParamsFor(entry(user, password)));
        fb::Transaction t(connection, fb::TransactionKind::Snapshot);
        t.start();
        fb::Statement statement(t, sql);
        qint64 result = 0;
        if (sql.startsWith(QLatin1String("select"), Qt::CaseInsensitive)) {
            statement.open();
            result = statement.next() ? statement.value(0).toLongLong() : -1;
        } else {
            statement.execute();
            result = statement.rowsAffected();
        }
        t.commit();
        return result;
    }

    QString usersTable()
    {
        fb::Connection connection;
        connection.open(m_env->dm->connection.ParamsFor(entry(QStringLiteral("SYSDBA"), m_server.password)));
        fb::Transaction t(connection, fb::TransactionKind::ReadCommittedReadOnly);
        t.start();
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

    qint64 guards() { return asLogin(QStringLiteral("SYSDBA"), schema::UsersGuardPresenceQuery()); }

    ServerFixture m_server;
    std::unique_ptr<DiaryTestEnv> m_env;
    std::unique_ptr<TMainFrm> m_window;
    TDatabaseObject *m_admin = nullptr;
    QString m_path;
};

QTEST_MAIN(tst_UsersGuard)
#include "tst_usersguard.moc"
