#pragma once

#include "tests/support/TestProfile.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace fb {
class Connection;
}
class TDatabaseHost;
class TDatabaseObject;
class TDatabasesDM;
class TOptionsFrm;

// A program folder of its own for one test: settings in a temporary config
// folder, the build's Firebird client linked in as "fbclient", and the
// options form and data module created as start-up creates them.
class DiaryTestEnv final
{
public:
    DiaryTestEnv();
    ~DiaryTestEnv();

    [[nodiscard]] QString path(const QString &name) const;
    [[nodiscard]] QString programDir() const;
    // Creates a local diary of that name in the test's folder, adds it to the
    // data module's list and opens it with the window as the module's host.
    TDatabaseObject *openNewDiary(const QString &name, TDatabaseHost *host);

    TOptionsFrm *options = nullptr;
    TDatabasesDM *dm = nullptr;

private:
    std::unique_ptr<TestProfile> m_profile;
};

// Overwrites the first data page of a table, found through the table's
// pointer page, so that the engine's validation reports the table damaged.
bool DamageTable(const QString &databasePath, int pointerPage);
// The two halves of DamageTable: the first data page named by a pointer page
// (read while the file is not encrypted; 0 when there is none), and the
// overwriting of a data page.
[[nodiscard]] quint32 FirstDataPage(const QString &databasePath, int pointerPage);
bool DamagePage(const QString &databasePath, quint32 dataPage);
// The first leaf page of a table's primary-key index, found by scanning the
// file for the b-tree page of that table and index at level 0 that has no
// left sibling; 0 when there is none. Read while the file is not encrypted:
// encryption keeps pages in place.
[[nodiscard]] quint32 PrimaryKeyLeafPage(fb::Connection &connection, const QString &table);
// Overwrites the nodes of an index page and leaves its page header, so that
// the engine still fetches it as an index page (and, in an encrypted diary,
// decrypts garbage from it).
bool DamageIndexPage(const QString &databasePath, quint32 indexPage);

// Runs one statement in a transaction of its own and commits.
void Exec(fb::Connection &connection, const QString &sql);
// The first column of the first row, read in a transaction of its own.
[[nodiscard]] QVariant Scalar(fb::Connection &connection, const QString &sql);
