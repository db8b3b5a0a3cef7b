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

// What a diary account may use: every table and generator, and for an
// administrator (level 2) the right to hand them on, so that an
// administrator who is not the owner can give them to the accounts he adds.
// Logins are written as the engine names them (fb::DelimitedLogin).
[[nodiscard]] QStringList AccountGrantStatements(const QString &login, bool administrator);
// Takes back what the current login granted to that login in this diary.
[[nodiscard]] QString AccountRevokeStatement(const QString &login);
// Gives every USERS row that lacks them the rights of its level, and takes
// them from logins that hold them without a row (as far as the current
// login granted them). A grant the current login may not make is left to
// the next open by the owner. Runs in `ddl`, which it starts and commits.
void GrantMissingAccountRights(fb::Transaction &ddl);
// Counts what PUBLIC holds on the diary's tables and generators by a grant
// of the current login: diaries made before the rights went to accounts.
[[nodiscard]] QString PublicGrantsQuery();
// Moves such a diary over: every account gets its rights first, then PUBLIC
// loses its grants (ALTER ANY SEQUENCE included). Only their grantor, the
// owner, may: the program of another login goes on, and the owner's next
// open moves the diary over.
void RevokePublicGrants(fb::Transaction &ddl);

// The triggers that refuse, as the program does, what a login may not
// write: without an active USERS row nothing; without CHANGE_DATA no change
// of entries, attachments or categories (a folder's expanded state
// excepted); no change of an entry or its attachments hidden from a level-0
// account; no creator, modifier or deleter but the writer; no category
// added, renamed, recoloured or deleted without CHANGE_CATEGORIES; no
// favorite, sticker or remembered selection of another account (an
// administrator's, and the stickers of an entry that goes, excepted). The
// owner (SYSDBA, RDB$ADMIN) passes them.
[[nodiscard]] QStringList RightsGuardStatements();
inline constexpr const char *RightsGuardException = "E_DIARY_RIGHTS";
inline constexpr const char *RightsGuardMessage = "This diary account may not make this change.";
inline constexpr const char *RightsGuardTriggers[] = {"DIARY_BIUD2",     "ATTACHMENTS_BIUD2", "CATEGORIES_BIUD2",
                                                      "FAVORITES_BIUD2", "STICKERS_BIUD2",    "SELECTED_ITEMS_BIUD2"};
// The triggers that keep a stepped-back generator from handing out a taken
// ID, 0 or a negative one: such an insert moves the generator above the
// table's highest ID and takes the next value.
[[nodiscard]] QStringList IdGuardStatements();
// Adds the rights and ID guards to a diary made before them (the owner only,
// like the users guard).
void AddMissingGuards(fb::Transaction &read, fb::Transaction &ddl);

// The server's name of each account's login (fb::StoredLogin of USERS.NAME)
// is kept in USERS.SERVER_LOGIN, which the guards match CURRENT_USER with.
// A diary made before the column has it added (the owner only).
[[nodiscard]] bool HasServerLogins(fb::Transaction &read);
void AddServerLogins(fb::Transaction &read, fb::Transaction &ddl);
// Writes the name for every row that lacks it or keeps another (a row added
// or renamed by a program that did not write it). Only an administrator
// may; for another login nothing changes. Runs in `write`, which it starts.
void FillServerLogins(fb::Transaction &read, fb::Transaction &write);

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
