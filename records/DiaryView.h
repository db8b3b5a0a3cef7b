#pragma once

#include "database/DatabaseHost.h"
#include "records/DiaryTree.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QWidget;

// The part of the main window that the record functions work on: the diary
// tree, the calendar's event store and selected day, the open entry, and the
// named commands whose state follows the focused node and the user's rights.
class TDiaryView : public TDatabaseHost
{
public:
    TDiaryView();
    ~TDiaryView() override;
    TDiaryView(const TDiaryView &) = delete;
    TDiaryView &operator=(const TDiaryView &) = delete;

    TDiaryTree *dxTreeDiary;
    TSchedulerStorage cxSchedulerStorage1;
    // The calendar's selected day.
    QDate SelectedDate = QDate::currentDate();
    // Access combo of the open entry: Private, Public, Selected Users.
    QComboBox *cxComboBox4;

    // The open entry.
    QString CurrentEntryID;
    QString CurrentEntryOwnerID;
    bool IsNewEntry = true;
    QDateTime EntryModifiedTime;
    QStringList EntryCategories;
    QStringList EntryUsers;
    QDateTime EntryDate = QDateTime(QDate::currentDate(), QTime());
    int CurrentDiaryID = -1;

    // Translated node captions.
    QString DiaryCaption = QStringLiteral("Diary");
    QString DeletedItemsCaption = QStringLiteral("Deleted Items");

    [[nodiscard]] QAction *Command(const QString &name) const;
    // Controls of the window that the rights and record functions reach by name.
    void RegisterControl(QWidget *control);

    // The tree's focus handler: the folder of the calendar, the remembered
    // node and the command state follow the focused node.
    virtual void dxTreeDiaryFocusedNodeChanged();
    // The calendar's day handler.
    virtual void cxDateNavigator1SelectionChanged(const QDate &date);
    // Sibling order of the tree by the sort buttons that are down.
    [[nodiscard]] bool CompareDiaryNodes(const TDiaryTreeNode *a, const TDiaryTreeNode *b) const;
    // The same order as a function that keeps the buttons' state it was made with.
    [[nodiscard]] std::function<bool(const TDiaryTreeNode *, const TDiaryTreeNode *)> DiaryNodeOrder() const;
    // Sorts the whole tree by the sort buttons.
    void SortDiaryTree();
    // The picture of a node by its image index.
    [[nodiscard]] virtual QIcon TreeImage(int imageIndex) const;

    // TDatabaseHost
    [[nodiscard]] QObject *FindControl(const QString &name) const override;
    void SetDataReadOnly(bool readOnly) override;
    void LoadDiaryTree(const QString &nodeId) override;
    void ReloadDiaryTree() override;
    void SetFilterByCategoryDown(bool down) override;

protected:
    // Loads the focused entry, or the folder's entry of the selected day, into the editor.
    virtual void LoadFocusedEntry() {}
    // The calendar shows the days of the current folder.
    virtual void RefreshCalendar() {}

private:
    void createCommands();

    std::unique_ptr<QObject> m_commands;
    QHash<QString, QAction *> m_commandByName;
    QHash<QString, QPointer<QWidget>> m_controls;
    int m_lastFolderId = -2;
};

// The view the record functions work on (the main window); null without one.
extern TDiaryView *DiaryView;
