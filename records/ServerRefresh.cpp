// What this copy shows when another copy changed the server diary.

#include "database/Databases.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/RichEditor.h"
#include "platform/richtext/Rtf.h"
#include "records/AttachmentLists.h"
#include "records/DiaryView.h"
#include "records/MarkerList.h"
#include "records/Navigation.h"
#include "records/OpenEntry.h"
#include "records/RecoveryCopy.h"
#include "records/TreeLoading.h"

#include "platform/vcl/MessageBox.h"
#include "shell/Localization_functions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QSignalBlocker>
#include <QStandardPaths>

namespace {

// The caret was noted in the document the reload replaced; only its item
// path is used. A table cell that is no longer there gives way to the
// table's place in the part around it, and so on out to the main text.
void placeCaret(richtext::RichEditor &editor, richtext::ItemPosition caret)
{
    richtext::TextDocument &document = *editor.textDocument();
    while (document.documentPosition(caret) < 0) {
        if (caret.cells.isEmpty())
            return;
        caret.item = caret.cells.takeLast().tableItem;
        caret.offset = 0;
    }
    editor.setCaret(caret);
}

} // namespace

void TDiaryView::RefreshTreeFromServer()
{
    QString focusedId = QStringLiteral("0");
    QString folderId = QStringLiteral("0");
    if (const TDiaryTreeNode *focused = dxTreeDiary->FocusedNode()) {
        focusedId = QString::number(focused->Data.ID);
        if (const TDiaryTreeNode *folder = GetCurrentFolderNode())
            folderId = QString::number(folder->Data.ID);
    }
    // Without the focus check the rebuild moves the focus without stopping
    // playback or asking to save.
    auto canFocus = std::move(dxTreeDiary->CanFocusNode);
    dxTreeDiary->CanFocusNode = nullptr;
    ::LoadDiaryTree(folderId, focusedId);
    dxTreeDiary->CanFocusNode = std::move(canFocus);
}

void TDiaryView::RefreshOpenEntryFromServer()
{
    const QDate day = SelectedDate;
    const bool unsaved = EntryHasUnsavedChanges();
    if (CurrentEntryID.isEmpty()) {
        if (!unsaved)
            LoadEntry(QString(), day);
        return;
    }
    QString sql = QStringLiteral("Select Owner_ID, Diary_Date, Has_Attachment, Has_Multimedia, Modified from Diary "
                                 "where ID = :ID");
    if (!DatabasesDM->rights.CanSeeAllUsersData)
        sql += QStringLiteral(" and (") + VisibleToUserCondition(DatabasesDM->rights.CurrentUserID) + QLatin1Char(')');
    fb::Statement query(DatabasesDM->connection.readTransaction, sql);
    query.setParam(QStringLiteral("ID"), CurrentEntryID.toLongLong());
    query.open();
    if (!query.next()) {
        // Deleted, or no longer visible to this user.
        if (!unsaved) {
            CurrentEntryID.clear();
            LoadEntry(QString(), day);
        }
        return;
    }
    if (!unsaved && RecordModifiedElsewhere()) {
        const richtext::ItemPosition caret = entryEditor->caret();
        LoadEntry(CurrentEntryID, day);
        try {
            placeCaret(*entryEditor, caret);
        } catch (...) {
            // The text moved on; the caret stays at the start.
        }
        return;
    }
    // The document stays; what lies around it may have changed.
    CurrentEntryOwnerID = QString::number(query.value(0).toLongLong());
    EntryDate = query.value(1).toDateTime();
    LoadAttachmentLists(DatabasesDM->connection.readTransaction, query.value(2).toBool(), query.value(3).toBool(),
                        CurrentEntryID.toLongLong(), SelectedAttachmentId(attachmentsListView),
                        SelectedAttachmentId(recordingsListView));
    if (!IsRecording) {
        RepaintMediaStatus();
        UpdateMultimediaButtons();
    }
    EntryDisplayChanged();
    UpdateAttachmentButtons();
    UpdateMultimediaButtons();
}

QString TDiaryView::WriteRecoveryFile()
{
    // Nothing may try to store the entry in the diary any more.
    AutoSaveTimer.stop();
    const RecoveryCopy copy = PrepareRecoveryCopy();
    if (copy.isEmpty())
        return {};
    QString error;
    const bool written = WriteRecoveryCopy(copy, error);
    // The diary cannot take the text any more: nothing asks to save it, so
    // the program ends without a question a dead connection would refuse.
    entryEditor->setModified(false);
    SetSaveEnabled(false);
    if (!written)
        return GetMessageString(QStringLiteral("Recovery message2"),
                                QStringLiteral("The unsaved text of the open entry could not be written to %s: %r."))
            .replace(QStringLiteral("%s"), copy.nativePath)
            .replace(QStringLiteral("%r"), error);
    if (copy.sealed)
        return GetMessageString(QStringLiteral("Recovery message3"),
                                QStringLiteral("The unsaved text of the open entry was kept encrypted in %s; it is "
                                               "offered when this diary is next opened with its password."))
            .replace(QStringLiteral("%s"), copy.nativePath);
    return GetMessageString(QStringLiteral("Recovery message1"),
                            QStringLiteral("The unsaved text of the open entry was written to %s (as RTF: %r)."))
        .replace(QStringLiteral("%s"), copy.nativePath)
        .replace(QStringLiteral("%r"), copy.rtfPath);
}

bool TDiaryView::OfferRecoveryCopy()
{
    // Text that cannot be stored, or text of its own in the editor, waits
    // for a later open.
    if (!DatabasesDM || !DatabasesDM->rights.CanChangeData || EntryHasUnsavedChanges())
        return false;
    const QList<KeptRecoveryCopy> copies = RecoveryCopiesOf(RecoveryDiaryName());
    if (copies.isEmpty())
        return false;
    const KeptRecoveryCopy &copy = copies.constFirst();
    ForgetRecoveryCopyOffer(copy);
    const QString question
        = GetMessageString(QStringLiteral("Recovery message3"),
                           QStringLiteral("When this diary was last closed, the unsaved text of an entry was kept in "
                                          "%s. Do you want to open it as a new entry now? It stays in that file "
                                          "either way."))
              .replace(QStringLiteral("%s"), copy.nativePath);
    if (vcl::MessageBox::show(question, vcl::MsgIcon::Question, vcl::MsgButtons::YesNo) != vcl::MsgResult::Yes)
        return false;
    richtext::RichDocument document;
    try {
        QFile file(copy.nativePath);
        if (!file.open(QIODevice::ReadOnly))
            throw vcl::Exception(file.errorString());
        document = richtext::NativeStream::load(file.readAll());
    } catch (const vcl::Exception &e) {
        vcl::MessageBox::show(GetMessageString(QStringLiteral("Recovery message4"),
                                               QStringLiteral("The recovery copy %s cannot be read: %r."))
                                  .replace(QStringLiteral("%s"), copy.nativePath)
                                  .replace(QStringLiteral("%r"), e.message()),
                              vcl::MsgIcon::Warning);
        return false;
    }
    // A new entry of the selected day holds it until the user saves it.
    LoadEntry(QString(), SelectedDate);
    entryEditor->setRichDocument(document);
    entryEditor->setModified(true);
    SetSaveEnabled(true);
    return true;
}
