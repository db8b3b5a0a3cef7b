/*
 * Runs the byte copy of an open diary, the Backup dialog and the automatic backup against a real
 * diary, which is made anew with 20 entries for each test. The outcome is read from the files in
 * the backup folder, the last backup date in the settings and the text of the last message. The
 * dialog and its messages hold up the caller, so clicks and answers have to be prepared before the
 * call that opens them.
 */
#include "database/tests/DiaryTestEnv.h"

#include "admin/AutoBackupForm.h"
#include "admin/BackupFiles.h"
#include "admin/BackupForm.h"
#include "database/Databases.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "settings/ProgramOptions.h"
#include "settings/Registry_functions.h"
#include "settings/SmallGroups.h"
#include "shell/FileReplace.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

// Works in a transaction of its own on the connection it is given, so the writer thread can use it
// with a second connection. The rows become visible to others together, at the commit. IDs come
// from the diary's generator, so two connections adding at once do not collide, while titles start
// again at "Entry 0" with each call.
void addEntries(fb::Connection &connection, int count, int size)
{
    fb::Transaction write(connection, fb::TransactionKind::Snapshot);
    write.start();
    fb::Statement insert(write,
                         QStringLiteral("insert into diary (id, owner_id, \"TYPE\", title, diary_text, users) "
                                        "values (next value for g_diary_id, 0, 1, :Title, :Text, 'u1;')"));
    for (int i = 0; i < count; ++i) {
        insert.setParam(QStringLiteral("Title"), QStringLiteral("Entry %1").arg(i));
        // One letter repeated `size` times, going round the alphabet: entry 27 gets 'b', as 27 %
        // 26 is 1.
        insert.setParam(QStringLiteral("Text"), QString(size, QLatin1Char('a' + i % 26)));
        insert.execute();
    }
    write.commit();
}

// Sorted by name, which for one diary puts the dates in order. An unfinished ".part" file does not
// match the pattern.
QStringList backupsIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.qlrn.backup")}, QDir::Files, QDir::Name);
}

// Clicks OK on the Backup dialog as soon as it is up.
void clickOkWhenShown()
{
    // Call this before the dialog is opened: the timer fires in the dialog's event loop, and the
    // check then waits until the form is visible.
    QTimer::singleShot(0, [] {
        QTRY_VERIFY(BackupFrm && BackupFrm->isVisible());
        BackupFrm->okButton->click();
    });
}

} // namespace

class TestBackupForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<DiaryTestEnv>();
        vcl::MessageBox::clearNextAnswer();
        m_db = m_env->openNewDiary(QStringLiteral("family.qlrn"), nullptr);
        QVERIFY(m_env->dm->connection.diary.isConnected());
        addEntries(m_env->dm->connection.diary, 20, 2000);
        m_folder = m_env->path(QStringLiteral("copies"));
        QVERIFY(QDir().mkpath(m_folder));
        // Set for each test because the tests change these options themselves.
        settings::Options().autoBackupPath = m_folder;
        settings::Options().limitBackupCopies = false;
        settings::Options().backupConfirmation = true;
    }

    void cleanup()
    {
        // A hook refers to local variables of the test that set it, so it must not outlive that
        // test.
        SetFileStepHook({});
        m_env.reset();
    }

    // Shows that a copy taken during writes is a sound diary and that the writes are not lost. The
    // diary holds 20 + 3000 = 3020 entries before the copy starts, and the writer adds 20 more
    // with each commit.
    void copyWhileAnotherAttachmentWrites()
    {
        TDatabasesDM &dm = *m_env->dm;
        addEntries(dm.connection.diary, 3000, 3000);
        const QString target = m_env->path(QStringLiteral("live.qlrn.backup"));
        // Shared between the two threads: the test sets `stop`, the writer sets the other two.
        std::atomic<bool> stop{false};
        std::atomic<int> committed{0};
        std::atomic<bool> writerFailed{false};
        std::thread writer;
        const fb::ConnectionParams params = dm.connection.LocalParams(m_db->Database);
        // Once the engine holds the file, a second attachment keeps committing
        // while the bytes are copied.
        SetFileStepHook([&](const QString &step) {
            // The hook gets the name of each step, and the writer may start at one only: assigning
            // to `writer` while it still holds a thread would end the program.
            if (step != QLatin1String("backup.copy"))
                return;
            writer = std::thread([&] {
                // An exception leaving the thread's function would end the program, so a failure
                // is passed on as a flag.
                try {
                    fb::Connection second;
                    second.open(params);
                    while (!stop) {
                        addEntries(second, 20, 4000);
                        ++committed;
                    }
                    second.close();
                } catch (const vcl::Exception &) {
                    writerFailed = true;
                }
            });
            // The hook runs inside CopyDiaryFile(), so the copy waits here until three batches are
            // committed. A failed writer ends the wait at once.
            QTRY_VERIFY(committed >= 3 || writerFailed);
        });
        QString error;
        const bool copied = CopyDiaryFile(dm.connection.diary, m_db->Database, target, &error);
        // Read before the writer is stopped. One more batch may be committed before it sees
        // `stop`, so the last count is checked with >=.
        const int duringCopy = committed;
        // The thread is stopped and joined before the checks below, because a failing check
        // returns, and destroying a thread that was not joined would end the program.
        stop = true;
        if (writer.joinable())
            writer.join();
        SetFileStepHook({});
        QVERIFY2(copied, qPrintable(error));
        QVERIFY(!writerFailed);
        QVERIFY(duringCopy >= 3);
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));

        // The engine's own validation of the copy, done before anything attaches to it. `finished`
        // is checked first, since no errors in an output that broke off would prove nothing.
        const ValidationResult check = ParseValidationOutput(fb::Services({}).validate(target));
        QVERIFY(check.finished);
        QCOMPARE(check.errors, 0);
        fb::Connection copy;
        copy.open(dm.connection.LocalParams(target));
        // Only the 3020 entries from before the copy are certain to be in it, so this is a lower
        // bound.
        QVERIFY(Scalar(copy, QStringLiteral("select count(*) from diary")).toInt() >= 3020);
        copy.close();
        // The diary merged what was written meanwhile and goes on.
        QVERIFY(Scalar(dm.connection.diary, QStringLiteral("select count(*) from diary")).toInt()
                >= 3020 + 20 * duringCopy);
        // While the engine holds the main file still, it writes changes to this one; it is gone
        // once they are merged back.
        QVERIFY(!QFile::exists(m_db->Database + QStringLiteral(".delta")));
    }

    void manualBackupThroughTheDialog()
    {
        TDatabasesDM &dm = *m_env->dm;
        // An old fixed date that no backup made now could record, so any change to it shows.
        SaveLastBackupDate(SettingsInRegistry(), QDate(2020, 1, 1));
        SaveBackupPath(m_folder, SettingsInRegistry());
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        clickOkWhenShown();
        ShowBackupDialog(nullptr, false);
        QVERIFY(!BackupFrm);
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Operation completed successfully."));
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // The folder was empty, so the name is the diary's base name and the date with no number,
        // as in "family2024-03-05.qlrn.backup".
        QCOMPARE(backupsIn(m_folder), QStringList{QStringLiteral("family%1.qlrn.backup").arg(today)});
        QVERIFY(dm.connection.diary.isConnected());
        // A manual backup leaves the schedule of the automatic one alone.
        QCOMPARE(LoadLastBackupDate(SettingsInRegistry()), QDate(2020, 1, 1));

        // The copy is the packed diary itself and opens as one.
        fb::Connection copy;
        copy.open(dm.connection.LocalParams(m_folder + QLatin1Char('/') + backupsIn(m_folder).first()));
        QCOMPARE(Scalar(copy, QStringLiteral("select count(*) from diary")).toInt(), 20);
        copy.close();
    }

    // Goes through the dialog twice in its confirmation mode, first with the copy blocked, then
    // with the way clear. Only the second run may move the last backup date.
    void confirmationModeRecordsOnlyASuccess()
    {
        // A folder that cannot take the copy (a folder holds the name it is
        // written under first): the pack runs, the copy fails.
        const QString locked = m_env->path(QStringLiteral("locked"));
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const QString blocker = locked + QStringLiteral("/family%1.qlrn.backup.part").arg(today);
        QVERIFY(QDir().mkpath(blocker));
        settings::Options().autoBackupPath = locked;
        SaveLastBackupDate(SettingsInRegistry(), QDate(2020, 1, 1));
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        clickOkWhenShown();
        ShowBackupDialog(nullptr, true);
        QVERIFY2(
            vcl::MessageBox::lastText().startsWith(QStringLiteral("Cannot create a backup copy of family.qlrn file.")),
            qPrintable(vcl::MessageBox::lastText()));
        QCOMPARE(LoadLastBackupDate(SettingsInRegistry()), QDate(2020, 1, 1));
        QVERIFY(backupsIn(locked).isEmpty());
        // Removes the obstacle for the second run. A folder can only be removed this way when
        // empty, so this also shows that nothing was put into it.
        QVERIFY(QDir().rmdir(blocker));

        // The same once the folder takes it: today counts as the backup day,
        // and "Don't show this message again" turns the question off.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QTimer::singleShot(0, [] {
            QTRY_VERIFY(BackupFrm && BackupFrm->isVisible());
            QVERIFY(BackupFrm->dontShowAgainCheckBox->isVisible());
            QCOMPARE(BackupFrm->folderButtonEdit->text(), settings::Options().autoBackupPath);
            BackupFrm->dontShowAgainCheckBox->setChecked(true);
            BackupFrm->okButton->click();
        });
        ShowBackupDialog(nullptr, true);
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Operation completed successfully."));
        QCOMPARE(LoadLastBackupDate(SettingsInRegistry()), QDate::currentDate());
        QCOMPARE(backupsIn(locked).size(), 1);
        QVERIFY(!settings::Options().backupConfirmation);
        QVERIFY(!vcl::MessageShowing);
    }

    // Three calls of the same check: a backup is due, it was already made today, and it is due but
    // has no folder.
    void automaticBackupWithoutQuestions()
    {
        TDatabasesDM &dm = *m_env->dm;
        settings::Options().backupConfirmation = false;
        settings::Options().limitBackupCopies = true;
        settings::Options().backupCopiesCount = 2;
        // Empty files will do, since rotation goes by the dates in the names. With a limit of 2,
        // today's copy makes three, and the one of 2020-01-01 has to go.
        for (const char *old : {"family2020-01-01.qlrn.backup", "family2020-01-02.qlrn.backup"}) {
            QFile file(m_folder + QLatin1Char('/') + QLatin1String(old));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        SaveLastBackupDate(SettingsInRegistry(), QDate(2020, 1, 2));
        // The data module calls the automatic backup through this pointer, so it must be set
        // before the check.
        dm.ShowAutoBackupWindow = ShowAutoBackup;
        // Comparing the count before and after shows that no message came up at all, whatever its
        // text.
        const int shown = vcl::MessageBox::shownCount();
        dm.CheckAutoBackupDue();
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        QVERIFY(!AutoBackupFrm);
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        QCOMPARE(backupsIn(m_folder),
                 (QStringList{QStringLiteral("family2020-01-02.qlrn.backup"),
                              QStringLiteral("family%1.qlrn.backup").arg(today)}));
        QCOMPARE(LoadLastBackupDate(SettingsInRegistry()), QDate::currentDate());

        // Not due again today.
        dm.CheckAutoBackupDue();
        QCOMPARE(backupsIn(m_folder).size(), 2);

        // No folder set: nothing is written and the day stays.
        SaveLastBackupDate(SettingsInRegistry(), QDate(2020, 1, 2));
        // The date has just been moved back, so a backup is due again and only the empty path can
        // prevent it.
        settings::Options().autoBackupPath.clear();
        dm.CheckAutoBackupDue();
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        QCOMPARE(LoadLastBackupDate(SettingsInRegistry()), QDate(2020, 1, 2));
    }

private:
    std::unique_ptr<DiaryTestEnv> m_env;
    TDatabaseObject *m_db = nullptr;
    QString m_folder;
};

QTEST_MAIN(TestBackupForm)
#include "tst_backupform.moc"
