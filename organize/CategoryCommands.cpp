/*
 * Runs two modal commands on the diary view, both of which do nothing unless the database module
 * and the view exist. The filter command first saves the open entry, then either asks for
 * categories or clears the filter. The categories command collects entry IDs, lets a dialog edit
 * the checked categories and applies the result to those IDs.
 */
#include "organize/CategoryCommands.h"

#include "database/Databases.h"
#include "organize/CategoriesForm.h"
#include "organize/FilterByCategoryForm.h"
#include "records/DiaryTree.h"
#include "records/DiaryView.h"
#include "records/EntryInfo.h"
#include "records/MarkerList.h"
#include "records/OpenEntry.h"
#include "records/TreeLoading.h"
#include "shell/DialogForms.h"

#include <memory>

void FilterByCategoryCommand()
{
    if (!DatabasesDM || !DiaryView)
        return;
    TDatabasesDM &dm = *DatabasesDM;
    StopMultimedia();
    if (EntryHasUnsavedChanges() && !SaveCurrentEntry(QString(), true, true)) {
        // The toggle keeps showing whether a filter is on.
        DiaryView->SetFilterByCategoryDown(!dm.categories.filter.isEmpty());
        return;
    }
    if (dm.categories.filter.isEmpty()) {
        auto *dialog = FilterByCategoryFrm ? FilterByCategoryFrm : new TFilterByCategoryFrm;
        PlaceDialog(dialog);
        dialog->exec();
        // The dialog changes the filter itself; if it is still empty afterwards, nothing was
        // chosen and the toggle must go up again.
        if (dm.categories.filter.isEmpty())
            DiaryView->SetFilterByCategoryDown(false);
    } else {
        dm.ClearCategoryFilter();
    }
}

void CategoriesCommand()
{
    if (!DatabasesDM || !DiaryView)
        return;
    TDiaryView &view = *DiaryView;
    StopMultimedia();
    if (view.CurrentEntryID.isEmpty())
        return;
    const QList<TDiaryTreeNode *> nodes = CategoriesCommandNodes();
    if (nodes.isEmpty())
        return;
    // The dialog may rebuild the tree (a deleted category prunes the filter,
    // a server event reloads it): the entries are found again afterwards.
    QStringList ids;
    for (const TDiaryTreeNode *node : nodes)
        ids.append(QString::number(node->Data.ID));
    std::unique_ptr<TCategoriesFrm> dialog(CategoriesFrm ? CategoriesFrm : new TCategoriesFrm);
    // Only a single entry has its categories checked beforehand; with several the dialog gets none
    // from here.
    if (nodes.size() == 1) {
        if (ids.first() == view.CurrentEntryID) {
            dialog->CheckedCategoryIDs = view.EntryCategories;
        } else if (const TSchedulerEvent *event = view.calendarStorage.Find(ids.first())) {
            // One ID per line: "4\r\n9" gives 4 and 9, and an empty field gives no IDs.
            dialog->CheckedCategoryIDs = event->Category.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        }
    }
    PlaceDialog(dialog.get());
    if (dialog->exec() != mrOk)
        return;
    // Copied out because the dialog is destroyed before the entries change.
    const QStringList chosen = dialog->CheckedCategoryIDs;
    dialog.reset();
    SetEntriesCategories(ids, chosen);
}
