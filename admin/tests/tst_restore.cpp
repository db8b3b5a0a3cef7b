/*
 * Checks restoring a backup over the open diary, through the restore dialog alone and through the
 * main window's command, with real database files and archives. init() opens a diary with one
 * entry titled "Kept"; a test then makes a backup or archive, presses OK and tells restored
 * content from untouched content by the titles it finds. The restore runs inside the click, so
 * answers to message boxes and password prompts must be arranged beforehand. Refused and failed
 * restores are checked with verifyDiaryUnchanged(), and the archive tests also look for leftovers
 * in TmpFiles.
 */
#include "admin/BackupFiles.h"
#include "admin/RestoreForm.h"
#include "database/CryptKey.h"
#include "database/DatabaseEncryption.h"
#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "database/tests/PasswordPrompts.h"
#include "mainwindow/MainForm.h"
#include "platform/cab/CabArchive.h"
#include "platform/cab/tests/GcabArchive.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/ProgramDir.h"
#include "records/TreeLoading.h"
#include "settings/ProgramOptions.h"
#include "settings/Registry_functions.h"
#include "settings/SmallGroups.h"
#include "tests/support/RecordRows.h"

#include <QDir>
#include <QFile>
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

using gcabtest::Member;

namespace {

// The dialog gives this same text for a wrong file name and for an archive with unsuitable
// contents.
const QString NotBackup = QStringLiteral("Selected file is not a Quillora Backup file.");
const QString CannotRestore = QStringLiteral("Cannot restore the database.");
const QString Completed = QStringLiteral("Operation completed successfully.");

// The title becomes part of the SQL text, so the titles used here contain no apostrophe.
qint64 titled(fb::Connection &connection, const QString &title)
{
    return Scalar(connection, QStringLiteral("select count(*) from diary where title = '%1'").arg(title)).toLongLong();
}

// Hidden and system entries are listed too, so that a leftover of any sort shows up. A missing
// folder would also give an empty list, which is why init() creates it.
QStringList tmpFilesEntries()
{
    return QDir(vcl::ProgramPath(QStringLiteral("TmpFiles")))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Reads the raw bytes without going through the database engine, so text in an encrypted diary is
// not found even while a query still returns it. A file that cannot be opened gives false as well.
bool fileContains(const QString &path, const QByteArray &marker)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(marker);
}

// Tells a file that was left alone from one replaced under the same name: a replacement has
// another inode even if its content is equal. Gives 0 when the file cannot be examined.
quint64 inodeOf(const QString &path)
{
    struct stat info
    {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}

// What is done to a row's archive: Rename and Oversize alter one that was properly made, while
// Garbage writes plain bytes in place of an archive.
enum class Edit { None, Rename, Oversize, Garbage };

} // namespace

// Test data columns travel in a QVariant, which needs the type declared; the macro has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Edit)

class TestRestore : public QObject
{
    Q_OBJECT

private:
    TDatabasesDM &dm() { return *m_env->dm; }

    // A byte copy of the diary as it is now, taken while it is detached.
    QString copyOfDiary(const QString &name)
    {
        const QString copy = m_env->path(name);
        dm().connection.closeDiary();
        const bool copied = QFile::copy(m_diary->Database, copy);
        dm().OpenDatabase(m_diary, dm().CryptKey.isEmpty(), false, false);
        // An empty result means that either the copy or the reopening failed, so callers check it
        // before going on. QFile::copy does not overwrite, so a name already in use fails too.
        return copied && dm().connection.diary.isConnected() ? copy : QString();
    }

    // The id must be unused: init() takes 100 for "Kept", and the tests go on from 101. The read
    // transaction is ended and started again so that later reads through it begin after the
    // insert.
    void insertEntry(const QString &title, int id)
    {
        InsertRecord(dm().connection.diary, RecordRow{id, 0, 1, title});
        dm().connection.readTransaction.commit();
        dm().connection.readTransaction.start();
    }

    // The diary is open, on its own path, holding what it held before.
    void verifyDiaryUnchanged()
    {
        QVERIFY(dm().connection.diary.isConnected());
        QCOMPARE(dm().connection.diaryParams.database, m_diary->Database);
        // Exactly one is expected, so both a lost entry and a doubled one fail.
        QCOMPARE(titled(dm().connection.diary, QStringLiteral("Kept")), qint64(1));
    }

    // Fills the file box and presses OK with the answers queued.
    void pressOk(TRestoreFrm &dialog, const QString &file, int answers = 1)
    {
        // One answer is queued for each box the restore will raise, before the click that raises
        // them. A plain refusal or success needs one; a corrupt copy needs two, for the error and
        // then the closing message.
        dialog.backupFileButtonEdit->setText(file);
        for (int i = 0; i < answers; ++i)
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        dialog.okButton->click();
    }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<DiaryTestEnv>();
        vcl::MessageBox::clearNextAnswer();
        m_diary = m_env->openNewDiary(QStringLiteral("Family.qlrn"), nullptr);
        QVERIFY(dm().connection.diary.isConnected());
        insertEntry(QStringLiteral("Kept"), 100);
        QDir().mkpath(vcl::ProgramPath(QStringLiteral("TmpFiles")));
    }

    void cleanup()
    {
        // Answers that a test queued but no box used up would otherwise be given to a box of the
        // next test.
        vcl::MessageBox::clearNextAnswer();
        // A window a test showed without exec() raised the flag and goes without closing.
        vcl::MessageShowing = false;
        m_env.reset();
    }

    // Letter case counts: only the exact endings name a backup.
    void kindBySuffix()
    {
        // "Familycab" shows that the dot belongs to the ending, and "Family.qlrn.backup.old" that
        // a known ending in the middle of a name does not count.
        const struct
        {
            const char *name;
            BackupKind kind;
        } cases[] = {
            {"Family.cab", BackupKind::LegacyArchive},
            {"Family.qlrv.copy", BackupKind::LegacyArchive},
            {"Family2026-12-16(2).qlrn.backup", BackupKind::CurrentCopy},
            {"Family.CAB", BackupKind::NotBackup},
            {"Family.QLRN.BACKUP", BackupKind::NotBackup},
            {"Family.qlrv.Copy", BackupKind::NotBackup},
            {"Family.qlrn", BackupKind::NotBackup},
            {"Family.qlrv", BackupKind::NotBackup},
            {"Family.qlrn.backup.old", BackupKind::NotBackup},
            {"Familycab", BackupKind::NotBackup},
        };
        for (const auto &c : cases)
            QVERIFY2(BackupKindOf(QString::fromLatin1(c.name)) == c.kind, c.name);
    }

    // Nothing is touched for a missing file or a name of another kind, even
    // when the content is a good backup copy.
    void refusesByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("warning");
        // This name has a valid ending, so only the absence of the file can cause the refusal. The
        // other rows use a real copy, so there only the name can.
        QTest::newRow("missing") << "Family2026-12-16.qlrn.backup" << false << "File not found.";
        QTest::newRow("upper-case suffix") << "Family2026-12-16.QLRN.BACKUP" << true << NotBackup;
        QTest::newRow("plain diary name") << "Other.qlrn" << true << NotBackup;
    }

    void refusesByName()
    {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QFETCH(QString, warning);
        QString file = m_env->path(name);
        if (exists) {
            file = copyOfDiary(name);
            QVERIFY(!file.isEmpty());
        }
        // This entry is not in the copy, so it would disappear if the refused file were restored
        // after all.
        insertEntry(QStringLiteral("After the copy"), 101);
        TRestoreFrm dialog;
        dialog.show();
        pressOk(dialog, file);
        QCOMPARE(vcl::MessageBox::lastText(), warning);
        QVERIFY(dialog.isVisible());
        verifyDiaryUnchanged();
        QCOMPARE(titled(dm().connection.diary, QStringLiteral("After the copy")), qint64(1));
    }

    void restoresABackupCopy()
    {
        insertEntry(QStringLiteral("In the copy"), 101);
        const QString copy = copyOfDiary(QStringLiteral("Family2026-12-16.qlrn.backup"));
        QVERIFY(!copy.isEmpty());
        insertEntry(QStringLiteral("After the copy"), 102);

        TRestoreFrm dialog;
        dialog.show();
        pressOk(dialog, copy);
        QCOMPARE(vcl::MessageBox::lastText(), Completed);
        QCOMPARE(dialog.result(), mrOk);
        QVERIFY(!dialog.isVisible());
        // Usable after a successful restore too, because "Kept" was already in the diary when the
        // copy was made. The two titles below tell the states apart: 101 was added before the copy
        // and returns, 102 was added after it and is gone.
        verifyDiaryUnchanged();
        QCOMPARE(titled(dm().connection.diary, QStringLiteral("In the copy")), qint64(1));
        QCOMPARE(titled(dm().connection.diary, QStringLiteral("After the copy")), qint64(0));
        // The restore must not use up or move the user's backup.
        QVERIFY(QFileInfo::exists(copy));
    }

    // The file button starts in the last backup folder, else in the
    // automatic backup folder, else at the file already chosen; OK with an
    // empty box runs it.
    void fileButtonStartsWhereBackupsAre()
    {
        const QString automatic = m_env->path(QStringLiteral("auto"));
        const QString manual = m_env->path(QStringLiteral("manual"));
        QVERIFY(QDir().mkpath(automatic) && QDir().mkpath(manual));
        const QString chosen = copyOfDiary(QStringLiteral("manual/Family2026-12-16.qlrn.backup"));
        QVERIFY(!chosen.isEmpty());
        // No backup folder has been saved at this point, so the automatic one is what remains for
        // the first try.
        settings::Options().autoBackupPath = automatic;

        TRestoreFrm dialog;
        dialog.show();
        QString startFolder;
        // Must be called before the click: the click returns only when the file dialog has closed,
        // so the answer is given by a timer that fires in that dialog's event loop. The file is
        // captured by value because choose() has returned by then.
        auto choose = [&](const QString &file) {
            QTimer::singleShot(0, this, [&, file] {
                startFolder = dialog.openDialog->directory().absolutePath();
                if (file.isEmpty()) {
                    dialog.openDialog->reject();
                } else {
                    // Typed into the dialog's name box, as a user does.
                    if (auto *name = dialog.openDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                        name->setText(file);
                    // accept() is protected in QFileDialog, so it is called by name through the
                    // meta-object.
                    QMetaObject::invokeMethod(dialog.openDialog, "accept");
                }
            });
        };
        choose(QString());
        dialog.okButton->click();
        QCOMPARE(startFolder, automatic);
        QVERIFY(dialog.backupFileButtonEdit->text().isEmpty());

        // The automatic folder is still set, so starting in the manual one shows that a saved
        // backup folder goes before it.
        SaveBackupPath(manual, SettingsInRegistry());
        choose(chosen);
        dialog.backupFileButton->click();
        QCOMPARE(startFolder, manual);
        QCOMPARE(dialog.backupFileButtonEdit->text(), chosen);

        // With a file in the box, a newly saved folder does not move the start: the saved one is
        // now the automatic folder, yet the dialog begins in the manual one, where the chosen file
        // lies. Cancelling leaves the box as it was.
        SaveBackupPath(automatic, SettingsInRegistry());
        choose(QString());
        dialog.backupFileButton->click();
        QCOMPARE(startFolder, manual);
        QCOMPARE(dialog.backupFileButtonEdit->text(), chosen);
        QVERIFY(dialog.isVisible());
    }

    // On a server diary the command warns first; Cancel shows no window.
    void serverDiaryWarnsFirst()
    {
        auto window = std::make_unique<TMainFrm>();
        dm().Host = window.get();
        // Set by hand: the diary is a local one, and only this flag makes the command treat it as
        // shared.
        dm().IsServerConnection = true;
        // A window shown would be closed by this timer, which goes with the test.
        bool shown = false;
        QTimer closer;
        closer.setSingleShot(true);
        connect(&closer, &QTimer::timeout, this, [&] {
            shown = RestoreFrm != nullptr;
            if (RestoreFrm)
                RestoreFrm->reject();
        });
        closer.start(0);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Cancel);
        window->Command(QStringLiteral("dxBarButtonRestore"))->trigger();
        // Both are put back before the checks, because a failed check leaves the function at once
        // and destroys the window that Host points to.
        dm().IsServerConnection = false;
        dm().Host = nullptr;
        QVERIFY(vcl::MessageBox::lastText().startsWith(
            QStringLiteral("This is a shared database. Before continuing, please make sure that no other users are "
                           "connected to this database.\n\nWarning: for this operation the program should be opened")));
        QVERIFY(!shown);
        QVERIFY(!vcl::MessageShowing);
        verifyDiaryUnchanged();
    }

    // The main window's command: the window comes up modally, the copy is
    // restored, and the tree shows the restored diary.
    void restoreCommandOfTheMainWindow()
    {
        auto window = std::make_unique<TMainFrm>();
        dm().Host = window.get();
        insertEntry(QStringLiteral("In the copy"), 101);
        const QString copy = copyOfDiary(QStringLiteral("Family2026-12-16.qlrn.backup"));
        QVERIFY(!copy.isEmpty());
        insertEntry(QStringLiteral("After the copy"), 102);
        // insertEntry() writes straight to the database, so the tree learns of entry 102 only
        // through this reload. Finding it now is what gives meaning to its absence after the
        // restore.
        dm().ReloadDatabaseContent();
        QVERIFY(FindTreeNodeById(QStringLiteral("102")));

        bool shown = false;
        // trigger() does not return while the window is up, so the window is inspected and its OK
        // pressed from a timer that fires in its modal loop.
        QTimer::singleShot(0, this, [&] {
            shown = RestoreFrm && RestoreFrm->isModal() && RestoreFrm->isVisible();
            if (RestoreFrm)
                pressOk(*RestoreFrm, copy);
        });
        window->Command(QStringLiteral("dxBarButtonRestore"))->trigger();
        QVERIFY(shown);
        QVERIFY(!RestoreFrm);
        QCOMPARE(vcl::MessageBox::lastText(), Completed);
        QVERIFY(dm().connection.diary.isConnected());
        // The test does not reload the content after the restore, so a correct tree here means
        // that the command did it.
        QVERIFY(FindTreeNodeById(QStringLiteral("101")));
        QVERIFY(!FindTreeNodeById(QStringLiteral("102")));
        dm().Host = nullptr;
    }

    // A legacy archive holding a real old-format diary, restored through the
    // main window's command: converted, protected with the diary's password
    // and put in the diary's place.
    void legacyArchiveThroughTheMainWindow()
    {
        if (gcabtest::GcabProgram().isEmpty())
            QSKIP("gcab is not installed (Debian package gcab); the archives of this test are made with it");
        auto window = std::make_unique<TMainFrm>();
        window->ConnectDataModule();
        // This test runs the converter that the main window installs; the tests further down
        // assign their own function instead.
        QVERIFY(dm().ConvertOldDiary);
        const QString password = QStringLiteral("family secret");
        dm().EncryptDatabase(password, nullptr, dm().CryptTimer);
        // The timer stops when the encryption is over, so the restore begins with a diary that is
        // fully protected.
        QTRY_VERIFY_WITH_TIMEOUT(!dm().CryptTimer->isActive(), 30000);

        QFile fixture(QStringLiteral(OLD_FIXTURES_DIR "/newer.qlrv"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QString archive = m_env->path(QStringLiteral("Family.cab"));
        QString error;
        QVERIFY2(gcabtest::MakeArchive(archive, {Member(QStringLiteral("Family.qlrv"), fixture.readAll())}, &error),
                 qPrintable(error));

        QTimer::singleShot(0, this, [&] {
            // This path raises more boxes than a plain copy does, hence three queued answers.
            if (RestoreFrm)
                pressOk(*RestoreFrm, archive, 3);
        });
        window->Command(QStringLiteral("dxBarButtonRestore"))->trigger();
        QCOMPARE(vcl::MessageBox::lastText(), Completed);
        QVERIFY(dm().connection.diary.isConnected());
        QCOMPARE(dm().connection.diaryParams.database, m_diary->Database);
        QCOMPARE(titled(dm().connection.diary, QStringLiteral("Kept")), qint64(0));
        // The diary in the fixture comes out of the conversion with 11 entries; rows with an ID of
        // 0 or below are not counted.
        QCOMPARE(FirstValue(dm().connection.readTransaction, QStringLiteral("select count(*) from DIARY where ID > 0"))
                     .toInt(),
                 11);
        QCOMPARE(dm().CryptKey, password);
        QVERIFY(ReadCryptProgress(dm().connection).encrypted());
        QCOMPARE(tmpFilesEntries(), QStringList());
        dm().Host = nullptr;
    }

    // A backup copy of another diary protected with its own password,
    // restored into this unprotected one: the prompt names the chosen file
    // and asks again after a wrong password; the diary then comes back
    // protected with that password. Cancelling keeps the diary as it was.
    void protectedBackupIntoUnprotectedDiary_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QList<bool>>("wrongNotes");
        QTest::addColumn<bool>("restored");
        const QString key = QStringLiteral("backup's own key");
        // The second column has one flag for each expected prompt, true where the prompt carries
        // the wrong-password note. A right first answer gives {false} and one wrong answer before
        // it gives {false, true}; with no answers at all the first prompt is cancelled.
        QTest::newRow("its password") << QStringList{key} << QList<bool>{false} << true;
        QTest::newRow("wrong, then its password")
            << QStringList{QStringLiteral("not the key"), key} << QList<bool>{false, true} << true;
        QTest::newRow("cancelled") << QStringList{} << QList<bool>{false} << false;
    }
    void protectedBackupIntoUnprotectedDiary()
    {
        QFETCH(QStringList, answers);
        QFETCH(QList<bool>, wrongNotes);
        QFETCH(bool, restored);
        const QString key = QStringLiteral("backup's own key");
        const QString backup = protectedBackup(key);
        QVERIFY(!backup.isEmpty());
        // protectedBackup() leaves no diary open, so this test's own diary is opened again. The
        // checks after it make sure that the restore starts from an unprotected diary without a
        // key.
        dm().OpenDatabase(m_diary, true, false, false);
        QCOMPARE(dm().connection.diaryParams.database, m_diary->Database);
        QVERIFY(dm().CryptKey.isEmpty());

        // Has to be in place before the click. It answers the prompts and records the text of the
        // boxes, so nothing is queued through pressOk() here.
        PasswordPrompts prompts(answers);
        TRestoreFrm dialog;
        dialog.show();
        dialog.backupFileButtonEdit->setText(backup);
        dialog.okButton->click();
        QCOMPARE(prompts.wrongPasswordShown, wrongNotes);
        // The expected list repeats the backup's path once for each prompt; with two prompts it is
        // {backup, backup}, so the second prompt must name the chosen file as well.
        QCOMPARE(prompts.promptPaths, QStringList(wrongNotes.size(), backup));
        QVERIFY(dm().connection.diary.isConnected());
        QCOMPARE(dm().connection.diaryParams.database, m_diary->Database);
        if (!restored) {
            QCOMPARE(prompts.boxTexts.last(), CannotRestore);
            QVERIFY(dialog.isVisible());
            verifyDiaryUnchanged();
            QVERIFY(dm().CryptKey.isEmpty());
            QVERIFY(!ReadCryptProgress(dm().connection).encrypted());
            return;
        }
        QCOMPARE(prompts.boxTexts.last(), Completed);
        QCOMPARE(dialog.result(), mrOk);
        QCOMPARE(titled(dm().connection.diary, QStringLiteral("In the protected diary")), qint64(1));
        QCOMPARE(titled(dm().connection.diary, QStringLiteral("Kept")), qint64(0));
        QCOMPARE(dm().CryptKey, key);
        QVERIFY(ReadCryptProgress(dm().connection).encrypted());
    }

    // What goes wrong in a restore is told with the file the user chose,
    // never with the working file beside the diary.
    void errorsNameTheChosenFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not a diary") << QByteArray(64 * 1024, '\x5a');
        QTest::newRow("empty file") << QByteArray();
    }
    void errorsNameTheChosenFile()
    {
        QFETCH(QByteArray, content);
        const QString copy = m_env->path(QStringLiteral("Family2026-12-16.qlrn.backup"));
        QFile file(copy);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // No password is expected here. The object is used because it keeps the texts of all boxes
        // in order, while lastText() would give only the closing one.
        PasswordPrompts boxes({});
        TRestoreFrm dialog;
        dialog.show();
        dialog.backupFileButtonEdit->setText(copy);
        dialog.okButton->click();
        // The first box gives the reason and names the file, the second says that the restore
        // failed.
        QCOMPARE(boxes.boxTexts.size(), 2);
        QVERIFY2(boxes.boxTexts.first().contains(copy), qPrintable(boxes.boxTexts.first()));
        // ".restore-" is part of the working file's name, which must not reach the user.
        QVERIFY2(!boxes.boxTexts.first().contains(QLatin1String(".restore-")), qPrintable(boxes.boxTexts.first()));
        QCOMPARE(boxes.boxTexts.last(), CannotRestore);
        verifyDiaryUnchanged();
    }

    void corruptCopyLeavesTheDiary()
    {
        // Lets the final check tell the current diary from an earlier state of it, which "Kept"
        // alone could not do.
        insertEntry(QStringLiteral("After the copy"), 101);
        const QString copy = m_env->path(QStringLiteral("Family2026-12-16.qlrn.backup"));
        QFile file(copy);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(64 * 1024, '\x5a'));
        file.close();

        TRestoreFrm dialog;
        dialog.show();
        pressOk(dialog, copy, 2);
        QCOMPARE(vcl::MessageBox::lastText(), CannotRestore);
        QVERIFY(dialog.isVisible());
        verifyDiaryUnchanged();
        QCOMPARE(titled(dm().connection.diary, QStringLiteral("After the copy")), qint64(1));
    }

    // Archives that are not exactly one old diary with a plain name are
    // refused before anything is extracted or the diary closed.
    void legacyRefusals_data()
    {
        // `from` is the item that Rename and Oversize look for, and `to` is used by Rename alone.
        // `itemNames` is what the dialog should have listed, which it does even for an archive it
        // then refuses.
        QTest::addColumn<QList<Member>>("members");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QStringList>("itemNames");
        QTest::addColumn<bool>("withConverter");

        const QByteArray bytes("old diary");
        const QString none;
        QTest::newRow("two diaries") << QList<Member>{{"a.qlrv", bytes}, {"b.qlrv", bytes}} << Edit::None << none
                                     << none << NotBackup << QStringList{"a.qlrv", "b.qlrv"} << true;
        QTest::newRow("no diary") << QList<Member>{{"notes.txt", bytes}} << Edit::None << none << none << NotBackup
                                  << QStringList{"notes.txt"} << true;
        // The archive is made with a harmless name that is changed afterwards. Both names have the
        // same length, here 9 characters, so the rest of the archive keeps its layout; the next
        // two rows do the same with 7 and 8.
        QTest::newRow("parent folder") << QList<Member>{{"aaax.qlrv", bytes}} << Edit::Rename << "aaax.qlrv"
                                       << "../x.qlrv" << NotBackup << QStringList{"../x.qlrv"} << true;
        QTest::newRow("absolute name") << QList<Member>{{"ax.qlrv", bytes}} << Edit::Rename << "ax.qlrv"
                                       << "/x.qlrv" << NotBackup << QStringList{"/x.qlrv"} << true;
        QTest::newRow("folder part") << QList<Member>{{"aax.qlrv", bytes}} << Edit::Rename << "aax.qlrv"
                                     << "a/x.qlrv" << NotBackup << QStringList{"a/x.qlrv"} << true;
        QTest::newRow("oversized") << QList<Member>{{"big.qlrv", bytes}} << Edit::Oversize << "big.qlrv" << none
                                   << NotBackup << QStringList{"big.qlrv"} << true;
        QTest::newRow("no CAB archive") << QList<Member>{} << Edit::Garbage << none << none << "is not a CAB archive."
                                        << QStringList{} << true;
        // This archive passes every check on its contents, so the refusal comes only from
        // ConvertOldDiary not being set.
        QTest::newRow("good archive, no conversion yet")
            << QList<Member>{{"Family.qlrv", bytes}} << Edit::None << none << none
            << "Diaries of the old format cannot be converted yet" << QStringList{"Family.qlrv"} << false;
    }

    void legacyRefusals()
    {
        if (gcabtest::GcabProgram().isEmpty())
            QSKIP("gcab is not installed (Debian package gcab); the archives of this test are made with it");
        QFETCH(QList<Member>, members);
        QFETCH(Edit, edit);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, warning);
        QFETCH(QStringList, itemNames);
        QFETCH(bool, withConverter);

        const QString archive = m_env->path(QStringLiteral("Family.cab"));
        QString error;
        if (edit == Edit::Garbage) {
            // The file object ends with this block, which writes out and closes the file before
            // the dialog reads it.
            QFile file(archive);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, '\x33'));
        } else {
            QVERIFY2(gcabtest::MakeArchive(archive, members, &error), qPrintable(error));
        }
        if (edit == Edit::Rename)
            QVERIFY(gcabtest::RenameItem(archive, from, to));
        // Declares a size one byte above the limit while the item still holds the 9 bytes of "old
        // diary", so the refusal has to rest on the declared size.
        if (edit == Edit::Oversize)
            QVERIFY(gcabtest::SetItemSize(archive, from, quint32(cab::MaxItemBytes + 1)));
        const quint64 diaryFile = inodeOf(m_diary->Database);

        bool converterCalled = false;
        // With a converter present, a refusal cannot be put down to a missing one, and the flag
        // shows that the archive was turned down before the converter was reached.
        if (withConverter)
            dm().ConvertOldDiary = [&converterCalled](TDatabaseObject &, const QString &) {
                converterCalled = true;
                return false;
            };
        TRestoreFrm dialog;
        dialog.show();
        pressOk(dialog, archive);
        // Some rows give only part of the message, so the text is searched rather than compared as
        // a whole.
        QVERIFY2(vcl::MessageBox::lastText().contains(warning), qPrintable(vcl::MessageBox::lastText()));
        QCOMPARE(dialog.ItemNames, itemNames);
        QVERIFY(dialog.isVisible());
        QVERIFY(!converterCalled);
        QCOMPARE(tmpFilesEntries(), QStringList());
        verifyDiaryUnchanged();
        // The same inode shows that the diary file was not swapped for an equal copy, which the
        // title check could not notice.
        QCOMPARE(inodeOf(m_diary->Database), diaryFile);
    }

    // The conversion is not built yet: a stand-in makes a new diary beside the
    // extracted file, as the conversion will. The result takes the protected
    // diary's place still protected by its password, and the private folder
    // of the extraction is gone afterwards.
    void legacyRestoreKeepsThePassword()
    {
        if (gcabtest::GcabProgram().isEmpty())
            QSKIP("gcab is not installed (Debian package gcab); the archives of this test are made with it");
        const QString password = QStringLiteral("family secret");
        dm().EncryptDatabase(password, nullptr, dm().CryptTimer);
        QTRY_VERIFY_WITH_TIMEOUT(!dm().CryptTimer->isActive(), 30000);
        QCOMPARE(dm().CryptKey, password);

        const QString archive = m_env->path(QStringLiteral("Family.qlrv.copy"));
        // These bytes need not form a diary, because only the function below reads them.
        const QByteArray oldBytes("the old diary's bytes");
        QString error;
        QVERIFY2(gcabtest::MakeArchive(archive, {Member(QStringLiteral("Family.qlrv"), oldBytes)}, &error),
                 qPrintable(error));

        QString keyGiven;
        QString extractedFolder;
        const QByteArray marker("converted-marker-4711");
        // QVERIFY returns without a value and cannot be used in a function returning bool, so a
        // failed check returns false here; the conversion then counts as failed and the comparison
        // with Completed below does not pass.
        dm().ConvertOldDiary = [&](TDatabaseObject &old, const QString &key) {
            keyGiven = key;
            extractedFolder = QFileInfo(old.Database).absolutePath();
            struct stat info
            {};
            // The mask keeps only the permission bits; 0700 means that the owner alone can enter
            // the folder holding the extracted diary.
            if (::stat(QFile::encodeName(extractedFolder).constData(), &info) != 0 || (info.st_mode & 0777) != 0700)
                return false;
            QFile extracted(old.Database);
            // By the time of the conversion the current diary must already be closed and the
            // archive's item extracted byte for byte.
            if (dm().connection.diary.isConnected() || !extracted.open(QIODevice::ReadOnly)
                || extracted.readAll() != oldBytes)
                return false;
            const QString converted = extractedFolder + QStringLiteral("/Family.qlrn");
            if (!dm().CreateDatabase(QStringLiteral("Local"), QString(), converted, true))
                return false;
            HandCryptKeyToClient(QString());
            fb::Connection c;
            c.open(dm().connection.LocalParams(converted));
            InsertRecord(c, RecordRow{7, 0, 1, QString::fromLatin1(marker)});
            // Closed before returning, so that the restore is not handed a file still held open by
            // this connection.
            c.close();
            // `old` is also the way back: the restore takes the converted diary from the place
            // this object names after the call.
            old.Protocol = QStringLiteral("Local");
            old.Database = converted;
            return true;
        };

        TRestoreFrm dialog;
        dialog.show();
        pressOk(dialog, archive);
        QCOMPARE(vcl::MessageBox::lastText(), Completed);
        QCOMPARE(dialog.result(), mrOk);
        QCOMPARE(keyGiven, password);
        // The first half is needed because an empty path does not exist either, so a converter
        // that never ran would otherwise pass.
        QVERIFY(!extractedFolder.isEmpty() && !QFileInfo::exists(extractedFolder));
        QCOMPARE(tmpFilesEntries(), QStringList());

        QVERIFY(dm().connection.diary.isConnected());
        QCOMPARE(dm().connection.diaryParams.database, m_diary->Database);
        QCOMPARE(titled(dm().connection.diary, QString::fromLatin1(marker)), qint64(1));
        QCOMPARE(titled(dm().connection.diary, QStringLiteral("Kept")), qint64(0));
        QCOMPARE(dm().CryptKey, password);
        QVERIFY(ReadCryptProgress(dm().connection).encrypted());
        // The query above could read the marker through the connection. With the diary closed, its
        // absence from the raw file shows that the content itself is encrypted on disk, not just
        // that a key is remembered.
        dm().connection.closeDiary();
        QVERIFY(!fileContains(m_diary->Database, marker));
    }

private:
    // The Backup dialog's copy of another diary, protected with `key`; no
    // diary is open afterwards.
    QString protectedBackup(const QString &key)
    {
        const QString other = m_env->path(QStringLiteral("Other.qlrn"));
        if (!dm().CreateDatabase(QStringLiteral("Local"), QString(), other, false))
            return {};
        // Goes into DatabaseList like any other known diary and stays there after this function
        // has returned.
        auto *entry = new TDatabaseObject;
        entry->Protocol = QStringLiteral("Local");
        entry->Database = other;
        dm().DatabaseList.append(entry);
        dm().OpenDatabase(entry, true, false, false);
        insertEntry(QStringLiteral("In the protected diary"), 101);
        dm().EncryptDatabase(key, nullptr, dm().CryptTimer);
        // The backup must be taken from a fully encrypted diary. qWaitFor is used because the QTRY
        // macros return without a value, which a function returning a QString cannot do; a timeout
        // gives an empty path.
        if (!QTest::qWaitFor([this] { return !dm().CryptTimer->isActive(); }, 30000))
            return {};
        const QString folder = m_env->path(QStringLiteral("backups"));
        QDir().mkpath(folder);
        const BackupOutcome outcome = MakeBackupCopy(dm(), folder, {});
        dm().connection.closeDiary();
        // Closing alone would leave the other diary's parameters and key behind, and the caller
        // needs to start without a key.
        dm().connection.diaryParams = {};
        dm().CryptKey.clear();
        return outcome.file;
    }

    std::unique_ptr<DiaryTestEnv> m_env;
    // Not deleted here; init() sets it anew together with m_env.
    TDatabaseObject *m_diary = nullptr;
};

QTEST_MAIN(TestRestore)
#include "tst_restore.moc"
