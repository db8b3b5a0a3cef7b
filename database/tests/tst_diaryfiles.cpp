#include "DiaryTestEnv.h"

#include "database/Databases.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "shell/FileCopyThread.h"
#include "shell/FileReplace.h"

#include <QFile>
#include <QPointer>
#include <QTest>

#include <sys/stat.h>

namespace {

enum class Operation { Create, Rebuild, Copy };

// The number of entries of the diary at the path, -1 when it does not open.
qint64 entries(const TDatabasesDM &dm, const QString &path)
{
    try {
        fb::Connection c;
        c.open(dm.connection.LocalParams(path));
        return Scalar(c, QStringLiteral("select count(*) from diary")).toLongLong();
    } catch (const fb::Error &) {
        return -1;
    }
}

void addEntries(TDatabasesDM &dm, const QString &path, int count)
{
    fb::Connection c;
    c.open(dm.connection.LocalParams(path));
    Exec(c,
         QStringLiteral("execute block as declare i int = 0; begin while (i < %1) do begin "
                        "insert into diary (id, owner_id, \"TYPE\", title, users) values "
                        "(next value for g_diary_id, 0, 1, 'Entry ' || :i, 'u1;'); i = i + 1; end end")
             .arg(count));
}

mode_t fileMode(const QString &path)
{
    struct stat info
    {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

} // namespace

// Every way the program puts a diary file in the place of another (a new
// diary over an old one, the rebuild of a damaged one, a copy over an older
// copy) is stopped at each of its steps, by a failure or by what a kill
// would leave on disk there; the path must always hold a diary that opens
// with its entries.
class TestDiaryFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<DiaryTestEnv>();
        m_path = m_env->path(QStringLiteral("kept.qlrn"));
        vcl::MessageBox::clearNextAnswer();
        QVERIFY(m_env->dm->CreateDatabase(QString(), QString(), m_path, false));
        addEntries(*m_env->dm, m_path, OldEntries);
    }

    void cleanup()
    {
        SetFileStepHook({});
        m_env.reset();
    }

    void createdDiaryIsPrivate()
    {
        const QString fresh = m_env->path(QStringLiteral("fresh.qlrn"));
        QVERIFY(m_env->dm->CreateDatabase(QString(), QString(), fresh, true));
        QCOMPARE(fileMode(fresh), mode_t(0600));
        QCOMPARE(fileMode(m_path), mode_t(0600));
    }

    void stoppedReplacementKeepsADiary_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("kill");
        const QStringList create
            = {"create.engine", "create.restrict", "create.schema", "create.close", "create.sync", "create.replace"};
        const QStringList rebuild = QStringList{"rebuild.create"} + create
            + QStringList{"rebuild.copy", "rebuild.keep", "rebuild.sync", "rebuild.replace"};
        const QStringList copy = {"copy.restrict", "copy.write", "copy.commit"};
        const std::pair<Operation, const QStringList *> operations[]
            = {{Operation::Create, &create}, {Operation::Rebuild, &rebuild}, {Operation::Copy, &copy}};
        const char *names[] = {"create", "rebuild", "copy"};
        for (const auto &[operation, steps] : operations)
            for (const QString &step : *steps)
                for (const bool kill : {false, true})
                    QTest::addRow("%s %s %s", names[int(operation)], qPrintable(step), kill ? "killed" : "failed")
                        << operation << step << kill;
    }

    void stoppedReplacementKeepsADiary()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, step);
        QFETCH(bool, kill);
        TDatabasesDM &dm = *m_env->dm;
        const QString source = m_env->path(QStringLiteral("source.qlrn"));
        if (operation == Operation::Copy) {
            QVERIFY(dm.CreateDatabase(QString(), QString(), source, false));
            addEntries(dm, source, 3);
        }
        if (operation == Operation::Rebuild)
            QVERIFY(damageCategories());

        const QString leftByKill = m_env->path(QStringLiteral("killed.qlrn"));
        QStringList reached;
        SetFileStepHook([&](const QString &at) {
            reached.append(at);
            if (at != step)
                return;
            if (!kill)
                throw vcl::Exception(QStringLiteral("stopped at ") + at);
            QFile::remove(leftByKill);
            QFile::copy(m_path, leftByKill);
        });
        run(operation, source);
        SetFileStepHook({});
        QVERIFY2(reached.contains(step), qPrintable(reached.join(u' ')));

        if (kill) {
            QCOMPARE(entries(dm, leftByKill), qint64(OldEntries));
        } else {
            QCOMPARE(entries(dm, m_path), qint64(OldEntries));
            QVERIFY(!dm.connection.diary.isConnected());
        }
    }

    // Unstopped, each replacement leaves its own result, private to its owner.
    void completedReplacementIsPrivate_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("create") << Operation::Create << qint64(0);
        QTest::newRow("rebuild") << Operation::Rebuild << qint64(OldEntries);
        QTest::newRow("copy") << Operation::Copy << qint64(3);
    }

    void completedReplacementIsPrivate()
    {
        QFETCH(Operation, operation);
        QFETCH(qint64, expected);
        TDatabasesDM &dm = *m_env->dm;
        const QString source = m_env->path(QStringLiteral("source.qlrn"));
        if (operation == Operation::Copy) {
            QVERIFY(dm.CreateDatabase(QString(), QString(), source, false));
            addEntries(dm, source, 3);
        }
        if (operation == Operation::Rebuild)
            QVERIFY(damageCategories());
        ::chmod(QFile::encodeName(m_path).constData(), 0660);
        run(operation, source);
        dm.ConnectWithParams(nullptr, {}, {});
        QCOMPARE(entries(dm, m_path), expected);
        QCOMPARE(fileMode(m_path), mode_t(0600));
    }

private:
    static constexpr int OldEntries = 40;

    bool damageCategories()
    {
        fb::Connection c;
        c.open(m_env->dm->connection.LocalParams(m_path));
        const int page = int(Scalar(c,
                                    QStringLiteral("select min(p.rdb$page_number) from rdb$pages p join "
                                                   "rdb$relations r on r.rdb$relation_id = p.rdb$relation_id "
                                                   "where p.rdb$page_type = 4 and r.rdb$relation_name = "
                                                   "'CATEGORIES'"))
                                 .toLongLong());
        Exec(c, QStringLiteral("insert into categories (name, color, r_no) values ('c', 1, 1)"));
        c.close();
        return DamageTable(m_path, page);
    }

    void run(Operation operation, const QString &source)
    {
        TDatabasesDM &dm = *m_env->dm;
        switch (operation) {
        case Operation::Create:
            try {
                dm.CreateDatabase(QString(), QString(), m_path, true);
            } catch (const vcl::Exception &) {
                // The stopped step.
            }
            break;
        case Operation::Rebuild: {
            for (int i = 0; i < 3; ++i)
                vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            m_db.Protocol = QStringLiteral("Local");
            m_db.Database = m_path;
            dm.OpenDatabase(&m_db, true, true, false);
            break;
        }
        case Operation::Copy: {
            bool finished = false;
            QPointer<TFileCopyThread> thread = new TFileCopyThread(true);
            thread->SourceFileName = source;
            thread->DestFileName = m_path;
            thread->OnFinished = [&finished](bool, bool) { finished = true; };
            thread->Resume();
            QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 20000);
            QVERIFY(finished);
            break;
        }
        }
    }

    std::unique_ptr<DiaryTestEnv> m_env;
    QString m_path;
    TDatabaseObject m_db;
};

int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestDiaryFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_diaryfiles.moc"
