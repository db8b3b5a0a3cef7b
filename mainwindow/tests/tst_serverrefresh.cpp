// What one copy of the program shows while another copy, a second client
// connection here, changes the same server diary, and what it keeps when the
// connection to the server goes away.

#include "admin/UsersSelectionForm.h"
#include "database/DatabaseUi.h"
#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "exchange/ImportForm.h"
#include "mainwindow/MainForm.h"
#include "organize/CategoriesForm.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/PlainText.h"
#include "platform/richtext/RichEditor.h"
#include "platform/richtext/Rtf.h"
#include "platform/vcl/MessageBox.h"
#include "records/OpenEntry.h"
#include "records/TreeLoading.h"
#include "tests/support/RecordRows.h"
#include "tests/support/ServerFixture.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

using richtext::ItemPosition;

// Checks how an open main window follows changes that a second connection makes to its server
// diary, and what it rescues when its own connection dies. init() creates the diary, opens it in
// the window and records the names of incoming change events in m_events. A typical test stores an
// entry with storeEntry(), uses up the resulting event with arrived(), changes rows through
// otherCopy(), waits for the next event and then inspects the window. Since the recording handler
// runs after the program's own, the window can be checked as soon as arrived() returns true. Each
// test gets its own diary and its own data folder.
class tst_ServerRefresh : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void ownSaveKeepsDocumentAndCaret();
    void foreignSaveReloadsWithTheCaretInPlace_data();
    void foreignSaveReloadsWithTheCaretInPlace();
    void openEntryGoneOrHidden_data();
    void openEntryGoneOrHidden();
    void treeRebuildsWithoutSavePromptKeepingFocus();
    void lostRightToChangeMakesTheViewReadOnly();
    void openDialogsRefillKeepingTheirChoice();
    void killedConnectionKeepsTheUnsavedText();
    void recoveryFileThatCannotBeWrittenIsNamed();
    void importHoldsTheChangeEventsOff();

private:
    // This copy writes an entry of a day of its own and stores it.
    QString storeEntry(const QString &text);
    // Waits until the change event of that name reached this copy.
    bool arrived(const QString &name);
    QVariant otherCopy(const QString &sql, const QVariantMap &params = {});

    ServerFixture m_server;
    std::unique_ptr<QTemporaryDir> m_dataHome;
    std::unique_ptr<DiaryTestEnv> m_env;
    std::unique_ptr<TMainFrm> m_window;
    std::unique_ptr<fb::Connection> m_other;
    // Names of events received but not yet waited for, in order of arrival. arrived() takes them
    // out again.
    QStringList m_events;
};

void tst_ServerRefresh::init()
{
    const auto server = ServerFixture::load();
    if (!server)
        QFAIL("no test server: run the test through ctest (fixture fbserver)");
    m_server = *server;
    m_dataHome = std::make_unique<QTemporaryDir>();
    // Recovery files go below the data folder, so this keeps them in the temporary directory.
    // Setting it for each test also undoes the blocked path that
    // recoveryFileThatCannotBeWrittenIsNamed() leaves in the environment.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome->path()));
    m_env = std::make_unique<DiaryTestEnv>();
    TDatabasesDM &dm = *m_env->dm;
    dm.connection.administratorPassword = m_server.password;
    const QString path = m_env->path(QStringLiteral("shared.qlrn"));
    QVERIFY(dm.CreateDatabase(QStringLiteral("TCPIP"), QStringLiteral("%1/%2").arg(m_server.host).arg(m_server.port),
                              path, false));
    auto *db = new TDatabaseObject;
    db->Protocol = QStringLiteral("TCPIP");
    db->Server = m_server.host;
    db->Port = QString::number(m_server.port);
    db->Database = path;
    db->User_Name = QStringLiteral("SYSDBA");
    db->Password = m_server.password;
    db->RememberPassword = true;
    dm.DatabaseList.append(db);
    m_window = std::make_unique<TMainFrm>();
    m_window->FormCreate(path);
    dm.OpenDatabase(db, true, false, false);
    QVERIFY(dm.connection.diary.isConnected());
    QVERIFY(dm.IsServerConnection);
    m_window->show();
    m_other = std::make_unique<fb::Connection>();
    m_other->open(dm.connection.ParamsFor(*db));
    // Connected after the data module's own handler, so an event seen here
    // has been handled.
    m_events.clear();
    // The handler hangs on this one alerter object. A test in which dm.events is replaced has to
    // connect again, as importHoldsTheChangeEventsOff() does.
    connect(dm.events.get(), &fb::EventAlerter::alert, this, [this](const QString &name) { m_events.append(name); });
}

void tst_ServerRefresh::cleanup()
{
    // The window is released before m_env, whose data module it works with, and the data folder
    // goes last.
    m_other.reset();
    m_window.reset();
    m_env.reset();
    m_dataHome.reset();
}

QString tst_ServerRefresh::storeEntry(const QString &text)
{
    // Types into a day other than today and saves, then returns the ID the window now holds. Tests
    // that need the entry check that this is not empty. The save also posts DIARY_TREE, which
    // callers use up before they wait for a change of the other copy.
    m_window->navigatorCalendar->setSelectedDate(QDate::currentDate().addDays(-2));
    m_window->entryEditor->insertText(text);
    m_window->dxBarButtonSave->trigger();
    return m_window->CurrentEntryID;
}

bool tst_ServerRefresh::arrived(const QString &name)
{
    QElapsedTimer waited;
    waited.start();
    // A name already in the list ends the wait at once, so an event left over from an earlier step
    // would pass for the new one. That is why the tests wait after their own saves too.
    while (!m_events.contains(name) && waited.elapsed() < 10000)
        QTest::qWait(10);
    // Takes out every occurrence: with DIARY_TREE, DIARY_RECORD, DIARY_TREE in the list, waiting
    // for DIARY_TREE leaves only DIARY_RECORD. After a timeout nothing is removed and the result
    // is false.
    return m_events.removeAll(name) > 0;
}

QVariant tst_ServerRefresh::otherCopy(const QString &sql, const QVariantMap &params)
{
    fb::Transaction t(*m_other, fb::TransactionKind::Snapshot);
    t.start();
    fb::Statement statement(t, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        statement.setParam(it.key(), it.value());
    QVariant value;
    // The test is case sensitive: only SQL that begins with exactly "Select" returns a value.
    // Other statements are executed and give an invalid QVariant, so an INSERT ... RETURNING would
    // not hand back its ID here.
    if (sql.startsWith(QLatin1String("Select"))) {
        statement.open();
        value = statement.next() ? statement.value(0) : QVariant();
    } else {
        statement.execute();
    }
    // The change events of a statement go out with its commit, so a caller can start waiting as
    // soon as this function returns.
    t.commit();
    return value;
}

void tst_ServerRefresh::ownSaveKeepsDocumentAndCaret()
{
    richtext::RichEditor &editor = *m_window->entryEditor;
    const QString id = storeEntry(QStringLiteral("Morning notes"));
    QVERIFY(!id.isEmpty());
    QVERIFY(arrived(QStringLiteral("DIARY_TREE")));
    editor.insertText(QStringLiteral(" and more"));
    m_window->dxBarButtonSave->trigger();
    QVERIFY(!EntryHasUnsavedChanges());
    // A selection would not survive a reload, which only places the caret.
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(2);
    // Positions 2 to 9 select "rning n" of "Morning notes and more".
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    const auto selection = editor.selectionBounds();

    // The program's own save comes back to it as an event as well. An unchanged selection shows
    // that the event did not reload the entry.
    QVERIFY(arrived(QStringLiteral("DIARY_RECORD")));
    QCOMPARE(editor.selectionBounds(), selection);
    QCOMPARE(editor.toPlainText(), QStringLiteral("Morning notes and more"));
    QCOMPARE(m_window->CurrentEntryID, id);
}

void tst_ServerRefresh::foreignSaveReloadsWithTheCaretInPlace_data()
{
    QTest::addColumn<bool>("inCell");
    QTest::addColumn<bool>("theirsDropsTheTable");
    QTest::newRow("main text") << false << false;
    QTest::newRow("table cell") << true << false;
    // The table can only be dropped in a row that has the caret in a cell, because the final check
    // reads the table's place from the caret's cell path.
    QTest::newRow("table cell, table gone") << true << true;
}

void tst_ServerRefresh::foreignSaveReloadsWithTheCaretInPlace()
{
    QFETCH(bool, inCell);
    QFETCH(bool, theirsDropsTheTable);
    richtext::RichEditor &editor = *m_window->entryEditor;
    m_window->navigatorCalendar->setSelectedDate(QDate::currentDate().addDays(-2));
    editor.insertText(QStringLiteral("First line"));
    if (inCell) {
        editor.insertTable(richtext::Table(2, 2));
        QTextCursor inTable = editor.textCursor();
        // Walks from the start of the document to the first position inside a table, unless the
        // cursor is in one already. If there is none, the isInTable() check below fails.
        for (int at = 0; at < editor.document()->characterCount() && !inTable.currentTable(); ++at)
            inTable.setPosition(at);
        editor.setTextCursor(inTable);
        QVERIFY(editor.isInTable());
        editor.insertText(QStringLiteral("cell words"));
    }
    QTextCursor cursor = editor.textCursor();
    // Both texts are ten characters long, so the caret ends up at offset 7. A reload that put it
    // at the start or the end of the text would be noticed.
    cursor.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, 3);
    editor.setTextCursor(cursor);
    const ItemPosition caret = editor.caret();
    // The cell path is empty in the main text and filled inside a table, so this confirms that the
    // caret is where the data row wants it.
    QCOMPARE(caret.cells.isEmpty(), !inCell);
    m_window->dxBarButtonSave->trigger();
    const QString id = m_window->CurrentEntryID;
    QVERIFY(!id.isEmpty());
    QVERIFY(arrived(QStringLiteral("DIARY_TREE")));

    // The other copy changes the first line, and maybe drops the table.
    richtext::RichEditor theirs;
    if (theirsDropsTheTable) {
        // Paragraphs where the table stood: the caret goes to the table's place.
        theirs.insertText(QStringLiteral("Theirs, without a table"));
        // Makes four paragraphs in all, so the document still has items after the first one for
        // the caret to land on.
        for (const char *line : {"second", "third", "fourth"}) {
            theirs.textCursor().insertBlock();
            theirs.insertText(QLatin1String(line));
        }
    } else {
        theirs.setRichDocument(editor.richDocument());
        // "Theirs line" is one character longer than "First line", so offset 7 still exists in it
        // and the caret can be expected at exactly the same position.
        theirs.setItemText(ItemPosition{{}, 0, 0}, QStringLiteral("Theirs line"));
    }
    // The document travels as a bound parameter in the native format. Modified is moved on by a
    // second so that the row is newer than the version this copy saved.
    otherCopy(QStringLiteral("UPDATE Diary SET Diary_Data = :Data, Modified = DATEADD(1 SECOND TO Modified) "
                             "where ID = ")
                  + id,
              {{QStringLiteral("Data"), richtext::NativeStream::save(theirs.richDocument())}});
    QVERIFY(arrived(QStringLiteral("DIARY_RECORD")));

    QVERIFY(editor.toPlainText().contains(QStringLiteral("Theirs")));
    QVERIFY(!EntryHasUnsavedChanges());
    if (theirsDropsTheTable) {
        QVERIFY(editor.caret().cells.isEmpty());
        // The cell no longer exists, so the caret belongs in the main text at the item index the
        // table had. The check that this index is above 0 rules out passing with a caret that
        // merely fell back to the start.
        QCOMPARE(editor.caret().item, caret.cells.first().tableItem);
        QVERIFY(caret.cells.first().tableItem > 0);
    } else
        QCOMPARE(editor.caret(), caret);
}

void tst_ServerRefresh::openEntryGoneOrHidden_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("unsaved");
    QTest::newRow("deleted") << true << false;
    QTest::newRow("deleted, unsaved changes") << true << true;
    QTest::newRow("hidden") << false << false;
    QTest::newRow("hidden, unsaved changes") << false << true;
}

void tst_ServerRefresh::openEntryGoneOrHidden()
{
    QFETCH(bool, deleted);
    QFETCH(bool, unsaved);
    // A bystander entry. Changing it at the end of the test raises DIARY_RECORD without touching
    // the entry that is open.
    InsertRecord(*m_other, {.id = 900, .owner = 0, .type = 1, .title = QStringLiteral("Elsewhere")});
    const QString id = storeEntry(QStringLiteral("Kept text"));
    QVERIFY(!id.isEmpty());
    QVERIFY(arrived(QStringLiteral("DIARY_TREE")));
    if (unsaved)
        m_window->entryEditor->insertText(QStringLiteral(" typing"));

    if (deleted) {
        otherCopy(QStringLiteral("DELETE FROM Diary where ID = ") + id);
    } else {
        // This login no longer sees every user's data, and the entry is
        // given to another user only.
        otherCopy(QStringLiteral("UPDATE Users SET Access_Level = 0 where Name = 'SYSDBA'"));
        // Waits until the lowered access level has been taken in, before the entry is given away.
        QVERIFY(arrived(QStringLiteral("DIARY_USERS")));
        InsertUser(*m_other, 7, QStringLiteral("Bob"));
        QVERIFY(arrived(QStringLiteral("DIARY_USERS")));
        // The list names user 7, the Bob inserted above, and not the login this copy uses.
        otherCopy(QStringLiteral("UPDATE Diary SET Users = :Users where ID = ") + id,
                  {{QStringLiteral("Users"), QStringLiteral("u7;\r\n")}});
    }
    QVERIFY(arrived(QStringLiteral("DIARY_TREE")));
    // The events do not say which entry changed: a change of any entry makes
    // this copy check the open one.
    otherCopy(QStringLiteral("UPDATE Diary SET Modified = DATEADD(1 SECOND TO Modified) where ID = 900"));
    QVERIFY(arrived(QStringLiteral("DIARY_RECORD")));

    const QString text = m_window->entryEditor->toPlainText();
    if (unsaved) {
        // Unsaved typing wins: the entry stays open under its ID although its row is gone or no
        // longer visible. Without unsaved changes the window drops the entry and goes back to an
        // empty one on the selected day, as the other branch checks.
        QCOMPARE(m_window->CurrentEntryID, id);
        QVERIFY(text.contains(QStringLiteral("Kept text typing")));
        QVERIFY(EntryHasUnsavedChanges());
    } else {
        QVERIFY(m_window->CurrentEntryID.isEmpty());
        QVERIFY(!text.contains(QStringLiteral("Kept text")));
        QCOMPARE(m_window->EntryDate.date(), m_window->navigatorCalendar->selectedDate());
    }
}

void tst_ServerRefresh::treeRebuildsWithoutSavePromptKeepingFocus()
{
    const QString id = storeEntry(QStringLiteral("Draft"));
    QVERIFY(arrived(QStringLiteral("DIARY_TREE")));
    QVERIFY(m_window->dxTreeDiary->FocusedNode());
    QCOMPARE(QString::number(m_window->dxTreeDiary->FocusedNode()->Data.ID), id);
    m_window->entryEditor->insertText(QStringLiteral(" not yet saved"));
    QVERIFY(EntryHasUnsavedChanges());

    bool prompted = false;
    QTimer watch;
    // The timer also fires inside the event loop of a modal dialog. A save prompt would therefore
    // be recorded and closed, instead of blocking the test while arrived() waits.
    connect(&watch, &QTimer::timeout, this, [&prompted] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            prompted = true;
            modal->close();
        }
    });
    watch.start(5);
    InsertRecord(*m_other, {.id = 901, .owner = 0, .type = 0, .title = QStringLiteral("Their folder")});
    QVERIFY(arrived(QStringLiteral("DIARY_TREE")));
    watch.stop();

    QVERIFY(!prompted);
    QVERIFY(FindTreeNodeById(QStringLiteral("901")));
    QVERIFY(m_window->dxTreeDiary->FocusedNode());
    // Focus is compared by record ID and not by node pointer, since a rebuild may create new node
    // objects.
    QCOMPARE(QString::number(m_window->dxTreeDiary->FocusedNode()->Data.ID), id);
    QVERIFY(m_window->entryEditor->toPlainText().contains(QStringLiteral("Draft not yet saved")));
    QVERIFY(EntryHasUnsavedChanges());
}

void tst_ServerRefresh::lostRightToChangeMakesTheViewReadOnly()
{
    QVERIFY(!m_window->entryEditor->isReadOnly());
    QVERIFY(!m_window->dxTreeDiary->IsReadOnly());
    // Takes the right away from this copy's own login. Nothing is done in the window afterwards,
    // so the change can only come from handling the event.
    otherCopy(QStringLiteral("UPDATE Users SET Change_Data = FALSE where Name = 'SYSDBA'"));
    QVERIFY(arrived(QStringLiteral("DIARY_USERS")));
    QVERIFY(m_window->entryEditor->isReadOnly());
    QVERIFY(m_window->dxTreeDiary->IsReadOnly());
    // Read as a dynamic property: if the list did not have it, the invalid QVariant would convert
    // to false and the check would fail.
    QVERIFY(m_window->recordingsListView->property("readOnly").toBool());
}

void tst_ServerRefresh::openDialogsRefillKeepingTheirChoice()
{
    // A single statement for all three rows, so they arrive in one commit and one wait covers
    // them.
    otherCopy(QStringLiteral("INSERT INTO Categories (ID, Name, Color, R_No) SELECT 71, 'Work', 255, 71 FROM "
                             "RDB$DATABASE UNION ALL SELECT 72, 'Home', 65280, 72 FROM RDB$DATABASE UNION ALL "
                             "SELECT 73, 'Health', 16711680, 73 FROM RDB$DATABASE"));
    QVERIFY(arrived(QStringLiteral("DIARY_CATEGORIES")));
    auto categories = std::make_unique<TCategoriesFrm>(m_window.get());
    // Set before show(), as the choice the dialog starts with. The tick on the first row further
    // down stands for a choice made by hand, and the refill has to keep both.
    categories->CheckedCategoryIDs = {QStringLiteral("72")};
    categories->show();
    QListWidget &list = *categories->categoriesListView;
    const int before = list.count();
    // A new diary may bring categories of its own, so the test relies on at least three rows and
    // compares later counts with this one.
    QVERIFY(before >= 3);
    list.setCurrentRow(2);
    const int focusedId = TCategoriesFrm::ItemID(list.currentItem());
    list.item(0)->setCheckState(Qt::Checked);
    otherCopy(QStringLiteral("INSERT INTO Categories (ID, Name, Color, R_No) VALUES (77, 'Travel', 255, 77)"));
    QVERIFY(arrived(QStringLiteral("DIARY_CATEGORIES")));
    QCOMPARE(list.count(), before + 1);
    QVERIFY(!list.findItems(QStringLiteral("Travel"), Qt::MatchExactly).isEmpty());
    QCOMPARE(TCategoriesFrm::ItemID(list.currentItem()), focusedId);
    QStringList checked;
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->checkState() == Qt::Checked)
            checked.append(QString::number(TCategoriesFrm::ItemID(list.item(row))));
    // The preset 72 and the first row ticked by hand. This needs the first row to be a category
    // other than 72, and the same category to be first after the refill.
    QCOMPARE(checked.size(), 2);
    QVERIFY(checked.contains(QStringLiteral("72")));
    QVERIFY(checked.contains(QString::number(TCategoriesFrm::ItemID(list.item(0)))));
    categories->reject();
    categories.reset();

    // An access list open to everyone lists every other user as selected.
    auto users = std::make_unique<TUsersSelectionFrm>(m_window.get());
    users->show();
    // Empty because the login itself is not listed and the diary has no other user yet. Carol is
    // then the only name to appear.
    QCOMPARE(users->selectedListBox->count(), 0);
    InsertUser(*m_other, 8, QStringLiteral("Carol"));
    QVERIFY(arrived(QStringLiteral("DIARY_USERS")));
    QCOMPARE(users->selectedListBox->count(), 1);
    QCOMPARE(users->selectedListBox->item(0)->text(), QStringLiteral("Carol"));
    users->reject();
}

void tst_ServerRefresh::killedConnectionKeepsTheUnsavedText()
{
    const QString id = storeEntry(QStringLiteral("Stored text"));
    QVERIFY(!id.isEmpty());
    QVERIFY(arrived(QStringLiteral("DIARY_TREE")));
    m_window->entryEditor->insertText(QStringLiteral(" and the unsaved words"));
    QVERIFY(EntryHasUnsavedChanges());
    bool ended = false;
    // Replaces the real end of the program with a flag, so that the test process survives and can
    // look at what was kept.
    DatabaseUi().EndProgram = [&ended] { ended = true; };
    // Answers the warning in advance, as nobody is there to close it.
    vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
    const int shown = vcl::MessageBox::shownCount();

    // The user only reads: nothing but the program's own checks reaches the server.
    otherCopy(QStringLiteral("DELETE FROM MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
    // The window is left alone here, so the loss has to be discovered by the program's periodic
    // check. That may take a while, hence the long timeout.
    QTRY_VERIFY_WITH_TIMEOUT(ended, 15000);
    // Gives a second warning time to appear. The count below allows exactly one.
    QTest::qWait(200);
    vcl::MessageBox::clearNextAnswer();
    QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);

    const QString text = vcl::MessageBox::lastText();
    QVERIFY2(text.contains(QStringLiteral("terminated by database administrator. \n\rPlease restart Quillora.")),
             qPrintable(text));
    // Picks the file paths out of the warning: a slash, then characters up to the extension with
    // no blank among them. A data folder with a space in its path would not match in full.
    const QRegularExpressionMatch native = QRegularExpression(QStringLiteral("(/\\S+\\.rvf)")).match(text);
    const QRegularExpressionMatch rtf = QRegularExpression(QStringLiteral("(/\\S+\\.rtf)")).match(text);
    QVERIFY2(native.hasMatch() && rtf.hasMatch(), qPrintable(text));
    QVERIFY(native.captured(1).startsWith(m_dataHome->path()));
    QFile nativeFile(native.captured(1));
    QVERIFY(nativeFile.open(QIODevice::ReadOnly));
    // Diary text is private, so neither the group nor others may read the copy. The mask leaves
    // only those two bits, and both must be off.
    QCOMPARE(nativeFile.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    const QString kept = richtext::PlainText::text(richtext::NativeStream::load(nativeFile.readAll()));
    QVERIFY2(kept.contains(QStringLiteral("Stored text and the unsaved words")), qPrintable(kept));
    QFile rtfFile(rtf.captured(1));
    QVERIFY(rtfFile.open(QIODevice::ReadOnly));
    QVERIFY(richtext::PlainText::text(richtext::Rtf::read(rtfFile.readAll()))
                .contains(QStringLiteral("Stored text and the unsaved words")));

    // The diary holds what was stored before, nothing more.
    const QByteArray stored = otherCopy(QStringLiteral("Select Diary_Data from Diary where ID = ") + id).toByteArray();
    const QString storedText = richtext::PlainText::text(richtext::NativeStream::load(stored));
    QVERIFY(storedText.contains(QStringLiteral("Stored text")));
    QVERIFY(!storedText.contains(QStringLiteral("unsaved")));
}

void tst_ServerRefresh::recoveryFileThatCannotBeWrittenIsNamed()
{
    // Nothing unsaved: nothing to keep, and the warning stays as it is.
    QVERIFY(!EntryHasUnsavedChanges());
    // The function returns the text to add to the warning, so an empty string means there is
    // nothing to tell.
    QVERIFY(m_window->WriteRecoveryFile().isEmpty());

    // The data folder is a file, so no recovery folder can be made in it.
    QFile blocker(m_dataHome->filePath(QStringLiteral("blocked")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A directory cannot be created below a regular file, so the write fails whatever rights the
    // test runs with. The failure must come back as a line that names the path, not as an
    // exception.
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker.fileName()));
    m_window->entryEditor->insertText(QStringLiteral("Typed"));
    const QString line = m_window->WriteRecoveryFile();
    QVERIFY2(line.contains(QStringLiteral("could not be written to ") + blocker.fileName()), qPrintable(line));
}

QTEST_MAIN(tst_ServerRefresh)
// While the Import dialog is open the diary's change events are not
// followed (another copy's new folder stays out of the tree); once it
// closes they are again.
void tst_ServerRefresh::importHoldsTheChangeEventsOff()
{
    TDatabasesDM &dm = *m_env->dm;
    // Taken before the import starts, for the connection that the timer opens while the dialog is
    // up.
    const auto params = dm.connection.ParamsFor(*dm.DatabaseList.constFirst());
    // The import wants the diary to itself.
    m_other.reset();
    bool listening = true;
    bool followedMeanwhile = false;
    bool opened = false;
    QTimer watch;
    // trigger() further down returns only after the dialog has closed, so the work during the
    // import is done from this timer, inside the dialog's event loop.
    connect(&watch, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<TImportFrm *>(QApplication::activeModalWidget());
        if (!dialog || opened)
            return;
        // Set before anything else, because the qWait() below runs the event loop and lets the
        // timer fire again while this call is still busy.
        opened = true;
        listening = dm.events != nullptr;
        m_other = std::make_unique<fb::Connection>();
        m_other->open(params);
        InsertRecord(*m_other, {.id = 902, .owner = 0, .type = 0, .title = QStringLiteral("While importing")});
        // Nothing is expected to happen, so there is nothing to poll for. The pause gives an event
        // that was wrongly followed the time to reach the tree.
        QTest::qWait(500);
        followedMeanwhile = FindTreeNodeById(QStringLiteral("902")) != nullptr;
        dialog->reject();
    });
    watch.start(10);
    // The shared-diary warning is answered OK.
    vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
    m_window->Command(QStringLiteral("dxBarButtonImport"))->trigger();
    watch.stop();
    vcl::MessageBox::clearNextAnswer();
    // Checked first: if the dialog never came up, followedMeanwhile would still hold its initial
    // false and prove nothing.
    QVERIFY(opened);
    QVERIFY(!listening);
    QVERIFY(!followedMeanwhile);

    QVERIFY(dm.events);
    m_events.clear();
    // dm.events was null during the import, so the recorder is connected to the alerter that is
    // there now and does not rely on the connection made in init().
    connect(dm.events.get(), &fb::EventAlerter::alert, this, [this](const QString &name) { m_events.append(name); });
    // The first count after the events start again is their baseline: a
    // change that the engine posts before that count reaches this copy is
    // counted into it. Changes go on until one is told.
    bool told = false;
    // Up to five inserts, IDs 903 to 907, with three seconds of waiting for each. arrived() would
    // spend ten seconds on an insert that was swallowed by the baseline.
    for (int id = 903; id < 908 && !told; ++id) {
        InsertRecord(*m_other, {.id = id, .owner = 0, .type = 0, .title = QStringLiteral("After importing")});
        QElapsedTimer waited;
        waited.start();
        while (!m_events.contains(QStringLiteral("DIARY_TREE")) && waited.elapsed() < 3000)
            QTest::qWait(10);
        told = m_events.removeAll(QStringLiteral("DIARY_TREE")) > 0;
    }
    QVERIFY(told);
    // 903 must be in the tree even if only a later insert was told, and 902, added while events
    // were off, must have been caught up with too.
    QVERIFY(FindTreeNodeById(QStringLiteral("903")));
    QVERIFY(FindTreeNodeById(QStringLiteral("902")));
}

#include "tst_serverrefresh.moc"
