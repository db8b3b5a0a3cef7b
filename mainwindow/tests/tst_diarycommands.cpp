/*
 * Drives the main window's commands on a real diary with a few entries and checks which questions
 * come up, in which order, and what opens at the end. Commands open modal windows that block, so a
 * ModalLog polls from inside their event loops, notes each window and answers it; the tests then
 * compare its list with the expected one. Situations such as a changed entry, a server connection,
 * a second attachment or an open Find window are set up before the command is triggered. The
 * fixture builds the environment before the window and takes them down in reverse.
 */
#include "database/DatabaseList.h"
#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "mainwindow/DeleteConfirmationForm.h"
#include "mainwindow/DiaryCommands.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/WindowStyle.h"
#include "mainwindow/SaveConfirmationForm.h"
#include "organize/FindForm.h"
#include "organize/StickerForm.h"
#include "organize/Stickers.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/RichEditor.h"
#include "platform/shell/ShellOpen.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "records/OpenEntry.h"
#include "records/TreeLoading.h"
#include "settings/ProgramOptions.h"
#include "shell/FileReplace.h"
#include "tests/support/RecordRows.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace {

// Answers whatever comes up modally and notes it, in order: the save
// question as "save" (answered with `saveAnswer`), a message box by a short
// name of its text (answered from `boxAnswers`, else its first button), any
// other window by its class, closed at once.
class ModalLog final : public QObject
{
public:
    // A timer keeps firing inside the nested event loop of a modal window, so the log can answer
    // while the command under test is still blocked in it.
    ModalLog()
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalLog::poll);
        m_timer.start(5);
    }

    // Grows for the lifetime of the log and is never cleared, so expected lists are cumulative.
    QStringList seen;
    // "Yes" and "No" press those buttons; other values cancel.
    QString saveAnswer = QStringLiteral("No");
    // Used up from the front. An answer whose button the current box lacks stays queued for a
    // later box.
    QList<QMessageBox::StandardButton> boxAnswers;
    // False cancels the delete question, true presses OK.
    bool deleteAnswer = false;
    // Full texts of the message boxes only, for tests that look for a file path in them.
    QStringList boxTexts;

private:
    // An unknown text is returned whole, so an unexpected box shows its message in the failed
    // comparison.
    static QString shortName(const QString &text)
    {
        // The same opening text serves both variants; the damage warning after the blank line
        // tells "shared+damage" from "shared".
        if (text.startsWith(QLatin1String("This is a shared database.")))
            return text.contains(QLatin1String("\n\nWarning: for this operation")) ? QStringLiteral("shared+damage")
                                                                                   : QStringLiteral("shared");
        if (text.contains(QLatin1String("opened by other users")))
            return QStringLiteral("others");
        if (text.startsWith(QLatin1String("Before continuing, please close all Quillora windows")))
            return QStringLiteral("windows");
        if (text == QLatin1String("File not found."))
            return QStringLiteral("not found");
        if (text.startsWith(QLatin1String("Delete the copy")))
            return QStringLiteral("question");
        if (text.startsWith(QLatin1String("Cannot delete the file")))
            return QStringLiteral("cannot delete");
        if (text == QLatin1String("Operation completed successfully."))
            return QStringLiteral("done");
        if (text == QLatin1String("You cannot remove the database while it is active."))
            return QStringLiteral("active");
        return text;
    }

    // Notes and answers one window per appearance. The answer is queued instead of given at once,
    // so poll has returned before the window closes and the blocked command goes on. The widget
    // passed as context drops the queued call if it is destroyed first.
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            // Forgetting the window once nothing modal is visible is what lets the same dialog
            // object be noted a second time.
            m_last = nullptr;
            return;
        }
        // A dialog shown again is noted again.
        if (modal == m_last)
            return;
        // Set before the answer is queued, so a further tick while the window is still up does not
        // log it twice.
        m_last = modal;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxTexts << box->text();
            seen << shortName(box->text());
            // An answer waits for a box that has its button (NoButton: any box).
            const bool fits = !boxAnswers.isEmpty()
                && (boxAnswers.first() == QMessageBox::NoButton || box->button(boxAnswers.first()));
            // With Cancel queued, a box that has a Cancel button uses it up; a box without one
            // gets OK, or No if it has no OK either, and Cancel stays queued.
            const QMessageBox::StandardButton answer = fits ? boxAnswers.takeFirst()
                : box->button(QMessageBox::Ok)              ? QMessageBox::Ok
                                                            : QMessageBox::No;
            // NoButton: Enter takes the box's default button.
            QMetaObject::invokeMethod(
                box,
                [box, answer] {
                    if (answer == QMessageBox::NoButton)
                        QTest::keyClick(box, Qt::Key_Return);
                    else
                        box->button(answer)->click();
                },
                Qt::QueuedConnection);
            return;
        }
        if (auto *save = qobject_cast<TSaveConfirmationFrm *>(modal)) {
            seen << QStringLiteral("save");
            // The final branch covers "Cancel" and every other string, so a mistyped answer
            // cancels the command.
            QPushButton *button = saveAnswer == QLatin1String("Yes") ? save->yesButton
                : saveAnswer == QLatin1String("No")                  ? save->noButton
                                                                     : save->cancelButton;
            QMetaObject::invokeMethod(
                button, [button] { button->click(); }, Qt::QueuedConnection);
            return;
        }
        if (auto *confirmation = qobject_cast<TDeleteConfirmationFrm *>(modal)) {
            seen << QStringLiteral("delete question");
            QPushButton *button = deleteAnswer ? confirmation->okButton : confirmation->cancelButton;
            QMetaObject::invokeMethod(
                button, [button] { button->click(); }, Qt::QueuedConnection);
            return;
        }
        // Windows opened by a command are logged by class name, which is what the `opens` column
        // of checkOrder_data holds.
        seen << QString::fromLatin1(modal->metaObject()->className());
        QMetaObject::invokeMethod(
            modal,
            [modal] {
                // reject() ends exec() with the cancelled result, so a command's window is left
                // without carrying out its work.
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                else
                    modal->close();
            },
            Qt::QueuedConnection);
    }

    QTimer m_timer;
    // A QPointer turns null when the window is destroyed, so a new dialog allocated at the same
    // address is not taken for the old one.
    QPointer<QWidget> m_last;
};

// What checkOrder sets up before it triggers a command. The value travels through the test table
// as an int and is cast back there.
enum class Situation {
    Clear,
    SaveCancelled,
    ServerWarningCancelled,
    ExclusiveRefused,
    OtherWindowsOpen,
    // A changed entry saved without asking ("No" reloads it), the server
    // warning confirmed, and someone else attached.
    AllAnsweredOthersAttached,
    // The same with the Find window open in place of the other attachment.
    AllAnsweredFindOpen,
};

} // namespace

// The database, transfer and tool commands of the main window on a real
// diary: what each checks first, in which order, and what it opens.
class TestDiaryCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // An answer left over from an earlier test would otherwise be taken by the first message
        // box here.
        vcl::MessageBox::clearNextAnswer();
        env = std::make_unique<DiaryTestEnv>();
        window = std::make_unique<TMainFrm>();
        TDatabasesDM &dm = *env->dm;
        entry = env->openNewDiary(QStringLiteral("commands.qlrn"), window.get());
        QVERIFY(dm.connection.diary.isConnected());
        // A row starts with its ID and its parent's ID: 11, 12 and 13 lie under 10. They go
        // straight into the database, so the tree has to be loaded afterwards.
        add({10, 0, 0, QStringLiteral("Notes")});
        add({11, 10, 1, QStringLiteral("first")});
        add({12, 10, 1, QStringLiteral("second")});
        add({13, 10, 1, QStringLiteral("third")});
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("0"));
        settings::Options().saveConfirmation = true;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Entry 11 is the open entry at the start of each test; changeEntry edits whatever is
        // open, so this also decides which entry becomes modified.
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("11")));
        QCOMPARE(window->CurrentEntryID, QStringLiteral("11"));
    }
    void cleanup()
    {
        // The hook and the two shell overrides are set through free functions and outlive the
        // window, so they are taken back here even if a test ended early on a failed check.
        SetFileStepHook({});
        shell::SetDesktopOpenerForTesting({});
        shell::SetHelpViewerForTesting({});
        vcl::MessageBox::clearNextAnswer();
        // The second attachment is closed before the environment that holds the diary goes away.
        if (second)
            second->close();
        second.reset();
        // Repeats the reset in checkOrder, since a failed check there returns before reaching it.
        env->dm->IsServerConnection = false;
        env->dm->Host = nullptr;
        // The window works on the environment's data module and therefore goes first.
        window.reset();
        env.reset();
    }

    // Each command × situation: what comes up, in order. A refusing check
    // ends the command; the checks a command does not have let it open its
    // window whatever the situation.
    void checkOrder_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("situation");
        QTest::addColumn<QStringList>("seen");
        // The checks each command runs after its save prompt, and what it opens.
        enum Warning { NoWarning, Shared, SharedWithDamageNote };
        // `windows` stands for the check that the other windows are closed, `exclusive` for the
        // one that nobody else is attached, and `opens` for what the log shows when nothing
        // refuses.
        const struct
        {
            const char *command;
            bool windows;
            Warning warning;
            bool exclusive;
            const char *opens;
        } commands[] = {
            {"dxBarButtonBackup", false, SharedWithDamageNote, true, "TBackupFrm"},
            {"dxBarButtonRestore", false, SharedWithDamageNote, true, "TRestoreFrm"},
            {"dxBarButtonImport", false, Shared, true, "TImportFrm"},
            {"dxBarButtonSaveGoogleDrive", true, SharedWithDamageNote, true, "TDropboxCopyFrm"},
            {"dxBarButtonLoadOneDrive", true, SharedWithDamageNote, true, "TDropboxLoadFrm"},
            // Nothing remembered: the command reports the copy missing.
            {"dxBarButtonRemoveDropbox", true, NoWarning, false, "not found"},
            {"dxBarButtonDatabaseManager", true, NoWarning, false, "TDatabaseManagerFrm"},
            {"dxBarButtonExport", false, NoWarning, false, "TExportFrm"},
            {"dxBarButtonAddToFavorites", false, NoWarning, false, "TAddToFavoritesFrm"},
        };
        for (const auto &each : commands) {
            const char *command = each.command;
            const QString name = QLatin1String(command);
            const QString opened = QLatin1String(each.opens);
            // For NoWarning this also becomes "shared", but `server` is false then and guards each
            // use.
            const QString warning
                = each.warning == SharedWithDamageNote ? QStringLiteral("shared+damage") : QStringLiteral("shared");
            const bool server = each.warning != NoWarning;
            const auto row = [&](const char *situation, Situation which, const QStringList &seen) {
                QTest::addRow("%s, %s", command, situation) << name << int(which) << seen;
            };
            // An unchanged entry brings no save question, so the command's own window is all that
            // appears.
            row("clear", Situation::Clear, {opened});
            row("save cancelled", Situation::SaveCancelled, {QStringLiteral("save")});
            // Backup shows only "shared+damage" and ends there, while Export has no such check and
            // opens TExportFrm.
            row("server warning cancelled", Situation::ServerWarningCancelled, {server ? warning : opened});
            row("exclusive refused", Situation::ExclusiveRefused, {each.exclusive ? QStringLiteral("others") : opened});
            row("other windows open", Situation::OtherWindowsOpen, {each.windows ? QStringLiteral("windows") : opened});
            // Saving to Google Drive gives save, shared+damage, others: its windows check passes
            // silently because Find is closed. The Database Manager gives save and then its own
            // window, as it has neither of the other two checks.
            QStringList inOrder{QStringLiteral("save")};
            if (server)
                inOrder << warning;
            inOrder << (each.exclusive ? QStringLiteral("others") : opened);
            row("all answered, others attached", Situation::AllAnsweredOthersAttached, inOrder);
            // Import is left out here: it would follow change events of a
            // diary that is no server's.
            if (name != QLatin1String("dxBarButtonImport")) {
                // Here nobody else is attached, so the exclusive check passes. Backup runs through
                // save, shared+damage and TBackupFrm; saving to Google Drive stops at "windows",
                // which proves that this check comes before the server warning.
                QStringList windowsFirst{QStringLiteral("save")};
                if (each.windows)
                    windowsFirst << QStringLiteral("windows");
                else if (server)
                    windowsFirst << warning << opened;
                else
                    windowsFirst << opened;
                row("all answered, Find open", Situation::AllAnsweredFindOpen, windowsFirst);
            }
        }
    }
    // Sets up one situation, triggers the command and compares the windows that came up. Whatever
    // the situation, the same diary must still be open and connected at the end.
    void checkOrder()
    {
        QFETCH(QString, command);
        QFETCH(int, situation);
        QFETCH(QStringList, seen);
        TDatabasesDM &dm = *env->dm;
        // A remove command is enabled only while a copy is remembered.
        window->Command(QStringLiteral("dxBarButtonRemoveDropbox"))->setEnabled(true);
        const auto which = Situation(situation);
        const QString diaryPath = dm.CurrentDatabasePath;
        ModalLog log;
        if (which == Situation::SaveCancelled || which == Situation::AllAnsweredOthersAttached
            || which == Situation::AllAnsweredFindOpen) {
            // Only a changed entry brings up the save question. "No" lets the command go on,
            // "Cancel" ends it.
            changeEntry();
            log.saveAnswer = which == Situation::SaveCancelled ? QStringLiteral("Cancel") : QStringLiteral("No");
        }
        if (which == Situation::ServerWarningCancelled || which == Situation::AllAnsweredOthersAttached
            || which == Situation::AllAnsweredFindOpen) {
            // Only the flag is changed; the connection stays the one opened in init. That is
            // enough to make the server warning appear.
            dm.IsServerConnection = true;
            // Without a queued answer the log presses OK, which confirms the warning in the other
            // two situations.
            if (which == Situation::ServerWarningCancelled)
                log.boxAnswers << QMessageBox::Cancel;
        }
        if (which == Situation::ExclusiveRefused || which == Situation::AllAnsweredOthersAttached)
            attachSecond();
        if (which == Situation::OtherWindowsOpen || which == Situation::AllAnsweredFindOpen) {
            // Called directly and before the trigger, so that the Find window already exists when
            // the command makes its checks.
            window->dxBarButtonFindRecordClick();
            QVERIFY(FindFrm);
        }

        QAction *action = window->Command(command);
        // Not every command is known to Command(); the rest are found as child actions by object
        // name.
        if (!action)
            action = window->findChild<QAction *>(command);
        QVERIFY(action);
        QVERIFY(action->isEnabled());
        action->trigger();
        QTRY_COMPARE(log.seen, seen);
        // The list may match while another window is still to come. A wait of 20 ms spans several
        // 5 ms polls, and the second comparison then catches an extra window.
        QTest::qWait(20);
        QCOMPARE(log.seen, seen);
        dm.IsServerConnection = false;
        QVERIFY(!vcl::MessageShowing);
        QVERIFY(dm.connection.diary.isConnected());
        QCOMPARE(dm.CurrentDatabasePath, diaryPath);
    }

    // The check table names the handlers' checks once each, in the order the
    // commands run them.
    void checkTable_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QList<int>>("checks");
        using enum CommandCheck;
        // The checks are compared as numbers in a QList<int>, so order, count and repeats all
        // matter.
        const auto checks = [](std::initializer_list<CommandCheck> list) {
            QList<int> numbers;
            for (const CommandCheck check : list)
                numbers << int(check);
            return numbers;
        };
        QTest::newRow("backup") << "dxBarButtonBackup"
                                << checks({SavePrompt, ServerWarningWithDamageNote, ExclusiveAccess});
        // FocusedNode stands before SavePrompt: without a node the command ends before it asks
        // anything, which nothingFocusedNothingHappens tests with a changed entry.
        QTest::newRow("import") << "dxBarButtonImport"
                                << checks({FocusedNode, SavePrompt, ServerWarning, ExclusiveAccess});
        QTest::newRow("save to a cloud folder")
            << "dxBarButtonSaveDropbox"
            << checks({SavePrompt, OtherWindowsClosed, ServerWarningWithDamageNote, ExclusiveAccess});
        QTest::newRow("remove from a cloud folder")
            << "dxBarButtonRemoveDropbox" << checks({SavePrompt, OtherWindowsClosed});
        QTest::newRow("database item") << DatabaseItemCommand << checks({SavePrompt, OtherWindowsClosed});
        QTest::newRow("send by email") << "dxBarButtonSendEmail" << checks({OpenEntry});
        QTest::newRow("print") << "dxBarButtonPrint" << checks({FocusedNode, SavePrompt});
        QTest::newRow("users manager") << "dxBarButtonUsersManagement" << checks({SavePrompt});
        // An empty list is a valid entry: this command runs no check at all.
        QTest::newRow("options: none") << "dxBarButtonOptions" << checks({});
    }
    void checkTable()
    {
        QFETCH(QString, command);
        QFETCH(QList<int>, checks);
        QList<int> numbers;
        for (const CommandCheck check : CommandChecks(command))
            numbers << int(check);
        QCOMPARE(numbers, checks);
    }

    // Without a focused node or an open entry the commands that need them do nothing at all.
    void nothingFocusedNothingHappens()
    {
        ModalLog log;
        window->dxTreeDiary->setCurrentIndex(QModelIndex());
        QVERIFY(!window->dxTreeDiary->FocusedNode());
        // With unsaved changes present, a command that went past its node check would show the
        // save question and so appear in the log.
        changeEntry();
        for (const char *name : {"dxBarButtonExport", "dxBarButtonImport", "dxBarButtonPrint"})
            window->Command(QLatin1String(name)) ? window->Command(QLatin1String(name))->trigger()
                                                 : window->findChild<QAction *>(QLatin1String(name))->trigger();
        // Find needs the focused node too, which is why FindFrm must still be null below.
        window->dxBarButtonFindRecordClick();
        // Email and sticker depend on the open entry, not on the focused node, so this ID is
        // emptied separately for them.
        window->CurrentEntryID.clear();
        window->dxBarButtonSendEmailClick();
        window->dxBarButtonAsStickerClick();
        // Nothing is expected, so there is no condition to wait for; 50 ms gives the log several
        // polls to notice a window.
        QTest::qWait(50);
        QVERIFY2(log.seen.isEmpty(), qPrintable(log.seen.join(u'|')));
        QVERIFY(!FindFrm);
        QVERIFY(StickerWindows.isEmpty());
        // The edit is still pending, so none of the commands saved or reloaded the entry on the
        // way.
        QVERIFY(EntryHasUnsavedChanges());
    }

    // An empty "Deleted Items" folder: no dialog, no message. With entries
    // in it the question comes; OK deletes them for good.
    void emptyDeletedItems()
    {
        TDatabasesDM &dm = *env->dm;
        ModalLog log;
        // Counted besides the log, so a message box is noticed even if it never became visible to
        // the polling.
        const int shown = vcl::MessageBox::shownCount();
        QAction *empty = window->Command(QStringLiteral("dxBarButtonEmptyDeleted"));
        QVERIFY(empty->isEnabled());
        // ID -1 is the "Deleted Items" folder; its node is in the tree even when nothing lies in
        // it.
        QVERIFY(FindTreeNodeById(QStringLiteral("-1")));
        QVERIFY(!FindTreeNodeById(QStringLiteral("-1"))->HasChildren());
        empty->trigger();
        QTest::qWait(50);
        QVERIFY2(log.seen.isEmpty(), qPrintable(log.seen.join(u'|')));
        QCOMPARE(vcl::MessageBox::shownCount(), shown);

        // The record goes into the database under parent -1; the tree learns of it only through
        // the reload that follows.
        add({15, -1, 1, QStringLiteral("binned"), {}, true});
        LoadDiaryTree(QStringLiteral("11"), QStringLiteral("0"));
        QVERIFY(FindTreeNodeById(QStringLiteral("-1"))->HasChildren());
        empty->trigger();
        // `deleteAnswer` is still false, so the question is cancelled, and both the record and its
        // node must survive.
        QTRY_COMPARE(log.seen, QStringList{QStringLiteral("delete question")});
        QCOMPARE(Scalar(dm.connection.diary, QStringLiteral("select count(*) from Diary where ID = 15")).toInt(), 1);
        QVERIFY(FindTreeNodeById(QStringLiteral("15")));

        log.deleteAnswer = true;
        empty->trigger();
        // Two entries because the log still holds the cancelled question.
        QTRY_COMPARE(log.seen, (QStringList{QStringLiteral("delete question"), QStringLiteral("delete question")}));
        QCOMPARE(Scalar(dm.connection.diary, QStringLiteral("select count(*) from Diary where ID = 15")).toInt(), 0);
        QVERIFY(!FindTreeNodeById(QStringLiteral("15")));
        QVERIFY(!FindTreeNodeById(QStringLiteral("-1"))->HasChildren());
        // An entry outside the folder has to survive the emptying.
        QCOMPARE(Scalar(dm.connection.diary, QStringLiteral("select count(*) from Diary where ID = 11")).toInt(), 1);
    }

    // Remove from a cloud folder: the open diary itself is never deleted; a
    // copy that is gone is reported and forgotten; the delete is asked first,
    // and one that fails is reported with the copy still remembered.
    void removeFromCloud_data()
    {
        // "diary" uses the open file itself, "copy" creates a file, and "gone" names a path where
        // none is created.
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("failDelete");
        QTest::addColumn<QStringList>("seen");
        QTest::addColumn<bool>("fileKept");
        QTest::addColumn<bool>("remembered");
        // The answers are stored as ints and turned back into buttons by the test.
        const QList<int> yes{int(QMessageBox::Yes)};
        QTest::newRow("the open diary itself")
            << "diary" << QList<int>{} << false << QStringList{"active"} << true << true;
        QTest::newRow("already gone") << "gone" << QList<int>{} << false << QStringList{"not found"} << false << false;
        QTest::newRow("asked, declined") << "copy" << QList<int>{int(QMessageBox::No)} << false
                                         << QStringList{"question"} << true << true;
        // NoButton makes the log press Enter, so the box's own default button decides; the kept
        // file shows that this is No.
        QTest::newRow("asked, Enter takes the default No")
            << "copy" << QList<int>{int(QMessageBox::NoButton)} << false << QStringList{"question"} << true << true;
        // The single Yes is used up by the question; the "done" box then gets the log's own OK.
        QTest::newRow("asked, deleted") << "copy" << yes << false << QStringList{"question", "done"} << false << false;
        QTest::newRow("asked, the delete fails")
            << "copy" << yes << true << QStringList{"question", "cannot delete"} << true << true;
    }
    // Lets the command loose on one remembered copy and checks three things that must agree: the
    // file on disk, the remembered path and whether the command is still enabled.
    void removeFromCloud()
    {
        QFETCH(QString, copy);
        QFETCH(QList<int>, answers);
        QFETCH(bool, failDelete);
        QFETCH(QStringList, seen);
        QFETCH(bool, fileKept);
        QFETCH(bool, remembered);
        TDatabasesDM &dm = *env->dm;
        QVERIFY(QDir().mkpath(env->path(QStringLiteral("Drive"))));
        QString path = env->path(QStringLiteral("Drive/commands.qlrn"));
        if (copy == QLatin1String("diary")) {
            path = dm.CurrentDatabasePath;
        } else if (copy == QLatin1String("copy")) {
            // The QFile closes at the end of this block, so the copy is complete and no longer
            // open when the command deletes it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("a copy");
        }
        // The path is written straight into the database entry, so the command has to be enabled
        // by hand as well.
        entry->GoogleDrivePath = path;
        QAction *remove = window->Command(QStringLiteral("dxBarButtonRemoveGoogleDrive"));
        remove->setEnabled(true);
        if (failDelete)
            SetFileStepHook([](const QString &step) {
                // The exception is thrown at the removal step, which stands in for a file system
                // that refuses; the copy stays on disk and has to stay remembered.
                if (step == QLatin1String("cloud.remove"))
                    throw std::runtime_error("the file system refused");
            });
        ModalLog log;
        for (const int answer : answers)
            log.boxAnswers << QMessageBox::StandardButton(answer);

        remove->trigger();
        QTRY_COMPARE(log.seen, seen);
        QTest::qWait(20);
        QCOMPARE(log.seen, seen);
        QCOMPARE(QFile::exists(path), fileKept || copy == QLatin1String("diary"));
        // A remembered copy is a path that is not empty. The command's enabled state has to follow
        // it: after a delete or a missing copy both are gone.
        QCOMPARE(entry->GoogleDrivePath.isEmpty(), !remembered);
        QCOMPARE(remove->isEnabled(), remembered);
        // The question has to name the file about to be deleted, in the platform's own path
        // notation.
        if (seen.contains(QStringLiteral("question")))
            QVERIFY2(log.boxTexts.first().contains(QDir::toNativeSeparators(path)), qPrintable(log.boxTexts.first()));
        // The last box is the failure report, which has to name the file too.
        if (failDelete)
            QVERIFY2(log.boxTexts.last().contains(QDir::toNativeSeparators(path)), qPrintable(log.boxTexts.last()));
        // Matters most in the "diary" row, where the path to remove is the open database.
        QVERIFY(QFile::exists(dm.CurrentDatabasePath));
        QVERIFY(dm.connection.diary.isConnected());
        QVERIFY(!vcl::MessageShowing);
    }

    // Three sticker windows: Hide/Show hides and shows them all; Close all
    // Stickers closes every one and both commands end disabled.
    void stickerCommands()
    {
        QAction *hideShow = window->Command(QStringLiteral("dxBarButtonHideShowStickers"));
        QAction *closeAll = window->Command(QStringLiteral("dxBarButtonCloseStickers"));
        // Without a sticker window there is nothing to hide or close, so both commands start
        // disabled.
        QVERIFY(!hideShow->isEnabled() && !closeAll->isEnabled());
        for (const char *id : {"11", "12", "13"}) {
            // The sticker command works on the open entry, so each entry is selected before it is
            // triggered.
            window->dxTreeDiary->SelectOnly(FindTreeNodeById(QLatin1String(id)));
            QCOMPARE(window->CurrentEntryID, QLatin1String(id));
            window->Command(QStringLiteral("dxBarButtonAsSticker"))->trigger();
        }
        QCOMPARE(StickerWindows.size(), 3);
        QVERIFY(hideShow->isEnabled() && closeAll->isEnabled());
        // A copy, because StickerWindows is emptied when the windows close. Its pointers are used
        // only up to that point and not after closeAll.
        const QList<TStickerFrm *> stickers = StickerWindows;
        for (TStickerFrm *sticker : stickers)
            QVERIFY(sticker->isVisible());

        hideShow->trigger();
        // Checked means hidden; the next trigger shows the windows again.
        QVERIFY(hideShow->isChecked());
        for (TStickerFrm *sticker : stickers)
            QVERIFY(!sticker->isVisible());
        hideShow->trigger();
        for (TStickerFrm *sticker : stickers)
            QVERIFY(sticker->isVisible());

        closeAll->trigger();
        QVERIFY(StickerWindows.isEmpty());
        QVERIFY(!hideShow->isEnabled() && !closeAll->isEnabled());
        QVERIFY(!hideShow->isChecked());
    }

    // Choosing the open diary in the drop-down changes nothing: only the
    // save prompt and the windows check, which come first, run.
    void databaseDropDown()
    {
        TDatabasesDM &dm = *env->dm;
        QMenu *menu = window->dxBarPopupMenuDatabase;
        // The handler fills the menu and returns whether it may open, so the items can be looked
        // at without showing it.
        QVERIFY(window->dxBarPopupMenuDatabasePopup(menu));
        QAction *open = nullptr;
        // The checked item is the diary that is open now.
        for (QAction *item : menu->actions())
            if (item->isCheckable() && item->isChecked())
                open = item;
        QVERIFY(open);
        // Kept to compare the pointer later: a reloaded tree would have made new nodes, even for
        // the same ID.
        TDiaryTreeNode *node = FindTreeNodeById(QStringLiteral("12"));

        ModalLog log;
        changeEntry();
        window->dxBarButtonFindRecordClick();
        open->trigger();
        // The save question gets the log's default "No", so the command goes on to the windows
        // check and is stopped there by Find.
        QTRY_COMPARE(log.seen, (QStringList{QStringLiteral("save"), QStringLiteral("windows")}));
        // With Find gone the same item can pass its checks.
        delete FindFrm;
        open->trigger();
        QTest::qWait(50);
        // Still two: the earlier "No" reloaded the entry, so there are no changes left to ask
        // about, and the windows check now passes silently.
        QCOMPARE(log.seen.size(), 2);
        QVERIFY(dm.IsActiveDatabase(entry));
        QCOMPARE(FindTreeNodeById(QStringLiteral("12")), node);
        QCOMPARE(window->CurrentEntryID, QStringLiteral("11"));

        // No diary to offer: the drop-down does not open.
        const QList<TDatabaseObject *> known = dm.DatabaseList;
        // The list holds plain pointers, so clearing it destroys no database object; `known` keeps
        // them until the list is restored below.
        dm.DatabaseList.clear();
        menu->popup(window->mapToGlobal(QPoint(10, 10)));
        QTest::qWait(50);
        QVERIFY(!menu->isVisible());
        QVERIFY(menu->isEmpty());
        dm.DatabaseList = known;
    }

    // A click on the status bar's Database button runs the Database Manager
    // command, in either style.
    void statusBarDatabaseButtonOpensTheManager()
    {
        // Each round has its own log, so the expected list starts empty for either style. The
        // button is fetched after the switch, when the new style is in place.
        for (QAction *style : {window->WindowBars->dxBarButtonStandard, window->WindowBars->dxBarButtonRibbon}) {
            style->trigger();
            ModalLog log;
            QToolButton *button = window->DatabaseStatusButton;
            QVERIFY(button && button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
            QTRY_COMPARE(log.seen, QStringList{QStringLiteral("TDatabaseManagerFrm")});
        }
    }

    // Help: the help file at its default page; the Homepage command hands
    // the maker's address to the desktop.
    void helpAndHomepage()
    {
        QList<QUrl> opened;
        // Takes the place of the desktop, so no browser starts; returning true reports the address
        // as opened.
        shell::SetDesktopOpenerForTesting([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        window->dxBarButtonHomepage->trigger();
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral(QUILLORA_HOMEPAGE_URL))});

        const QString viewed = env->path(QStringLiteral("viewed.txt"));
        const QString viewer = env->path(QStringLiteral("viewer.sh"));
        QFile script(viewer);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(viewed).toUtf8());
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        shell::SetHelpViewerForTesting(viewer);
        const QString help = QDir(env->programDir()).filePath(QStringLiteral("Help.chm"));
        QFile helpFile(help);
        // An empty file is enough, since the viewer only records the path and does not read it.
        QVERIFY(helpFile.open(QIODevice::WriteOnly));
        helpFile.close();
        const int shown = vcl::MessageBox::shownCount();
        window->dxBarButtonContents->trigger();
        // Returns an empty string until the script has written its file. The viewer runs as a
        // separate process, hence the repeated tries below.
        const auto viewerArguments = [&viewed] {
            QFile result(viewed);
            return result.open(QIODevice::ReadOnly) ? QString::fromUtf8(result.readAll()).trimmed() : QString();
        };
        // Equality, not containment: the path has to be the only argument, without a page after
        // it.
        QTRY_COMPARE(viewerArguments(), help);
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
    }

private:
    // Writes to the database only; a test that needs the node has to reload the tree.
    void add(const RecordRow &row) { InsertRecord(env->dm->connection.diary, row); }
    // The document is marked modified explicitly, so the state does not depend on the insertion
    // alone. The closing check proves that the save question would now be due.
    void changeEntry()
    {
        window->entryEditor->insertPlainText(QStringLiteral("changed "));
        window->entryEditor->document()->setModified(true);
        QVERIFY(EntryHasUnsavedChanges());
    }
    // A second connection to the same file is what makes the exclusive check answer "others". It
    // stays open until cleanup.
    void attachSecond()
    {
        second = std::make_unique<fb::Connection>();
        second->open(env->dm->connection.LocalParams(env->dm->CurrentDatabasePath));
    }

    // Declared first and so destroyed last, should cleanup not have released the members already.
    std::unique_ptr<DiaryTestEnv> env;
    std::unique_ptr<TMainFrm> window;
    std::unique_ptr<fb::Connection> second;
    // Not owned here: the database entry returned by openNewDiary, through which tests set the
    // remembered cloud path.
    TDatabaseObject *entry = nullptr;
};

QTEST_MAIN(TestDiaryCommands)

#include "tst_diarycommands.moc"
