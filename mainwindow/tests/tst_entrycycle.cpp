// The day a user lives through: a first start on the welcome diary, a day
// picked in the calendar, text typed and saved, the program started again.

#include "database/tests/DiaryTestEnv.h"
#include "database/Databases.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/SaveConfirmationForm.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/ProgramDir.h"
#include "records/Navigation.h"
#include "records/OpenEntry.h"
#include "records/TreeLoading.h"
#include "settings/OptionsForm.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

QString screenshotDir()
{
    const QString dir = qEnvironmentVariable("QUILLORA_BIN_DIR") + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

} // namespace

class tst_EntryCycle : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DiaryTestEnv> env;
    std::unique_ptr<TMainFrm> window;

    // Starts the program's objects as the program does, on the program folder.
    void start()
    {
        if (!env->dm) {
            env->options = new TOptionsFrm;
            env->options->FormCreate();
            env->dm = new TDatabasesDM;
            env->dm->DataModuleCreate();
        }
        window = std::make_unique<TMainFrm>();
        window->FormCreate();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // Ends them the way the program ends: window, data module, options.
    void stop()
    {
        window.reset();
        delete env->dm;
        env->dm = nullptr;
        delete env->options;
        env->options = nullptr;
    }
    void pickDay(const QDate &day) { window->navigatorCalendar->setSelectedDate(day); }
    QString editorText() const { return window->entryEditor->toPlainText().trimmed(); }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<DiaryTestEnv>();
        // The data module of the environment is replaced by the program's own.
        delete env->dm;
        env->dm = nullptr;
        delete env->options;
        env->options = nullptr;
        QVERIFY(QFile::copy(qEnvironmentVariable("QUILLORA_BIN_DIR") + QStringLiteral("/welcome.rvf"),
                            vcl::ProgramPath(QStringLiteral("welcome.rvf"))));
    }
    void cleanup()
    {
        stop();
        env.reset();
    }

    void welcomeThenWriteSaveAndRestart()
    {
        start();
        QVERIFY(env->dm->connection.diary.isConnected());
        // The first start shows the welcome folder with its entry of today.
        const TDiaryTreeNode *focused = window->dxTreeDiary->FocusedNode();
        QVERIFY(focused);
        QCOMPARE(focused->Caption, QStringLiteral("Welcome"));
        QCOMPARE(focused->Count(), 1);
        QVERIFY(editorText().startsWith(QStringLiteral("Welcome to your diary")));
        QVERIFY(!EntryHasUnsavedChanges());
        window->grab().save(screenshotDir() + QStringLiteral("/main-window-welcome.png"));

        // Another day of the folder: a new entry to write in.
        const QDate day = QDate::currentDate().addDays(-3);
        pickDay(day);
        QVERIFY(window->CurrentEntryID.isEmpty());
        QVERIFY(editorText().isEmpty());
        window->entryEditor->setFocus();
        QTest::keyClicks(window->entryEditor, QStringLiteral("Rain all day, tea by the window."));
        QVERIFY(window->dxBarButtonSave->isEnabled());
        window->dxBarButtonSave->trigger();
        QVERIFY(!window->dxBarButtonSave->isEnabled());
        QVERIFY(!window->CurrentEntryID.isEmpty());
        // The stamp just written is ours, not another user's change.
        QVERIFY(!RecordModifiedElsewhere());
        QVERIFY(window->dxTreeDiary->FocusedNode());
        const TDiaryTreeNode *saved = FindTreeNodeById(window->CurrentEntryID);
        QVERIFY(saved);
        QVERIFY(saved->Parent());
        QCOMPARE(saved->Parent()->Caption, QStringLiteral("Welcome"));
        window->grab().save(screenshotDir() + QStringLiteral("/main-window-saved-entry.png"));

        stop();
        start();
        // The remembered folder comes back; the day holds the text.
        pickDay(day);
        QCOMPARE(editorText(), QStringLiteral("Rain all day, tea by the window."));
        pickDay(QDate::currentDate());
        QVERIFY(editorText().startsWith(QStringLiteral("Welcome to your diary")));
        window->grab().save(screenshotDir() + QStringLiteral("/main-window-after-restart.png"));
    }

    // Leaving a changed entry asks; Cancel keeps the entry, its text and the
    // selection, in the tree and in the calendar alike.
    void cancelOnTheSavePromptKeepsTheSelection()
    {
        start();
        settings::Options().saveConfirmation = true;
        TDiaryTreeNode *welcome = window->dxTreeDiary->FocusedNode();
        QVERIFY(welcome);
        window->entryEditor->moveCursor(QTextCursor::End);
        QTest::keyClicks(window->entryEditor, QStringLiteral(" Unsaved."));
        QVERIFY(EntryHasUnsavedChanges());
        const QString entryId = window->CurrentEntryID;

        auto cancelPrompt = [] {
            QTimer::singleShot(0, qApp, [] {
                if (SaveConfirmationFrm)
                    SaveConfirmationFrm->reject();
            });
        };
        cancelPrompt();
        window->dxTreeDiary->SelectOnly(window->dxTreeDiary->Root());
        QCOMPARE(window->dxTreeDiary->FocusedNode(), welcome);
        QCOMPARE(window->CurrentEntryID, entryId);
        QVERIFY(editorText().endsWith(QStringLiteral("Unsaved.")));

        cancelPrompt();
        const QDate today = QDate::currentDate();
        pickDay(today.addDays(-1));
        QCOMPARE(window->navigatorCalendar->selectedDate(), today);
        QCOMPARE(window->CurrentEntryID, entryId);
        QVERIFY(EntryHasUnsavedChanges());

        // Closing the window asks too; Cancel keeps it open.
        cancelPrompt();
        QVERIFY(!window->FormCloseQuery());
        QVERIFY(EntryHasUnsavedChanges());
    }

    // Closing in tray mode hides the window; the balloon shows three times at most.
    void closingGoesToTheTray()
    {
        start();
        settings::Options().addToTray = true;
        settings::Options().closeToTray = true;
        env->options->ProgramTrayNotifications = 1;
        for (int i = 0; i < 4; ++i) {
            window->show();
            QVERIFY(!window->close());
            QVERIFY(!window->isVisible());
        }
        QCOMPARE(env->options->ProgramTrayNotifications, 3);
        // Without tray mode the close is accepted.
        settings::Options().closeToTray = false;
        window->show();
        QVERIFY(window->close());
    }
};

QTEST_MAIN(tst_EntryCycle)
#include "tst_entrycycle.moc"
