/*
 * Runs the cloud save, load and remove paths against a real diary file, with ordinary folders
 * serving as the cloud folders. init() builds a fresh environment with two entries, one of them
 * large; a test then goes through a dialog or a command and compares the titles read back from the
 * open diary and from the copy. Trouble is brought in by a global file step hook, which cleanup()
 * clears, or by a timer that reaches into the copy window while it runs. The tests share m_env,
 * m_entry and m_diary, which init() sets anew each time.
 */
#include "../../database/tests/DiaryTestEnv.h"
#include "../../database/tests/PasswordPrompts.h"

#include "admin/CopyDatabaseForm.h"
#include "database/Databases.h"
#include "exchange/CloudCopy.h"
#include "exchange/CloudCopyForm.h"
#include "exchange/CloudLoadForm.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "shell/FileReplace.h"
#include "tests/support/RecordRows.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <stdexcept>

namespace {

const QString Password = QStringLiteral("cl0ud diary key");

// Reads in a transaction of its own and commits it before returning, so nothing of the read stays
// open when a test goes on to copy or replace the file. The order by ID makes the list comparable
// with a literal list.
QStringList Titles(fb::Connection &connection)
{
    fb::Transaction read(connection, fb::TransactionKind::ReadCommittedReadOnly);
    fb::Statement query(read, QStringLiteral("select TITLE from DIARY where \"TYPE\" = 1 order by ID"));
    query.open();
    QStringList titles;
    while (query.next())
        titles.append(query.value(0).toString());
    read.commit();
    return titles;
}

// Passed through the data table as an int and compared after a cast. Cancelled shows no box, while
// the other two show exactly one.
enum class LoadTrouble { Cancelled, FailedWrite, NotADiary };

// Runs `step` inside the copy window's own event loop, once the window exists.
void WhileCopying(const std::function<void(TCopyDatabaseFrm *)> &step)
{
    // A zero timer fires only when an event loop next turns. The tests queue it before clicking
    // OK, so it waits for the loop that runs during the copy. Without a copy window at that moment
    // the step is skipped silently, so the caller has to check that it did run.
    QTimer::singleShot(0, [step] {
        if (CopyDatabaseFrm)
            step(CopyDatabaseFrm);
    });
}

} // namespace

// The cloud dialogs and commands on the real data module with a local diary.
class tst_cloudcopy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and before each data row, so no row sees files or remembered
    // paths of an earlier one.
    void init()
    {
        m_env = std::make_unique<DiaryTestEnv>();
        QVERIFY(QDir().mkpath(m_env->path(QStringLiteral("diaries"))));
        // This entry carries the remembered cloud paths that the tests read and clear. Nothing
        // here deletes it, and it is used only while m_env lives.
        m_entry = m_env->openNewDiary(QStringLiteral("diaries/diary.qlrn"), nullptr);
        QVERIFY(dm().connection.diary.isConnected());
        // Kept as the data module spells it, since a later test hands this very path to the entry
        // as if it were a cloud copy.
        m_diary = dm().CurrentDatabasePath;
        add(1, QStringLiteral("First"));
        add(2, QStringLiteral("Second"));
        // Several chunks of the copy thread, so that a copy can be stopped part-way.
        fb::Transaction write(dm().connection.diary, fb::TransactionKind::Snapshot);
        write.start();
        fb::Statement big(write, QStringLiteral("update DIARY set DIARY_DATA = :DATA where ID = 2"));
        QByteArray bytes(3 * 1024 * 1024, '\0');
        // Varies the content from byte to byte: i = 0 gives 0, i = 1 gives 7919 >> 5 = 247, and i
        // = 2 gives 494, of which the low byte 238 is stored.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919) >> 5);
        big.setParam(QStringLiteral("DATA"), bytes);
        big.execute();
        write.commit();
        // A Dropbox folder must have a name ending in "dropbox" in any case, so "MyDROPBOX" serves
        // that service. "Drive" serves Google Drive and OneDrive, which take any existing folder.
        for (const char *folder : {"MyDROPBOX", "Drive"})
            QVERIFY(QDir().mkpath(m_env->path(QLatin1String(folder))));
    }

    void cleanup()
    {
        // The hook is global and one test's hook holds a reference to a local counter. cleanup()
        // runs after a failed check too, so neither that reference nor a throwing hook reaches the
        // next test.
        SetFileStepHook({});
        m_env.reset();
    }

    // "taken" exists beforehand and "target" is the name the dialog must then propose. Dropbox
    // copies go into a subfolder and only their name is remembered; Google Drive copies go
    // straight into the folder and the full path is remembered.
    void saveThroughTheDialog_data()
    {
        QTest::addColumn<int>("service");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("rememberName");
        QTest::newRow("Dropbox") << int(Dropbox) << "MyDROPBOX"
                                 << "MyDROPBOX/Quillora databases/diary.qlrn"
                                 << "MyDROPBOX/Quillora databases/diary(1).qlrn" << true;
        QTest::newRow("Google Drive") << int(GoogleDrive) << "Drive"
                                      << "Drive/diary.qlrn"
                                      << "Drive/diary(1).qlrn" << false;
    }
    void saveThroughTheDialog()
    {
        QFETCH(int, service);
        QFETCH(QString, folder);
        QFETCH(QString, taken);
        QFETCH(QString, target);
        QFETCH(bool, rememberName);
        // For Dropbox this creates the "Quillora databases" subfolder, without which the file
        // below could not be opened for writing.
        QVERIFY(QDir().mkpath(QFileInfo(m_env->path(taken)).path()));
        // An empty file is enough to occupy diary.qlrn, which pushes the proposal on to
        // diary(1).qlrn.
        QFile takenFile(m_env->path(taken));
        QVERIFY(takenFile.open(QIODevice::WriteOnly));
        takenFile.close();
        // Collects the texts of message boxes from here on. It is created before the dialog so
        // that a box raised at any later point is caught.
        PasswordPrompts boxes({});

        TDropboxCopyFrm dialog;
        // Chosen before the window is shown, since the title read after show() must already carry
        // the name of the service.
        dialog.CloudService = TCloudService(service);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), SubstituteCloudName(QStringLiteral("Save to Dropbox"), dialog.CloudService));
        // The proposed file name is read on the next line with no event loop in between, so
        // changing the folder has to update it at once.
        dialog.folderButtonEdit->setText(m_env->path(folder));
        QCOMPARE(dialog.fileNameEdit->text(), QFileInfo(target).fileName());
        // click() returns when the handler is done, so the whole copy has ended here and the
        // checks need no waiting.
        dialog.okButton->click();

        QVERIFY2(boxes.boxTexts.isEmpty(), qPrintable(boxes.boxTexts.join(u'|')));
        QVERIFY(!dialog.isVisible());
        QVERIFY(dm().connection.diary.isConnected());
        QCOMPARE(Titles(dm().connection.diary), (QStringList{"First", "Second"}));
        // Opening the copy with the diary's own connection settings proves that it is a complete
        // database, not merely a file with the right name.
        fb::Connection copy;
        copy.open(dm().connection.LocalParams(m_env->path(target)));
        QCOMPARE(Titles(copy), (QStringList{"First", "Second"}));
        // A successful save remembers two things: the folder in the data module and the copy in
        // the diary's entry.
        QCOMPARE(DataModuleCloudFolder(dm(), TCloudService(service)), m_env->path(folder));
        QCOMPARE(EntryCloudPath(*m_entry, TCloudService(service)),
                 rememberName ? QFileInfo(target).fileName() : m_env->path(target));
    }

    void failedSaveRemembersNothing()
    {
        PasswordPrompts boxes({});
        // An exception thrown from the hook makes the named step fail. Here that is "copy.commit",
        // so the copy gets that far before it breaks off.
        SetFileStepHook([](const QString &step) {
            if (step == QLatin1String("copy.commit"))
                throw std::runtime_error("disk full");
        });
        TDropboxCopyFrm dialog;
        dialog.CloudService = OneDrive;
        dialog.show();
        dialog.folderButtonEdit->setText(m_env->path(QStringLiteral("Drive")));
        dialog.okButton->click();

        // The whole list is compared: one box, with the general text and not the "disk full" of
        // the exception.
        QCOMPARE(boxes.boxTexts, QStringList{QStringLiteral("Error. Cannot copy file.")});
        // A failed copy must leave no file under the target name, and the two path checks below
        // show that neither folder nor copy was remembered.
        QVERIFY(!QFile::exists(m_env->path(QStringLiteral("Drive/diary.qlrn"))));
        QVERIFY(dm().OneDrivePath.isEmpty());
        QVERIFY(m_entry->OneDrivePath.isEmpty());
        QVERIFY(dm().connection.diary.isConnected());
        QCOMPARE(Titles(dm().connection.diary), (QStringList{"First", "Second"}));
    }

    void commandsUseTheRememberedCopy()
    {
        // The commands work without a dialog only when the entry already remembers a copy, and
        // this save provides it.
        saveWithDialog(GoogleDrive, QStringLiteral("Drive"));
        const QString copyPath = m_env->path(QStringLiteral("Drive/diary.qlrn"));
        QCOMPARE(m_entry->GoogleDrivePath, copyPath);
        bool dialogShown = false;
        QTimer watch;
        // The two form pointers are set while such a dialog exists. A dialog waiting for input
        // runs an event loop, so the 5 ms timer would see it, and the flag stays true once set.
        connect(&watch, &QTimer::timeout, this, [&] { dialogShown = dialogShown || DropboxCopyFrm || DropboxLoadFrm; });
        watch.start(5);
        PasswordPrompts boxes({});

        add(3, QStringLiteral("Saved later"));
        // Writes over the remembered copy and does not pick a new name such as diary(1).qlrn; the
        // same path is opened below.
        SaveToCloud(GoogleDrive);
        {
            // The block ends the life of this connection before LoadFromCloud() has to read the
            // same file.
            fb::Connection copy;
            copy.open(dm().connection.LocalParams(copyPath));
            QCOMPARE(Titles(copy), (QStringList{"First", "Second", "Saved later"}));
        }
        // This title exists in the open diary alone, so its absence after the load shows that the
        // content really was replaced.
        add(4, QStringLiteral("Never saved"));
        LoadFromCloud(GoogleDrive);
        QVERIFY(dm().connection.diary.isConnected());
        QCOMPARE(Titles(dm().connection.diary), (QStringList{"First", "Second", "Saved later"}));
        QVERIFY(!dialogShown);
        QVERIFY2(boxes.boxTexts.isEmpty(), qPrintable(boxes.boxTexts.join(u'|')));

        // The delete is asked first.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Yes);
        // The answer set above is used up by the question. The later calls get none, because a
        // copy that is gone or in use ends in a plain message.
        RemoveFromCloud(GoogleDrive);
        QVERIFY(!QFile::exists(copyPath));
        QVERIFY(m_entry->GoogleDrivePath.isEmpty());
        // Put back by hand to reach the case of a remembered copy whose file is gone. That call
        // also forgets the path.
        m_entry->GoogleDrivePath = copyPath;
        RemoveFromCloud(GoogleDrive);
        QCOMPARE(boxes.boxTexts,
                 (QStringList{QStringLiteral("Operation completed successfully."), QStringLiteral("File not found.")}));
        QVERIFY(m_entry->GoogleDrivePath.isEmpty());
        // The open diary itself is never removed.
        m_entry->GoogleDrivePath = m_diary;
        RemoveFromCloud(GoogleDrive);
        // The refusal comes before anything is changed: both the file and the remembered path stay
        // as they were.
        QCOMPARE(boxes.boxTexts.last(), QStringLiteral("You cannot remove the database while it is active."));
        QVERIFY(QFile::exists(m_diary));
        QCOMPARE(m_entry->GoogleDrivePath, m_diary);
    }

    void loadThroughTheDialog()
    {
        saveWithDialog(Dropbox, QStringLiteral("MyDROPBOX"));
        add(3, QStringLiteral("Not in the copy"));
        PasswordPrompts boxes({});
        // Forgets the copy but not the folder. The dialog must then find the copy by the diary's
        // file name, and the load must fill this path in again.
        m_entry->DropboxPath.clear();

        TDropboxLoadFrm dialog;
        dialog.CloudService = Dropbox;
        dialog.show();
        // The folder last used is offered again, and the diary's copy is chosen.
        QCOMPARE(dialog.folderButtonEdit->text(), m_env->path(QStringLiteral("MyDROPBOX")));
        QCOMPARE(dialog.databasesComboBox->currentText(), QStringLiteral("diary.qlrn"));
        dialog.okButton->click();

        QVERIFY2(boxes.boxTexts.isEmpty(), qPrintable(boxes.boxTexts.join(u'|')));
        QVERIFY(dm().connection.diary.isConnected());
        // The load replaces the file under the entry, so the same entry has to be the active one
        // afterwards.
        QVERIFY(dm().IsActiveDatabase(m_entry));
        QCOMPARE(Titles(dm().connection.diary), (QStringList{"First", "Second"}));
        QCOMPARE(m_entry->DropboxPath, QStringLiteral("diary.qlrn"));
        // The copy is first loaded into a working file beside the diary, and a finished load
        // leaves none behind.
        QVERIFY(!QFile::exists(m_diary + QStringLiteral(".loading")));
    }

    // An empty "box" means that no message may appear, because the user cancelled. Otherwise it is
    // a part of the one message expected.
    void troubledLoadLeavesTheDiaryWholeAndOpen_data()
    {
        QTest::addColumn<int>("trouble");
        QTest::addColumn<QString>("box");
        QTest::newRow("cancelled part-way") << int(LoadTrouble::Cancelled) << QString();
        QTest::newRow("failing part-way") << int(LoadTrouble::FailedWrite) << "Error. Cannot copy file.";
        QTest::newRow("not a diary") << int(LoadTrouble::NotADiary) << "is not a diary";
    }
    void troubledLoadLeavesTheDiaryWholeAndOpen()
    {
        QFETCH(int, trouble);
        QFETCH(QString, box);
        saveWithDialog(GoogleDrive, QStringLiteral("Drive"));
        // It has the diary extension and lies in the cloud folder, so it can be chosen, but its
        // 4096 equal bytes are no database.
        QFile broken(m_env->path(QStringLiteral("Drive/broken.qlrn")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray(4096, 'x'));
        broken.close();
        // Added after the save, so the list in "before" differs from the copy. A load that went
        // through in spite of the trouble would lose "Kept".
        add(3, QStringLiteral("Kept"));
        m_entry->GoogleDrivePath.clear();
        const QStringList before = Titles(dm().connection.diary);
        PasswordPrompts boxes({});

        // Atomic because the hook may be called from the copy thread while the test's own thread
        // waits.
        std::atomic<int> writes{0};
        if (trouble == int(LoadTrouble::FailedWrite))
            SetFileStepHook([&writes](const QString &step) {
                // The first write passes and the second throws, so the working file is already
                // partly written when the load fails.
                if (step == QLatin1String("copy.write") && ++writes == 2)
                    throw std::runtime_error("read error");
            });
        QList<int> percents;
        if (trouble == int(LoadTrouble::Cancelled))
            WhileCopying([&percents](TCopyDatabaseFrm *window) {
                // With the window as context the connection ends together with it. The list is
                // declared before the dialog and outlives both.
                connect(window->progressBar, &QProgressBar::valueChanged, window, [&percents, window](int value) {
                    percents.append(value);
                    // The large record from init() gives the copy several chunks, so a value
                    // strictly between 0 and 100 turns up and the cancel falls in the middle.
                    if (value > 0 && value < 100)
                        window->cancelButton->click();
                });
            });
        TDropboxLoadFrm dialog;
        dialog.CloudService = GoogleDrive;
        dialog.show();
        // Drive holds two diary files by now, so the row names the one it wants.
        dialog.databasesComboBox->setCurrentText(trouble == int(LoadTrouble::NotADiary) ? QStringLiteral("broken.qlrn")
                                                                                        : QStringLiteral("diary.qlrn"));
        dialog.okButton->click();

        if (box.isEmpty()) {
            QVERIFY2(boxes.boxTexts.isEmpty(), qPrintable(boxes.boxTexts.join(u'|')));
            // A filled list proves that the copy window was reached; a last value under 100 proves
            // that the copy stopped early.
            QVERIFY(!percents.isEmpty() && percents.last() < 100);
        } else {
            QCOMPARE(boxes.boxTexts.size(), 1);
            QVERIFY2(boxes.boxTexts.first().contains(box), qPrintable(boxes.boxTexts.first()));
            // The file chosen is named, not the working copy beside the diary.
            QVERIFY2(!boxes.boxTexts.first().contains(QLatin1String(".loading")), qPrintable(boxes.boxTexts.first()));
            if (trouble == int(LoadTrouble::NotADiary))
                QVERIFY2(boxes.boxTexts.first().contains(m_env->path(QStringLiteral("Drive/broken.qlrn"))),
                         qPrintable(boxes.boxTexts.first()));
        }
        QVERIFY(dm().connection.diary.isConnected());
        QCOMPARE(Titles(dm().connection.diary), before);
        QVERIFY(m_entry->GoogleDrivePath.isEmpty());
        // The folder must hold the diary alone, with no working file or set-aside copy left after
        // any of the three troubles.
        const QStringList left = QDir(m_env->path(QStringLiteral("diaries"))).entryList(QDir::Files);
        QCOMPARE(left, QStringList{QStringLiteral("diary.qlrn")});
    }

    void selfCopyRefusedUnderAnotherSpelling()
    {
        // "Linked" is a link to the diary's own folder, so the paths differ as text while the file
        // is one and the same.
        QVERIFY(QFile::link(m_env->path(QStringLiteral("diaries")), m_env->path(QStringLiteral("Linked"))));
        PasswordPrompts boxes({});
        TDropboxLoadFrm dialog;
        dialog.CloudService = OneDrive;
        dialog.show();
        dialog.folderButtonEdit->setText(m_env->path(QStringLiteral("Linked")));
        QCOMPARE(dialog.databasesComboBox->currentText(), QStringLiteral("diary.qlrn"));
        dialog.okButton->click();

        QCOMPARE(boxes.boxTexts, QStringList{QStringLiteral("Cannot copy file to itself.")});
        // The dialog stays open after the refusal so that another file can be chosen.
        QVERIFY(dialog.isVisible());
        QVERIFY(dm().connection.diary.isConnected());
        QCOMPARE(Titles(dm().connection.diary), (QStringList{"First", "Second"}));
        QVERIFY(dm().OneDrivePath.isEmpty());
        QVERIFY(m_entry->OneDrivePath.isEmpty());
        // The direct copy refuses as well.
        QVERIFY(!ReconnectAroundCloudCopy(m_env->path(QStringLiteral("Linked/diary.qlrn")), m_diary, false, OneDrive));
        QVERIFY(dm().connection.diary.isConnected());
    }

    void encryptedDiaryReconnectsWithoutPrompt()
    {
        dm().EncryptDatabase(Password, nullptr, dm().CryptTimer);
        // Encryption goes on in timer steps, so the event loop has to run until the timer stops.
        // Saving earlier would copy a diary that is still being encrypted.
        QTRY_VERIFY_WITH_TIMEOUT(!dm().CryptTimer->isActive(), 30000);
        PasswordPrompts prompts({});

        saveWithDialog(OneDrive, QStringLiteral("Drive"));
        QVERIFY(dm().connection.diary.isConnected());
        // The key must survive the disconnect around the copy, since the reconnect uses it in
        // place of a prompt.
        QCOMPARE(dm().CryptKey, Password);
        QCOMPARE(Titles(dm().connection.diary), (QStringList{"First", "Second"}));
        add(3, QStringLiteral("Not in the copy"));
        // The copy has the same key: loading it back asks for none either.
        LoadFromCloud(OneDrive);
        QVERIFY(dm().connection.diary.isConnected());
        QCOMPARE(Titles(dm().connection.diary), (QStringList{"First", "Second"}));
        QVERIFY(prompts.wrongPasswordShown.isEmpty());
        QVERIFY2(prompts.boxTexts.isEmpty(), qPrintable(prompts.boxTexts.join(u'|')));
    }

private:
    TDatabasesDM &dm() { return *m_env->dm; }

    // The caller picks the ID. Rising IDs within a test make Titles() return the titles in the
    // order they were added.
    void add(int id, const QString &title) { InsertRecord(dm().connection.diary, {id, 0, 1, title}); }

    // Keeps the file name the dialog proposes and leaves folder and copy remembered. A failed
    // QVERIFY returns from this helper only: the test is marked as failed, but the caller runs on.
    void saveWithDialog(TCloudService service, const QString &folder)
    {
        TDropboxCopyFrm dialog;
        dialog.CloudService = service;
        dialog.show();
        dialog.folderButtonEdit->setText(m_env->path(folder));
        dialog.okButton->click();
        QVERIFY(!dialog.isVisible());
    }

    std::unique_ptr<DiaryTestEnv> m_env;
    TDatabaseObject *m_entry = nullptr;
    QString m_diary;
};

// The dialogs are real widgets and need the application object before the first one is created, so
// it is built here ahead of the tests.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    tst_cloudcopy test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cloudcopy.moc"
