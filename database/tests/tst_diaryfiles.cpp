/*
 * Runs the operations that replace a diary file and checks what is on disk during and after them.
 * A step hook, called by the program at named points, lets a test look at the files, throw an
 * exception or kill the process there. For the killing, the test program starts itself again, and
 * main() sends that child into a single operation instead of the tests. Other tests check file and
 * folder modes and which leftovers are removed when a diary is opened. The hook and the password
 * handed to the database client are shared by the process, so they have to be set again between
 * phases.
 */
#include "DiaryTestEnv.h"

#include "database/CryptKey.h"
#include "database/Databases.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "shell/FileCopyThread.h"
#include "shell/FileReplace.h"
#include "shell/Helpers.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTest>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The number of a value is passed to the child process through the environment and also indexes
// the names in the step table. A new value must therefore go at the end, or both uses must follow.
enum class Operation { Create, Rebuild, Copy, EncryptedRebuild, Pack, EncryptedPack };

// The text of every entry, and the password of the encrypted diary.
const QByteArray Marker = QByteArrayLiteral("QuilloraKnownText-3141");
// Encrypting and every later open of the encrypted diary must use this same value, otherwise the
// entry counts come out as -1.
const QString Key = QStringLiteral("files secret");

// The number of entries of the diary at the path, -1 when it does not open.
qint64 entries(const TDatabasesDM &dm, const QString &path)
{
    // Opening and counting share one try, so a file that opens but cannot be read also gives -1.
    // That can never be mistaken for an empty diary, which gives 0.
    try {
        fb::Connection c;
        c.open(dm.connection.LocalParams(path));
        return Scalar(c, QStringLiteral("select count(*) from diary")).toLongLong();
    } catch (const fb::Error &) {
        return -1;
    }
}

// Adds the entries in one server-side block. With a count of 3 the titles run from Entry 0 to
// Entry 2, and every entry has the marker as its text, so a search for the marker in the raw files
// finds readable diary text.
void addEntries(TDatabasesDM &dm, const QString &path, int count)
{
    fb::Connection c;
    c.open(dm.connection.LocalParams(path));
    Exec(c,
         QStringLiteral("execute block as declare i int = 0; begin while (i < %1) do begin "
                        "insert into diary (id, owner_id, \"TYPE\", title, diary_text, users) values "
                        "(next value for g_diary_id, 0, 1, 'Entry ' || :i, '%2', 'u1;'); i = i + 1; end end")
             .arg(count)
             .arg(QString::fromLatin1(Marker)));
}

// The files below the folder that hold the text, links not followed.
QStringList filesHolding(const QString &folder, const QByteArray &text)
{
    QStringList holding;
    // Hidden files are included because working files and folders may start with a dot.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened is passed over and does not count as holding the text.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            holding.append(path);
    }
    return holding;
}

// The folders below the folder with their modes, links not followed.
QMap<QString, mode_t> foldersBelow(const QString &folder)
{
    QMap<QString, mode_t> folders;
    QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info
        {};
        // lstat looks at the entry itself, and a folder that vanished in the meantime is left out.
        // The mask keeps the special bits too, so a folder with one of them set would not equal
        // 0700.
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0)
            folders.insert(path, info.st_mode & 07777);
    }
    return folders;
}

// Gives the permission bits, or 0 when the file cannot be examined. A missing file therefore never
// passes as 0600.
mode_t fileMode(const QString &path)
{
    struct stat info
    {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// The first data page of the categories table, after one row was added to it.
quint32 categoriesDataPage(TDatabasesDM &dm, const QString &path)
{
    fb::Connection c;
    c.open(dm.connection.LocalParams(path));
    const int page = int(Scalar(c,
                                QStringLiteral("select min(p.rdb$page_number) from rdb$pages p join "
                                               "rdb$relations r on r.rdb$relation_id = p.rdb$relation_id "
                                               "where p.rdb$page_type = 4 and r.rdb$relation_name = "
                                               "'CATEGORIES'"))
                             .toLongLong());
    // The added row makes sure that the table has a data page to find.
    Exec(c, QStringLiteral("insert into categories (name, color, r_no) values ('c', 1, 1)"));
    // FirstDataPage() reads the file itself, so the connection is closed first.
    c.close();
    return FirstDataPage(path, page);
}

// Protects the diary by the password; the diary stays closed.
void encryptDiary(TDatabasesDM &dm, const QString &path)
{
    TDatabaseObject db;
    db.Protocol = QStringLiteral("Local");
    db.Database = path;
    dm.OpenDatabase(&db, true, true, false);
    if (!dm.connection.diary.isConnected())
        throw vcl::Exception(QStringLiteral("cannot open ") + path);
    // The encryption goes on after this call returns, and the timer stays active while it runs.
    dm.EncryptDatabase(Key, nullptr, dm.CryptTimer);
    QElapsedTimer waited;
    waited.start();
    // The timer only fires while events are processed, so a plain sleep would wait for nothing.
    // After 30 seconds the loop gives up.
    while (dm.CryptTimer->isActive() && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // A null diary closes the connection, so that the file can be changed or opened by somebody
    // else.
    dm.ConnectWithParams(nullptr, {}, {});
}

// Protects the diary by the password, then damages its categories (whose
// page is found while the file is still plain); the diary stays closed.
void encryptAndDamageCategories(TDatabasesDM &dm, const QString &path)
{
    // The order matters: the page number is read from the plain file, then the file is encrypted,
    // and only then is that page damaged. Damaging it earlier would put the fault in the way of
    // the encryption.
    const quint32 page = categoriesDataPage(dm, path);
    encryptDiary(dm, path);
    if (!DamagePage(path, page))
        throw vcl::Exception(QStringLiteral("cannot damage ") + path);
}

// Damages the table of a plain diary, starting from the page number listed for it in rdb$pages.
// The row is added first so that the table has contents to lose, and the connection is closed
// before the file is changed directly.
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
    // Each case sets up the password and the message answers it needs, and leaves the diary
    // closed. Only Create catches the exception of a stopped step here; for the other operations
    // the program's own code has to deal with it.
    switch (operation) {
    case Operation::Create:
        try {
            dm.CreateDatabase(QString(), QString(), path, true);
        } catch (const vcl::Exception &) {
            // The stopped step.
        }
        break;
    case Operation::Rebuild:
    case Operation::EncryptedRebuild: {
        // Queued in advance because the rebuild asks while OpenDatabase() is still running, when
        // the test cannot step in.
        for (int i = 0; i < 3; ++i)
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        const bool encrypted = operation == Operation::EncryptedRebuild;
        // The open takes the password in force, as after a prompt.
        dm.CryptKey = encrypted ? Key : QString();
        // The data module and the database client each hold the password, so both are set. For a
        // plain diary both get an empty one, which removes the password of an earlier run.
        HandCryptKeyToClient(dm.CryptKey);
        TDatabaseObject db;
        db.Protocol = QStringLiteral("Local");
        db.Database = path;
        dm.OpenDatabase(&db, !encrypted, true, false);
        dm.ConnectWithParams(nullptr, {}, {});
        break;
    }
    case Operation::Pack:
    case Operation::EncryptedPack: {
        const bool encrypted = operation == Operation::EncryptedPack;
        dm.CryptKey = encrypted ? Key : QString();
        HandCryptKeyToClient(dm.CryptKey);
        // PackDatabase() takes no argument and works on the open diary, so the entry is put in the
        // list and opened first.
        auto *db = new TDatabaseObject;
        db->Protocol = QStringLiteral("Local");
        db->Database = path;
        dm.DatabaseList.append(db);
        dm.OpenDatabase(db, !encrypted, true, false);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        (void)dm.PackDatabase();
        // A pack that is stopped early may not use both answers, and one left over would answer a
        // later question.
        vcl::MessageBox::clearNextAnswer();
        dm.ConnectWithParams(nullptr, {}, {});
        // Taken out of the list before it is deleted, so the list never holds a dangling pointer.
        dm.DatabaseList.removeAll(db);
        delete db;
        break;
    }
    case Operation::Copy: {
        // The pointer turns null when the thread object is destroyed, and that is how the loop
        // below learns that the copy is over.
        QPointer<TFileCopyThread> thread = new TFileCopyThread(true);
        thread->SourceFileName = source;
        thread->DestFileName = path;
        thread->Resume();
        QElapsedTimer waited;
        waited.start();
        // Events are processed while waiting so that work the thread leaves to the main loop gets
        // done. The wait ends after 20 seconds at the latest.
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
    // The child has an environment of its own, but the diary and source paths come from the
    // parent, so the files left behind can be examined after the kill.
    DiaryTestEnv env;
    SetFileStepHook([step](const QString &at) {
        // SIGKILL cannot be caught, so no destructor or handler tidies up, and the files stay as
        // they were at that step.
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
    // Gives each test a fresh folder with one closed, plain diary of 40 entries, which is the
    // content that must survive.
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
        // The hooks capture local variables of the test by reference. When a check fails and the
        // test returns early, the hook is still set and must go before anything can call it.
        SetFileStepHook({});
        m_env.reset();
    }

    // Covers a new file made with the last argument true as well as the one that init() made with
    // false.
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
        // A rebuild first creates an empty diary, so all the create steps occur within it, after
        // its own first step.
        const QStringList rebuild = QStringList{"rebuild.create"} + create
            + QStringList{"rebuild.copy", "rebuild.copied.Diary", "rebuild.keep", "rebuild.sync", "rebuild.replace"};
        const QStringList copy = {"copy.restrict", "copy.write", "copy.commit"};
        // The encrypted rebuild makes its empty file as the plain one does,
        // then encrypts it before the rows go in.
        const QStringList encryptedRebuild
            = {"rebuild.create",       "rebuild.copy", "rebuild.encrypt", "rebuild.copied.Diary",
               "rebuild.copied.Users", "rebuild.keep", "rebuild.sync",    "rebuild.replace"};
        const QStringList swap = {"restore.check", "restore.detach", "restore.sync", "restore.keep", "restore.replace"};
        const QStringList pack = QStringList{"pack.backup", "restore.service"} + swap;
        // The pack of an encrypted diary copies it into a fresh file that is
        // encrypted while still empty, as the rebuild does.
        const QStringList encryptedPack = QStringList{"pack.create",     "create.engine",        "create.replace",
                                                      "rebuild.encrypt", "rebuild.copied.Diary", "rebuild.copied.Users"}
            + swap;
        // Every step gives two rows, one failed and one killed. The lists hold 6, 12, 3, 8, 7 and
        // 11 steps, 47 in all, which makes 94 rows.
        const std::pair<Operation, const QStringList *> operations[]
            = {{Operation::Create, &create}, {Operation::Rebuild, &rebuild},
               {Operation::Copy, &copy},     {Operation::EncryptedRebuild, &encryptedRebuild},
               {Operation::Pack, &pack},     {Operation::EncryptedPack, &encryptedPack}};
        // Indexed by the number of the operation, so the order must be that of the enum.
        const char *names[] = {"create", "rebuild", "copy", "encrypted rebuild", "pack", "encrypted pack"};
        for (const auto &[operation, steps] : operations)
            for (const QString &step : *steps)
                for (const bool kill : {false, true})
                    QTest::addRow("%s %s %s", names[int(operation)], qPrintable(step), kill ? "killed" : "failed")
                        << operation << step << kill;
    }

    // Prepares the diary for the operation, stops the operation at the step, and then looks twice:
    // right after the stop the path must open with its old entries, and after the next normal open
    // no working files may be left.
    void stoppedReplacementKeepsADiary()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, step);
        QFETCH(bool, kill);
        TDatabasesDM &dm = *m_env->dm;
        const QString source = m_env->path(QStringLiteral("source.qlrn"));
        if (operation == Operation::Copy) {
            QVERIFY(dm.CreateDatabase(QString(), QString(), source, false));
            // The source has 3 entries and the old copy 40, so the count afterwards tells which of
            // the two files is at the path.
            addEntries(dm, source, 3);
        }
        if (operation == Operation::Rebuild)
            damageCategories(dm, m_path);
        if (operation == Operation::EncryptedRebuild)
            encryptAndDamageCategories(dm, m_path);
        const bool encrypted = operation == Operation::EncryptedRebuild || operation == Operation::EncryptedPack;
        if (operation == Operation::EncryptedPack)
            encryptDiary(dm, m_path);
        // Listed after the preparation, so whatever the preparation left in the folder is not
        // blamed on the stopped operation.
        const QStringList before
            = QDir(m_env->path(QString())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // No step of the work on an encrypted diary writes its text in the clear.
        QStringList plainAt;
        // Called at every step of the failing run. It notes the step together with the files, so a
        // failure says where readable text first appeared.
        const auto lookForText = [&](const QString &at) {
            if (!encrypted)
                return;
            const QStringList holding = filesHolding(m_env->path(QString()), Marker);
            if (!holding.isEmpty())
                plainAt.append(at + QStringLiteral(": ") + holding.join(u' '));
        };

        if (kill) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QUILLORA_KILL_AT_STEP"), step);
            environment.insert(QStringLiteral("QUILLORA_KILL_OPERATION"), QString::number(int(operation)));
            environment.insert(QStringLiteral("QUILLORA_KILL_DIARY"), m_path);
            environment.insert(QStringLiteral("QUILLORA_KILL_SOURCE"), source);
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // The child is this same program without arguments. The variable with the step name
            // makes main() run the operation instead of the tests.
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForFinished(60000));
            // Only a killed process counts as crashed. A child that never met the step returns 3,
            // which is a normal exit and fails here.
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        } else {
            QStringList reached;
            SetFileStepHook([&](const QString &at) {
                // Noted before the exception is thrown, so the list includes the step at which the
                // run was stopped.
                reached.append(at);
                lookForText(at);
                if (at == step)
                    throw vcl::Exception(QStringLiteral("stopped at ") + at);
            });
            runOperation(dm, operation, m_path, source);
            SetFileStepHook({});
            // Without this check a renamed step would stop nothing, and the row would pass without
            // having tested its case.
            QVERIFY2(reached.contains(step), qPrintable(reached.join(u' ')));
            QVERIFY(!dm.connection.diary.isConnected());
            QVERIFY2(plainAt.isEmpty(), qPrintable(plainAt.join(u'\n')));
        }
        // entries() hands over no password itself, so an encrypted diary would give -1 unless the
        // client has the password by now.
        HandCryptKeyToClient(encrypted ? Key : QString());
        // All 40 old entries must be there, whichever step was stopped.
        QCOMPARE(entries(dm, m_path), qint64(OldEntries));

        // The next start: the working files go, the diary is opened and its
        // rebuild declined; nothing is left beside it but the diary, its kept
        // original and the files that were there before.
        ClearTempFiles();
        dm.CryptKey = encrypted ? Key : QString();
        vcl::MessageBox::clearNextAnswer();
        // Cancel turns down the rebuild that is offered for a diary still damaged. Otherwise the
        // open would repair it and hide what the stopped run left.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Cancel);
        TDatabaseObject db;
        db.Protocol = QStringLiteral("Local");
        db.Database = m_path;
        dm.OpenDatabase(&db, dm.CryptKey.isEmpty(), true, false);
        dm.ConnectWithParams(nullptr, {}, {});
        vcl::MessageBox::clearNextAnswer();
        // Looked for again after the open, because a killed child could not report what it had
        // written and the hook of the failing run is gone.
        if (encrypted) {
            const QStringList holding = filesHolding(m_env->path(QString()), Marker);
            QVERIFY2(holding.isEmpty(), qPrintable(holding.join(u' ')));
        }
        QStringList left
            = QDir(m_env->path(QString())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &name : before)
            left.removeAll(name);
        left.removeAll(QStringLiteral("source.qlrn"));
        // A rebuild keeps the damaged original under such a name on purpose, so it is no leftover.
        // The star stands for the part of the name that differs from case to case.
        for (const QString &kept :
             QDir(m_env->path(QString())).entryList({QStringLiteral("kept (damaged *).qlrn.bad")}))
            left.removeAll(kept);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
    }

    // Unstopped, each replacement leaves its own result, private to its owner.
    void completedReplacementIsPrivate_data()
    {
        // The expected count shows whose content won: 0 for the new empty diary, 3 for the copied
        // source, and 40 where the old entries are carried over.
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("create") << Operation::Create << qint64(0);
        QTest::newRow("rebuild") << Operation::Rebuild << qint64(OldEntries);
        QTest::newRow("copy") << Operation::Copy << qint64(3);
        QTest::newRow("encrypted rebuild") << Operation::EncryptedRebuild << qint64(OldEntries);
        QTest::newRow("pack") << Operation::Pack << qint64(OldEntries);
        QTest::newRow("encrypted pack") << Operation::EncryptedPack << qint64(OldEntries);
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
        if (operation == Operation::EncryptedRebuild)
            encryptAndDamageCategories(dm, m_path);
        const bool encrypted = operation == Operation::EncryptedRebuild || operation == Operation::EncryptedPack;
        if (operation == Operation::EncryptedPack)
            encryptDiary(dm, m_path);
        ::chmod(QFile::encodeName(m_path).constData(), 0660);
        // Every file made on the way is its owner's alone; nothing of an
        // encrypted diary's text is ever in the clear.
        QStringList faults;
        // Looks at every file at every step, because a file that is readable to others only for a
        // moment is missed by a check at the end. The diary itself is left out, since its mode was
        // opened up to 0660 just before. Lock files are left out as well.
        SetFileStepHook([&](const QString &at) {
            QDirIterator it(m_env->path(QString()), QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                // The engine makes a new diary group-readable; the next step restricts it.
                if (at != QLatin1String("create.restrict") && !file.endsWith(QStringLiteral(".lock"))
                    && fileMode(file) != 0600 && file != m_path)
                    faults.append(QStringLiteral("%1: %2 %3").arg(at, file).arg(fileMode(file), 0, 8));
            }
            if (encrypted && !filesHolding(m_env->path(QString()), Marker).isEmpty())
                faults.append(at + QStringLiteral(": text in the clear"));
        });
        runOperation(dm, operation, m_path, source);
        SetFileStepHook({});
        HandCryptKeyToClient(encrypted ? Key : QString());
        QCOMPARE(entries(dm, m_path), expected);
        // The old file had mode 0660, so 0600 can only come from the replacement and is not
        // carried over from the old file.
        QCOMPARE(fileMode(m_path), mode_t(0600));
        if (operation == Operation::Pack || operation == Operation::EncryptedPack)
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        if (encrypted) {
            const QStringList holding = filesHolding(m_env->path(QString()), Marker);
            QVERIFY2(holding.isEmpty(), qPrintable(holding.join(u' ')));
        }
    }

    // What an interrupted run left beside a diary goes when the diary is
    // opened; a file or folder that is not certainly such a leftover stays.
    void leftWorkingFilesGoAtOpen_data()
    {
        // The kind says how the test makes the entry: a copy of a diary, a text file, a link, or a
        // folder with a diary copy in it.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        QTest::newRow("rebuild") << "kept.tmp"
                                 << "diary" << true;
        QTest::newRow("rebuild copied in") << "kept.tmp.part"
                                           << "diary" << true;
        QTest::newRow("load") << "kept.qlrn.loading"
                              << "diary" << true;
        // The ending aB3dE9 has six characters, as has Xy7pQ2 in the restore folder's name. The
        // rows that must stay use endings of another length, backup1 with seven and mine with
        // four.
        QTest::newRow("load being written") << "kept.qlrn.loading.aB3dE9"
                                            << "diary" << true;
        QTest::newRow("conversion") << "kept.qlrn.converting"
                                    << "diary" << true;
        QTest::newRow("restore folder") << ".kept.qlrn.restore-Xy7pQ2"
                                        << "private folder" << true;
        QTest::newRow("user's text named as a rebuild") << "kept.tmp"
                                                        << "text" << false;
        QTest::newRow("other diary's rebuild") << "other.tmp"
                                               << "diary" << false;
        QTest::newRow("load with a longer ending") << "kept.qlrn.loading.backup1"
                                                   << "diary" << false;
        QTest::newRow("link named as a rebuild") << "kept.tmp"
                                                 << "link" << false;
        // The same name as the folder that is removed, so the mode, 0755 against 0700, is all that
        // decides.
        QTest::newRow("shared folder named as a restore") << ".kept.qlrn.restore-Xy7pQ2"
                                                          << "shared folder" << false;
        QTest::newRow("restore folder of another name") << ".kept.qlrn.restore-mine"
                                                        << "private folder" << false;
    }

    void leftWorkingFilesGoAtOpen()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        TDatabasesDM &dm = *m_env->dm;
        const QString path = m_env->path(name);
        const QString elsewhere = m_env->path(QStringLiteral("elsewhere.qlrn"));
        // A second diary that serves as the target of the link and must survive in every row.
        QVERIFY(QFile::copy(m_path, elsewhere));
        if (kind == QLatin1String("diary")) {
            QVERIFY(QFile::copy(m_path, path));
        } else if (kind == QLatin1String("text")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("the user's own notes\n");
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(elsewhere, path));
        } else {
            QVERIFY(QDir().mkdir(path));
            // The folder is not empty, so a removal that only handles empty folders would not
            // pass.
            QVERIFY(QFile::copy(m_path, path + QStringLiteral("/kept.qlrn.tmp")));
            ::chmod(QFile::encodeName(path).constData(), kind == QLatin1String("private folder") ? 0700 : 0755);
        }
        TDatabaseObject db;
        db.Protocol = QStringLiteral("Local");
        db.Database = m_path;
        // The clean-up happens within this ordinary open. The diary must also end up connected,
        // whatever lies beside it.
        dm.OpenDatabase(&db, true, true, false);
        QVERIFY(dm.connection.diary.isConnected());
        dm.ConnectWithParams(nullptr, {}, {});
        // exists() follows links and is false for one whose target is gone. The second test makes
        // a link count as still there in that case too.
        QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !removed);
        QVERIFY(QFileInfo::exists(elsewhere));
    }

    // Under umask 000 every folder the program makes for its work is its
    // user's alone, and TmpFiles made by an older version is tightened.
    void workingFoldersArePrivate_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("oldTmpFiles");
        QTest::newRow("create") << "create" << false;
        // The folder is made beforehand with mode 0777, so this row tests that an existing folder
        // is tightened and not only that a new one is made properly.
        QTest::newRow("create, TmpFiles of an older version") << "create" << true;
        QTest::newRow("rebuild") << "rebuild" << false;
        QTest::newRow("pack") << "pack" << false;
    }

    void workingFoldersArePrivate()
    {
        QFETCH(QString, operation);
        QFETCH(bool, oldTmpFiles);
        TDatabasesDM &dm = *m_env->dm;
        const QString tmpFiles = m_env->path(QStringLiteral("bin/TmpFiles"));
        // The test environment may have made this folder already. It goes so that the program has
        // to make it again under the changed umask.
        QVERIFY(QDir(tmpFiles).removeRecursively());
        if (oldTmpFiles) {
            QVERIFY(QDir().mkdir(tmpFiles));
            ::chmod(QFile::encodeName(tmpFiles).constData(), 0777);
        }
        if (operation == QLatin1String("rebuild"))
            damageCategories(dm, m_path);
        QMap<QString, mode_t> before = foldersBelow(m_env->path(QString()));
        // Taken out of the earlier folders so that TmpFiles is checked like a new one even when it
        // was there before.
        before.remove(tmpFiles);
        QMap<QString, mode_t> made;
        // Collects folders that were not there before. A later look replaces the mode of a folder
        // still present, while one that has been deleted keeps the mode last seen.
        const auto look = [&] {
            const QMap<QString, mode_t> now = foldersBelow(m_env->path(QString()));
            for (auto it = now.cbegin(); it != now.cend(); ++it)
                if (!before.contains(it.key()))
                    made.insert(it.key(), it.value());
        };
        SetFileStepHook([&](const QString &) { look(); });
        // With no bits masked, a folder made without an explicit mode comes out as 0777 and is
        // caught. The mask holds for the whole process, so it is put back after the operation.
        const mode_t savedMask = ::umask(0);
        TDatabaseObject db;
        db.Protocol = QStringLiteral("Local");
        db.Database = m_path;
        if (operation == QLatin1String("create")) {
            QVERIFY(dm.CreateDatabase(QString(), QString(), m_env->path(QStringLiteral("new.qlrn")), true));
        } else if (operation == QLatin1String("rebuild")) {
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            dm.OpenDatabase(&db, true, true, false);
        } else {
            // PackDatabase() needs the diary to be in the list and open, so a copy of the entry is
            // added for it.
            dm.DatabaseList.append(new TDatabaseObject(db));
            dm.OpenDatabase(dm.DatabaseList.constLast(), true, true, false);
            QVERIFY(dm.PackDatabase());
        }
        // Folders made after the last step would be missed by the hook, so there is one more look
        // at the end.
        look();
        ::umask(savedMask);
        SetFileStepHook({});
        dm.ConnectWithParams(nullptr, {}, {});
        // Makes sure that the loop below has something to check. A pack need not use TmpFiles, so
        // it is excepted.
        QVERIFY(made.contains(tmpFiles) || operation == QLatin1String("pack"));
        for (auto it = made.cbegin(); it != made.cend(); ++it)
            QVERIFY2(it.value() == 0700, qPrintable(QStringLiteral("%1 %2").arg(it.key()).arg(it.value(), 0, 8)));
    }

private:
    // Different from the 3 entries of a copy's source and from the 0 of a new diary, so a count
    // always tells which file it came from.
    static constexpr int OldEntries = 40;

    std::unique_ptr<DiaryTestEnv> m_env;
    QString m_path;
};

int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    // Decided before the test object exists. The child needs the application object too, because
    // the operations process events and use message boxes.
    if (qEnvironmentVariableIsSet("QUILLORA_KILL_AT_STEP"))
        return runKilledChild();
    TestDiaryFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_diaryfiles.moc"
