// What this copy shows when another copy changed the server diary.

#include "database/Databases.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/RichEditor.h"
#include "records/AttachmentLists.h"
#include "records/DiaryView.h"
#include "records/MarkerList.h"
#include "records/Navigation.h"
#include "records/OpenEntry.h"
#include "records/TreeLoading.h"

#include <QListWidget>
#include <QSignalBlocker>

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
    query.setParam(QStringLiteral("ID"), CurrentEntryID.toInt());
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
        LoadEntry(CurrentEntryID, {});
        try {
            entryEditor->setCaret(caret);
        } catch (...) {
            // The text moved on; the caret stays at the start.
        }
        return;
    }
    // The document stays; what lies around it may have changed.
    CurrentEntryOwnerID = QString::number(query.value(0).toInt());
    EntryDate = query.value(1).toDateTime();
    LoadAttachmentLists(DatabasesDM->connection.readTransaction, query.value(2).toBool(), query.value(3).toBool(),
                        CurrentEntryID.toInt(), SelectedAttachmentId(attachmentsListView),
                        SelectedAttachmentId(recordingsListView));
    EntryDisplayChanged();
}
