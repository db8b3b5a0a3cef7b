// Following an entry link in the main window: which records it reaches,
// what it does to the category filter, the save prompt and the tray.

#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "editor/RichTextActions.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/SaveConfirmationForm.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/MessageBox.h"
#include "records/OpenEntry.h"
#include "records/TreeLoading.h"
#include "settings/ProgramOptions.h"
#include "tests/support/RecordRows.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QString NotFound = QStringLiteral("Record not found.");

// The ID a 32-bit cut of 99999999999 gives.
constexpr int TruncatedId = 1215752191;

} // namespace

// Each test starts with a new diary, user 2 logged in without the right to see other users' data,
// and entry 11 open in a visible main window.
class TestGoToRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        vcl::MessageBox::clearNextAnswer();
        // The environment and the actions exist before the window, and cleanup releases the three
        // in the opposite order, so the window never outlives what it works with.
        env = std::make_unique<DiaryTestEnv>();
        actions = std::make_unique<TRichTextActionsDM>();
        window = std::make_unique<TMainFrm>();
        TDatabasesDM &dm = *env->dm;
        env->openNewDiary(QStringLiteral("links.qlrn"), window.get());
        QVERIFY(dm.connection.diary.isConnected());
        fb::Connection &db = dm.connection.diary;
        InsertUser(db, 2, QStringLiteral("anna"));
        InsertUser(db, 3, QStringLiteral("ben"));
        // The user list is held in memory, so it is loaded after both rows are in the table.
        dm.LoadUsersList();
        dm.rights.CurrentUserID = QStringLiteral("2");
        // With this right, entry 12, which is restricted to user 3, would be within reach and its
        // rows could not expect "Record not found."
        dm.rights.CanSeeAllUsersData = false;
        dm.rights.CanChangeData = true;
        InsertRecord(db, {10, 0, 0, QStringLiteral("Notes")});
        // The categories decide the filter cases: entry 11 has category 6 and entry 13 has
        // category 5, while 12 and 14 have none and differ only in the user they are restricted
        // to.
        InsertRecord(db, {11, 10, 1, QStringLiteral("open"), {}, false, {}, QStringLiteral("c6;\r\n")});
        InsertRecord(db, {12, 10, 1, QStringLiteral("ben only"), QStringLiteral("u3;\r\n")});
        InsertRecord(db, {13, 10, 1, QStringLiteral("tagged"), {}, false, {}, QStringLiteral("c5;\r\n")});
        InsertRecord(db, {14, 10, 1, QStringLiteral("anna only"), QStringLiteral("u2;\r\n")});
        InsertRecord(db, {15, -1, 1, QStringLiteral("binned"), {}, true});
        // 99999999999 minus 23 times 4294967296 is 1215752191. With this record present, an id cut
        // to 32 bits would open a real entry instead of reporting that nothing was found.
        InsertRecord(db, {TruncatedId, 10, 1, QStringLiteral("cut-down ID")});
        // The tree is built from the rows and the user's rights, so this has to follow both.
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("0"));
        // The rows with unsaved text depend on being asked, so the option is set here and not left
        // to its default.
        settings::Options().saveConfirmation = true;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Selecting the node also opens the entry. The rows that fail or are cancelled expect to
        // find 11 still focused.
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("11")));
        QCOMPARE(window->CurrentEntryID, QStringLiteral("11"));
    }
    void cleanup()
    {
        vcl::MessageBox::clearNextAnswer();
        // The data module is destroyed after the window, so its host pointer is cleared first.
        env->dm->Host = nullptr;
        window.reset();
        actions.reset();
        env.reset();
    }

    void followsTheLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("filter");
        QTest::addColumn<bool>("inTray");
        // With an answer the open entry has unsaved text, and the save prompt gets that answer.
        QTest::addColumn<QString>("answer");
        // True means exactly one message box and a focus that stays on entry 11.
        QTest::addColumn<bool>("notFound");
        QTest::addColumn<QString>("focused");
        // A filter is dropped only when it hides the target. Entry 13 with category 5 is hidden by
        // {6}, which is switched off, but passes {5, 6}, which stays. Entry 14 has no categories
        // and passes because the filter contains 0, and folder 10 leaves {6} in place.
        QTest::addColumn<QStringList>("filterAfter");

        const QStringList none;
        const QString noPrompt;
        const struct
        {
            const char *name;
            // The id is everything after "ZedovAR-", so a second hyphen is a minus sign:
            // "ZedovAR--1" leads to the recycle bin. The rest must be a whole number in range, and
            // "12x" is refused, not read as 12.
            const char *link;
            QStringList filter;
            bool inTray;
            QString answer;
            bool notFound;
            const char *focused;
            QStringList filterAfter;
        } rows[] = {
            {"an entry", "ZedovAR-13", none, false, noPrompt, false, "13", none},
            {"restricted to another user", "ZedovAR-12", none, false, noPrompt, true, "11", none},
            {"restricted to the user herself", "ZedovAR-14", none, false, noPrompt, false, "14", none},
            {"a folder", "ZedovAR-10", none, false, noPrompt, false, "10", none},
            {"hidden by the filter: filter off", "ZedovAR-13", {"6"}, false, noPrompt, false, "13", none},
            {"passes the filter: filter kept", "ZedovAR-13", {"5", "6"}, false, noPrompt, false, "13", {"5", "6"}},
            {"no categories, let through", "ZedovAR-14", {"0", "6"}, false, noPrompt, false, "14", {"0", "6"}},
            {"a folder under a filter", "ZedovAR-10", {"6"}, false, noPrompt, false, "10", {"6"}},
            {"in the recycle bin", "ZedovAR-15", none, false, noPrompt, false, "15", none},
            {"the recycle bin itself", "ZedovAR--1", none, false, noPrompt, false, "-1", none},
            {"the root", "ZedovAR-0", none, false, noPrompt, false, "0", none},
            {"not a number", "ZedovAR-12x", none, false, noPrompt, true, "11", none},
            {"no ID", "ZedovAR-", none, false, noPrompt, true, "11", none},
            {"beyond 32 bits", "ZedovAR-99999999999", none, false, noPrompt, true, "11", none},
            {"beyond 64 bits", "ZedovAR-99999999999999999999", none, false, noPrompt, true, "11", none},
            {"a gone record", "ZedovAR-77", none, false, noPrompt, true, "11", none},
            {"unsaved, Cancel on the save prompt", "ZedovAR-13", none, false, "Cancel", false, "11", none},
            {"unsaved, Yes on the save prompt", "ZedovAR-13", none, false, "Yes", false, "13", none},
            {"window in the tray", "ZedovAR-13", none, true, noPrompt, false, "13", none},
            {"window in the tray, not found", "ZedovAR-12", none, true, noPrompt, true, "11", none},
        };
        for (const auto &row : rows)
            QTest::newRow(row.name) << QString::fromLatin1(row.link) << row.filter << row.inTray << row.answer
                                    << row.notFound << QString::fromLatin1(row.focused) << row.filterAfter;
    }
    void followsTheLink()
    {
        QFETCH(QString, link);
        QFETCH(QStringList, filter);
        QFETCH(bool, inTray);
        QFETCH(QString, answer);
        QFETCH(bool, notFound);
        QFETCH(QString, focused);
        QFETCH(QStringList, filterAfter);
        TDatabasesDM &dm = *env->dm;
        // The filter is set directly, so the tree has to be reloaded to apply it. Each filter in
        // the table contains 6, the category of entry 11, which therefore stays visible and
        // focused.
        if (!filter.isEmpty()) {
            dm.categories.filter = filter;
            ReloadDiaryTree();
            QCOMPARE(focusedId(), QStringLiteral("11"));
        }
        const QString typed = QStringLiteral(" more");
        // Real key presses make the change, as a user's typing would. They go to the end of the
        // text so that the checks below can look for them with endsWith.
        if (!answer.isEmpty()) {
            window->entryEditor->moveCursor(QTextCursor::End);
            QTest::keyClicks(window->entryEditor, typed);
            QVERIFY(EntryHasUnsavedChanges());
        }
        if (inTray) {
            window->GoToTray();
            QVERIFY(!window->isVisible());
        }
        // Another window takes the activation first. Otherwise the main window would already be
        // active and the later check could not tell whether the jump raised it.
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &elsewhere);
        bool asked = false;
        // The save prompt holds up the jump until it is answered, so its answer is queued before
        // the link is followed. If no prompt is up when this runs, asked stays false and the
        // comparison below fails.
        if (!answer.isEmpty())
            QTimer::singleShot(0, qApp, [&asked, answer] {
                asked = SaveConfirmationFrm && SaveConfirmationFrm->isVisible();
                if (!SaveConfirmationFrm)
                    return;
                if (answer == QLatin1String("Yes"))
                    SaveConfirmationFrm->yesButton->click();
                else
                    SaveConfirmationFrm->cancelButton->click();
            });
        // The counter runs on across the rows, so only the difference from this value counts.
        const int shown = vcl::MessageBox::shownCount();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);

        // The link as the entry editor hands it on when it is followed.
        Q_EMIT window->entryEditor->jumped(link, {});

        QCOMPARE(asked, !answer.isEmpty());
        QCOMPARE(vcl::MessageBox::shownCount() - shown, notFound ? 1 : 0);
        if (notFound)
            QCOMPARE(vcl::MessageBox::lastText(), NotFound);
        QCOMPARE(focusedId(), focused);
        const TDiaryTreeNode *node = FindTreeNodeById(focused);
        QVERIFY(node);
        // Folders, the root and the recycle bin take the focus without being opened as an entry,
        // so CurrentEntryID is compared for entries only.
        if (node->IsEntry())
            QCOMPARE(window->CurrentEntryID, focused);
        QCOMPARE(dm.categories.filter, filterAfter);
        QCOMPARE(window->Command(QStringLiteral("dxBarButtonFilterByCategory"))->isChecked(), !filterAfter.isEmpty());
        // Only a record that was found brings the window back from the tray and to the front.
        QCOMPARE(window->isVisible(), !inTray || !notFound);
        // Activation reaches the program with a delay, hence the repeated comparison. When nothing
        // was found, the other window has to stay in front.
        if (answer != QLatin1String("Cancel"))
            QTRY_COMPARE(QApplication::activeWindow(), notFound ? &elsewhere : static_cast<QWidget *>(window.get()));
        // Cancel must stop the jump without losing anything: the typed text is still in the editor
        // and still counts as unsaved.
        if (answer == QLatin1String("Cancel")) {
            QVERIFY(EntryHasUnsavedChanges());
            QVERIFY(window->entryEditor->toPlainText().endsWith(typed));
        }
        // The editor already holds entry 13 here, so the saved text of entry 11 is read from the
        // database.
        if (answer == QLatin1String("Yes"))
            QVERIFY(Scalar(dm.connection.diary, QStringLiteral("select Diary_Text from Diary where ID = 11"))
                        .toString()
                        .endsWith(typed));
    }

    // An entry link in the open entry's text, followed with Ctrl and a
    // click in the entry editor, opens the entry it names.
    void ctrlClickOnAnEntryLinkOpensTheEntry()
    {
        richtext::RichEditor *editor = window->entryEditor;
        richtext::RichDocument document = editor->richDocument();
        richtext::TextStyle linkStyle;
        linkStyle.hyperlink = true;
        linkStyle.underline = true;
        // append returns the position of the new style, and addText refers to the style by that
        // number.
        const int linkStyleNo = document.styles().textStyles.append(linkStyle);
        document.clear();
        document.addText(QStringLiteral("see "), 0);
        document.addText(QStringLiteral("the tagged one"), linkStyleNo, 0, false, QStringLiteral("ZedovAR-13"));
        editor->setRichDocument(document);
        // Marked as modified by hand so that the save below has a change to write.
        editor->document()->setModified(true);
        window->dxBarButtonSaveClick();
        QVERIFY(!EntryHasUnsavedChanges());
        // Loading the entry again makes the clicks below work on the link as it was stored and
        // read back, not on the one just built in memory.
        LoadEntry(QStringLiteral("11"), {});
        QVERIFY(editor->toPlainText().contains(QStringLiteral("the tagged one")));

        QTextCursor cursor(editor->document());
        // "see " takes positions 0 to 3 and the link text starts at 4, so 8 is just before
        // "tagged", well inside the link. The caret has almost no width, so two pixels to the
        // right puts the click on the letter.
        cursor.setPosition(8);
        const QPoint link = editor->cursorRect(cursor).center() + QPoint(2, 0);
        // A plain click on the link must not follow it, so the entry stays open. Only the same
        // click with Ctrl does.
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, link);
        QCOMPARE(window->CurrentEntryID, QStringLiteral("11"));
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::ControlModifier, link);
        QCOMPARE(focusedId(), QStringLiteral("13"));
        QCOMPARE(window->CurrentEntryID, QStringLiteral("13"));
    }

private:
    // Gives the id of the focused tree node, which unlike CurrentEntryID also covers folders, the
    // root and the bin. Without a focused node it is empty, so a comparison fails with a readable
    // message.
    [[nodiscard]] QString focusedId() const
    {
        const TDiaryTreeNode *node = window->dxTreeDiary->FocusedNode();
        return node ? QString::number(node->Data.ID) : QString();
    }

    // Members are destroyed from the last to the first, so this order also takes down the window
    // before the actions and the environment if cleanup did not run.
    std::unique_ptr<DiaryTestEnv> env;
    std::unique_ptr<TRichTextActionsDM> actions;
    std::unique_ptr<TMainFrm> window;
};

QTEST_MAIN(TestGoToRecord)
#include "tst_gotorecord.moc"
