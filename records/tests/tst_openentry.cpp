/*
 * Opens, edits and saves diary entries in a test database and checks what reaches the row, the
 * editor and the rest of the view. Most of the tests load an entry, type into the editor, save and
 * read the row back with SQL. Another user is played by statements that change or delete the row
 * behind the view's back, and moving the Modified stamp is what makes such a change noticeable.
 * Answers to message boxes and to the conflict dialog must be prepared before the save that asks.
 * Further tests cover access lists, templates, attachments and the welcome entry, all on an
 * environment that init creates afresh.
 */
#include "RecordsTestEnv.h"

#include "platform/fb/Fb.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/Rtf.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/ProgramDir.h"
#include "records/AccessLists.h"
#include "records/AttachmentLists.h"
#include "database/ui/NetworkRecordForm.h"
#include "records/MarkerList.h"
#include "records/Navigation.h"
#include "records/OpenEntry.h"
#include "records/TreeLoading.h"
#include "records/WelcomeContent.h"
#include "settings/OptionsForm.h"
#include "shell/Localization_functions.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>

using namespace richtext;

namespace {

// A fixed day for new entries, so that the results do not depend on the clock.
const QDate Day(2026, 3, 1);

// Returns an empty array when Qt has no writer for the format; the caller then skips the test.
QByteArray encoded(const char *format)
{
    if (QByteArray(format) == "gif") {
        // Qt reads GIF but does not write it: a 1 x 1 picture.
        static const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00,\x00\x00\x00\x00"
                                  "\x01\x00\x01\x00\x00\x02\x02D\x01\x00;";
        // The picture contains zero bytes, so the length is taken from sizeof, less the closing
        // null; read as a C string it would end at the first zero.
        return QByteArray(gif, sizeof(gif) - 1);
    }
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// Answers the next edit-conflict dialog: "cancel", "new" or "overwrite".
void answerConflict(const QString &how)
{
    // The timer cannot fire before an event loop runs, and the modal dialog runs one. So this is
    // called ahead of the save, and the clicks happen while the save waits for its dialog.
    QTimer::singleShot(0, qApp, [how] {
        // The global is read when the timer fires, not when the answer is prepared, because the
        // dialog need not exist earlier.
        TNetworkRecordFrm &dialog = *NetworkRecordFrm;
        if (how == QLatin1String("cancel")) {
            dialog.cancelButton->click();
            return;
        }
        (how == QLatin1String("overwrite") ? dialog.overwriteRadioButton : dialog.newRecordRadioButton)
            ->setChecked(true);
        // The choice is made before this click, since OK ends the dialog with whatever is checked
        // then.
        dialog.okButton->click();
    });
}

} // namespace

// Qt Test runs the private slots as tests and feeds each from the _data function of the same name;
// the helpers stand in an ordinary private section so that they are not run as tests.
class tst_OpenEntry : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordsTestEnv> m;

    // Fetched anew on each call, because every test has an environment, and so an editor, of its
    // own.
    RichEditor &editor() { return *m->view.entryEditor; }
    // Opens a new entry of the day in the folder and types into it.
    void typeNewEntry(int folder, const QString &text)
    {
        // The folder has to be set before LoadEntry: a new entry belongs to the current folder and
        // takes over its user list.
        m->view.CurrentDiaryID = folder;
        // An empty ID opens a new entry on the given day; an existing one is loaded by its ID and
        // no date.
        LoadEntry(QString(), Day);
        editor().insertText(text);
        // Reports the change to the view, which among other things arms the auto-save timer.
        m->view.entryEditorChanged();
    }
    // Reads the plain text stored beside the formatted document in Diary_Data. A null comes back
    // as an empty string, so tests for null query the column themselves.
    QString storedText(const QString &id)
    {
        return m->scalar(QStringLiteral("Select Diary_Text from Diary where ID = ") + id).toString();
    }

private Q_SLOTS:
    void init()
    {
        m = std::make_unique<RecordsTestEnv>();
        m->add({10, 0, 0, QStringLiteral("Trips")});
        m->reload(QStringLiteral("10"));
    }
    void cleanup() { m.reset(); }

    void insertThenUpdate()
    {
        typeNewEntry(10, QStringLiteral("First words"));
        QVERIFY(EntryHasUnsavedChanges());
        // As used in these tests, the second argument lets the save ask for confirmation and the
        // third allows dialogs at all. SaveEntry, one level below, takes just the latter.
        QVERIFY(SaveCurrentEntry(QString(), false, true));
        // The save puts the ID of the inserted row into the view; from here on the same entry is
        // updated, not inserted again.
        const QString id = m->view.CurrentEntryID;
        QVERIFY(!id.isEmpty());
        QVERIFY(!m->view.IsNewEntry);
        QVERIFY(!EntryHasUnsavedChanges());
        QCOMPARE(storedText(id).trimmed(), QStringLiteral("First words"));
        // No title is stored as null, not as an empty string.
        QVERIFY(m->scalar(QStringLiteral("Select Title from Diary where ID = ") + id).isNull());
        // The tree and the calendar know the new entry.
        QVERIFY(FindTreeNodeById(id));
        QVERIFY(m->view.calendarStorage.Find(id));
        // The stamp just written is not taken for another user's change.
        QVERIFY(!RecordModifiedElsewhere());

        // An update leaves the title; an emptied entry stores nulls.
        m->exec(QStringLiteral("UPDATE Diary SET Title = 'Kept' where ID = ") + id);
        // Loads the row again after the title was set behind the view's back, so that the
        // following save starts from the current row.
        LoadEntry(id, {});
        QCOMPARE(editor().toPlainText().trimmed(), QStringLiteral("First words"));
        editor().selectAll();
        editor().deleteSelection();
        QVERIFY(SaveEntry(QString(), true));
        // Without any content both columns become null, so no empty document stream is left in the
        // row.
        QVERIFY(m->scalar(QStringLiteral("Select Diary_Data from Diary where ID = ") + id).isNull());
        QVERIFY(m->scalar(QStringLiteral("Select Diary_Text from Diary where ID = ") + id).isNull());
        QCOMPARE(m->scalar(QStringLiteral("Select Title from Diary where ID = ") + id).toString(),
                 QStringLiteral("Kept"));
    }

    // A long entry is saved with the event loop running (painting, timers)
    // and stored whole; a save that something run meanwhile asks for stores
    // nothing, and the first one ends as it would have.
    void aLongEntryIsSavedWithTheLoopRunning()
    {
        QString text;
        // The lines contain accented and Japanese characters, so a fault in encoding or in joining
        // pieces of the text would show in the comparison below.
        for (int line = 0; text.size() < 3'000'000; ++line)
            text += QStringLiteral("Line %1 of a long entry, with words: \u00e9t\u00e9, \u65e5\u8a18, and more.\n")
                        .arg(line);
        // Drops the last line break; with it the text would end in an additional empty paragraph.
        text.chop(1);
        typeNewEntry(10, text);
        int ticks = 0;
        bool runningAtTick = false;
        bool nestedSaved = true;
        QTimer timer;
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, [&] {
            // Only the first tick tries a second save; later ones merely count.
            if (++ticks == 1) {
                runningAtTick = EntrySaveRunning();
                // This runs inside the outer save, called by the event loop which that save keeps
                // going.
                nestedSaved = SaveEntry(QString(), false);
            }
        });
        // No event loop runs between here and the save, so a tick can come only from the save
        // itself.
        timer.start();
        QVERIFY(SaveCurrentEntry(QString(), false, true));
        timer.stop();
        QVERIFY(!EntrySaveRunning());
        QVERIFY2(ticks > 0, "the loop did not run during the save");
        QVERIFY(runningAtTick);
        QVERIFY(!nestedSaved);
        QVERIFY(!EntryHasUnsavedChanges());
        const QString id = m->view.CurrentEntryID;
        // One row shows that the nested save did not insert a second entry.
        QCOMPARE(m->scalar(QStringLiteral("Select count(*) from Diary where Type = 1")).toInt(), 1);
        // The database holds CR LF line ends, the editor's text LF alone.
        QCOMPARE(storedText(id).trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("\n")), text);
        // Opening a new entry empties the editor first, so the text compared below must come from
        // the database.
        LoadEntry(QString(), Day);
        LoadEntry(id, {});
        QCOMPARE(editor().toPlainText(), text);
    }

    void ancestorsAdmitTheEntrysUsers_data()
    {
        QTest::addColumn<QStringList>("entryUsers");
        QTest::addColumn<QString>("folderUsersAfter");
        const QString restricted = WriteMarkerList(QLatin1Char('u'), {QStringLiteral("2"), QStringLiteral("3")});
        // User 2 is already admitted by both folders, so saving must not narrow their lists to
        // that user.
        QTest::newRow("one user leaves the folders") << QStringList{QStringLiteral("2")} << restricted;
        // An entry without a list is public, and the folders above have to become public with it.
        QTest::newRow("everyone opens them") << QStringList{} << QString();
        QTest::newRow("several users are added")
            << QStringList{QStringLiteral("2"), QStringLiteral("4")}
            << WriteMarkerList(QLatin1Char('u'), {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    }
    void ancestorsAdmitTheEntrysUsers()
    {
        QFETCH(QStringList, entryUsers);
        QFETCH(QString, folderUsersAfter);
        for (int id : {2, 3, 4})
            m->addUser(id, QStringLiteral("user%1").arg(id));
        const QString restricted = WriteMarkerList(QLatin1Char('u'), {QStringLiteral("2"), QStringLiteral("3")});
        m->add({20, 0, 0, QStringLiteral("Outer"), restricted});
        m->add({21, 20, 0, QStringLiteral("Inner"), restricted});
        m->reload(QStringLiteral("21"));
        typeNewEntry(21, QStringLiteral("Shared"));
        // Set after typeNewEntry, because loading the new entry fills this list from the folder
        // and would overwrite an earlier value.
        m->view.EntryUsers = entryUsers;
        QVERIFY(SaveEntry(QString(), true));
        // Both levels are checked: letting a user into the inner folder alone would leave the
        // outer one closed to them.
        for (const char *folder : {"20", "21"})
            QCOMPARE(
                m->scalar(QStringLiteral("Select Users from Diary where ID = ") + QLatin1String(folder)).toString(),
                folderUsersAfter);
    }

    void picturesAreStoredAsJpegUnlessCompressed_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("stored");
        // The uncompressed bitmap is converted, while formats that are compressed already are kept
        // as they are.
        QTest::newRow("bmp") << QByteArray("bmp") << QByteArray("jpeg");
        QTest::newRow("png") << QByteArray("png") << QByteArray("png");
        QTest::newRow("jpeg") << QByteArray("jpeg") << QByteArray("jpeg");
        QTest::newRow("gif") << QByteArray("gif") << QByteArray("gif");
    }
    void picturesAreStoredAsJpegUnlessCompressed()
    {
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, stored);
        const QByteArray bytes = encoded(format.constData());
        if (bytes.isEmpty())
            QSKIP("no image writer for this format");
        typeNewEntry(10, QStringLiteral("Picture: "));
        editor().insertPicture(Picture::fromData(bytes));
        QVERIFY(SaveEntry(QString(), true));
        // Reads the picture from the stored stream and not from the editor, so the conversion is
        // proved for the database.
        const RichDocument document = NativeStream::load(
            m->scalar(QStringLiteral("Select Diary_Data from Diary where ID = ") + m->view.CurrentEntryID)
                .toByteArray());
        // Stays empty if the document holds no picture, and the comparison then fails.
        QByteArray found;
        document.visitItems([&found](const Item &item) {
            if (item.isPicture())
                found = item.picture.format();
        });
        QCOMPARE(found, stored);
        // The editor shows what was stored, and the entry is not changed.
        QByteArray shown;
        editor().richDocument().visitItems([&shown](const Item &item) {
            if (item.isPicture())
                shown = item.picture.format();
        });
        QCOMPARE(shown, stored);
        // Exchanging the bitmap for the JPEG in the editor must not count as an edit, or the entry
        // would ask to be saved again right after the save.
        QVERIFY(!editor().isModified());
    }

    // On a server, a change by another user since the load is a conflict.
    void conflictWithAnotherUser()
    {
        typeNewEntry(10, QStringLiteral("Mine"));
        QVERIFY(SaveEntry(QString(), true));
        const QString id = m->view.CurrentEntryID;
        // Makes the save look for changes by others before it writes;
        // aSaveNeverOverwritesALaterChange covers the local case without that check.
        m->dm.IsServerConnection = true;
        // Moving Modified by a minute makes it differ from the stamp the view remembers, which is
        // how a change by someone else is recognised.
        m->exec(QStringLiteral("UPDATE Diary SET Diary_Text = 'Theirs', Modified = DATEADD(1 MINUTE TO Modified) "
                               "where ID = ")
                + id);
        editor().insertText(QStringLiteral(" and more"));
        m->view.entryEditorChanged();

        // Auto-save neither asks nor saves; the changes stay to be saved.
        const int shown = vcl::MessageBox::shownCount();
        // With dialogs not allowed the conflict cannot be resolved, so the save gives up and
        // returns false.
        QVERIFY(!SaveCurrentEntry(QString(), false, false));
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        QVERIFY(EntryHasUnsavedChanges());
        QCOMPARE(storedText(id), QStringLiteral("Theirs"));

        // Cancel keeps everything as it is.
        answerConflict(QStringLiteral("cancel"));
        QVERIFY(!SaveCurrentEntry(QString(), false, true));
        QVERIFY(EntryHasUnsavedChanges());
        // The view still points at the same row, so the user can save again and choose
        // differently.
        QCOMPARE(m->view.CurrentEntryID, id);

        // Overwrite replaces the other user's text.
        answerConflict(QStringLiteral("overwrite"));
        QVERIFY(SaveCurrentEntry(QString(), false, true));
        // Overwriting updates the row in place and keeps its ID.
        QCOMPARE(m->view.CurrentEntryID, id);
        QVERIFY(storedText(id).startsWith(QStringLiteral("Mine and more")));

        // A new record leaves the other user's row alone.
        m->exec(QStringLiteral("UPDATE Diary SET Diary_Text = 'Theirs', Modified = DATEADD(1 MINUTE TO Modified) "
                               "where ID = ")
                + id);
        editor().insertText(QStringLiteral("!"));
        m->view.entryEditorChanged();
        answerConflict(QStringLiteral("new"));
        QVERIFY(SaveCurrentEntry(QString(), false, true));
        // The editor now belongs to the new row; later saves go there and no longer touch the
        // other user's.
        QVERIFY(m->view.CurrentEntryID != id);
        QCOMPARE(storedText(id), QStringLiteral("Theirs"));
        QVERIFY(storedText(m->view.CurrentEntryID).startsWith(QStringLiteral("Mine and more")));
        m->dm.IsServerConnection = false;
    }

    // The write itself only updates the row as it was read: a change made by
    // another user after the check (or with no check, on a local diary) is
    // a conflict, never overwritten.
    void aSaveNeverOverwritesALaterChange()
    {
        typeNewEntry(10, QStringLiteral("Mine"));
        QVERIFY(SaveEntry(QString(), true));
        const QString id = m->view.CurrentEntryID;
        // Plays both sides: the row gets a foreign text and a later stamp, and the editor gets a
        // plus sign so that there is something to save.
        auto changeElsewhere = [this, &id] {
            m->exec(QStringLiteral("UPDATE Diary SET Diary_Text = 'Theirs', Modified = DATEADD(1 MINUTE TO Modified) "
                                   "where ID = ")
                    + id);
            editor().insertText(QStringLiteral("+"));
            m->view.entryEditorChanged();
        };
        changeElsewhere();
        // Kept to see that a write which finds the row changed does not leave its transaction
        // open.
        const fb::Transaction &write = m->dm.connection.diaryTransaction;

        // Auto-save neither asks nor writes.
        const int shown = vcl::MessageBox::shownCount();
        // The diary is local here, so nothing was checked beforehand; the update itself finds that
        // the stamp no longer matches.
        QVERIFY(!SaveEntry(QString(), false));
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        QCOMPARE(storedText(id), QStringLiteral("Theirs"));
        QVERIFY(EntryHasUnsavedChanges());
        QVERIFY(!write.isActive());

        // The conflict dialog decides: Cancel writes nothing, Overwrite does.
        answerConflict(QStringLiteral("cancel"));
        QVERIFY(!SaveEntry(QString(), true));
        QCOMPARE(storedText(id), QStringLiteral("Theirs"));
        QVERIFY(EntryHasUnsavedChanges());
        answerConflict(QStringLiteral("overwrite"));
        QVERIFY(SaveEntry(QString(), true));
        QVERIFY(storedText(id).startsWith(QStringLiteral("Mine+")));
        // The overwrite has to remember the stamp it wrote, or the next save would meet its own
        // change as a conflict.
        QVERIFY(!RecordModifiedElsewhere());

        // A new record leaves the other user's row as they left it.
        changeElsewhere();
        // The view still holds the row changed a moment ago, so the conflict concerns the same ID
        // as before.
        answerConflict(QStringLiteral("new"));
        QVERIFY(SaveEntry(QString(), true));
        QVERIFY(m->view.CurrentEntryID != id);
        QCOMPARE(storedText(id), QStringLiteral("Theirs"));

        // A row deleted after the check asks whether to store a new one.
        const QString second = m->view.CurrentEntryID;
        // With the row gone there is nothing to overwrite, so a yes or no question takes the place
        // of the conflict dialog.
        m->exec(QStringLiteral("DELETE FROM Diary where ID = ") + second);
        editor().insertText(QStringLiteral("!"));
        m->view.entryEditorChanged();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(SaveEntry(QString(), true));
        QVERIFY(vcl::MessageBox::lastText().contains(QStringLiteral("deleted by another user")));
        // The text is inserted as a fresh row; the deleted ID is not used again.
        QVERIFY(m->view.CurrentEntryID != second);
        QVERIFY(storedText(m->view.CurrentEntryID).startsWith(QStringLiteral("Mine+")));
    }

    // A write the database refuses is rolled back as a whole: no open
    // transaction, nothing stored, the editor keeps the changes.
    void aRefusedWriteIsRolledBack()
    {
        typeNewEntry(10, QStringLiteral("Kept"));
        QVERIFY(SaveEntry(QString(), true));
        const QString id = m->view.CurrentEntryID;
        // The exception has to exist before the trigger that raises it can be created.
        m->exec(QStringLiteral("CREATE EXCEPTION E_REFUSED 'refused'"));
        // The trigger looks for the word refuse, so the first save went through and the next one,
        // which adds that word, fails inside the database.
        m->exec(QStringLiteral("CREATE TRIGGER T_REFUSED FOR DIARY BEFORE UPDATE AS BEGIN "
                               "IF (NEW.DIARY_TEXT CONTAINING 'refuse') THEN EXCEPTION E_REFUSED; END"));
        editor().insertText(QStringLiteral(" refuse"));
        m->view.entryEditorChanged();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(!SaveEntry(QString(), true));
        // The message names the database's reason, not another user's lock.
        const QString told = vcl::MessageBox::lastText();
        QVERIFY2(told.contains(QStringLiteral("Cannot save entry")), qPrintable(told));
        // The word comes from the exception's own text, so the message must pass on what the
        // database reported.
        QVERIFY2(told.contains(QStringLiteral("refused")) && !told.contains(QStringLiteral("blocked")),
                 qPrintable(told));
        QVERIFY(!m->dm.connection.diaryTransaction.isActive());
        QVERIFY(EntryHasUnsavedChanges());
        QCOMPARE(storedText(id).trimmed(), QStringLiteral("Kept"));
    }

    void entryOrFolderDeletedElsewhere()
    {
        typeNewEntry(10, QStringLiteral("Orphan"));
        QVERIFY(SaveEntry(QString(), true));
        const QString id = m->view.CurrentEntryID;
        QVERIFY(!RecordModifiedElsewhere());
        m->exec(QStringLiteral("DELETE FROM Diary where ID = ") + id);
        // On a local diary a missing row is not reported as modified. The save below discovers the
        // deletion and asks about it separately.
        QVERIFY(!RecordModifiedElsewhere());
        m->dm.IsServerConnection = true;
        editor().insertText(QStringLiteral("!"));
        m->view.entryEditorChanged();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        // After OK the entry is inserted as a new row, and folder 10, which still exists, stays
        // its owner.
        QVERIFY(SaveCurrentEntry(QString(), false, true));
        QVERIFY(vcl::MessageBox::lastText().contains(QStringLiteral("deleted by another user")));
        QCOMPARE(m->scalar(QStringLiteral("Select Owner_ID from Diary where ID = ") + m->view.CurrentEntryID).toInt(),
                 10);

        // The folder gone: OK stores the entry in the root.
        m->exec(QStringLiteral("DELETE FROM Diary where Owner_ID = 10"));
        m->exec(QStringLiteral("DELETE FROM Diary where ID = 10"));
        editor().insertText(QStringLiteral("?"));
        m->view.entryEditorChanged();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(SaveCurrentEntry(QString(), false, true));
        QCOMPARE(m->scalar(QStringLiteral("Select Owner_ID from Diary where ID = ") + m->view.CurrentEntryID).toInt(),
                 0);
        m->dm.IsServerConnection = false;
        QVERIFY(RecordModifiedElsewhere(nullptr) == false);
        LoadEntry(QString(), Day);
        // A new entry has no row to compare with, and the function then answers true, even on a
        // local diary.
        QVERIFY(RecordModifiedElsewhere());
    }

    void saveConfirmation()
    {
        settings::Options().saveConfirmation = true;
        typeNewEntry(10, QStringLiteral("Maybe"));
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Cancel);
        // Cancel returns false, which tells the caller to stay with this entry.
        QVERIFY(!SaveCurrentEntry(QString(), true, true));
        QVERIFY(EntryHasUnsavedChanges());
        // No drops the changes and reloads the entry.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::No);
        // No returns true although nothing was stored: the caller may go on, since no change is
        // left to lose.
        QVERIFY(SaveCurrentEntry(QString(), true, true));
        QVERIFY(!EntryHasUnsavedChanges());
        // The entry had not been stored yet, so loading it again gives an empty one.
        QVERIFY(editor().toPlainText().trimmed().isEmpty());
        QCOMPARE(m->scalar(QStringLiteral("Select COUNT(*) from Diary where Type = 1")).toInt(), 0);
    }

    // The first change arms the timer for the interval; a save stops it and
    // the next change arms it again.
    void autoSaveTiming()
    {
        settings::Options().autoSave = true;
        settings::Options().autoSaveMinutes = 5;
        typeNewEntry(10, QStringLiteral("a"));
        QVERIFY(m->view.AutoSaveTimer.isActive());
        // Five minutes are 5 * 60 * 1000 = 300000 milliseconds.
        QCOMPARE(m->view.AutoSaveTimer.interval(), 300000);
        const int remaining = m->view.AutoSaveTimer.remainingTime();
        // Lets the timer run down a little. If the second change armed it anew, the remaining time
        // would jump back to the full interval and fail the check below.
        QTest::qWait(20);
        editor().insertText(QStringLiteral("b"));
        m->view.entryEditorChanged();
        QVERIFY(m->view.AutoSaveTimer.remainingTime() < remaining);

        // Calls the timer's handler directly instead of waiting five minutes.
        m->view.AutoSaveTimerTimer();
        QVERIFY(!m->view.AutoSaveTimer.isActive());
        QVERIFY(!EntryHasUnsavedChanges());
        QCOMPARE(storedText(m->view.CurrentEntryID).trimmed(), QStringLiteral("ab"));
        editor().insertText(QStringLiteral("c"));
        m->view.entryEditorChanged();
        QVERIFY(m->view.AutoSaveTimer.isActive());

        // Nothing left to save: the tick only stops the timer.
        QVERIFY(SaveEntry(QString(), true));
        // The save just stopped the timer, so it is started by hand to reach the handler with
        // nothing to save.
        m->view.AutoSaveTimer.start();
        m->view.AutoSaveTimerTimer();
        QVERIFY(!m->view.AutoSaveTimer.isActive());

        // Without the right to change data the timer never starts.
        m->dm.rights.CanChangeData = false;
        editor().insertText(QStringLiteral("d"));
        m->view.entryEditorChanged();
        QVERIFY(!m->view.AutoSaveTimer.isActive());
    }

    void newEntryTakesItsFolderUsers()
    {
        for (int id : {2, 3})
            m->addUser(id, QStringLiteral("user%1").arg(id));
        m->add({30, 0, 0, QStringLiteral("Pair"),
                WriteMarkerList(QLatin1Char('u'), {QStringLiteral("2"), QStringLiteral("3")})});
        // User 9 does not exist, so the entry's list names no living account.
        m->add({31,
                30,
                1,
                QString(),
                WriteMarkerList(QLatin1Char('u'), {QStringLiteral("9")}),
                false,
                {},
                {},
                QDateTime(Day, QTime())});
        m->reload(QStringLiteral("30"));
        m->view.CurrentDiaryID = 30;
        LoadEntry(QString(), Day);
        // The new entry starts with the list of folder 30, before anything is typed or saved.
        QCOMPARE(m->view.EntryUsers, (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
        QCOMPARE(m->view.accessComboBox->currentIndex(), int(AccessSelectedUsers));
        // The root has no list to pass on, so an entry there starts as public.
        m->view.CurrentDiaryID = 0;
        LoadEntry(QString(), Day);
        QVERIFY(m->view.EntryUsers.isEmpty());
        QCOMPARE(m->view.accessComboBox->currentIndex(), int(AccessPublic));

        // A list that named only a deleted user stays restricted when saved again.
        LoadEntry(QStringLiteral("31"), {});
        QCOMPARE(m->view.accessComboBox->currentIndex(), int(AccessSelectedUsers));
        editor().insertText(QStringLiteral("x"));
        QVERIFY(SaveEntry(QString(), true));
        // The vanished user is dropped on saving, but the list must not become empty, because
        // empty means public. The marker for nobody is written instead.
        QCOMPARE(m->scalar(QStringLiteral("Select Users from Diary where ID = 31")).toString(), NobodyUserList());
    }

    // A folder restricted to users who are all gone, or to nobody, stays
    // restricted: a new entry in it names nobody, and saving it opens
    // neither the folder nor the folders above it.
    void newEntryKeepsARestrictedFolderClosed_data()
    {
        QTest::addColumn<QString>("folderUsers");
        QTest::newRow("only deleted users") << QStringLiteral("u9;\r\n");
        QTest::newRow("nobody") << NobodyUserList();
    }
    void newEntryKeepsARestrictedFolderClosed()
    {
        QFETCH(QString, folderUsers);
        m->addUser(2, QStringLiteral("anna"));
        // The outer folder admits one real user, so an unwanted change to its list would show.
        const QString outer = WriteMarkerList(QLatin1Char('u'), {QStringLiteral("2")});
        m->add({50, 0, 0, QStringLiteral("Outer"), outer});
        m->add({51, 50, 0, QStringLiteral("Closed"), folderUsers});
        m->reload(QStringLiteral("51"));
        typeNewEntry(51, QStringLiteral("Secret"));
        // The expected value goes through ReadMarkerList because the view holds separate items and
        // the database one string.
        QCOMPARE(m->view.EntryUsers, ReadMarkerList(NobodyUserList()));
        QCOMPARE(m->view.accessComboBox->currentIndex(), int(AccessSelectedUsers));
        QVERIFY(SaveEntry(QString(), true));
        QCOMPARE(m->scalar(QStringLiteral("Select Users from Diary where ID = ") + m->view.CurrentEntryID).toString(),
                 NobodyUserList());
        // The folder keeps its exact text: the u9 of the first data row is not tidied up to the
        // marker for nobody.
        QCOMPARE(m->scalar(QStringLiteral("Select Users from Diary where ID = 51")).toString(), folderUsers);
        QCOMPARE(m->scalar(QStringLiteral("Select Users from Diary where ID = 50")).toString(), outer);
    }

    // A folder made private rewrites the open entry's list below it: the
    // entry takes that list and its stamp, so its next save is no conflict
    // and does not write the old, open list back.
    void theOpenEntryTakesTheListItsFolderGaveIt()
    {
        m->addUser(2, QStringLiteral("anna"));
        m->addUser(3, QStringLiteral("ben"));
        // Makes anna the current user, so that a list naming her alone counts as private further
        // down.
        m->actAsUser(2);
        typeNewEntry(10, QStringLiteral("Shared"));
        QVERIFY(SaveEntry(QString(), true));
        const QString id = m->view.CurrentEntryID;
        const QStringList anna{QStringLiteral("2")};
        // Changes the folder and the records below it, the open entry among them, in the database
        // while the editor still shows that entry.
        QVERIFY(SetRecordsUsers({FindTreeNodeById(QStringLiteral("10"))}, &anna));
        const QString usersSql = QStringLiteral("Select Users from Diary where ID = ") + id;
        QCOMPARE(m->scalar(usersSql).toString(), WriteMarkerList(QLatin1Char('u'), anna));
        QCOMPARE(m->view.EntryUsers, anna);
        QCOMPARE(m->view.accessComboBox->currentIndex(), int(AccessPrivate));
        editor().insertText(QStringLiteral(" more"));
        m->view.entryEditorChanged();
        const int shown = vcl::MessageBox::shownCount();
        // The change made a new stamp, and the view must have taken it over; otherwise the
        // program's own change would look like someone else's.
        QVERIFY(!RecordModifiedElsewhere());
        QVERIFY(SaveEntry(QString(), true));
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        QVERIFY(storedText(id).contains(QStringLiteral("more")));
        // The save writes the list held by the view, so this fails if the view had kept the
        // earlier public one.
        QCOMPARE(m->scalar(usersSql).toString(), WriteMarkerList(QLatin1Char('u'), anna));
    }

    // "Public" means every user: a list as long as the users list that
    // names one of them twice is not.
    void publicNamesEveryUser()
    {
        m->addUser(2, QStringLiteral("anna"));
        // One user exists from the start and anna is the second, so the list below has as many
        // markers as there are users.
        QCOMPARE(m->dm.rights.UsersList.size(), 2);
        const QString twice = QStringLiteral("u2;\r\nu2;\r\n");
        m->add({52, 10, 1, QString(), twice, false, {}, {}, QDateTime(Day, QTime())});
        LoadEntry(QStringLiteral("52"), {});
        QCOMPARE(m->view.accessComboBox->currentIndex(), int(AccessSelectedUsers));
        QString everyone;
        // The second member of each pair is the user's ID, from which the marker is built.
        for (const auto &user : std::as_const(m->dm.rights.UsersList))
            everyone += UserMarker(QString::number(user.second)) + QStringLiteral("\r\n");
        m->exec(QStringLiteral("UPDATE Diary SET Users = '%1' where ID = 52").arg(everyone));
        LoadEntry(QStringLiteral("52"), {});
        // Now each user is named once, and a full list counts as public just as an empty one does.
        QCOMPARE(m->view.accessComboBox->currentIndex(), int(AccessPublic));
    }

    // "Private" means the current user alone, however often the list names
    // that user: the open entry's access box and the record buttons agree.
    void privateNamesTheCurrentUserAlone_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("kind");
        // Users 1, 30 and 31 exist; the current user is 30.
        QTest::newRow("once") << QStringLiteral("u30;\r\n") << int(AccessPrivate);
        QTest::newRow("twice") << QStringLiteral("u30;\r\nu30;\r\n") << int(AccessPrivate);
        // User 9 does not exist and is ignored, which leaves the current user alone.
        QTest::newRow("twice around a deleted user") << QStringLiteral("u30;\r\nu9;\r\nu30;\r\n") << int(AccessPrivate);
        QTest::newRow("twice with another user")
            << QStringLiteral("u30;\r\nu31;\r\nu30;\r\n") << int(AccessSelectedUsers);
        // Two markers for the same user do not make it private, because that user is not the
        // current one.
        QTest::newRow("another user twice") << QStringLiteral("u31;\r\nu31;\r\n") << int(AccessSelectedUsers);
    }
    void privateNamesTheCurrentUserAlone()
    {
        QFETCH(QString, stored);
        QFETCH(int, kind);
        m->addUser(30, QStringLiteral("anna"));
        m->addUser(31, QStringLiteral("ben"));
        m->actAsUser(30);
        m->dm.rights.CanSeeAllUsersData = true; // the row of another user alone is shown too
        m->add({53, 10, 1, QString(), stored, false, {}, {}, QDateTime(Day, QTime())});
        m->reload(QStringLiteral("53"));
        LoadEntry(QStringLiteral("53"), {});
        QCOMPARE(m->view.accessComboBox->currentIndex(), kind);
        // The box is set when the entry is loaded, while this function starts from the ID; both
        // must come to the same kind.
        QCOMPARE(GetRecordUsersForButtons(QStringLiteral("53")), kind);
    }

    void templateOfNewEntries()
    {
        // The folder must exist before the files are opened, as opening a file for writing does
        // not create directories.
        QDir().mkpath(vcl::ProgramPath(QStringLiteral("Templates")));
        RichDocument rtf;
        rtf.addText(QStringLiteral("From RTF"));
        RichDocument native;
        native.addText(QStringLiteral("From native"));
        // Both files bear the same base name but different texts, so the text in the editor tells
        // which of them was used.
        QFile rtfFile(vcl::ProgramPath(QStringLiteral("Templates/Daily.rtf")));
        QVERIFY(rtfFile.open(QIODevice::WriteOnly));
        rtfFile.write(Rtf::write(rtf));
        rtfFile.close();
        QFile nativeFile(vcl::ProgramPath(QStringLiteral("Templates/Daily.rvf")));
        QVERIFY(nativeFile.open(QIODevice::WriteOnly));
        nativeFile.write(NativeStream::save(native));
        nativeFile.close();
        settings::Options().loadTemplate = true;
        // The name is given without an extension; the RTF file is preferred, and the native one is
        // used when it is missing.
        m->env.options->LoadTemplateName = QStringLiteral("Daily");
        LoadEntry(QString(), Day);
        QCOMPARE(editor().toPlainText().trimmed(), QStringLiteral("From RTF"));
        // Text from a template is no edit by the user, so leaving the entry untouched asks for no
        // save.
        QVERIFY(!EntryHasUnsavedChanges());
        QFile::remove(rtfFile.fileName());
        LoadEntry(QString(), Day);
        QCOMPARE(editor().toPlainText().trimmed(), QStringLiteral("From native"));
        // A name that leaves the folder inserts nothing.
        m->env.options->LoadTemplateName = QStringLiteral("../Templates/Daily");
        // The path leads back to Daily.rvf, which still exists, so an empty editor shows that the
        // name was rejected and not that a file was missing.
        LoadEntry(QString(), Day);
        QVERIFY(editor().toPlainText().trimmed().isEmpty());
    }

    void attachmentLists()
    {
        m->add({40, 10, 1, QString(), {}, false, {}, {}, QDateTime(Day, QTime())});
        // Adds a row of 2048 bytes to entry 40. Type 2 is a file, 1 an audio and 0 a video
        // recording.
        auto attach = [this](int id, int type, const QString &name) {
            m->exec(QStringLiteral("INSERT INTO Attachments (ID, Owner_ID, \"TYPE\", Name, Att_Size, Att_Date) "
                                   "VALUES (%1, 40, %2, '%3', 2048, '2026-03-01')")
                        .arg(id)
                        .arg(type)
                        .arg(name));
        };
        attach(1, 2, QStringLiteral("b.txt"));
        attach(2, 2, QStringLiteral("A.pdf"));
        attach(3, 1, QStringLiteral("voice"));
        attach(4, 0, QStringLiteral("clip"));
        LoadEntry(QStringLiteral("40"), {});
        // The flags say there is nothing to list.
        QCOMPARE(m->view.attachmentsListView->count(), 0);
        QCOMPARE(m->view.recordingsListView->count(), 0);
        // The lists are filled only when these flags of the entry are set; until now they kept the
        // rows from being read.
        m->exec(QStringLiteral("UPDATE Diary SET Has_Attachment = TRUE, Has_Multimedia = TRUE where ID = 40"));
        LoadEntry(QStringLiteral("40"), {});
        QCOMPARE(m->view.attachmentsListView->count(), 2);
        // A.pdf comes first although b.txt was inserted before it, so the list is sorted without
        // regard to case.
        QVERIFY(m->view.attachmentsListView->item(0)->text().startsWith(QStringLiteral("A.pdf (")));
        QCOMPARE(m->view.recordingsListView->count(), 2);
        // The test does not assume an order for the recordings; it looks up where the audio one
        // stands and derives the other row as 1 - voiceRow.
        const int voiceRow = m->view.recordingsListView->item(0)->text() == QLatin1String("voice") ? 0 : 1;
        QCOMPARE(m->view.recordingsListView->currentRow(), 0);
        // Loading selects the first row, and its name has to be in the edit field without a click.
        QCOMPARE(m->view.recordingNameEdit->text(), m->view.recordingsListView->item(0)->text());
        // Each recording shows the picture of its kind and its size in a column of its own.
        for (int row = 0; row < 2; ++row) {
            const QListWidgetItem *item = m->view.recordingsListView->item(row);
            const bool voice = row == voiceRow;
            QCOMPARE(item->data(RecordingTypeRole).toInt(), voice ? 1 : 0);
            QCOMPARE(item->icon().name(),
                     voice ? QStringLiteral("audio-x-generic") : QStringLiteral("video-x-generic"));
            QCOMPARE(item->data(RecordingSizeRole).toLongLong(), 2048);
        }
        {
            // The row as the list paints it: the size at the right.
            QListWidget &list = *m->view.recordingsListView;
            // The row is painted by the list's own delegate on a white image, so no visible window
            // is needed.
            QImage row(240, 20, QImage::Format_RGB32);
            row.fill(Qt::white);
            {
                QPainter painter(&row);
                QStyleOptionViewItem option;
                option.rect = row.rect();
                option.palette.setColor(QPalette::Text, Qt::black);
                option.widget = &list;
                // Paints the video row, the one that is not the voice recording.
                list.itemDelegate()->paint(&painter, option, list.model()->index(1 - voiceRow, 0));
            }
            bool written = false;
            // Looks for any pixel that is not white within the width of the size column at the
            // right edge, and stops at the first one found.
            for (int y = 0; y < row.height() && !written; ++y)
                for (int x = row.width() - RecordingSizeColumnWidth; x < row.width() && !written; ++x)
                    written = row.pixelColor(x, y) != QColor(Qt::white);
            QVERIFY2(written, "the size column of the recording is empty");
        }
        // The first file shows its details, and so does a file selected.
        QCOMPARE(m->view.attachmentNameEdit->text(), QStringLiteral("A"));
        QVERIFY(m->view.attachmentDetailsPaintBox->toolTip().startsWith(QStringLiteral("PDF file;  Size: ")));
        // Changing the current row is enough to update the details; no click is simulated.
        m->view.attachmentsListView->setCurrentRow(1);
        QCOMPARE(m->view.attachmentNameEdit->text(), QStringLiteral("b"));
        QVERIFY(m->view.attachmentDetailsPaintBox->toolTip().startsWith(QStringLiteral("TXT file;  Size: ")));
        m->view.recordingsListView->setCurrentRow(voiceRow);
        QCOMPARE(m->view.recordingNameEdit->text(), QStringLiteral("voice"));
        QVERIFY(m->view.recordingDetailsLabel->text().startsWith(QStringLiteral("Audio diary;  Size: ")));
        // A reload of the same entry keeps both selections and shows their
        // details, not those of the first items.
        m->view.recordingsListView->setCurrentRow(1 - voiceRow);
        // Selects the other row first and then this one, so the selection really changes before
        // the reload.
        m->view.recordingsListView->setCurrentRow(voiceRow);
        LoadEntry(QStringLiteral("40"), {});
        // Row 1 must survive the reload; falling back to the first row would show the details of
        // A.pdf.
        QCOMPARE(m->view.attachmentsListView->currentRow(), 1);
        QCOMPARE(m->view.attachmentNameEdit->text(), QStringLiteral("b"));
        QCOMPARE(m->view.recordingsListView->currentRow(), voiceRow);
        QCOMPARE(m->view.recordingNameEdit->text(), QStringLiteral("voice"));
        QVERIFY(m->view.recordingDetailsLabel->text().startsWith(QStringLiteral("Audio diary;  Size: ")));
        // A new entry shows no details.
        LoadEntry(QString(), Day);
        // What the previous entry showed must be cleared, as a new entry has no attachments to
        // select.
        QVERIFY(m->view.attachmentNameEdit->text().isEmpty());
        QVERIFY(m->view.recordingNameEdit->text().isEmpty());
        QVERIFY(m->view.recordingDetailsLabel->text().isEmpty());
    }

    void detailsLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<QString>("typeText");
        QTest::newRow("pdf") << QStringLiteral("Report.final.pdf") << 2 << false << QStringLiteral("PDF file");
        // With no dot in the name the part before the word file is empty, which leaves the leading
        // space.
        QTest::newRow("no extension") << QStringLiteral("README") << 2 << false << QStringLiteral(" file");
        QTest::newRow("video") << QStringLiteral("clip") << 0 << true << QStringLiteral("Video diary");
        // A recording type other than the known ones gives an empty first part, and the size and
        // date still follow.
        QTest::newRow("unknown recording") << QStringLiteral("x") << 5 << true << QString();
    }
    void detailsLine()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(bool, recording);
        QFETCH(QString, typeText);
        const QString line = AttachmentDetailsLine(name, type, recording, 10, Day);
        // The type is the text before the first semicolon.
        QCOMPARE(line.section(QLatin1Char(';'), 0, 0), typeText);
        QVERIFY(line.contains(QStringLiteral(";  Size: ")));
        QVERIFY(line.contains(QStringLiteral(";  Date: ")));
        // Only the last extension is cut off, so the dot inside the name is kept.
        QCOMPARE(AttachmentDisplayName(QStringLiteral("Report.final.pdf")), QStringLiteral("Report.final"));
    }

    void welcomeContent_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("title");
        QTest::newRow("english") << QStringLiteral("English") << true << QStringLiteral("Welcome");
        QTest::newRow("russian") << QStringLiteral("Russian") << true << QStringLiteral("Добро пожаловать");
        QTest::newRow("unreadable file") << QStringLiteral("English") << false << QStringLiteral("Welcome");
    }
    void welcomeContent()
    {
        QFETCH(QString, language);
        QFETCH(bool, readable);
        QFETCH(QString, title);
        RichDocument welcome;
        welcome.addText(QStringLiteral("Hello there"));
        QFile file(vcl::ProgramPath(QStringLiteral("welcome.rvf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // These bytes are no native document, which stands for a file that exists but cannot be
        // read.
        file.write(readable ? NativeStream::save(welcome) : QByteArray("damaged"));
        file.close();
        const QString previous = LanguageName();
        SetLanguageName(language);
        CreateWelcomeContent();
        // The language is global state. It is put back before the first check that follows,
        // because a failing check leaves the function at once and would pass the language on to
        // later tests.
        SetLanguageName(previous);
        const int folder
            = m->scalar(QStringLiteral("Select ID from Diary where Owner_ID = 0 and Type = 0 and Title = '") + title
                        + QLatin1Char('\''))
                  .toInt();
        // A query that finds no folder yields 0, so this also proves that the translated title was
        // stored.
        QVERIFY(folder > 0);
        QCOMPARE(m->view.dxTreeDiary->FocusedNode()->Data.ID, folder);
        // The common end of the queries below; each puts its own column in front.
        const QString entry = QStringLiteral(" from Diary where Owner_ID = ") + QString::number(folder);
        QCOMPARE(m->scalar(QStringLiteral("Select Sort_No") + entry).toInt(), 1);
        QCOMPARE(m->scalar(QStringLiteral("Select Diary_Date") + entry).toDateTime(),
                 QDateTime(QDate::currentDate(), QTime()));
        // A damaged file still produces the entry, but with no text.
        QCOMPARE(m->scalar(QStringLiteral("Select Diary_Text") + entry).toString().trimmed(),
                 readable ? QStringLiteral("Hello there") : QString());
        QVERIFY(!editor().isModified());
        // The welcome text belongs to the stored entry; the editor is left empty and unmodified.
        QVERIFY(editor().toPlainText().isEmpty());
    }

    // The diary refuses the welcome entry: the folder stays, empty, the
    // error is shown and the editor does not hold the welcome text as if it
    // were stored.
    void refusedWelcomeEntry()
    {
        RichDocument welcome;
        welcome.addText(QStringLiteral("Hello there"));
        QFile file(vcl::ProgramPath(QStringLiteral("welcome.rvf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(NativeStream::save(welcome));
        file.close();
        m->exec(QStringLiteral("CREATE EXCEPTION E_NO_ENTRIES 'no entries here'"));
        // The trigger turns away rows of type 1, so the folder is inserted and the entry after it
        // fails.
        m->exec(QStringLiteral("CREATE TRIGGER T_NO_ENTRIES FOR DIARY BEFORE INSERT AS BEGIN "
                               "IF (NEW.TYPE = 1) THEN EXCEPTION E_NO_ENTRIES; END"));
        // The error is shown in a message box, and the test would wait there without a prepared
        // answer.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        CreateWelcomeContent();
        QVERIFY(vcl::MessageBox::lastText().contains(QStringLiteral("no entries here")));
        const int folder
            = m->scalar(QStringLiteral("Select ID from Diary where Owner_ID = 0 and Type = 0 and Title = 'Welcome'"))
                  .toInt();
        QVERIFY(folder > 0);
        // The folder was stored before the refusal and is not taken back with the entry.
        QCOMPARE(
            m->scalar(QStringLiteral("Select COUNT(*) from Diary where Owner_ID = ") + QString::number(folder)).toInt(),
            0);
        QVERIFY(editor().toPlainText().isEmpty());
        QVERIFY(!editor().isModified());
        // If the text stayed behind as a change, the next save would store it as an entry of its
        // own.
        QVERIFY(!EntryHasUnsavedChanges());
        QCOMPARE(m->view.dxTreeDiary->FocusedNode()->Data.ID, folder);
    }
};

QTEST_MAIN(tst_OpenEntry)
#include "tst_openentry.moc"
