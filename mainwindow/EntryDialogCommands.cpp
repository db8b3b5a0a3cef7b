/*
 * Opens the entry dialogs for the main window's commands, taking the entry or folder from the
 * global DiaryView and doing nothing while there is none.
 */
#include "mainwindow/EntryDialogCommands.h"

#include "admin/UsersSelectionForm.h"
#include "database/Databases.h"
#include "mainwindow/EntryInfoForm.h"
#include "records/DiaryView.h"
#include "records/MarkerList.h"

#include <QAction>
#include <QComboBox>

void EntryUsersButtonClick()
{
    if (!DiaryView || !DatabasesDM)
        return;
    TDiaryView &view = *DiaryView;
    // The dialog gets a copy, so a refused choice leaves the view's list as it was.
    QStringList users = view.EntryUsers;
    if (!RunUsersSelection(users))
        return;
    view.EntryUsers = users;
    {
        // The box's own handler would ask for the users again.
        const QSignalBlocker blocker(view.accessComboBox);
        view.accessComboBox->setCurrentIndex(
            AccessKindOf(users, DatabasesDM->rights.CurrentUserID, DatabasesDM->rights.UsersList));
    }
    for (const char *save : {"dxBarButtonSave", "dxBarLargeButtonSave"})
        if (QAction *command = view.Command(QLatin1String(save)))
            command->setEnabled(true);
}

void EntryInfoButtonClick()
{
    if (DiaryView)
        ShowEntryInfo(DiaryView->CurrentEntryID);
}

void InformationCommandClick()
{
    if (!DiaryView)
        return;
    const TDiaryTreeNode *node = DiaryView->dxTreeDiary->FocusedNode();
    // An entry passes with whatever ID it has, while a folder needs an ID above zero.
    if (node && (node->IsEntry() || node->Data.ID > 0))
        ShowEntryInfo(QString::number(node->Data.ID));
}
