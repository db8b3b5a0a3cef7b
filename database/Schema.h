#pragma once

#include <QString>
#include <QStringList>

#include <limits>

namespace fb {
class Transaction;
}

// The diary file's schema, as the ordered statements that create it.
namespace schema {

inline constexpr int PageSize = 16384;
inline constexpr int DefaultCategoryCount = 7;

struct DefaultCategory
{
    const char *name;
    qint64 color;
};
inline constexpr DefaultCategory DefaultCategories[DefaultCategoryCount] = {
    {"Red Category", 10658279},  {"Orange Category", 9026297}, {"Yellow Category", 9501436},
    {"Green Category", 6869368}, {"Blue Category", 15251357},  {"Navy Category", 10836008},
    {"No Color", 536870911},
};

[[nodiscard]] QStringList DomainStatements();
// CREATE GENERATOR and SET GENERATOR for each generator, in order.
[[nodiscard]] QStringList GeneratorStatements(bool withDefaultCategories);
[[nodiscard]] QStringList TableStatements();
// The insert of a default category: parameters :ID and :Name.
[[nodiscard]] QString DefaultCategoryInsert(int row);
[[nodiscard]] QString AdministratorRowInsert();
[[nodiscard]] QStringList PrimaryKeyStatements();
[[nodiscard]] QStringList TriggerStatements();
// The exception and the trigger that keep the users table in the hands of
// the diary's administrators: a login that is neither SYSDBA nor an active
// level-2 user may change only its own full name and stamp.
[[nodiscard]] QStringList UsersGuardStatements();
// Counts the guard's trigger (0 in a diary made before it existed).
[[nodiscard]] QString UsersGuardPresenceQuery();
// Adds the guard to a diary made before it existed. Only the diary's owner
// may: the program of another server login goes on without it until the
// owner opens the diary.
void AddMissingUsersGuard(fb::Transaction &read, fb::Transaction &ddl);
inline constexpr const char *UsersGuardTrigger = "USERS_BIUD1";
inline constexpr const char *UsersGuardException = "E_USERS_RIGHTS";
inline constexpr const char *UsersGuardMessage
    = "Only an administrator of this diary may add or remove users, change another user's details or change "
      "access levels and rights.";

// The grants of a server diary to PUBLIC, in order.
[[nodiscard]] QStringList PublicGrantStatements();
// Counts the grants to PUBLIC of ALTER ANY SEQUENCE that the current login
// made: diaries made before the generators became their owner's alone to set
// still hold the owner's.
[[nodiscard]] QString PublicAlterGrantQuery();
// Takes such a grant back. Only its grantor may: the program of another
// login goes on, and the owner's next open takes it back.
void RevokePublicAlterGrant(fb::Transaction &read, fb::Transaction &ddl);

// Generators with the table whose IDs they give, as the repair walks them,
// and the highest ID the table's ID column holds: the 64-bit D_ID, or the
// 32-bit D_ITEM_ID of categories and remembered selections.
struct GeneratorTable
{
    const char *generator;
    const char *table;
    qint64 maxId;
};
inline constexpr qint64 MaxId = std::numeric_limits<qint64>::max();
inline constexpr qint64 MaxItemId = std::numeric_limits<qint32>::max();
inline constexpr GeneratorTable IdGenerators[] = {
    {"G_ATTACHMENTS_ID", "ATTACHMENTS", MaxId},
    {"G_CATEGORIES_ID", "CATEGORIES", MaxItemId},
    {"G_DIARY_ID", "DIARY", MaxId},
    {"G_FAVORITES_ID", "FAVORITES", MaxId},
    {"G_SELECTED_ITEMS_ID", "SELECTED_ITEMS", MaxItemId},
    {"G_STICKERS_ID", "STICKERS", MaxId},
    {"G_USERS_ID", "USERS", MaxId},
};

inline constexpr const char *EventNames[]
    = {"DIARY_ATTACHMENTS", "DIARY_CATEGORIES", "DIARY_TREE", "DIARY_RECORD", "DIARY_USERS"};

} // namespace schema
