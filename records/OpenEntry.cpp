#include "records/OpenEntry.h"

#include "records/DiaryView.h"

#include <QAction>

void StopMultimedia()
{
}

void LoadEntry(const QString &, const QDate &, fb::Transaction *)
{
}

bool SaveCurrentEntry(const QString &, bool, bool)
{
    return true;
}

bool CheckNetworkConflicts(bool)
{
    return true;
}

bool SaveEntry(const QString &, bool)
{
    return true;
}

bool CreateNewEntry(const QDate &, const QString &)
{
    return true;
}

bool RecordModifiedElsewhere(fb::Transaction *)
{
    return true;
}

void InsertTemplateFile(const QString &)
{
}

bool EntryHasUnsavedChanges()
{
    return DiaryView && DiaryView->Command(QStringLiteral("dxBarButtonSave"))->isEnabled();
}
