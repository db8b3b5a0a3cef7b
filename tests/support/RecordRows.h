#pragma once

#include <QDateTime>
#include <QString>

namespace fb {
class Connection;
}

// One row of the Diary table as the tests write it behind the program's back.
// An entry without a date gets 1 March 2026; a folder has no date and the
// first folder picture.
struct RecordRow
{
    int id;
    int owner;
    int type; // 0 folder, 1 entry
    QString title;
    QString users = {};
    bool deleted = false;
    QString state = {};
    QString category = {};
    QDateTime date = {};
    int sortNo = 1;
};

// Each writes in a transaction of its own and commits.
void InsertRecord(fb::Connection &connection, const RecordRow &row);
void InsertUser(fb::Connection &connection, int id, const QString &name, int level = 0, bool active = true);
