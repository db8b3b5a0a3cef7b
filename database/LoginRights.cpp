/*
 * Fills the rights of the current login, either with fixed values for a local diary or from its
 * row in USERS, and keeps the list of users for display. Both reads use the caller's transaction
 * and neither start nor end it. Rights and list are independent: revoking the rights leaves the
 * list and the current user's ID and name in place.
 */
#include "database/LoginRights.h"

#include "platform/fb/Fb.h"

void LoginRights::setLocalAdministrator()
{
    CanSeeAllUsersData = true;
    IsAdministrator = false;
    CanChangeData = true;
    CanChangeCategories = true;
    CurrentUserID = QStringLiteral("1");
    CurrentUserName = QStringLiteral("SYSDBA");
}

bool LoginRights::readUserRow(fb::Transaction &read, const QString &loginName)
{
    try {
        fb::Statement query(read,
                            QStringLiteral("Select ID, Name, Access_Level, Change_Data, Change_Categories, "
                                           "\"ACTIVE\" from Users"));
        query.open();
        // The row of the server account the login reaches: "STRASSE" is the
        // account of "straße", which the engine's LOWER does not see.
        bool found = false;
        // Testing found first stops the loop before another next(), so the matching row is still
        // the current one for the reads below.
        while (!found && query.next())
            found = fb::StoredLogin(query.value(1).toString()) == fb::StoredLogin(loginName);
        // Leaves before the first assignment, which is what keeps the earlier rights intact.
        if (!found || !query.value(5).toBool())
            return false;
        const int level = query.value(2).toInt();
        CurrentUserID = QString::number(query.value(0).toLongLong());
        CurrentUserName = query.value(1).toString();
        // Level 1 sees everyone's data, level 2 also administers, and other values such as 0 give
        // neither.
        CanSeeAllUsersData = level == 1 || level == 2;
        IsAdministrator = level == 2;
        CanChangeData = query.value(3).toBool();
        CanChangeCategories = query.value(4).toBool();
        return true;
    } catch (const vcl::Exception &) {
        return false;
    }
}

void LoginRights::revokeAll()
{
    CanSeeAllUsersData = false;
    IsAdministrator = false;
    CanChangeData = false;
    CanChangeCategories = false;
}

void LoginRights::readUsersList(fb::Transaction &read)
{
    // Emptied first, so that a second read does not list users twice.
    UsersList.clear();
    UsersLogins.clear();
    fb::Statement query(read, QStringLiteral("Select ID, NAME, FULL_NAME from Users"));
    query.open();
    while (query.next()) {
        const QString fullName = query.value(2).toString();
        const qint64 id = query.value(0).toLongLong();
        UsersList.append({fullName.isEmpty() ? query.value(1).toString() : fullName, id});
        UsersLogins.insert(id, query.value(1).toString());
    }
}

QString LoginRights::GetUserDisplayName(qint64 userID) const
{
    // IDs of zero or below belong to no user and give an empty name, as does an ID missing from
    // the list.
    if (userID <= 0)
        return {};
    for (const auto &[name, id] : UsersList)
        if (id == userID)
            return name;
    return {};
}
