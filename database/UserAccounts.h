#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class DiaryConnection;
namespace fb {
class Transaction;
}

// The accounts of a server diary. Each has two halves: the server account of
// the security database (login, password, first name, active or not) and the
// row of USERS with the same login, which holds what the login may do in the
// diary. The engine's user-management statements take no parameters; this is
// the only place that writes them, after checking the login.
namespace accounts {

// The engine takes identifiers of at most 31 bytes (UTF-8) and first names
// of at most 32.
inline constexpr int MaxLoginBytes = 31;
inline constexpr int MaxFirstNameBytes = 32;
// USERS.FULL_NAME.
inline constexpr int MaxFullNameLength = 300;

// Why the login cannot name a server account, as the message to show; empty
// when it can.
[[nodiscard]] QString LoginProblem(const QString &login);

// A user-management statement, or why it cannot be written (then sql is
// empty). A statement holding a password is never logged nor put into an
// error text.
struct UserStatement
{
    QString sql;
    QString problem;
};
// CREATE OR ALTER USER with the password, the name as first name (cut to
// what the engine holds) and ACTIVE or INACTIVE.
[[nodiscard]] UserStatement CreateOrAlterUser(const QString &login, const QString &password, const QString &name,
                                              bool active);
[[nodiscard]] UserStatement DropUser(const QString &login);

// One row of the Users page: the USERS row and whether the login may log in,
// that is its row and its server account are both active.
struct AccountRow
{
    qint64 id = 0;
    QString login;
    QString fullName;
    bool active = false;
};
[[nodiscard]] QList<AccountRow> ReadAccounts(DiaryConnection &connection);

// What the account dialog shows and saves. id 0 is a new account.
struct Account
{
    qint64 id = 0;
    QString login;
    QString password;
    QString fullName;
    int accessLevel = 0;
    bool changeData = true;
    bool changeCategories = true;
    bool active = true;
};
// The USERS row by its ID, without the password; nothing when it is gone.
[[nodiscard]] std::optional<Account> ReadAccount(DiaryConnection &connection, qint64 id);
// A USERS row has this login in any letter case.
[[nodiscard]] bool LoginTaken(fb::Transaction &read, const QString &login);

// Writes the server account and then the USERS row (inserted for id 0) and
// returns the row's ID. A refused login or a statement the server refuses
// throws vcl::Exception; the steps after it are not done.
qint64 SaveAccount(DiaryConnection &connection, const Account &account, const QDateTime &modified);

// Grants the login what a diary account uses (GRANT OPTION for an
// administrator); false, with nothing granted, when the current login may
// not grant. Takes back what the current login granted it (nothing else).
// Both run in the caller's transaction; a refused statement is undone alone.
bool GiveAccountRights(fb::Transaction &transaction, const QString &login, bool administrator);
void TakeAccountRights(fb::Transaction &transaction, const QString &login);

// Ends the sessions of the login on the open diary, the program's own
// attachment excepted; the number of attachments ended.
int EndSessions(DiaryConnection &connection, const QString &login);

// Deletes the user's rows of the diary (USERS, FAVORITES, SELECTED_ITEMS,
// STICKERS) in one transaction, then ends its sessions and drops its server
// account. A failure of the second step is thrown after the rows are gone:
// without its USERS row the account cannot open the diary.
void DeleteAccount(DiaryConnection &connection, qint64 id, const QString &login);

// The program's own attachment (CURRENT_CONNECTION) as text; empty when the
// monitoring tables do not show it.
[[nodiscard]] QString ReadOwnAttachmentId(DiaryConnection &connection);

// The part of a remote address before its last "/" (the port follows it).
[[nodiscard]] QString AttachmentComputer(const QString &remoteAddress);

// One client program attached to the diary: its attachments share the
// login, the computer and the process.
struct ConnectedClient
{
    QString user;
    QString computer;
    QString processId;
    bool own = false; // one of its attachments is the program's own
};
[[nodiscard]] QList<ConnectedClient> ReadConnectedClients(DiaryConnection &connection, const QString &diaryPath,
                                                          const QString &ownAttachmentId);
// Ends the attachments of that client, never the program's own; the number ended.
int DisconnectClient(DiaryConnection &connection, const ConnectedClient &client);
// Ends every attachment but the program's own.
void DisconnectOthers(DiaryConnection &connection);

} // namespace accounts
