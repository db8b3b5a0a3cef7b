#pragma once

#include <QString>
#include <QStringList>

class TDiaryTree;

// The entries that export, export to a new diary and sending by e-mail act
// on. When the first node of the tree's selection is an entry: every
// selected entry, from the last selected node to the first, folders left
// out. Otherwise the one entry open in the editor (none while the editor
// holds a new entry). Decimal DIARY IDs.
[[nodiscard]] QStringList SelectedEntryIds(const TDiaryTree &tree, const QString &currentEntryId);
// The same for the main window's tree and open entry; empty without a main window.
[[nodiscard]] QStringList SelectedEntryIds();

// The folder the Export and Import dialogs last worked in, for the rest of
// the run (not stored); empty at start.
extern QString LastExportImportFolder;
