/*
 * Gives a test a newly created diary file that is registered and opened through the data module,
 * with a view as its host. Rows go in and values come out by SQL on the same connection, past the
 * program's own code, so the tree does not follow until reload() is called. The lookup helpers
 * then read what the tree shows.
 */
#include "RecordsTestEnv.h"

#include "platform/fb/Fb.h"
#include "records/MarkerList.h"
#include "records/TreeLoading.h"

#include <QTest>

RecordsTestEnv::RecordsTestEnv()
    : dm(*env.dm)
    , path(env.path(QStringLiteral("records.qlrn")))
{
    dm.CreateDatabase(QString(), QString(), path, false);
    diary = new TDatabaseObject;
    diary->Protocol = QStringLiteral("Local");
    diary->Database = path;
    dm.DatabaseList.append(diary);
    // The view is made the host before the diary is opened, so it is in place for whatever opening
    // does to the window's side.
    dm.Host = &view;
    dm.OpenDatabase(diary, true, true, false);
}

RecordsTestEnv::~RecordsTestEnv()
{
    // Members are destroyed in reverse order, the view before `env` with its data module. Clearing
    // the host here keeps the module from pointing at a view that is gone.
    dm.Host = nullptr;
}

void RecordsTestEnv::exec(const QString &sql)
{
    Exec(dm.connection.diary, sql);
}

QVariant RecordsTestEnv::scalar(const QString &sql)
{
    return Scalar(dm.connection.diary, sql);
}

QList<int> RecordsTestEnv::column(const QString &sql)
{
    // A read-committed transaction of its own sees what has been committed so far, whatever the
    // data module's transactions hold.
    fb::Transaction t(dm.connection.diary, fb::TransactionKind::ReadCommittedReadOnly);
    fb::Statement query(t, sql);
    query.open();
    QList<int> values;
    while (query.next())
        values.append(query.value(0).toInt());
    return values;
}

void RecordsTestEnv::add(const Row &row)
{
    InsertRecord(dm.connection.diary, row);
}

void RecordsTestEnv::addUser(int id, const QString &name, int level, bool active)
{
    InsertUser(dm.connection.diary, id, name, level, active);
    // The row was written by SQL, so the module's list of users has to be read again to know it.
    dm.LoadUsersList();
}

void RecordsTestEnv::actAsUser(int id)
{
    dm.rights.CanSeeAllUsersData = false;
    dm.rights.CurrentUserID = QString::number(id);
}

void RecordsTestEnv::reload(const QString &preferred)
{
    LoadDiaryTree(QStringLiteral("0"), preferred);
}

QList<int> RecordsTestEnv::shownIds() const
{
    QList<int> ids;
    for (const TDiaryTreeNode *node : view.dxTreeDiary->AllNodes())
        ids.append(node->Data.ID);
    return ids;
}

TDiaryTreeNode *TreeNode(int id)
{
    return FindTreeNodeById(QString::number(id));
}

QDateTime MarchDay(int day)
{
    return QDateTime(QDate(2026, 3, day), QTime());
}
