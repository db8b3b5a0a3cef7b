#pragma once

#include <QList>
#include <QPair>
#include <QHash>
#include <QString>

namespace fb {
class Transaction;
}

// What the current login may do, read from its row in USERS, and the users
// of the diary by the names they are shown with.
class LoginRights final
{
public:
    // The administrator of a local diary: every right but the management of
    // a server's users.
    void setLocalAdministrator();
    // The rights of the login's USERS row; false, with the rights as they
    // were, when it has none, is inactive or cannot be read.
    bool readUserRow(fb::Transaction &read, const QString &loginName);
    void revokeAll();

    // Every user of the diary as (full name, or the login name without one; ID).
    void readUsersList(fb::Transaction &read);
    [[nodiscard]] QString GetUserDisplayName(qint64 userID) const;

    QList<QPair<QString, qint64>> UsersList;
    // The login of every user of UsersList, by ID.
    QHash<qint64, QString> UsersLogins;
    bool CanSeeAllUsersData = false;
    bool IsAdministrator = false;
    bool CanChangeData = false;
    bool CanChangeCategories = false;
    QString CurrentUserID;
    QString CurrentUserName;
};
