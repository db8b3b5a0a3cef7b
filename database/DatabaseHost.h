#pragma once

#include <QString>

class QObject;

// What the data module needs of the main window: its named commands and
// controls, and the reloads of what it shows. The main window implements it;
// without one the data module still opens and checks diaries.
class TDatabaseHost
{
public:
    virtual ~TDatabaseHost() = default;

    // A command (QAction) or control (QWidget) by its name; null when the
    // window has none of that name.
    [[nodiscard]] virtual QObject *FindControl(const QString &name) const = 0;
    // The entry editor, the diary tree and the recordings list.
    virtual void SetDataReadOnly(bool readOnly) = 0;
    // Rebuilds tree and calendar and focuses the node (a folder ID, "0" the root).
    virtual void LoadDiaryTree(const QString &nodeId) = 0;
    // Rebuilds them keeping the open entry (a changed category filter).
    virtual void ReloadDiaryTree() = 0;
    virtual void SetFilterByCategoryDown(bool down) = 0;

    virtual void RebuildFavoritesMenu() {}
    virtual void RestoreStickers() {}
    virtual void CloseAllStickers() {}
    virtual void ClearClipboardUsers() {}
    virtual void PaintEntryCategories() {}
    // Another copy changed the diary: the tree is rebuilt keeping the focused
    // record without a save question, the open entry is shown afresh when
    // nothing of it is unsaved, sticker windows reload.
    virtual void RefreshTreeFromServer() {}
    virtual void RefreshOpenEntryFromServer() {}
    virtual void RefreshAllStickers() {}
    // Open windows that list users or categories refill their lists.
    virtual void RefreshUserLists() {}
    virtual void RefreshCategoryLists() {}
    // The connection to the server was lost: the open entry's unsaved text is
    // written to a recovery file. Returns the line the warning adds (the
    // file's name, or why it could not be written); empty when nothing was
    // unsaved.
    virtual QString WriteRecoveryFile() { return {}; }
    // The attachments manager, when it is open, lists the rows afresh.
    virtual void RefreshAttachmentsWindow() {}
    // The Database button: caption, hint and image (103 local, 104 server).
    virtual void SetDatabaseButton(const QString &caption, const QString &hint, int image)
    {
        static_cast<void>(caption);
        static_cast<void>(hint);
        static_cast<void>(image);
    }
    // The Find window or the attachments manager is open; both are brought
    // back to the front.
    virtual bool RaiseFindAndAttachmentsWindows() { return false; }
};
