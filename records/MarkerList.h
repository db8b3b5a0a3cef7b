#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Marker lists: the USERS, STATE and CATEGORY columns of DIARY hold one
// marker a line, a prefix letter, a decimal ID and ";", each line ended by
// CR LF. SQL tests a marker with CONTAINING, the prefix and the ";" keep the
// match exact ("u1;" is not found in "u11;").

inline constexpr qint64 RootFolderId = 0;
inline constexpr qint64 DeletedItemsFolderId = -1;

enum class RecordType { Folder = 0, Entry = 1 };

// Access kinds as the access combo and buttons show them.
enum AccessKind { AccessPrivate = 0, AccessPublic = 1, AccessSelectedUsers = 2 };

using UserListItems = QList<QPair<QString, qint64>>;

[[nodiscard]] QString UserMarker(const QString &id);
[[nodiscard]] QString CategoryMarker(const QString &id);

// The bare IDs as marker lines; an empty list is the empty text.
[[nodiscard]] QString WriteMarkerList(QChar prefix, const QStringList &ids);
// The bare IDs of a stored text: every line less its first and last character.
[[nodiscard]] QStringList ReadMarkerList(const QString &text);
// The bare IDs of an access list, users that no longer exist dropped.
[[nodiscard]] QStringList ReadUserList(const QString &text, const UserListItems &users);
// Whether one line of the text equals the marker exactly.
[[nodiscard]] bool MarkerListHas(const QString &text, const QString &marker);
[[nodiscard]] bool UserExists(const UserListItems &users, const QString &id);

// A restricted row whose every user was taken off (or no longer exists) keeps
// this list: it names nobody, so only users who see all data see the row,
// where an empty list would open it to everyone.
[[nodiscard]] QString NobodyUserList();
// Whether a stored access list restricts the row (it is not empty).
[[nodiscard]] bool IsRestrictedList(const QString &stored);

// The kind of an access list of existing users; `restricted` tells that the
// stored text was not empty, so a list that lost all its users is not public.
// A list is private when the current user is the only one it names and public
// when it names every one of `users`, whatever its length (a marker may repeat).
[[nodiscard]] AccessKind AccessKindOf(const QStringList &ids, const QString &currentUserID, const UserListItems &users,
                                      bool restricted = false);

// The program's own decimal IDs, checked before they are joined into SQL.
[[nodiscard]] QString SqlId(const QString &id);
// "Users IS NULL or Users = '' or Users CONTAINING 'u<id>;'"
[[nodiscard]] QString VisibleToUserCondition(const QString &currentUserID);
