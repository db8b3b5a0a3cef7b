/*
 * Runs the record commands of a real main window on a freshly made diary and checks the outcome in
 * the database, the tree and the controls. A typical slot puts a node under the focus, calls the
 * command's handler directly and reads the row back with SQL. Where a command opens a dialog, the
 * handler does not return until the dialog is closed, so the slot first queues a zero timer that
 * presses the button. Two data-driven slots check the decision functions for deletion and access
 * by their results alone. The slots rely on the rows, users and rights that init() sets up before
 * the tree is loaded.
 */
#include "admin/UsersSelectionForm.h"
#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "mainwindow/DeleteConfirmationForm.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/NavigationPanel.h"
#include "mainwindow/RecordCommands.h"
#include "platform/widgets/DrawGrid.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/MessageBox.h"
#include "records/MarkerList.h"
#include "records/OpenEntry.h"
#include "records/RecordClipboard.h"
#include "records/TreeLoading.h"
#include "settings/OptionsForm.h"
#include "tests/support/RecordRows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QIcon>
#include <QTest>
#include <QTimer>

// The record commands of the main window on a real diary.
class TestRecordCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first four columns are the inputs of DecideEntryDeletion, the last two its expected
    // result. Without a stored entry nothing happens, whatever the other flags say. Otherwise cut
    // and inBin choose the action, and confirm only decides whether a plain delete asks. For
    // example, stored, not cut, in the bin and confirm on gives ForGood with a question; the same
    // with cut set gives KeepInRecycleBin without one.
    void deletionDecision_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("inBin");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("ask");
        // The action column is declared as int, so the enum values are converted here, and the
        // result is converted the same way before it is compared.
        const int nothing = int(EntryDeletion::Nothing);
        const int move = int(EntryDeletion::IntoRecycleBin);
        const int forGood = int(EntryDeletion::ForGood);
        const int keep = int(EntryDeletion::KeepInRecycleBin);
        QTest::newRow("no stored entry") << false << false << false << true << nothing << false;
        QTest::newRow("no stored entry, cut") << false << true << true << true << nothing << false;
        QTest::newRow("delete: into the recycle bin, asked") << true << false << false << true << move << true;
        QTest::newRow("delete, confirmation off") << true << false << false << false << move << false;
        QTest::newRow("delete inside the recycle bin: for good") << true << false << true << true << forGood << true;
        QTest::newRow("delete inside, confirmation off") << true << false << true << false << forGood << false;
        // Confirmation is on in this row and still no question is expected: a cut entry stays in
        // the bin until it is pasted.
        QTest::newRow("cut: into the recycle bin, never asked") << true << true << false << true << move << false;
        QTest::newRow("cut inside the recycle bin: left there") << true << true << true << true << keep << false;
    }
    void deletionDecision()
    {
        QFETCH(bool, stored);
        QFETCH(bool, cut);
        QFETCH(bool, inBin);
        QFETCH(bool, confirm);
        QFETCH(int, action);
        QFETCH(bool, ask);
        const EntryDeletionDecision decision = DecideEntryDeletion(stored, cut, inBin, confirm);
        QCOMPARE(int(decision.action), action);
        QCOMPARE(decision.ask, ask);
    }

    // The expected index is the access kind as a number: 0 private, 1 public, 2 selected users. An
    // empty list and a complete one both count as public, so a list's length alone does not settle
    // the kind.
    void accessMapping_data()
    {
        QTest::addColumn<QStringList>("users");
        QTest::addColumn<int>("index");
        QTest::newRow("the current user alone: Private") << QStringList{"2"} << 0;
        QTest::newRow("empty: Public") << QStringList{} << 1;
        QTest::newRow("every user: Public") << QStringList{"1", "2", "3"} << 1;
        QTest::newRow("another user alone") << QStringList{"3"} << 2;
        // The current user is in this list, but user 1 is missing, so it is neither private nor
        // public.
        QTest::newRow("some users") << QStringList{"2", "3"} << 2;
    }
    void accessMapping()
    {
        QFETCH(QStringList, users);
        QFETCH(int, index);
        // These three IDs are what "every user" means in the table; the current user is passed as
        // "2".
        const UserListItems all{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}, {QStringLiteral("c"), 3}};
        QCOMPARE(int(AccessKindOf(users, QStringLiteral("2"), all)), index);
    }

    // Runs before each slot and each data row. The order matters: the window needs the data module
    // of the environment, the rows need an open diary, and the tree is loaded last because the
    // rows are inserted behind its back.
    void init()
    {
        // Prepared answers and the record clipboard outlive the window, so leftovers of an earlier
        // slot are dropped first.
        vcl::MessageBox::clearNextAnswer();
        ClearRecordClipboard();
        env = std::make_unique<DiaryTestEnv>();
        window = std::make_unique<TMainFrm>();
        TDatabasesDM &dm = *env->dm;
        env->openNewDiary(QStringLiteral("commands.qlrn"), window.get());
        QVERIFY(dm.connection.diary.isConnected());
        addUser(2, QStringLiteral("anna"));
        addUser(3, QStringLiteral("ben"));
        // User 2 is the current one from here on, which is why the user markers checked below read
        // "u2;".
        dm.rights.CurrentUserID = QStringLiteral("2");
        dm.rights.CanSeeAllUsersData = true;
        dm.rights.CanChangeData = true;
        // The arguments are ID, owner, type and title. Folders 10 and 20 (type 0) lie at the top
        // level under owner 0, and entry 11 (type 1) lies in folder 10.
        add(10, 0, 0, QStringLiteral("source"));
        add(11, 10, 1, QStringLiteral("entry"));
        add(20, 0, 0, QStringLiteral("target"));
        Exec(dm.connection.diary,
             QStringLiteral("insert into Attachments (ID, Owner_ID, Name, Type, Att_Size) values "
                            "(500, 11, 'a.txt', 2, 0)"));
        // The attachment row was inserted by plain SQL, so the entry's flag is set by hand to
        // match. The tree picture expected for entry 11 depends on it.
        Exec(dm.connection.diary, QStringLiteral("update Diary set Has_Attachment = TRUE where ID = 11"));
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("0"));
    }
    // The data module lets go of its host before the window dies, and the window goes before the
    // environment whose data module it uses.
    void cleanup()
    {
        env->dm->Host = nullptr;
        window.reset();
        env.reset();
        ClearRecordClipboard();
    }

    // The attachment page shows the details of the file selected in its
    // list, and a reload of the entry keeps that file and its details.
    void theSelectedFileShowsItsDetails()
    {
        Exec(env->dm->connection.diary,
             QStringLiteral("insert into Attachments (ID, Owner_ID, Name, Type, Att_Size) values "
                            "(501, 11, 'b.pdf', 2, 0)"));
        focus(QStringLiteral("11"));
        // The load comes after the insert, so that the list is filled with both attachments, 500
        // and 501.
        LoadEntry(QStringLiteral("11"), {});
        QCOMPARE(window->attachmentsListView->count(), 2);
        // The first file is selected after a load, and the edit shows its name without the
        // extension: "a.txt" becomes "a".
        QCOMPARE(window->attachmentNameEdit->text(), QStringLiteral("a"));
        window->attachmentsListView->setCurrentRow(1);
        QCOMPARE(window->attachmentNameEdit->text(), QStringLiteral("b"));
        // The qualified name picks the member declared in the TDiaryView base of the window.
        QVERIFY(window->TDiaryView::attachmentDetailsPaintBox->toolTip().startsWith(QStringLiteral("PDF file;")));
        // The second load of the same entry must leave row 1 current instead of falling back to
        // the first row.
        LoadEntry(QStringLiteral("11"), {});
        QCOMPARE(window->attachmentsListView->currentRow(), 1);
        QCOMPARE(window->attachmentNameEdit->text(), QStringLiteral("b"));
    }

    // Cut must not lose the only copy: the entry waits in "Deleted Items"
    // with its attachment until the paste.
    void cutKeepsTheEntryUntilThePaste()
    {
        focus(QStringLiteral("11"));
        QCOMPARE(window->CurrentEntryID, QStringLiteral("11"));
        window->dxBarButtonCutRecordClick();
        // Owner -1 is the recycle bin. The row is moved and keeps its ID, so its attachment still
        // belongs to owner 11.
        QCOMPARE(scalar("select Owner_ID from Diary where ID = 11").toInt(), -1);
        QVERIFY(!scalar("select Deleted from Diary where ID = 11").isNull());
        QCOMPARE(scalar("select count(*) from Attachments where Owner_ID = 11").toInt(), 1);
        QCOMPARE(RecordClipboard.size(), size_t(1));
        QVERIFY(window->Command(QStringLiteral("dxBarButtonPasteRecord"))->isEnabled());

        // The paste goes into the focused folder, so the focus moves to 20 first.
        focus(QStringLiteral("20"));
        window->dxBarButtonPasteRecordClick();
        // The paste creates a new row with an ID of its own and removes the one waiting in the
        // bin. Entry 11 and its attachment row are therefore gone, while the new entry carries one
        // attachment.
        QCOMPARE(scalar("select count(*) from Diary where ID = 11").toInt(), 0);
        QCOMPARE(scalar("select count(*) from Attachments where Owner_ID = 11").toInt(), 0);
        const int pasted = scalar("select ID from Diary where Owner_ID = 20").toInt();
        QVERIFY(pasted > 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from Attachments where Owner_ID = %1").arg(pasted)).toInt(), 1);
        QVERIFY(!FindTreeNodeById(QStringLiteral("11")));
        QVERIFY(FindTreeNodeById(QString::number(pasted)));
    }

    // The same command runs twice on the same entry. In folder 10 with confirmation off it moves
    // the entry into the bin without a question; inside the bin with confirmation on it asks and
    // then removes the row together with its attachment.
    void deleteMovesThenDeletesForGood()
    {
        settings::Options().deleteConfirmation = false;
        focus(QStringLiteral("11"));
        window->dxBarButtonDeleteClick();
        QCOMPARE(scalar("select Owner_ID from Diary where ID = 11").toInt(), -1);
        QVERIFY(IsInRecycleBin(FindTreeNodeById(QStringLiteral("11"))));

        settings::Options().deleteConfirmation = true;
        focus(QStringLiteral("11"));
        bool asked = false;
        // Queued before the command, because the click can only happen while the dialog's event
        // loop runs inside the call below. That also keeps the captured reference valid: the
        // lambda runs before this slot goes on.
        QTimer::singleShot(0, qApp, [&asked] {
            asked = DeleteConfirmationFrm && DeleteConfirmationFrm->PermanentDelete
                && DeleteConfirmationFrm->ShowDontAskAgain;
            DeleteConfirmationFrm->okButton->click();
        });
        window->dxBarButtonDeleteClick();
        QVERIFY(asked);
        QCOMPARE(scalar("select count(*) from Diary where ID = 11").toInt(), 0);
        QCOMPARE(scalar("select count(*) from Attachments where Owner_ID = 11").toInt(), 0);
    }

    // Deleting one entry after another from the keyboard: the tree keeps the
    // focus through the question and the move into the bin.
    void treeKeepsTheFocusAfterADelete()
    {
        settings::Options().deleteConfirmation = true;
        window->show();
        // Keyboard focus exists only in an active window, so the slot waits for activation before
        // it asks for the focus.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        focus(QStringLiteral("11"));
        window->dxTreeDiary->setFocus();
        QTRY_VERIFY(window->dxTreeDiary->hasFocus());
        QTimer::singleShot(0, qApp, [] { DeleteConfirmationFrm->okButton->click(); });
        window->dxBarButtonDeleteClick();
        QCOMPARE(scalar("select Owner_ID from Diary where ID = 11").toInt(), -1);
        // The focus comes back through the event loop once the dialog is closed, hence the polling
        // instead of a single check.
        QTRY_VERIFY(window->dxTreeDiary->hasFocus());
    }

    // With confirmation off, the first round cancels and the second accepts. Had the command not
    // asked, folder 10 would already have owner -1 at the first comparison instead of 0.
    void deleteFolderAlwaysAsks()
    {
        settings::Options().deleteConfirmation = false;
        focus(QStringLiteral("10"));
        QTimer::singleShot(0, qApp, [] { DeleteConfirmationFrm->cancelButton->click(); });
        window->dxBarButtonDeleteFolderClick();
        QCOMPARE(scalar("select Owner_ID from Diary where ID = 10").toInt(), 0);
        QTimer::singleShot(0, qApp, [] { DeleteConfirmationFrm->okButton->click(); });
        window->dxBarButtonDeleteFolderClick();
        QCOMPARE(scalar("select Owner_ID from Diary where ID = 10").toInt(), -1);
    }

    // Choosing every user keeps the full list on the record; only the box says "Public".
    void selectedUsersWithEveryoneKeepsTheList()
    {
        focus(QStringLiteral("11"));
        // The users form is filled and accepted from inside its own event loop, in the same way as
        // the delete question.
        QTimer::singleShot(0, qApp, [] {
            UsersSelectionFrm->addAllButton->click();
            UsersSelectionFrm->okButton->click();
        });
        window->dxBarButtonPrivateClick(AccessSelectedUsers);
        // The row must hold one marker per known user, not the empty list that would also read as
        // public.
        const QStringList stored = ReadMarkerList(scalar("select Users from Diary where ID = 11").toString());
        QCOMPARE(stored.size(), env->dm->rights.UsersList.size());
        QCOMPARE(window->EntryUsers.size(), env->dm->rights.UsersList.size());
        QCOMPARE(window->accessComboBox->currentIndex(), int(AccessPublic));
        // A user created later does not see the row.
        addUser(4, QStringLiteral("cleo"));
        // addUser() reloaded the users list, so the stored markers are now read against a list
        // that contains user 4. They name the earlier users one by one and do not cover a new one.
        QVERIFY(!ReadUserList(scalar("select Users from Diary where ID = 11").toString(), env->dm->rights.UsersList)
                     .contains(QStringLiteral("4")));

        // Private access opens no form, so no timer is needed. A marker is "u", the user's ID, ";"
        // and a line break, which gives "u2;" for the current user.
        window->dxBarButtonPrivateClick(AccessPrivate);
        QCOMPARE(scalar("select Users from Diary where ID = 11").toString(), QStringLiteral("u2;\r\n"));
        QCOMPARE(window->accessComboBox->currentIndex(), int(AccessPrivate));
    }

    void newFolderUnderTheFocusedFolder()
    {
        focus(QStringLiteral("10"));
        window->dxBarButtonNewFolderClick();
        QCOMPARE(scalar("select count(*) from Diary where Owner_ID = 10 and Type = 0 and Title = 'New Folder'").toInt(),
                 1);
        QCOMPARE(window->dxTreeDiary->FocusedNode()->Caption, QStringLiteral("New Folder"));
    }

    // State lists the users who have the folder expanded: expanding adds the current user's
    // marker, collapsing removes it. The first Collapse gives a known start, so that the Expand is
    // a real change.
    void expandingAFolderIsRemembered()
    {
        window->dxTreeDiary->Collapse(FindTreeNodeById(QStringLiteral("10")));
        window->dxTreeDiary->Expand(FindTreeNodeById(QStringLiteral("10")));
        QCOMPARE(scalar("select State from Diary where ID = 10").toString(), QStringLiteral("u2;\r\n"));
        window->dxTreeDiary->Collapse(FindTreeNodeById(QStringLiteral("10")));
        // QString() compares equal to both a null and an empty text, so either form of "nobody"
        // passes.
        QCOMPARE(scalar("select State from Diary where ID = 10").toString(), QString());
    }

    // A folder made with New Folder opens when its first entry is saved in
    // it, and when the user expands it again: both are stored, so it comes
    // back expanded when the diary is loaded again.
    void aNewFolderExpandedComesBackExpanded()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        TDiaryTree *tree = window->dxTreeDiary;
        focus(QStringLiteral("20"));
        window->dxBarButtonNewFolderClick();
        // The generator chose the ID, so it is read back; the new folder is the only one inside
        // folder 20.
        const int id = scalar("select max(ID) from Diary where Owner_ID = 20 and Type = 0").toInt();
        QVERIFY(id > 0);
        const QString state = QStringLiteral("select State from Diary where ID = %1").arg(id);
        focus(QString::number(id));
        QVERIFY(!tree->IsExpanded(FindTreeNodeById(QString::number(id))));
        // An empty ID starts a new entry for the given date. focus() has just made the new folder
        // its owner.
        LoadEntry(QString(), QDate(2026, 3, 1));
        window->entryEditor->insertText(QStringLiteral("first words"));
        window->entryEditorChanged();
        QVERIFY(SaveCurrentEntry(QString(), false, true));
        QVERIFY(tree->FocusedNode() && tree->FocusedNode()->IsEntry());
        QVERIFY(tree->IsExpanded(FindTreeNodeById(QString::number(id))));
        QCOMPARE(scalar(state).toString(), QStringLiteral("u2;\r\n"));
        // The nodes are looked up again after the reload instead of reusing earlier pointers.
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("0"));
        TDiaryTreeNode *again = FindTreeNodeById(QString::number(id));
        QVERIFY(again);
        QVERIFY(tree->IsExpanded(again));
        // The tree's own IsExpanded and the view's isExpanded must agree, or the stored state and
        // the picture on screen would differ.
        QVERIFY(tree->isExpanded(tree->Model()->indexOf(again)));

        // Collapsed and expanded by the user's clicks on the node.
        const QModelIndex index = tree->Model()->indexOf(again);
        // These are the view's own slots taking a model index, not the tree's Collapse and Expand
        // taking a node. They must store the state as well.
        tree->collapse(index);
        QCOMPARE(scalar(state).toString(), QString());
        tree->expand(index);
        QCOMPARE(scalar(state).toString(), QStringLiteral("u2;\r\n"));
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("0"));
        QVERIFY(tree->IsExpanded(FindTreeNodeById(QString::number(id))));
    }

    void renamingInTheTreeStoresTheTitle()
    {
        TDiaryTreeNode *node = FindTreeNodeById(QStringLiteral("10"));
        TDiaryTreeModel *model = window->dxTreeDiary->Model();
        focus(QStringLiteral("10"));
        // Setting the edit role is what an in-place editor does when it commits, so this takes the
        // path of a rename in the tree.
        QVERIFY(model->setData(model->indexOf(node), QStringLiteral("renamed"), Qt::EditRole));
        QCOMPARE(scalar("select Title from Diary where ID = 10").toString(), QStringLiteral("renamed"));
        // The panel's caption names the current folder by its new name.
        QCOMPARE(window->NavigationPanel->captionPaintBox->Hint, QStringLiteral("renamed"));
        QCOMPARE(window->NavigationPanel->CaptionText, QStringLiteral("   renamed"));
        // A name with bidirectional controls is shown there isolated and stored as typed.
        const QString bidi = QStringLiteral("Trip\u202Egnp.exe");
        // The shown form drops the override U+202E and wraps the rest in the isolates U+2068 and
        // U+2069, so 12 characters become 13. With the override left in, the name would be
        // displayed as "Tripexe.png".
        const QString shown = QChar(0x2068) + QStringLiteral("Tripgnp.exe") + QChar(0x2069);
        QVERIFY(model->setData(model->indexOf(node), bidi, Qt::EditRole));
        QCOMPARE(scalar("select Title from Diary where ID = 10").toString(), bidi);
        QCOMPARE(node->Caption, bidi);
        QCOMPARE(window->NavigationPanel->captionPaintBox->Hint, shown);
        QCOMPARE(window->NavigationPanel->captionPaintBox->toolTip(), shown);
        QCOMPARE(window->NavigationPanel->CaptionText, QStringLiteral("   ") + shown);
        TDiaryTreeNode *entry = FindTreeNodeById(QStringLiteral("11"));
        // An empty title is valid for an entry: it is stored empty, and the caption falls back to
        // the entry's date.
        model->setData(model->indexOf(entry), QString(), Qt::EditRole);
        QCOMPARE(scalar("select Title from Diary where ID = 11").toString(), QString());
        QCOMPARE(entry->Caption, EntryDateCaption(QDateTime(QDate(2026, 3, 1), QTime())));
    }

    // Every node of the tree shows its picture: the root, the folders, the
    // entries by what they carry, and "Deleted Items"; the folder-picture
    // panel offers a picture in each of its cells.
    void treeNodesShowTheirPictures()
    {
        TDiaryTreeModel *model = window->dxTreeDiary->Model();
        const auto picture = [model](TDiaryTreeNode *node) {
            return model->data(model->indexOf(node), Qt::DecorationRole).value<QIcon>();
        };
        TDiaryTreeNode *root = FindTreeNodeById(QStringLiteral("0"));
        TDiaryTreeNode *folder = FindTreeNodeById(QStringLiteral("10"));
        TDiaryTreeNode *entry = FindTreeNodeById(QStringLiteral("11"));
        TDiaryTreeNode *bin = FindTreeNodeById(QStringLiteral("-1"));
        // Each node is checked for null before picture() uses it to find its index.
        for (TDiaryTreeNode *node : {root, folder, entry, bin}) {
            QVERIFY(node);
            QVERIFY2(!picture(node).isNull(), qPrintable(node->Caption));
        }
        QCOMPARE(entry->ImageIndex, 44); // an entry with an attachment
        // QIcon has no equality operator, so the cache keys stand in for comparing the pictures of
        // an entry and a folder.
        QVERIFY(picture(entry).cacheKey() != picture(FindTreeNodeById(QStringLiteral("20"))).cacheKey());
        for (int index = 0; index < 48; ++index)
            QVERIFY2(!window->TreeImage(index).isNull(), qPrintable(QString::number(index)));
    }

    void recordsMenuShortcuts()
    {
        QCOMPARE(window->Command(QStringLiteral("dxBarButtonNew"))->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_Insert));
        QCOMPARE(window->Command(QStringLiteral("dxBarButtonDeleteFolder"))->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
        QCOMPARE(window->Command(QStringLiteral("dxBarButtonDelete"))->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_Delete));
    }

private:
    // Focuses a node and sets the open entry's state to match. For "11" that is entry "11", not
    // new, owner "10"; for folder "20" it is no entry, new, owner "20".
    void focus(const QString &id)
    {
        TDiaryTreeNode *node = FindTreeNodeById(id);
        QVERIFY(node);
        window->dxTreeDiary->SelectOnly(node);
        window->dxTreeDiaryFocusedNodeChanged();
        // What loading the focused entry gives the open entry's state.
        window->CurrentEntryID = node->IsEntry() ? id : QString();
        window->IsNewEntry = !node->IsEntry();
        // A new entry goes into the focused folder itself, whereas an existing one belongs to its
        // parent node.
        window->CurrentEntryOwnerID = QString::number(node->IsEntry() ? node->Parent()->Data.ID : node->Data.ID);
    }
    QVariant scalar(const QString &sql) { return Scalar(env->dm->connection.diary, sql); }
    QVariant scalar(const char *sql) { return scalar(QLatin1String(sql)); }
    void add(int id, int owner, int type, const QString &title)
    {
        InsertRecord(env->dm->connection.diary, {id, owner, type, title});
    }
    // The users list is held in memory, so it is reloaded after the insert; otherwise the access
    // checks would miss the new user.
    void addUser(int id, const QString &name)
    {
        InsertUser(env->dm->connection.diary, id, name);
        env->dm->LoadUsersList();
    }

    // Declared before the window, so that even without cleanup() the window would be destroyed
    // first.
    std::unique_ptr<DiaryTestEnv> env;
    std::unique_ptr<TMainFrm> window;
};

QTEST_MAIN(TestRecordCommands)
#include "tst_recordcommands.moc"
