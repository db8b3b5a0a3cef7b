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
    dm.Host = &view;
    dm.OpenDatabase(diary, true, true, false);
}

RecordsTestEnv::~RecordsTestEnv()
{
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
    fb::Transaction t(dm.connection.diary, fb::TransactionKind::Snapshot);
    t.start();
    fb::Statement insert(t,
                         QStringLiteral("INSERT INTO Diary (ID, Owner_ID, \"TYPE\", Title, Users, Deleted, State, "
                                        "Category, Diary_Date, Sort_No, FImage_Index, Created, Modified) VALUES (:ID, "
                                        ":Owner, :Type, :Title, :Users, :Deleted, :State, :Category, :Date, :SortNo, "
                                        ":Image, :Now, :Now)"));
    insert.setParam(QStringLiteral("ID"), row.id);
    insert.setParam(QStringLiteral("Owner"), row.owner);
    insert.setParam(QStringLiteral("Type"), row.type);
    insert.setParam(QStringLiteral("Title"), row.title);
    insert.setParam(QStringLiteral("Users"), row.users);
    insert.setParam(QStringLiteral("Deleted"), row.deleted ? QVariant(QDateTime::currentDateTime()) : QVariant());
    insert.setParam(QStringLiteral("State"), row.state);
    insert.setParam(QStringLiteral("Category"), row.category);
    insert.setParam(QStringLiteral("Date"),
                    row.type == 1 ? QVariant(row.date.isValid() ? row.date : QDateTime(QDate(2026, 3, 1), QTime()))
                                  : QVariant());
    insert.setParam(QStringLiteral("SortNo"), row.sortNo);
    insert.setParam(QStringLiteral("Image"), row.type == 0 ? 1 : 0);
    insert.setParam(QStringLiteral("Now"), QDateTime::currentDateTime());
    insert.execute();
    t.commit();
}

void RecordsTestEnv::addUser(int id, const QString &name, int level, bool active)
{
    fb::Transaction t(dm.connection.diary, fb::TransactionKind::Snapshot);
    t.start();
    fb::Statement insert(t,
                         QStringLiteral("INSERT INTO Users (ID, Name, Access_Level, Change_Data, Change_Categories, "
                                        "\"ACTIVE\") VALUES (:ID, :Name, :Level, TRUE, TRUE, :Active)"));
    insert.setParam(QStringLiteral("ID"), id);
    insert.setParam(QStringLiteral("Name"), name);
    insert.setParam(QStringLiteral("Level"), level);
    insert.setParam(QStringLiteral("Active"), active);
    insert.execute();
    t.commit();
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
