#pragma once

#include "../../database/tests/DiaryTestEnv.h"

#include "database/Databases.h"
#include "records/DiaryView.h"
#include "tests/support/RecordRows.h"

#include <QDateTime>
#include <QString>

#include <memory>

// The shown node of a record, null when the tree does not show it.
[[nodiscard]] TDiaryTreeNode *TreeNode(int id);
// A day of March 2026 at midnight.
[[nodiscard]] QDateTime MarchDay(int day);

// A local diary opened the way the program opens it, with a diary view as
// the main window's side, and helpers that write rows behind its back.
class RecordsTestEnv final
{
public:
    RecordsTestEnv();
    ~RecordsTestEnv();

    using Row = RecordRow;
    void add(const Row &row);
    void exec(const QString &sql);
    [[nodiscard]] QVariant scalar(const QString &sql);
    // The first column of every row, as integers.
    [[nodiscard]] QList<int> column(const QString &sql);
    void addUser(int id, const QString &name, int level = 0, bool active = true);

    // Acts as the user with that ID who does not see all users' data.
    void actAsUser(int id);
    // Rebuilds the tree, focusing the node of `preferred` when it is shown.
    void reload(const QString &preferred = QStringLiteral("0"));
    // The IDs of the shown nodes in absolute order, root and bin included.
    [[nodiscard]] QList<int> shownIds() const;

    DiaryTestEnv env;
    TDiaryView view;
    TDatabasesDM &dm;
    TDatabaseObject *diary = nullptr;
    QString path;
};
