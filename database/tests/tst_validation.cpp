#include "DiaryTestEnv.h"

#include "admin/OptimizeDatabaseForm.h"
#include "database/CryptKey.h"
#include "database/DatabaseEncryption.h"
#include "database/Databases.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>

namespace {

const QByteArray Marker = QByteArrayLiteral("QuilloraPlainMarker-0815");
const QString Password = QStringLiteral("valid8 me");

bool fileContains(const QString &path, const QByteArray &needle)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(needle);
}

mode_t fileMode(const QString &path)
{
    struct stat info
    {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// The first pointer page of a table: damaging it makes the table unreadable.
int pointerPage(fb::Connection &connection, const QString &table)
{
    return int(Scalar(connection,
                      QStringLiteral("select min(p.rdb$page_number) from rdb$pages p join rdb$relations r "
                                     "on r.rdb$relation_id = p.rdb$relation_id where p.rdb$page_type = 4 "
                                     "and r.rdb$relation_name = '%1'")
                          .arg(table))
                   .toLongLong());
}

} // namespace

class TestValidation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<DiaryTestEnv>();
        m_path = m_env->path(QStringLiteral("test.qlrn"));
        vcl::MessageBox::clearNextAnswer();
        QVERIFY(m_env->dm->CreateDatabase(QString(), QString(), m_path, true));
        fb::Connection c;
        c.open(m_env->dm->connection.LocalParams(m_path));
        Exec(c,
             QStringLiteral("execute block as declare i int = 0; begin "
                            "while (i < 2500) do begin "
                            "insert into diary (id, owner_id, \"TYPE\", title, diary_text, users) values "
                            "(next value for g_diary_id, 0, 1, 'Entry ' || :i, rpad('', 200, 'text '), 'u1;'); "
                            "i = i + 1; end end"));
        Exec(c, QStringLiteral("insert into stickers (user_id, record_id, s_visible) values (1, 5, true)"));
        Exec(c, QStringLiteral("insert into users (name) values ('anna')"));
        Exec(c, QStringLiteral("set generator g_diary_id to 4000"));
        m_categoriesPage = pointerPage(c, QStringLiteral("CATEGORIES"));
        m_diaryPage = pointerPage(c, QStringLiteral("DIARY"));
        QVERIFY(m_categoriesPage > 0);
        QVERIFY(m_diaryPage > 0);
    }

    void cleanup() { m_env.reset(); }

    void parseOutput_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<int>("errors");
        QTest::addColumn<QStringList>("tables");
        QTest::newRow("sound") << QStringList{"Validation started", "Relation 128 (ATTACHMENTS)",
                                              "Relation 128 (ATTACHMENTS) is ok", "Validation finished"}
                               << true << 0 << QStringList();
        QTest::newRow("damaged categories")
            << QStringList{"Validation started", "Relation 129 (CATEGORIES)",
                           "Relation 129 (CATEGORIES) : 2 ERRORS found", "Validation finished"}
            << true << 2 << QStringList{"CATEGORIES"};
        QTest::newRow("log form") << QStringList{"Error: Page 12 wrong type in table CATEGORIES (129)",
                                                 "Validation finished: 1 errors, 0 warnings, 0 fixed"}
                                  << true << 1 << QStringList{"CATEGORIES"};
        QTest::newRow("no summary") << QStringList{"Validation started", "Relation 128 (ATTACHMENTS)"} << false << 0
                                    << QStringList();
        QTest::newRow("empty") << QStringList() << false << 0 << QStringList();
    }

    void parseOutput()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, finished);
        QFETCH(int, errors);
        QFETCH(QStringList, tables);
        const ValidationResult result = ParseValidationOutput(lines);
        QCOMPARE(result.finished, finished);
        QCOMPARE(result.errors, errors);
        QCOMPARE(result.damagedTables, tables);
    }

    void soundDiaryOpens()
    {
        open();
        QVERIFY(m_env->dm->connection.diary.isConnected());
        QCOMPARE(vcl::MessageBox::shownCount(), m_shownBefore);
    }

    void damagedSideTableIsRebuilt()
    {
        QVERIFY(DamageTable(m_path, m_categoriesPage));
        QList<int> maxima;
        m_env->dm->CopyProgress = [&](int position, int maximum) {
            if (position == 0)
                maxima.append(maximum);
        };
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        open();
        QVERIFY2(vcl::MessageBox::lastText().startsWith(QStringLiteral("The database was rebuilt, but")),
                 qPrintable(vcl::MessageBox::lastText()));
        QVERIFY(m_env->dm->connection.diary.isConnected());
        fb::Connection &c = m_env->dm->connection.diary;
        QCOMPARE(Scalar(c, QStringLiteral("select count(*) from diary")).toLongLong(), qint64(2500));
        QCOMPARE(Scalar(c, QStringLiteral("select count(*) from categories")).toLongLong(), qint64(0));
        QCOMPARE(Scalar(c, QStringLiteral("select count(*) from stickers")).toLongLong(), qint64(1));
        QCOMPARE(Scalar(c, QStringLiteral("select count(*) from users")).toLongLong(), qint64(2));
        QCOMPARE(Scalar(c, QStringLiteral("select gen_id(g_diary_id, 0) from rdb$database")).toLongLong(),
                 qint64(4000));
        // The seven categories the diary was made with stay taken.
        QCOMPARE(Scalar(c, QStringLiteral("select gen_id(g_categories_id, 0) from rdb$database")).toLongLong(),
                 qint64(7));
        // Attachments, diary, favorites, selected items, stickers, users: every table but the damaged one.
        QCOMPARE(maxima, (QList<int>{0, 2500, 0, 0, 1, 1}));
        // The original is kept, since rows of a damaged table were left out.
        const QStringList kept = QDir(m_env->path(QString())).entryList({QStringLiteral("test (damaged *).qlrn.bad")});
        QCOMPARE(kept.size(), 1);
        QVERIFY(!QFile::exists(m_env->path(QStringLiteral("test.tmp"))));
    }

    // The rebuild's last word names every table it could not copy and the
    // second name of the original that still holds them.
    void rebuildSaysWhatItLost_data()
    {
        QTest::addColumn<QStringList>("damaged");
        QTest::addColumn<QString>("named");
        QTest::newRow("categories") << QStringList{"CATEGORIES"} << QStringLiteral("CATEGORIES");
        QTest::newRow("stickers") << QStringList{"STICKERS"} << QStringLiteral("STICKERS");
        QTest::newRow("categories and users")
            << QStringList{"USERS", "CATEGORIES"} << QStringLiteral("CATEGORIES, USERS");
    }

    void rebuildSaysWhatItLost()
    {
        QFETCH(QStringList, damaged);
        QFETCH(QString, named);
        damageTables(damaged);
        if (QTest::currentTestFailed())
            return;
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        open();
        QVERIFY(m_env->dm->connection.diary.isConnected());
        const QStringList kept = QDir(m_env->path(QString())).entryList({QStringLiteral("test (damaged *).qlrn.bad")});
        QCOMPARE(kept.size(), 1);
        const QString keptPath = m_env->path(kept.constFirst());
        QCOMPARE(vcl::MessageBox::lastText(),
                 QStringLiteral("The database was rebuilt, but these damaged tables could not be copied and are "
                                "empty now: %1. The damaged original, which still holds them, is kept as \"%2\".")
                     .arg(named, keptPath));
        fb::Connection &c = m_env->dm->connection.diary;
        QCOMPARE(Scalar(c, QStringLiteral("select count(*) from diary")).toLongLong(), qint64(2500));
        for (const QString &table : damaged)
            QCOMPARE(Scalar(c, QStringLiteral("select count(*) from %1 where id > 1").arg(table)).toLongLong(),
                     qint64(0));
    }

    // Each generator of the rebuilt diary stays above the numbers still in
    // use: the original's generator, and the markers and user numbers of the
    // rows copied, even when the table they name was lost.
    void rebuildKeepsNumbersInUse_data()
    {
        QTest::addColumn<QString>("damaged");
        QTest::addColumn<QStringList>("setUp");
        QTest::addColumn<QString>("generator");
        QTest::addColumn<qint64>("expected");
        const QString lineEnd = QStringLiteral(" || ascii_char(13) || ascii_char(10)");
        QTest::newRow("categories' own generator")
            << QStringLiteral("CATEGORIES")
            << QStringList{QStringLiteral("set generator g_categories_id to 47"),
                           QStringLiteral("update diary set category = 'c47;'%1 where id < 100").arg(lineEnd)}
            << QStringLiteral("g_categories_id") << qint64(47);
        QTest::newRow("category markers above the generator")
            << QStringLiteral("CATEGORIES")
            << QStringList{QStringLiteral("update diary set category = 'c3;'%1 || 'c60;'%1 where id = 10").arg(lineEnd)}
            << QStringLiteral("g_categories_id") << qint64(60);
        QTest::newRow("user markers of entries")
            << QStringLiteral("USERS")
            << QStringList{QStringLiteral("update diary set users = 'u1;'%1 || 'u9;'%1 where id = 5").arg(lineEnd)}
            << QStringLiteral("g_users_id") << qint64(9);
        QTest::newRow("users of stickers")
            << QStringLiteral("USERS") << QStringList{QStringLiteral("update stickers set user_id = 12")}
            << QStringLiteral("g_users_id") << qint64(12);
        QTest::newRow("stickers' own generator")
            << QStringLiteral("STICKERS") << QStringList{QStringLiteral("set generator g_stickers_id to 30")}
            << QStringLiteral("g_stickers_id") << qint64(30);
    }

    void rebuildKeepsNumbersInUse()
    {
        QFETCH(QString, damaged);
        QFETCH(QStringList, setUp);
        QFETCH(QString, generator);
        QFETCH(qint64, expected);
        {
            fb::Connection c;
            c.open(m_env->dm->connection.LocalParams(m_path));
            for (const QString &sql : std::as_const(setUp))
                Exec(c, sql);
        }
        damageTables({damaged});
        if (QTest::currentTestFailed())
            return;
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        open();
        QVERIFY(m_env->dm->connection.diary.isConnected());
        QCOMPARE(
            Scalar(m_env->dm->connection.diary, QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(generator))
                .toLongLong(),
            expected);
    }

    void cancelledRebuildKeepsTheDiary()
    {
        QVERIFY(DamageTable(m_path, m_categoriesPage));
        const quint64 before = fileIdentity(m_path);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Cancel);
        open();
        QVERIFY(!m_env->dm->connection.diary.isConnected());
        QCOMPARE(fileIdentity(m_path), before);
    }

    void damagedDiaryTableRefusesToOpen()
    {
        QVERIFY(DamageTable(m_path, m_diaryPage));
        const quint64 before = fileIdentity(m_path);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        open();
        QVERIFY(!m_env->dm->connection.diary.isConnected());
        QVERIFY(vcl::MessageBox::lastText().startsWith(QStringLiteral("Database file is damaged.")));
        QCOMPARE(fileIdentity(m_path), before);
    }

    void failedCopyNeverReplacesTheDiary()
    {
        QVERIFY(DamageTable(m_path, m_categoriesPage));
        const quint64 before = fileIdentity(m_path);
        m_env->dm->ShowOptimizeWindow = [this](const QStringList &damaged, const QString &) {
            m_env->dm->CopyProgress = [](int position, int) {
                if (position == 1200)
                    throw vcl::Exception(QStringLiteral("disk full"));
            };
            m_env->dm->CopyDatabaseContent(damaged);
            return true;
        };
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        open();
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("disk full"));
        QVERIFY(!m_env->dm->connection.diary.isConnected());
        QCOMPARE(fileIdentity(m_path), before);
        // The partial rebuild goes with the failure.
        QVERIFY(!QFile::exists(m_env->path(QStringLiteral("test.tmp"))));
    }

    // The check and the rebuild through the optimisation window, as the
    // program runs them, for a diary protected by a password.
    void encryptedDiaryIsCheckedAndRebuiltEncrypted()
    {
        TDatabasesDM &dm = *m_env->dm;
        makeEncryptedAndDamaged();
        if (QTest::currentTestFailed())
            return;
        dm.ShowOptimizeWindow = &RunOptimizeDatabase;
        // The question, then the rebuild's report of the categories it lost.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        m_env->dm->OpenDatabase(&m_db, false, true, false);
        QVERIFY2(dm.connection.diary.isConnected(), qPrintable(vcl::MessageBox::lastText()));
        QVERIFY(vcl::MessageBox::lastText().startsWith(QStringLiteral("The database was rebuilt, but")));
        QCOMPARE(Scalar(dm.connection.diary, QStringLiteral("select count(*) from diary")).toLongLong(), qint64(2501));
        QVERIFY(ReadCryptProgress(dm.connection).encrypted());
        dm.ConnectWithParams(nullptr, {}, {});
        QVERIFY(!fileContains(m_path, Marker));
        QCOMPARE(fileMode(m_path), mode_t(0600));

        // Without the key the rebuilt diary does not open; with it, it does.
        HandCryptKeyToClient(QString());
        fb::Connection c;
        QVERIFY_THROWS_EXCEPTION(fb::Error, c.open(dm.connection.LocalParams(m_path)));
        HandCryptKeyToClient(Password);
        c.open(dm.connection.LocalParams(m_path));
        QCOMPARE(
            Scalar(
                c,
                QStringLiteral("select count(*) from diary where diary_text = '%1'").arg(QString::fromLatin1(Marker)))
                .toLongLong(),
            qint64(1));
    }

    // A copy into the fresh file before it is encrypted is refused: the rows
    // of an encrypted diary never lie on the disk in plain text.
    void encryptedRowsNeverGoIntoAPlainFile()
    {
        TDatabasesDM &dm = *m_env->dm;
        makeEncryptedAndDamaged();
        if (QTest::currentTestFailed())
            return;
        const quint64 before = fileIdentity(m_path);
        bool refused = false;
        // The order of the copy first and the encryption after.
        dm.ShowOptimizeWindow = [&](const QStringList &damaged, const QString &key) {
            try {
                dm.CopyDatabaseContent(damaged);
            } catch (const vcl::Exception &) {
                refused = true;
                throw;
            }
            EncryptRebuiltDatabase(dm, key, {});
            return true;
        };
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        dm.OpenDatabase(&m_db, false, true, false);
        QVERIFY(refused);
        QVERIFY(!dm.connection.diary.isConnected());
        QCOMPARE(fileIdentity(m_path), before);
        const QStringList files = QDir(m_env->path(QString())).entryList(QDir::Files);
        for (const QString &name : files)
            QVERIFY2(!fileContains(m_env->path(name), Marker), qPrintable(name));
    }

private:
    // The diary with one entry of a known text, protected by the password
    // and with a damaged categories table; the diary stays closed.
    void makeEncryptedAndDamaged()
    {
        TDatabasesDM &dm = *m_env->dm;
        {
            fb::Connection c;
            c.open(dm.connection.LocalParams(m_path));
            Exec(c,
                 QStringLiteral("insert into diary (id, owner_id, \"TYPE\", title, diary_text, users) values "
                                "(next value for g_diary_id, 0, 1, 'Marked', '%1', 'u1;')")
                     .arg(QString::fromLatin1(Marker)));
        }
        // The page's place is read while the file is plain; encryption keeps pages where they are.
        const quint32 categoriesData = FirstDataPage(m_path, m_categoriesPage);
        QVERIFY(categoriesData > 0);
        open();
        QVERIFY(dm.connection.diary.isConnected());
        dm.EncryptDatabase(Password, nullptr, dm.CryptTimer);
        QTRY_VERIFY_WITH_TIMEOUT(!dm.CryptTimer->isActive(), 30000);
        dm.ConnectWithParams(nullptr, {}, {});
        QVERIFY(!fileContains(m_path, Marker));
        QVERIFY(DamagePage(m_path, categoriesData));
    }

    // Damages the first data page of each table.
    void damageTables(const QStringList &tables)
    {
        QList<quint32> pages;
        {
            fb::Connection c;
            c.open(m_env->dm->connection.LocalParams(m_path));
            for (const QString &table : tables)
                pages.append(FirstDataPage(m_path, pointerPage(c, table)));
        }
        for (const quint32 page : std::as_const(pages))
            QVERIFY(DamagePage(m_path, page));
    }

    void open()
    {
        m_shownBefore = vcl::MessageBox::shownCount();
        m_db.Protocol = QStringLiteral("Local");
        m_db.Database = m_path;
        m_env->dm->OpenDatabase(&m_db, true, true, false);
    }

    // The file's identity: opening a diary rewrites its header, but replacing it makes a new file.
    static quint64 fileIdentity(const QString &path)
    {
        struct stat info
        {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
    }

    std::unique_ptr<DiaryTestEnv> m_env;
    QString m_path;
    TDatabaseObject m_db;
    int m_categoriesPage = 0;
    int m_diaryPage = 0;
    int m_shownBefore = 0;
};

int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestValidation test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_validation.moc"
