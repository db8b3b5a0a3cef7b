#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TDiaryTreeNode;

// What the Information window shows of one folder or entry. A user name is
// nullopt when the column is empty and an empty text when that user no
// longer exists.
struct TEntryInfo
{
    bool IsFolder = false;
    // The title; for an untitled entry its date.
    QString Title;
    QString Created;
    QString Modified;
    // Empty while the record is not in the recycle bin.
    QString Deleted;
    std::optional<QString> CreatedBy;
    std::optional<QString> ModifiedBy;
    std::optional<QString> DeletedBy;
    bool InRecycleBin = false;
    // The names of the users who may see the record; an empty list is every user.
    bool AllUsers = true;
    QStringList Users;
};

// The record's information; nullopt when the row is gone (or the ID is none).
[[nodiscard]] std::optional<TEntryInfo> ReadEntryInfo(const QString &id);

// Gives every entry of `nodes` exactly the listed categories (in that order)
// and stamps its modification, all in one transaction; then the calendar,
// the tree under the category filter and, when it is among them, the open
// entry follow. False (after the blocked-save warning) when nothing was written.
bool SetEntriesCategories(const QList<TDiaryTreeNode *> &nodes, const QStringList &categoryIds);
// The same for entries named by ID: those the tree no longer shows are
// written too, and the tree is then built again.
bool SetEntriesCategories(const QStringList &entryIds, const QStringList &categoryIds);

// The entries the Categories command works on: the selected nodes, last
// selected first, when the first of them is an entry; else the open entry's node.
[[nodiscard]] QList<TDiaryTreeNode *> CategoriesCommandNodes();
