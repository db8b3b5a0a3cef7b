/*
 * Writes single rows into the Diary and Users tables, each through one statement with named
 * parameters in a snapshot transaction that is started before the statement is built and committed
 * after it has run.
 */
#include "tests/support/RecordRows.h"

#include "platform/fb/Fb.h"

#include <QVariant>

void InsertRecord(fb::Connection &connection, const RecordRow &row)
{
    fb::Transaction t(connection, fb::TransactionKind::Snapshot);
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
    // The column takes a time, not a flag: the current moment for a deleted row, NULL for a live
    // one.
    insert.setParam(QStringLiteral("Deleted"), row.deleted ? QVariant(QDateTime::currentDateTime()) : QVariant());
    insert.setParam(QStringLiteral("State"), row.state);
    insert.setParam(QStringLiteral("Category"), row.category);
    // For type 1 a valid date is stored as given, and an invalid one becomes midnight, since
    // QTime() is null. Other types store NULL, so a date set on a folder row is dropped.
    insert.setParam(QStringLiteral("Date"),
                    row.type == 1 ? QVariant(row.date.isValid() ? row.date : QDateTime(QDate(2026, 3, 1), QTime()))
                                  : QVariant());
    insert.setParam(QStringLiteral("SortNo"), row.sortNo);
    insert.setParam(QStringLiteral("Image"), row.type == 0 ? 1 : 0);
    // One value fills both Created and Modified, so they are equal in a new row.
    insert.setParam(QStringLiteral("Now"), QDateTime::currentDateTime());
    insert.execute();
    t.commit();
}

void InsertUser(fb::Connection &connection, int id, const QString &name, int level, bool active)
{
    fb::Transaction t(connection, fb::TransactionKind::Snapshot);
    t.start();
    // Both Change_ columns are fixed at TRUE, so a user written here has them whatever the level.
    fb::Statement insert(t,
                         QStringLiteral("INSERT INTO Users (ID, Name, Access_Level, Change_Data, Change_Categories, "
                                        "\"ACTIVE\") VALUES (:ID, :Name, :Level, TRUE, TRUE, :Active)"));
    insert.setParam(QStringLiteral("ID"), id);
    insert.setParam(QStringLiteral("Name"), name);
    insert.setParam(QStringLiteral("Level"), level);
    insert.setParam(QStringLiteral("Active"), active);
    insert.execute();
    t.commit();
}
