/*
 * Tests packing, backing up and restoring a local diary, and the rule for when an automatic backup
 * is due. Each test gets a fresh environment with one open diary of two entries, and compares the
 * titles and texts before and after the operation. Message boxes are answered in advance and
 * counted, and a hook called at named file steps lets a test look at the disk in mid-operation or
 * make a step fail. Checks on the file itself, its mode, inode and raw bytes, show what the open
 * connection cannot.
 */
#include "DiaryTestEnv.h"

#include "database/CryptKey.h"
#include "database/DatabaseEncryption.h"
#include "database/Databases.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/MessageBox.h"
#include "shell/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {

// Stored as the text of an entry and searched for in the raw bytes of files, to tell whether diary
// text lies there unencrypted.
const QByteArray Marker = QByteArrayLiteral("QuilloraBackupMarker-0815");
const QString Password = QStringLiteral("pack me 4 times");

bool fileContains(const QString &path, const QByteArray &needle)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(needle);
}

// Only the permission bits, without the file type. A missing path gives -1, which equals no real
// mode, so a comparison with 0600 or 0700 fails.
int modeOf(const QString &path)
{
    struct stat info
    {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// A file that is replaced by another under the same name gets a different inode, while one left
// alone keeps its own.
quint64 inodeOf(const QString &path)
{
    struct stat info
    {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}

// The private restore folders beside a diary.
QStringList privateFolders(const QString &diary)
{
    const QFileInfo info(diary);
    return QDir(info.absolutePath())
        .entryList({QStringLiteral(".") + info.fileName() + QStringLiteral(".restore-*")},
                   QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The titles of the diary's entries, in ID order, read on the open connection.
QStringList titles(TDatabasesDM &dm)
{
    QStringList result;
    fb::Transaction read(dm.connection.diary, fb::TransactionKind::ReadCommittedReadOnly);
    read.start();
    // Joins title and text, so that a lost text shows up as well as a lost entry: "Second" gives
    // "Second/more text", and a null text leaves "Second/".
    fb::Statement query(read,
                        QStringLiteral("select title || '/' || coalesce(diary_text, '') from diary "
                                       "where \"TYPE\" = 1 order by id"));
    query.open();
    while (query.next())
        result.append(query.value(0).toString());
    return result;
}

void addEntry(TDatabasesDM &dm, const QString &title, const QString &text = {})
{
    dm.connection.diaryTransaction.start();
    fb::Statement insert(dm.connection.diaryTransaction,
                         QStringLiteral("insert into diary (id, owner_id, \"TYPE\", title, diary_text, users) values "
                                        "(next value for g_diary_id, 0, 1, :Title, :Text, 'u1;')"));
    insert.setParam(QStringLiteral("Title"), title);
    insert.setParam(QStringLiteral("Text"), text);
    insert.execute();
    dm.connection.diaryTransaction.commit();
}

// Page type 4 marks the pointer pages in RDB$PAGES; the lowest number is taken as the table's
// first one. Needs an open connection, so callers ask before they detach the file.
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

class TestBackup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<DiaryTestEnv>();
        // The prepared answer is shared by all tests in the process, so one left unused must not
        // reach the next test.
        vcl::MessageBox::clearNextAnswer();
        m_db = m_env->openNewDiary(QStringLiteral("family.qlrn"), nullptr);
        m_path = m_db->Database;
        QVERIFY(m_env->dm->connection.diary.isConnected());
        addEntry(*m_env->dm, QStringLiteral("First"), QString::fromLatin1(Marker));
        addEntry(*m_env->dm, QStringLiteral("Second"), QStringLiteral("more text"));
        // Proves that the search finds the marker in a plain diary. Without this, the later checks
        // that it is absent from an encrypted one would prove nothing.
        QVERIFY(fileContains(m_path, Marker));
    }

    void cleanup()
    {
        // The hook outlives the test that set it and may refer to that test's local variables, so
        // it is cleared even when a check failed before the test could do so.
        SetFileStepHook({});
        m_env.reset();
    }

    void packKeepsTheContentOfAPlainDiary()
    {
        TDatabasesDM &dm = *m_env->dm;
        const QStringList before = titles(dm);
        // The count is compared after the pack: a successful one asks and reports nothing.
        const int shown = vcl::MessageBox::shownCount();
        QVERIFY(dm.PackDatabase());
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        QVERIFY(dm.connection.diary.isConnected());
        QVERIFY(dm.IsActiveDatabase(m_db));
        QCOMPARE(titles(dm), before);
        // The pack must not change the kind of the diary: a plain one stays plain.
        QVERIFY(!ReadCryptProgress(dm.connection).encrypted());
        QVERIFY(privateFolders(m_path).isEmpty());
        QVERIFY(QDir(m_env->path(QStringLiteral("bin/TmpFiles"))).isEmpty());
        QCOMPARE(modeOf(m_path), 0600);
    }

    // The pack of an encrypted diary takes no engine backup (which is plain
    // text): it copies the diary into a fresh file encrypted while still
    // empty, in a folder of the owner's, and no file ever holds its text.
    void packOfAnEncryptedDiaryWritesNothingInTheClear()
    {
        TDatabasesDM &dm = *m_env->dm;
        dm.EncryptDatabase(Password, nullptr, dm.CryptTimer);
        // Encryption goes on in the background after the call returns. The timer stops when it is
        // over, and up to 30 seconds are allowed for that.
        QTRY_VERIFY_WITH_TIMEOUT(!dm.CryptTimer->isActive(), 30000);
        QVERIFY(!fileContains(m_path, Marker));
        const QStringList before = titles(dm);

        // The plaintext files live only inside a folder of the owner's.
        QStringList steps;
        QList<int> modes;
        bool plainBackupSeen = false;
        // Runs at each reported step and looks into the private folders that exist at that moment.
        // They are gone once the pack is over, so their modes and contents can only be seen from
        // here.
        SetFileStepHook([&](const QString &step) {
            steps.append(step);
            for (const QString &name : privateFolders(m_path)) {
                const QString folder = QFileInfo(m_path).absolutePath() + QLatin1Char('/') + name;
                modes.append(modeOf(folder));
                for (const QString &file : QDir(folder).entryList(QDir::Files))
                    plainBackupSeen = plainBackupSeen || fileContains(folder + QLatin1Char('/') + file, Marker);
            }
        });
        QVERIFY(dm.PackDatabase());
        SetFileStepHook({});
        QVERIFY2(!steps.contains(QStringLiteral("pack.backup")), qPrintable(steps.join(u' ')));
        QVERIFY(steps.contains(QStringLiteral("rebuild.encrypt")));
        // A step that never came has index -1. If the copying is missing, this comparison fails;
        // if the replacing is missing, the next one does.
        QVERIFY(steps.indexOf(QStringLiteral("rebuild.encrypt"))
                < steps.indexOf(QStringLiteral("rebuild.copied.Diary")));
        QVERIFY(steps.indexOf(QStringLiteral("rebuild.copied.Diary"))
                < steps.indexOf(QStringLiteral("restore.replace")));
        QVERIFY(!plainBackupSeen);
        // Without a recorded folder the loop below would pass without having checked anything.
        QVERIFY(!modes.isEmpty());
        for (int mode : std::as_const(modes))
            QCOMPARE(mode, 0700);
        QVERIFY(privateFolders(m_path).isEmpty());

        QVERIFY(dm.connection.diary.isConnected());
        QCOMPARE(dm.CryptKey, Password);
        QCOMPARE(titles(dm), before);
        QVERIFY(ReadCryptProgress(dm.connection).encrypted());
        // Done with no diary given, so that the raw file is read while the data module is not
        // working on it.
        dm.ConnectWithParams(nullptr, {}, {});
        QVERIFY(!fileContains(m_path, Marker));
        // And it opens with its password only.
        HandCryptKeyToClient(QString());
        // The client library may still hold the key from before. An empty one makes sure that the
        // open below fails for want of the password.
        fb::Connection other;
        QVERIFY_THROWS_EXCEPTION(fb::Error, other.open(dm.connection.LocalParams(m_path)));
    }

    // Covers both sources: an engine backup, and a byte copy of the diary file. Before each
    // restore an entry is added that the source lacks, so equal titles prove that the content
    // really came from the source.
    void restoresReplaceTheDiary()
    {
        TDatabasesDM &dm = *m_env->dm;
        const QString backup = m_env->path(QStringLiteral("family.fbk"));
        QVERIFY(dm.BackupDatabase(backup));
        const QString copy = m_env->path(QStringLiteral("family.copy"));
        // The byte copy is made between detaching and reopening, so that the file does not change
        // while it is copied.
        dm.ConnectWithParams(nullptr, {}, {});
        QVERIFY(QFile::copy(m_path, copy));
        dm.OpenDatabase(m_db, true, false, false);
        const QStringList saved = titles(dm);

        addEntry(dm, QStringLiteral("Later"));
        QVERIFY(dm.RestoreDatabase(backup));
        QVERIFY(dm.IsActiveDatabase(m_db));
        QCOMPARE(titles(dm), saved);

        addEntry(dm, QStringLiteral("Later again"));
        QVERIFY(dm.RestoreDatabaseCopy(copy));
        QVERIFY(dm.IsActiveDatabase(m_db));
        QCOMPARE(titles(dm), saved);
        QVERIFY(privateFolders(m_path).isEmpty());
        QCOMPARE(modeOf(m_path), 0600);
    }

    // Each row spoils the source in its own way: an engine backup cut to half its size, a diary
    // copy with an overwritten data page, and a file of plain "x" bytes.
    void aBadSourceLeavesTheDiaryAsItWas_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("truncated engine backup") << QStringLiteral("backup");
        QTest::newRow("corrupt byte copy") << QStringLiteral("copy");
        QTest::newRow("not a database at all") << QStringLiteral("junk");
    }

    void aBadSourceLeavesTheDiaryAsItWas()
    {
        QFETCH(QString, kind);
        TDatabasesDM &dm = *m_env->dm;
        const QString source = m_env->path(QStringLiteral("bad.source"));
        if (kind == QLatin1String("backup")) {
            QVERIFY(dm.BackupDatabase(source));
            QFile file(source);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(file.size() / 2));
        } else if (kind == QLatin1String("copy")) {
            // The page number is asked for while the diary is still connected, and stays valid for
            // the copy, which has the same page layout.
            const int diaryPage = pointerPage(dm.connection.diary, QStringLiteral("DIARY"));
            dm.ConnectWithParams(nullptr, {}, {});
            QVERIFY(QFile::copy(m_path, source));
            QVERIFY(DamageTable(source, diaryPage));
            dm.OpenDatabase(m_db, true, false, false);
        } else {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Three pages' worth of bytes, 49152 in all, so the file is refused for its content
            // and not for being empty.
            file.write(QByteArray(3 * 16384, 'x'));
        }
        QVERIFY(dm.IsActiveDatabase(m_db));
        const QStringList before = titles(dm);
        // Equal titles alone would not show whether the diary was replaced by an identical file;
        // the inode does.
        const quint64 inode = inodeOf(m_path);

        const int shown = vcl::MessageBox::shownCount();
        // The failure is reported in a message box, which is answered in advance so that the test
        // does not wait for a user.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        // The "junk" row takes the byte-copy path together with "copy".
        const bool restored
            = kind == QLatin1String("backup") ? dm.RestoreDatabase(source) : dm.RestoreDatabaseCopy(source);
        QVERIFY(!restored);
        QVERIFY(vcl::MessageBox::shownCount() > shown);
        QVERIFY(dm.connection.diary.isConnected());
        QVERIFY(dm.IsActiveDatabase(m_db));
        QCOMPARE(titles(dm), before);
        QVERIFY(privateFolders(m_path).isEmpty());
        // Still the same file: nothing took its place.
        QCOMPARE(inodeOf(m_path), inode);
    }

    void aFailedSwapKeepsTheDiary()
    {
        TDatabasesDM &dm = *m_env->dm;
        const QString backup = m_env->path(QStringLiteral("family.fbk"));
        QVERIFY(dm.BackupDatabase(backup));
        // Added after the backup, so the backup lacks it: if the restore went through in spite of
        // the error, the titles would differ.
        addEntry(dm, QStringLiteral("Kept"));
        const QStringList before = titles(dm);
        // The diary is detached by then: it must come back as it was.
        SetFileStepHook([](const QString &step) {
            // Throws at the last step before the new file takes the diary's place, when the
            // restored file is already complete.
            if (step == QLatin1String("restore.replace"))
                throw vcl::Exception(QStringLiteral("disk gone"));
        });
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(!dm.RestoreDatabase(backup));
        SetFileStepHook({});
        // The text of the exception has to reach the user unchanged.
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("disk gone"));
        QVERIFY(dm.IsActiveDatabase(m_db));
        QCOMPARE(titles(dm), before);
    }

    void restoreOfAMissingFileWarns()
    {
        TDatabasesDM &dm = *m_env->dm;
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(!dm.RestoreDatabaseCopy(m_env->path(QStringLiteral("none.qlrn.backup"))));
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Database not found."));
        QVERIFY(dm.IsActiveDatabase(m_db));
    }

    // The rows sit on both sides of the limit. With an interval of 7 from 1 March, 7 March is six
    // days later and not due, while 8 March is seven days later and due.
    void autoBackupDueDates_data()
    {
        QTest::addColumn<QDate>("last");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<bool>("due");
        QTest::newRow("the same day") << QDate(2024, 3, 1) << 1 << QDate(2024, 3, 1) << false;
        QTest::newRow("the next day") << QDate(2024, 3, 1) << 1 << QDate(2024, 3, 2) << true;
        QTest::newRow("later") << QDate(2024, 3, 1) << 1 << QDate(2024, 4, 2) << true;
        QTest::newRow("a week, one day short") << QDate(2024, 3, 1) << 7 << QDate(2024, 3, 7) << false;
        QTest::newRow("a week") << QDate(2024, 3, 1) << 7 << QDate(2024, 3, 8) << true;
        // 2024 is a leap year: 28 February to 1 March is two days, by way of the 29th, so an
        // interval of 2 is just reached.
        QTest::newRow("over the month end") << QDate(2024, 2, 28) << 2 << QDate(2024, 3, 1) << true;
        // An early date stands for "no backup yet" and needs no case of its own: the days since
        // then exceed the interval of 30 by far.
        QTest::newRow("never backed up") << QDate(1899, 12, 30) << 30 << QDate(2024, 3, 1) << true;
    }

    void autoBackupDueDates()
    {
        QFETCH(QDate, last);
        QFETCH(int, interval);
        QFETCH(QDate, today);
        QFETCH(bool, due);
        QCOMPARE(AutoBackupDue(last, interval, today), due);
    }

private:
    std::unique_ptr<DiaryTestEnv> m_env;
    // Belongs to the current environment and is set anew by init, so it must not be used once
    // cleanup has reset m_env.
    TDatabaseObject *m_db = nullptr;
    QString m_path;
};

// The class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included below for the test to link.
QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
