#include "DiaryTestEnv.h"

#include "database/Databases.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "shell/FileCopyThread.h"
#include "shell/FileReplace.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTest>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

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

void damageCategories(TDatabasesDM &dm, const QString &path)
{
    fb::Connection c;
    c.open(dm.connection.LocalParams(path));
    const int page = int(Scalar(c,
                                QStringLiteral("select min(p.rdb$page_number) from rdb$pages p join "
                                               "rdb$relations r on r.rdb$relation_id = p.rdb$relation_id "
                                               "where p.rdb$page_type = 4 and r.rdb$relation_name = "
                                               "'CATEGORIES'"))
                             .toLongLong());
    Exec(c, QStringLiteral("insert into categories (name, color, r_no) values ('c', 1, 1)"));
    c.close();
    if (!DamageTable(path, page))
        throw vcl::Exception(QStringLiteral("cannot damage ") + path);
}

// Runs the operation as the program does, on the diary at the path.
void runOperation(TDatabasesDM &dm, Operation operation, const QString &path, const QString &source)
{
    switch (operation) {
    case Operation::Create:
        try {
            dm.CreateDatabase(QString(), QString(), path, true);
        } catch (const vcl::Exception &) {
            // The stopped step.
        }
        break;
    case Operation::Rebuild: {
        for (int i = 0; i < 3; ++i)
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        TDatabaseObject db;
        db.Protocol = QStringLiteral("Local");
        db.Database = path;
        dm.OpenDatabase(&db, true, true, false);
        dm.ConnectWithParams(nullptr, {}, {});
        break;
    }
    case Operation::Copy: {
        QPointer<TFileCopyThread> thread = new TFileCopyThread(true);
        thread->SourceFileName = source;
        thread->DestFileName = path;
        thread->Resume();
        QElapsedTimer waited;
        waited.start();
        while (!thread.isNull() && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        break;
    }
    }
}

// The child side of a killed replacement: the operation on the parent's
// files, killed (SIGKILL, no clean-up) when it reaches the step.
int runKilledChild()
{
    const QString step = qEnvironmentVariable("QUILLORA_KILL_AT_STEP");
    const auto operation = Operation(qEnvironmentVariableIntValue("QUILLORA_KILL_OPERATION"));
    DiaryTestEnv env;
    SetFileStepHook([step](const QString &at) {
        if (at == step)
            ::kill(::getpid(), SIGKILL);
    });
    runOperation(*env.dm, operation, qEnvironmentVariable("QUILLORA_KILL_DIARY"),
                 qEnvironmentVariable("QUILLORA_KILL_SOURCE"));
    return 3; // never reached the step
}

} // namespace

// Every way the program puts a diary file in the place of another (a new
// diary over an old one, the rebuild of a damaged one, a copy over an older
// copy) is stopped at each of its steps, by a failure, or by killing a
// child process that runs it; the path must always hold a diary that opens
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
            damageCategories(dm, m_path);

        if (kill) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QUILLORA_KILL_AT_STEP"), step);
            environment.insert(QStringLiteral("QUILLORA_KILL_OPERATION"), QString::number(int(operation)));
            environment.insert(QStringLiteral("QUILLORA_KILL_DIARY"), m_path);
            environment.insert(QStringLiteral("QUILLORA_KILL_SOURCE"), source);
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForFinished(60000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        } else {
            QStringList reached;
            SetFileStepHook([&](const QString &at) {
                reached.append(at);
                if (at == step)
                    throw vcl::Exception(QStringLiteral("stopped at ") + at);
            });
            runOperation(dm, operation, m_path, source);
            SetFileStepHook({});
            QVERIFY2(reached.contains(step), qPrintable(reached.join(u' ')));
            QVERIFY(!dm.connection.diary.isConnected());
        }
        QCOMPARE(entries(dm, m_path), qint64(OldEntries));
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
            damageCategories(dm, m_path);
        ::chmod(QFile::encodeName(m_path).constData(), 0660);
        runOperation(dm, operation, m_path, source);
        QCOMPARE(entries(dm, m_path), expected);
        QCOMPARE(fileMode(m_path), mode_t(0600));
    }

private:
    static constexpr int OldEntries = 40;

    std::unique_ptr<DiaryTestEnv> m_env;
    QString m_path;
};

int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("QUILLORA_KILL_AT_STEP"))
        return runKilledChild();
    TestDiaryFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_diaryfiles.moc"
