#pragma once

#include "exchange/EntryLinks.h"
#include "exchange/IdMap.h"

#include <QString>

namespace jet {
class OldFormatSource;
}

// What a first look at an opened old-format diary tells.
struct OldFormatInfo
{
    bool HasCategoriesTable = false; // the newer generation
    bool HasFavoritesTable = false;
    bool HasSortNoColumn = false;
    int RowCount = 0; // rows of [Diary]
};

// The copy of an old-format diary into the open diary. Every record is
// written in a short transaction of its own on the data module's connection;
// records committed before an error stay, the transactions of the failing
// step are rolled back and the error is thrown on. Nothing is written to the
// old file.

[[nodiscard]] OldFormatInfo ProbeOldDatabase(jet::OldFormatSource &source);

// Old categories that equal an existing one in name (letter case included)
// and colour point at it; the others are inserted after the last order
// number. A category that cannot be written maps to 0.
void ImportCategoriesFromOldDatabase(jet::OldFormatSource &source, IdMap &categoryMap);

// Copies the children of oldParentId under newParentId, each level complete
// before its subfolders, and appends every written record to recordMap.
// Sort numbers of each kind follow the existing ones under the new parent
// when appending or for the older generation; else they are the old
// [SortNo] when the file has it, or 0, 1, 2, ... in reading order.
// categoryMap is null for the older generation.
struct OldTreeCopy
{
    bool hasSortNo = false;
    bool inRecycleBin = false;
    bool appendToExisting = false;
    const IdMap *categoryMap = nullptr;
    EntryLinkProgress progress;
    bool newerOldFormat = false;
};
void ImportTreeFromOldDatabase(jet::OldFormatSource &source, const QString &oldParentId, const QString &newParentId,
                               IdMap &recordMap, const OldTreeCopy &copy);

// The attachment rows of one old record under a new entry, inside the
// attachments transaction the tree copy has started.
void ImportAttachmentsFromOldDatabase(jet::OldFormatSource &source, const QString &tableName, const QString &oldOwnerId,
                                      const QString &newOwnerId);

// Favorites folders and links under oldParentId, recursively; entry links
// are rewritten through recordMap and a favorite whose link ends up empty
// is left out. A link the diary cannot hold (longer than its column) is
// rolled back and its title added to `skipped`; the copy goes on.
void ImportFavoritesFromOldDatabase(jet::OldFormatSource &source, const QString &oldParentId,
                                    const QString &newParentId, const IdMap &recordMap, QStringList *skipped = nullptr);

// The whole copy as conversion (appendToExisting false, with favorites) or
// import (appending, categories cache reloaded, no favorites) does it: the
// bar runs to twice RowCount. linksStarted is called before the link pass.
struct OldDatabaseCopy
{
    bool appendToExisting = false;
    EntryLinkProgress progress;
    std::function<void()> linksStarted;
};
struct OldCopyResult
{
    QList<EntryLinkFailure> linkFailures;
    QStringList skippedFavorites;
};
// Throws on any error but those it reports.
OldCopyResult CopyOldDatabase(jet::OldFormatSource &source, const OldFormatInfo &info, const OldDatabaseCopy &copy);
