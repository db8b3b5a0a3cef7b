/*
 * Seeds a diary with one folder and one entry inside it, in two separate transactions: the folder
 * is committed first, and its generated ID then becomes the owner of the entry. Between the two,
 * the document passes through the window's entry editor, and both the stored stream and the plain
 * text are taken from the one document read back from it. A failure of the folder returns silently
 * before the editor is touched. Once the folder is stored, both outcomes of the entry empty the
 * editor and rebuild the tree on that folder.
 */
#include "records/WelcomeContent.h"

#include "database/Databases.h"
#include "editor/DocumentDefaults.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/Error.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/PlainText.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/ProgramDir.h"
#include "records/DiaryView.h"
#include "records/MarkerList.h"
#include "records/TreeLoading.h"
#include "shell/Localization_functions.h"

#include <QFile>

using namespace richtext;

namespace {

// The welcome document, or an empty one when the file cannot be read.
RichDocument welcomeDocument()
{
    // The path is built from the program's folder, not the working directory, so it does not
    // matter where the program was started from.
    QFile file(vcl::ProgramPath(QStringLiteral("welcome.rvf")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    try {
        return NativeStream::load(file.readAll());
    } catch (const vcl::Exception &) {
        // A damaged file ends like a missing one: the caller goes on and stores an entry with an
        // empty document.
        return {};
    }
}

// Drops what the conversion left in the editor. The document is replaced first, because only then
// do its styles count as unused, and the modified flag is cleared last, so that the emptied editor
// does not pass for an unsaved edit.
void clearEditor(RichEditor &editor)
{
    editor.setRichDocument(RichDocument());
    editor.deleteUnusedStyles();
    editor.setModified(false);
}

} // namespace

void CreateWelcomeContent()
{
    // The rights and the connection come from the data module and the editor from the view, so
    // without either of them nothing is written.
    if (!DatabasesDM || !DiaryView)
        return;
    // Taken once for both rows, so the folder and the entry carry equal Created and Modified
    // stamps even when the date changes between the two transactions.
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 user = DatabasesDM->rights.CurrentUserID.toLongLong();
    fb::Transaction &transaction = DatabasesDM->connection.diaryTransaction;
    qint64 folderId = 0;
    try {
        transaction.start();
        fb::Statement folder(
            transaction,
            QStringLiteral("INSERT into Diary (ID, Owner_ID, Created, Modified, Created_By, Modified_By, "
                           "Sort_No, Type, FImage_Index, Title) VALUES (NEXT VALUE FOR G_DIARY_ID, "
                           ":Owner_ID, :Created, :Modified, :Created_By, :Modified_By, :Sort_No, :Type, "
                           ":FImage_Index, :Title) RETURNING ID"));
        folder.setParam(QStringLiteral("Owner_ID"), RootFolderId);
        folder.setParam(QStringLiteral("Created"), now);
        folder.setParam(QStringLiteral("Modified"), now);
        folder.setParam(QStringLiteral("Created_By"), user);
        folder.setParam(QStringLiteral("Modified_By"), user);
        folder.setParam(QStringLiteral("Sort_No"), 1);
        folder.setParam(QStringLiteral("Type"), int(RecordType::Folder));
        folder.setParam(QStringLiteral("FImage_Index"), 1);
        folder.setParam(QStringLiteral("Title"),
                        LanguageName() == QLatin1String("Russian") ? QStringLiteral("Добро пожаловать")
                                                                   : QStringLiteral("Welcome"));
        folder.execute();
        // RETURNING hands back the ID the sequence gave out. It is kept outside the try block
        // because the entry's insert and both tree loads need it after this transaction has ended.
        folderId = folder.value(0).toLongLong();
        transaction.commit();
    } catch (const fb::Error &) {
        // start() can itself be what failed, so a rollback is made only when a transaction is
        // running.
        if (transaction.isActive())
            transaction.rollback();
        return;
    }

    // The editor turns the file into the stored stream and its plain text.
    RichEditor &editor = *DiaryView->entryEditor;
    editor.setRichDocument(welcomeDocument());
    editor.deleteUnusedStyles();
    // Read back after the unused styles are gone, so Diary_Data and Diary_Text below describe the
    // same content.
    const RichDocument document = editor.richDocument();
    try {
        transaction.start();
        fb::Statement entry(
            transaction,
            QStringLiteral("INSERT into Diary (ID, Owner_ID, Users, Created, Modified, Created_By, "
                           "Modified_By, Sort_No, Type, Has_Attachment, Has_Multimedia, Diary_Data, "
                           "Diary_Text, Diary_Date, Category) VALUES (NEXT VALUE FOR G_DIARY_ID, "
                           ":Owner_ID, :Users, :Created, :Modified, :Created_By, :Modified_By, :Sort_No, "
                           ":Type, :Has_Attachment, :Has_Multimedia, :Diary_Data, :Diary_Text, "
                           ":Diary_Date, :Category) RETURNING ID"));
        entry.setParam(QStringLiteral("Owner_ID"), folderId);
        // An empty user list puts no restriction on the entry.
        entry.setParam(QStringLiteral("Users"), QString());
        entry.setParam(QStringLiteral("Category"), QString());
        entry.setParam(QStringLiteral("Created"), now);
        entry.setParam(QStringLiteral("Modified"), now);
        entry.setParam(QStringLiteral("Created_By"), user);
        entry.setParam(QStringLiteral("Modified_By"), user);
        entry.setParam(QStringLiteral("Sort_No"), 1);
        entry.setParam(QStringLiteral("Type"), int(RecordType::Entry));
        entry.setParam(QStringLiteral("Has_Attachment"), false);
        entry.setParam(QStringLiteral("Has_Multimedia"), false);
        entry.setParam(QStringLiteral("Diary_Data"), NativeStream::save(document));
        entry.setParam(QStringLiteral("Diary_Text"), PlainText::text(document));
        // A valid date with a null time becomes midnight in Qt, so the entry is filed under today
        // without a time of day.
        entry.setParam(QStringLiteral("Diary_Date"), QDateTime(now.date(), QTime()));
        entry.execute();
        transaction.commit();
    } catch (const vcl::Exception &error) {
        if (transaction.isActive())
            transaction.rollback();
        // The editor must not show the welcome text as if it were stored;
        // the folder was stored and stays, empty.
        clearEditor(editor);
        // The tree is rebuilt before the message is shown, so the window behind it already has the
        // stored folder selected.
        LoadDiaryTree(QStringLiteral("0"), QString::number(folderId));
        vcl::MessageBox::show(QStringLiteral("The welcome entry could not be stored: %1").arg(error.message()),
                              vcl::MsgIcon::Warning);
        return;
    }
    clearEditor(editor);
    LoadDiaryTree(QStringLiteral("0"), QString::number(folderId));
}
