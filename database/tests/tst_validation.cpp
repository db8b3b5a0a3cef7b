#include "DiaryTestEnv.h"

#include "admin/OptimizeDatabaseForm.h"
#include "database/CryptKey.h"
#include "database/DatabaseEncryption.h"
#include "database/Databases.h"
#include "database/Schema.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "settings/ProgramOptions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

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

// The pages of the file whose type byte is the given one.
QList<quint32> pagesOfType(const QString &path, char type)
{
    constexpr qint64 PageSize = 16384;
    QList<quint32> pages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return pages;
    for (qint64 page = 1; page * PageSize < file.size(); ++page) {
        if (!file.seek(page * PageSize))
            break;
        if (file.read(1) == QByteArray(1, type))
            pages.append(quint32(page));
    }
    return pages;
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
        QTest::addColumn<QStringList>("indexes");
        QTest::newRow("sound") << QStringList{"Validation started", "Relation 128 (ATTACHMENTS)",
                                              "Relation 128 (ATTACHMENTS) is ok", "Validation finished"}
                               << true << 0 << QStringList() << QStringList();
        QTest::newRow("damaged categories")
            << QStringList{"Validation started", "Relation 129 (CATEGORIES)",
                           "Relation 129 (CATEGORIES) : 2 ERRORS found", "Validation finished"}
            << true << 2 << QStringList{"CATEGORIES"} << QStringList();
        QTest::newRow("log form") << QStringList{"Error: Page 12 wrong type in table CATEGORIES (129)",
                                                 "Validation finished: 1 errors, 0 warnings, 0 fixed"}
                                  << true << 1 << QStringList{"CATEGORIES"} << QStringList();
        // The service's report of a damaged primary-key leaf page (3.0.11).
        const QStringList indexDamage{
            "16:32:33.77 Relation 130 (DIARY) ",
            "16:32:33.77   process pointer page    0 of    1 ",
            "16:32:33.77 Index 1 (PK_DIARY) ",
            "16:32:33.77 Warning: Index 1 has inconsistent left sibling pointer, page 202 level 1 at offset 39 ",
            "16:32:33.77 Error: Index 1 is corrupt on page 186 level 165 at offset 0. File: validation.cpp, line: "
            "2021 ",
            "\t ",
            "16:32:33.77 Error: Index 1 is corrupt on page 186 level 165 at offset 0. File: validation.cpp, line: "
            "2029 ",
            "16:32:33.77 Relation 130 (DIARY) : 2 ERRORS found ",
            "16:32:33.77 Relation 131 (FAVORITES) ",
            "16:32:33.77 Relation 131 (FAVORITES) is ok ",
            "16:32:33.77 Validation finished "};
        QTest::newRow("damaged index") << indexDamage << true << 2 << QStringList() << QStringList{"DIARY"};
        // More errors than those of its indexes: rows are damaged as well.
        QStringList rowsToo = indexDamage;
        rowsToo[7] = QStringLiteral("16:32:33.77 Relation 130 (DIARY) : 3 ERRORS found ");
        QTest::newRow("damaged index and rows") << rowsToo << true << 3 << QStringList{"DIARY"} << QStringList();
        QTest::newRow("log form of an index")
            << QStringList{"Error: Index 1 is corrupt (page 186) in table USERS (134)",
                           "Validation finished: 1 errors, 0 warnings, 0 fixed"}
            << true << 1 << QStringList() << QStringList{"USERS"};
        QTest::newRow("no summary") << QStringList{"Validation started", "Relation 128 (ATTACHMENTS)"} << false << 0
                                    << QStringList() << QStringList();
        QTest::newRow("empty") << QStringList() << false << 0 << QStringList() << QStringList();
    }

    void parseOutput()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, finished);
        QFETCH(int, errors);
        QFETCH(QStringList, tables);
        QFETCH(QStringList, indexes);
        const ValidationResult result = ParseValidationOutput(lines);
        QCOMPARE(result.finished, finished);
        QCOMPARE(result.errors, errors);
        QCOMPARE(result.damagedTables, tables);
        QCOMPARE(result.damagedIndexes, indexes);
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

    // A damaged leaf page of the diary table's primary key: every row still
    // reads in stored order, but a lookup through the index would bring the
    // engine down with the program. The check finds it before anything looks
    // a key up, and the rebuild copies every row and makes the index anew.
    void damagedIndexIsFoundBeforeTheOpen_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("plain") << false;
        QTest::newRow("encrypted") << true;
    }

    void damagedIndexIsFoundBeforeTheOpen()
    {
        QFETCH(bool, encrypted);
        TDatabasesDM &dm = *m_env->dm;
        quint32 leaf = 0;
        {
            fb::Connection c;
            c.open(dm.connection.LocalParams(m_path));
            leaf = PrimaryKeyLeafPage(c, QStringLiteral("DIARY"));
        }
        QVERIFY(leaf > 0);
        if (encrypted)
            encrypt();
        QVERIFY(DamageIndexPage(m_path, leaf));

        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        open(!encrypted);
        QCOMPARE(vcl::MessageBox::shownCount(), m_shownBefore + 1);
        QVERIFY2(vcl::MessageBox::lastText().startsWith(QStringLiteral("Database file requires optimization.")),
                 qPrintable(vcl::MessageBox::lastText()));
        QVERIFY(dm.connection.diary.isConnected());
        fb::Connection &c = dm.connection.diary;
        QCOMPARE(Scalar(c, QStringLiteral("select count(*) from diary")).toLongLong(), qint64(2500));
        QCOMPARE(Scalar(c, QStringLiteral("select count(*) from (select id from diary order by id)")).toLongLong(),
                 qint64(2500));
        QCOMPARE(Scalar(c, QStringLiteral("select title from diary where id = 5")).toString(),
                 QStringLiteral("Entry 4"));
        QCOMPARE(Scalar(c, QStringLiteral("select count(*) from categories")).toLongLong(),
                 qint64(schema::DefaultCategoryCount));
        QCOMPARE(ReadCryptProgress(dm.connection).encrypted(), encrypted);
    }

    // Damage that the engine reports after the open (the check was off)
    // leads to the check and the rebuild as at an open, not to the engine's
    // text, and the diary is in use again afterwards.
    void damageMetWhileLoadingOffersTheRebuild()
    {
        settings::Options().databaseCheck = false;
        QVERIFY(DamageTable(m_path, m_categoriesPage));
        // The rebuild offer, then the report of the table it could not copy.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        open();
        QCOMPARE(vcl::MessageBox::shownCount(), m_shownBefore + 2);
        QVERIFY2(vcl::MessageBox::lastText().startsWith(QStringLiteral("The database was rebuilt, but")),
                 qPrintable(vcl::MessageBox::lastText()));
        QVERIFY(m_env->dm->connection.diary.isConnected());
        fb::Connection &c = m_env->dm->connection.diary;
        QCOMPARE(Scalar(c, QStringLiteral("select count(*) from diary")).toLongLong(), qint64(2500));
        QCOMPARE(Scalar(c, QStringLiteral("select count(*) from categories")).toLongLong(), qint64(0));
    }

    // Damage of the pages the engine meets first (an entry's text on blob
    // pages of its own, the diary table's pointer page, its index root),
    // plain and encrypted: the check neither hangs nor shows the engine's
    // text, and the open ends in the damaged message or the rebuild offer
    // within a bounded time.
    void damagedPagesEndInTheMessage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("encrypted");
        for (const char *page : {"blob", "pointer", "index root"})
            for (const bool encrypted : {false, true})
                QTest::addRow("%s page, %s", page, encrypted ? "encrypted" : "plain")
                    << QString::fromLatin1(page) << encrypted;
    }

    void damagedPagesEndInTheMessage()
    {
        QFETCH(QString, page);
        QFETCH(bool, encrypted);
        TDatabasesDM &dm = *m_env->dm;
        quint32 damaged = 0;
        try {
            fb::Connection c;
            c.open(dm.connection.LocalParams(m_path));
            // An entry whose text needs pages of its own.
            Exec(c,
                 QStringLiteral("execute block as declare t blob sub_type text = ''; declare i int = 0; begin "
                                "while (i < 10) do begin t = t || rpad('', 8000, 'long text '); i = i + 1; end "
                                "insert into diary (id, owner_id, \"TYPE\", title, diary_text, users) values "
                                "(next value for g_diary_id, 0, 1, 'Long', :t, 'u1;'); end"));
            if (page == QLatin1String("pointer"))
                damaged = quint32(m_diaryPage);
            else if (page == QLatin1String("index root"))
                damaged = quint32(Scalar(c,
                                         QStringLiteral("select p.rdb$page_number from rdb$pages p join "
                                                        "rdb$relations r on r.rdb$relation_id = p.rdb$relation_id "
                                                        "where p.rdb$page_type = 6 and r.rdb$relation_name = "
                                                        "'DIARY'"))
                                      .toLongLong());
        } catch (const vcl::Exception &e) {
            QFAIL(qPrintable(e.message()));
        }
        if (encrypted)
            encrypt();
        // A blob page is overwritten right behind its page header, its own
        // head (the length of what it holds) with it.
        if (page == QLatin1String("blob")) {
            const QList<quint32> pages = pagesOfType(m_path, 8);
            QVERIFY(!pages.isEmpty());
            for (const quint32 blobPage : pages)
                QVERIFY(DamageIndexPage(m_path, blobPage));
        } else {
            QVERIFY(damaged > 0);
            QVERIFY(DamagePage(m_path, damaged));
        }

        // The rebuild offer is declined.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Cancel);
        QElapsedTimer clock;
        clock.start();
        open(!encrypted);
        const QString text = vcl::MessageBox::lastText();
        QVERIFY2(clock.elapsed() < 240000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(vcl::MessageBox::shownCount() > m_shownBefore, "no message");
        QVERIFY2(text.startsWith(QStringLiteral("Database file is damaged."))
                     || text.startsWith(QStringLiteral("Database file requires optimization.")),
                 qPrintable(text));
        QVERIFY(!dm.connection.diary.isConnected());
    }

    // A statement that meets damage later, from an event of the running
    // program, ends in the damaged message and the rebuild offer (or, for
    // the diary table, in the advice to restore a backup) and never in the
    // engine's text or the end of the program.
    void damageMetLaterIsTheDamagedMessage_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("boxes");
        // The rebuild offer is followed by the report of the table it could not copy.
        QTest::newRow("stickers") << QStringLiteral("STICKERS") << QStringLiteral("The database was rebuilt, but")
                                  << true << 2;
        QTest::newRow("diary") << QStringLiteral("DIARY") << QStringLiteral("Database file is damaged.") << false << 1;
    }

    void damageMetLaterIsTheDamagedMessage()
    {
        QFETCH(QString, table);
        QFETCH(QString, message);
        QFETCH(bool, connected);
        QFETCH(int, boxes);
        TDatabasesDM &dm = *m_env->dm;
        int page = 0;
        {
            fb::Connection c;
            c.open(dm.connection.LocalParams(m_path));
            page = pointerPage(c, table);
        }
        settings::Options().databaseCheck = false;
        QVERIFY(DamageTable(m_path, page));
        open();
        QVERIFY(dm.connection.diary.isConnected());
        QCOMPARE(vcl::MessageBox::shownCount(), m_shownBefore);

        for (int box = 0; box < boxes; ++box)
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        bool failed = false;
        QTimer::singleShot(0, &dm, [&] {
            failed = true;
            fb::Statement rows(dm.connection.readTransaction, QStringLiteral("select * from %1").arg(table));
            rows.open();
            while (rows.next()) {}
            failed = false;
        });
        QTRY_COMPARE(vcl::MessageBox::shownCount(), m_shownBefore + boxes);
        QVERIFY(failed);
        QVERIFY2(vcl::MessageBox::lastText().startsWith(message), qPrintable(vcl::MessageBox::lastText()));
        QCOMPARE(dm.connection.diary.isConnected(), connected);
        if (connected)
            QCOMPARE(Scalar(dm.connection.diary, QStringLiteral("select count(*) from %1").arg(table)).toLongLong(),
                     qint64(0));
        // Nothing else is shown afterwards.
        QTest::qWait(100);
        QCOMPARE(vcl::MessageBox::shownCount(), m_shownBefore + boxes);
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
    // Protects the diary with the password and closes it again; the data
    // module keeps the password for the next open.
    void encrypt()
    {
        TDatabasesDM &dm = *m_env->dm;
        open();
        QVERIFY(dm.connection.diary.isConnected());
        dm.EncryptDatabase(Password, nullptr, dm.CryptTimer);
        QTRY_VERIFY_WITH_TIMEOUT(!dm.CryptTimer->isActive(), 30000);
        dm.ConnectWithParams(nullptr, {}, {});
    }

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
        encrypt();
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

    // Without `startWithEmptyKey` the key the data module holds is tried first.
    void open(bool startWithEmptyKey = true)
    {
        m_shownBefore = vcl::MessageBox::shownCount();
        m_db.Protocol = QStringLiteral("Local");
        m_db.Database = m_path;
        m_env->dm->OpenDatabase(&m_db, startWithEmptyKey, true, false);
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
