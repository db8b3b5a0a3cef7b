// The automatic backup and the Backup command as the program runs them:
// through the main window's start and its command.

#include "admin/AutoBackupForm.h"
#include "admin/BackupForm.h"
#include "database/Databases.h"
#include "database/ui/InstallDatabaseUi.h"
#include "editor/RichTextActions.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/WindowLife.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "settings/OptionsForm.h"
#include "settings/ProgramOptions.h"
#include "settings/Registry_functions.h"
#include "settings/SmallGroups.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

// Each test gets a new profile and an empty copies folder from init(), then starts the program
// itself through startRun() with the options it needs. Results are read from the files in that
// folder and from the last backup date kept in the settings. The forms live in global pointers,
// which endRun() deletes after the test.
class TestAutoBackupStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        m_dir->linkFirebirdClient();
        m_folder = m_dir->filePath(QStringLiteral("copies"));
        QVERIFY(QDir().mkpath(m_folder));
        vcl::MessageBox::clearNextAnswer();
    }

    void cleanup()
    {
        // The forms go first, while the profile they were started in still exists.
        endRun();
        m_dir.reset();
    }

    // A copy is expected in just one row, where the option is on and its moment is the start. The
    // other two rows each change one of these and expect none.
    void startMakesTheDueBackup_data()
    {
        QTest::addColumn<bool>("autoBackup");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("copies");
        QTest::newRow("at start") << true << int(AutoBackupMoment::Start) << 1;
        QTest::newRow("option off") << false << int(AutoBackupMoment::Start) << 0;
        QTest::newRow("on exit only") << true << int(AutoBackupMoment::Exit) << 0;
    }

    // The test never asks for a backup: the copy has to come about inside startRun(), while the
    // program is being set up.
    void startMakesTheDueBackup()
    {
        QFETCH(bool, autoBackup);
        QFETCH(int, mode);
        QFETCH(int, copies);
        // The options are handed over as a function because they must be in place before the data
        // module and the main window are created.
        startRun([&] {
            settings::Options().autoBackup = autoBackup;
            settings::Options().autoBackupMode = mode;
        });
        QVERIFY(DatabasesDM->connection.diary.isConnected());
        QVERIFY(!AutoBackupFrm);
        QVERIFY(!vcl::MessageShowing);
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const QStringList made = QDir(m_folder).entryList(QDir::Files);
        QCOMPARE(made.size(), copies);
        if (copies == 1) {
            QCOMPARE(made.first(), QStringLiteral("diary%1.qlrn.backup").arg(today));
            QCOMPARE(LoadLastBackupDate(SettingsInRegistry()), QDate::currentDate());
        } else {
            // A start that makes no copy must not record today, or a later backup would be taken
            // as done.
            QVERIFY(LoadLastBackupDate(SettingsInRegistry()) != QDate::currentDate());
        }
    }

    // Calls the timer's handler by hand three times: with a message up the due backup waits,
    // without one it is made, and after that it is no longer due.
    void reminderTimerRunsItAtItsTime()
    {
        startRun([] {
            settings::Options().autoBackup = true;
            settings::Options().autoBackupMode = int(AutoBackupMoment::TimeOfDay);
            settings::Options().backupIntervalDays = 2;
        });
        QVERIFY(QDir(m_folder).isEmpty());
        // Never backed up: the due time lies long past.
        QVERIFY(MainFrm->Timers->NextBackupTime < QDateTime::currentDateTime());
        // Stopped so that a real tick cannot make the copy between two checks.
        MainFrm->Timers->ReminderTimer->stop();
        vcl::MessageShowing = true;
        MainFrm->ReminderTimerTimer();
        vcl::MessageShowing = false;
        QVERIFY(QDir(m_folder).isEmpty());
        MainFrm->ReminderTimerTimer();
        QCOMPARE(QDir(m_folder).entryList(QDir::Files).size(), 1);
        QCOMPARE(LoadLastBackupDate(SettingsInRegistry()), QDate::currentDate());
        // The next time counts from the day of the backup: with an interval of 2, a copy made on 5
        // March puts it at 7 March, at the set time of day.
        QCOMPARE(MainFrm->Timers->NextBackupTime,
                 QDateTime(QDate::currentDate().addDays(2), settings::Options().autoBackupTime));
        MainFrm->ReminderTimerTimer();
        QCOMPARE(QDir(m_folder).entryList(QDir::Files).size(), 1);
    }

    // The automatic backup is off here, so the one file found at the end can only come from the
    // command.
    void backupCommandOfTheMainWindow()
    {
        startRun([] { settings::Options().autoBackup = false; });
        SaveBackupPath(m_folder, SettingsInRegistry());
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        bool checkBoxHidden = false;
        // Queued before trigger(), which does not return until the dialog has closed; the timer
        // fires in the dialog's own event loop. The state of the check box is copied out there,
        // while the dialog still exists.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(BackupFrm && BackupFrm->isVisible());
            checkBoxHidden = BackupFrm->dontShowAgainCheckBox->isHidden();
            BackupFrm->okButton->click();
        });
        // The command is reachable: in the window's menus and by its key.
        QAction *backup = MainFrm->Command(QStringLiteral("dxBarButtonBackup"));
        QVERIFY(MainFrm->actions().contains(backup));
        bool inMenu = false;
        // The search is recursive, so a command in a submenu counts too.
        for (const QMenu *menu : MainFrm->menuBar()->findChildren<QMenu *>())
            inMenu = inMenu || menu->actions().contains(backup);
        QVERIFY(inMenu);
        backup->trigger();
        QVERIFY(checkBoxHidden);
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Operation completed successfully."));
        QCOMPARE(QDir(m_folder).entryList(QDir::Files).size(), 1);
        QVERIFY(DatabasesDM->connection.diary.isConnected());
    }

private:
    // Creates the forms in the order they depend on each other: options, data module, main window.
    // A test's own options are applied after the common ones and so can override them.
    void startRun(const std::function<void()> &options)
    {
        (new TOptionsFrm)->FormCreate();
        settings::Options().autoBackupPath = m_folder;
        settings::Options().backupConfirmation = false;
        options();
        InstallDatabaseUi();
        (new TDatabasesDM)->DataModuleCreate();
        (new TMainFrm)->FormCreate();
        QVERIFY(MainFrm->SettingsLoaded);
        new TRichTextActionsDM;
        MainFrm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainFrm));
    }

    // Deletes in the reverse order of creation. A pointer still null because startRun() stopped
    // early does no harm.
    void endRun()
    {
        delete RichTextActionsDM;
        delete MainFrm;
        delete DatabasesDM;
        delete OptionsFrm;
    }

    std::unique_ptr<TestProfile> m_dir;
    QString m_folder;
};

// Written out rather than taken from a Qt macro because the application object has to be a
// vcl::TApplication.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestAutoBackupStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_autobackupstart.moc"
