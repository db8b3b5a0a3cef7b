/*
 * Keeps the two halves of a diary account, the server's user and the USERS row, in step, and lists
 * or ends the attachments to the diary. A change runs from a checked login to SQL text to a
 * transaction: the statement builders return either SQL or a problem, and a problem becomes an
 * exception before anything runs. User management and the monitoring tables go through
 * commonTransaction, rows and grants through usersTransaction, so saving or deleting an account
 * takes two commits and the first one stands if the second fails. ReadOwnAttachmentId supplies the
 * text by which ReadConnectedClients marks the program itself, and DisconnectClient relies on that
 * mark.
 */
#include "database/UserAccounts.h"

#include "database/DiaryConnection.h"
#include "database/Schema.h"
#include "platform/fb/Fb.h"
#include "shell/Localization_functions.h"

#include <type_traits>

namespace accounts {

namespace {

// Both arguments are read as Latin-1, so an English text written here must stay within that
// character set.
QString message(const char *key, const char *english)
{
    return GetMessageString(QLatin1String(key), QLatin1String(english));
}

// Runs the work in the transaction, started here and committed after it; a
// failure rolls it back and passes on.
template<class Work> auto inTransaction(fb::Transaction &transaction, Work &&work)
{
    // Starting stays outside the try block: when it fails, there is nothing to roll back and the
    // error simply passes on.
    transaction.start();
    try {
        // A void result cannot be held in a variable, so work that returns nothing needs its own
        // branch. In both branches the commit lies inside the try block, so a failed commit is
        // rolled back as well.
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            transaction.commit();
        } else {
            // The result is taken before the commit, so the statements local to the work are
            // already destroyed when the transaction ends.
            auto result = work();
            transaction.commit();
            return result;
        }
    } catch (...) {
        transaction.rollback();
        throw;
    }
}

// A string literal of SQL: in single quotes, each one inside doubled.
QString stringLiteral(QString text)
{
    // Doubling keeps a quote from ending the literal early: O'Brien becomes 'O''Brien'.
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// The longest start of the text that takes at most `bytes` bytes of UTF-8,
// cut between characters.
QString cutToBytes(const QString &text, int bytes)
{
    QString result;
    int used = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A character outside the basic plane takes two QChars. Taking both together keeps the cut
        // from leaving half a surrogate pair, which has no valid UTF-8 form.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        used += int(character.toUtf8().size());
        // The first character that does not fit ends the text, even if a shorter one follows. With
        // a limit of 32, 31 ASCII letters and then "é" (2 bytes) would need 33, so the result is
        // the 31 letters.
        if (used > bytes)
            break;
        result += character;
        i += length;
    }
    return result;
}

// The engine's text without the lines that hold the secret: its errors may
// quote the statement they refused.
fb::Error withoutSecret(const fb::Error &error, const QString &secret)
{
    // Every line contains the empty string, so without this check an empty password would remove
    // the whole message.
    if (secret.isEmpty())
        return error;
    QStringList kept;
    for (const QString &line : error.message().split(QLatin1Char('\n')))
        if (!line.contains(secret))
            kept.append(line);
    QString text = kept.join(QLatin1Char('\n')).trimmed();
    if (text.isEmpty())
        text = message("User message10", "The server refused to change the account.");
    // The codes and the SQL state are carried over, so a caller can still tell which error it was
    // although the text has changed.
    return fb::Error(text, error.gdsCodes(), error.sqlState());
}

// Runs a statement that holds the password in the transaction.
void executeSecret(fb::Transaction &transaction, const UserStatement &statement, const QString &secret)
{
    // The error is replaced here, inside the work, so what inTransaction rolls back and passes on
    // is already the shortened one.
    try {
        fb::Statement(transaction, statement.sql).execute();
    } catch (const fb::Error &error) {
        throw withoutSecret(error, secret);
    }
}

// Called before the transaction that would run the statement is started, so an empty sql never
// reaches the server.
void requireWritable(const UserStatement &statement)
{
    if (!statement.problem.isEmpty())
        throw vcl::Exception(statement.problem);
}

} // namespace

// The order of the checks matters: the empty login is refused first because the last check reads
// the final character, which an empty string does not have.
QString LoginProblem(const QString &login)
{
    if (login.isEmpty())
        return message("Passwords message5", "Login cannot be empty.");
    // The limit counts UTF-8 bytes, not characters: 16 Cyrillic letters take 32 bytes and are
    // refused, while 15 take 30 and pass.
    if (login.toUtf8().size() > MaxLoginBytes)
        return message("User message6",
                       "A login can have at most 31 characters, and fewer when it has letters outside the English "
                       "alphabet.");
    for (const QChar c : login)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            return message("User message7", "A login cannot contain line breaks, tabs or other control characters.");
    // The server keeps its logins in a character set of at most three bytes
    // a character, and refuses the characters beyond (emoji and others).
    for (const QChar c : login)
        if (c.isSurrogate())
            return message("User message11",
                           "A login cannot contain emoji or other characters the server cannot store.");
    // The engine drops blanks at the end of a name, and the login would then
    // not reach its account.
    if (login.back().isSpace())
        return message("User message8", "A login cannot end with a blank.");
    return {};
}

UserStatement CreateOrAlterUser(const QString &login, const QString &password, const QString &name, bool active)
{
    const QString problem = LoginProblem(login);
    if (!problem.isEmpty())
        return {{}, problem};
    // NUL is refused in the two texts that become string literals. The login needs no such test
    // here, since LoginProblem already refuses control characters.
    if (password.contains(QChar(0)) || name.contains(QChar(0)))
        return {{}, message("User message9", "The password and the name cannot contain the character NUL.")};
    // All four values are passed in one arg call, which fills the places in a single pass. With
    // chained calls, a password containing "%3" would itself be taken for a place and filled with
    // the name.
    const QString sql = QStringLiteral("CREATE OR ALTER USER %1 PASSWORD %2 FIRSTNAME %3 %4 USING PLUGIN Srp")
                            .arg(fb::DelimitedLogin(login), stringLiteral(password),
                                 stringLiteral(cutToBytes(name, MaxFirstNameBytes)),
                                 active ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE"));
    return {sql, {}};
}

// The login goes through the same check as on creation, because the statement can only carry it as
// a part of its text.
UserStatement DropUser(const QString &login)
{
    const QString problem = LoginProblem(login);
    if (!problem.isEmpty())
        return {{}, problem};
    return {QStringLiteral("DROP USER %1 USING PLUGIN Srp").arg(fb::DelimitedLogin(login)), {}};
}

// Reads all USERS rows first and then asks the server about each login with one statement, which
// is opened and closed again for every row.
QList<AccountRow> ReadAccounts(DiaryConnection &connection)
{
    return inTransaction(connection.commonTransaction, [&connection] {
        QList<AccountRow> rows;
        fb::Statement users(connection.commonTransaction,
                            QStringLiteral("Select ID, NAME, \"ACTIVE\", FULL_NAME from Users"));
        users.open();
        while (users.next())
            rows.append({users.value(0).toLongLong(), users.value(1).toString(), users.value(3).toString(),
                         users.value(2).toBool()});
        fb::Statement server(connection.commonTransaction,
                             QStringLiteral("select SEC$ACTIVE from SEC$USERS where SEC$USER_NAME = :Name"));
        for (AccountRow &row : rows) {
            // The engine's LOWER keeps "STRASSE" apart from "straße".
            server.setParam(QStringLiteral("Name"), fb::StoredLogin(row.login));
            server.open();
            // A login without a server account yields no row and counts as inactive, so a USERS
            // row left without its account shows as unable to log in.
            const bool serverActive = server.next() && server.value(0).toBool();
            server.close();
            row.active = row.active && serverActive;
        }
        return rows;
    });
}

// Works in the connection's read transaction and neither starts nor commits it, unlike
// ReadAccounts. The values are fetched by position, so the column order of the query and the
// indexes below must change together.
std::optional<Account> ReadAccount(DiaryConnection &connection, qint64 id)
{
    fb::Statement query(connection.readTransaction,
                        QStringLiteral("Select NAME, Access_Level, Change_Data, Change_Categories, \"ACTIVE\", "
                                       "FULL_NAME from Users where ID = :ID"));
    query.setParam(QStringLiteral("ID"), id);
    query.open();
    if (!query.next())
        return std::nullopt;
    Account account;
    account.id = id;
    account.login = query.value(0).toString();
    account.accessLevel = query.value(1).toInt();
    account.changeData = query.value(2).toBool();
    account.changeCategories = query.value(3).toBool();
    account.active = query.value(4).toBool();
    account.fullName = query.value(5).toString();
    query.close();
    return account;
}

// Both sides are compared in the form fb::StoredLogin gives them, in the program and not in SQL,
// because the engine's own letter-case rules can differ from it. The loop stops at the first
// match.
bool LoginTaken(fb::Transaction &read, const QString &login)
{
    fb::Statement query(read, QStringLiteral("select NAME from USERS"));
    query.open();
    bool taken = false;
    while (!taken && query.next())
        taken = fb::StoredLogin(query.value(0).toString()) == fb::StoredLogin(login);
    query.close();
    return taken;
}

// The server account is committed first, the row, its server login and the grants after it in a
// second transaction. If the second fails, the server account keeps its new state; saving again is
// possible because CREATE OR ALTER accepts an account that already exists.
qint64 SaveAccount(DiaryConnection &connection, const Account &account, const QDateTime &modified)
{
    const UserStatement statement
        = CreateOrAlterUser(account.login, account.password, account.fullName, account.active);
    requireWritable(statement);
    inTransaction(connection.commonTransaction,
                  [&] { executeSecret(connection.commonTransaction, statement, account.password); });

    return inTransaction(connection.usersTransaction, [&] {
        const bool added = account.id == 0;
        // The old login has to be read before the UPDATE overwrites it, or the rights of a renamed
        // account could no longer be taken from its former login. It stays empty for a new
        // account.
        QString previousLogin;
        if (!added) {
            fb::Statement previous(connection.usersTransaction,
                                   QStringLiteral("select NAME from USERS where ID = :ID"));
            previous.setParam(QStringLiteral("ID"), account.id);
            previous.open();
            if (previous.next())
                previousLogin = previous.value(0).toString();
        }
        fb::Statement row(connection.usersTransaction,
                          added ? QStringLiteral("INSERT into Users (ID, Name, Access_Level, Change_Data, "
                                                 "Change_Categories, \"ACTIVE\", Full_Name, Modified) VALUES (NEXT "
                                                 "VALUE FOR G_USERS_ID, :Name, :Access_Level, :Change_Data, "
                                                 ":Change_Categories, :Active, :Full_Name, :Modified) RETURNING ID")
                                : QStringLiteral("UPDATE Users SET Name = :Name, Access_Level = :Access_Level, "
                                                 "Change_Data = :Change_Data, Change_Categories = "
                                                 ":Change_Categories, \"ACTIVE\" = :Active, Full_Name = "
                                                 ":Full_Name, Modified = :Modified where ID = :ID"));
        row.setParam(QStringLiteral("Name"), account.login);
        row.setParam(QStringLiteral("Access_Level"), account.accessLevel);
        row.setParam(QStringLiteral("Change_Data"), account.changeData);
        row.setParam(QStringLiteral("Change_Categories"), account.changeCategories);
        row.setParam(QStringLiteral("Active"), account.active);
        row.setParam(QStringLiteral("Full_Name"), account.fullName);
        row.setParam(QStringLiteral("Modified"), modified);
        // Only the UPDATE has an :ID parameter; the INSERT draws its ID from the generator and
        // hands it back through RETURNING.
        if (!added)
            row.setParam(QStringLiteral("ID"), account.id);
        row.execute();
        const qint64 id = added ? row.value(0).toLongLong() : account.id;
        // The server's name of the login, which the diary's guards match the
        // writer with (a diary its owner has not opened since lacks it).
        if (schema::HasServerLogins(connection.usersTransaction)) {
            fb::Statement serverLogin(connection.usersTransaction,
                                      QStringLiteral("UPDATE Users SET Server_Login = :Login where ID = :ID"));
            serverLogin.setParam(QStringLiteral("Login"), fb::StoredLogin(account.login));
            serverLogin.setParam(QStringLiteral("ID"), id);
            serverLogin.execute();
        }
        // The rights follow the row: taken from a previous login, and given
        // anew for the level (an administrator may hand them on).
        if (!previousLogin.isEmpty())
            TakeAccountRights(connection.usersTransaction, previousLogin);
        // Skipped when the login is unchanged but for letter case, as its rights were just taken
        // above. Renaming "anna" to "berta" takes from both and then grants to "berta". For a new
        // account the previous login is empty, so grants left on that name are cleared first.
        if (previousLogin.compare(account.login, Qt::CaseInsensitive) != 0)
            TakeAccountRights(connection.usersTransaction, account.login);
        // The rights are given last, after both revokes, which would otherwise take them away
        // again. The returned value is not used: when the grants are refused, the row is still
        // saved.
        GiveAccountRights(connection.usersTransaction, account.login, account.accessLevel == 2);
        return id;
    });
}

// A refusal is caught here and not passed on, because an exception would make the caller's
// inTransaction roll back the USERS row as well. Errors other than fb::Error still do so.
bool GiveAccountRights(fb::Transaction &transaction, const QString &login, bool administrator)
{
    try {
        for (const QString &sql : schema::AccountGrantStatements(login, administrator))
            fb::Statement(transaction, sql).execute();
        return true;
    } catch (const fb::Error &) {
        // Only the owner or an administrator holding the rights may grant
        // them; the next open by one of them does.
        return false;
    }
}

// A refusal is swallowed for the same reason as in GiveAccountRights: having nothing to revoke
// must not undo the row that is being saved or deleted.
void TakeAccountRights(fb::Transaction &transaction, const QString &login)
{
    try {
        fb::Statement(transaction, schema::AccountRevokeStatement(login)).execute();
    } catch (const fb::Error &) {
        // Nothing granted by this login: what another granted goes at the
        // owner's next open.
    }
}

namespace {

// Expects a started transaction, so that DeleteAccount can end the sessions and drop the user in
// one. Deleting a row of MON$ATTACHMENTS makes Firebird end that attachment; the system flag
// leaves out the engine's own.
int endSessionsIn(fb::Transaction &transaction, const QString &login)
{
    fb::Statement end(transaction,
                      QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$USER = :User "
                                     "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0"));
    end.setParam(QStringLiteral("User"), fb::StoredLogin(login));
    end.execute();
    return int(end.rowsAffected());
}

} // namespace

int EndSessions(DiaryConnection &connection, const QString &login)
{
    return inTransaction(connection.commonTransaction,
                         [&] { return endSessionsIn(connection.commonTransaction, login); });
}

void DeleteAccount(DiaryConnection &connection, qint64 id, const QString &login)
{
    // The rows that refer to the user by User_ID go before the USERS row itself, so at no step
    // does one of them point to a missing user. Each statement must keep the :ID parameter, which
    // the loop sets.
    static const char *const diaryRows[] = {
        "DELETE from FAVORITES where User_ID = :ID",
        "DELETE from SELECTED_ITEMS where User_ID = :ID",
        "DELETE from STICKERS where User_ID = :ID",
        "DELETE from USERS where ID = :ID",
    };
    inTransaction(connection.usersTransaction, [&] {
        for (const char *sql : diaryRows) {
            fb::Statement rows(connection.usersTransaction, QLatin1String(sql));
            rows.setParam(QStringLiteral("ID"), id);
            rows.execute();
        }
        TakeAccountRights(connection.usersTransaction, login);
    });
    // Reached only after the rows are committed, so an exception from here on leaves them deleted.
    const UserStatement drop = DropUser(login);
    requireWritable(drop);
    inTransaction(connection.commonTransaction, [&] {
        // The sessions are ended before the account is dropped, so no session of the login is
        // meant to outlive it.
        endSessionsIn(connection.commonTransaction, login);
        fb::Statement(connection.commonTransaction, drop.sql).execute();
    });
}

QString ReadOwnAttachmentId(DiaryConnection &connection)
{
    return inTransaction(connection.commonTransaction, [&connection] {
        fb::Statement query(connection.commonTransaction,
                            QStringLiteral("select MON$ATTACHMENT_ID from MON$ATTACHMENTS where MON$ATTACHMENT_ID "
                                           "= CURRENT_CONNECTION"));
        query.open();
        // The ID is returned as decimal text, the form ReadConnectedClients compares with. An
        // empty result equals no attachment's number, so then no client is marked as own.
        const QString id = query.next() ? QString::number(query.value(0).toLongLong()) : QString();
        query.close();
        return id;
    });
}

QString AttachmentComputer(const QString &remoteAddress)
{
    // The last slash is taken, so slashes within the computer part stay: "a/b/50432" gives "a/b".
    // A text without a slash is returned whole.
    const qsizetype slash = remoteAddress.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? remoteAddress : remoteAddress.left(slash);
}

QList<ConnectedClient> ReadConnectedClients(DiaryConnection &connection, const QString &diaryPath,
                                            const QString &ownAttachmentId)
{
    // Firebird keeps its picture of the monitoring tables for the length of a transaction, so a
    // transaction for each call is what makes the list current.
    return inTransaction(connection.commonTransaction, [&] {
        // The monitoring tables show the attachments of this database only;
        // its name there may be written otherwise than the path it was opened with.
        fb::Statement query(connection.commonTransaction,
                            QStringLiteral("select MON$ATTACHMENT_ID, MON$USER, MON$REMOTE_ADDRESS, MON$REMOTE_PID "
                                           "from MON$ATTACHMENTS where (LOWER(MON$ATTACHMENT_NAME) = LOWER(:Path) "
                                           "or MON$ATTACHMENT_NAME = (select MON$DATABASE_NAME from MON$DATABASE)) "
                                           "and MON$SYSTEM_FLAG = 0"));
        query.setParam(QStringLiteral("Path"), diaryPath);
        query.open();
        QList<ConnectedClient> clients;
        while (query.next()) {
            // The process number can be null. It becomes an empty text, which DisconnectClient
            // cannot read as a number, so such a client is listed but not ended.
            const QVariant processId = query.value(3);
            const ConnectedClient client{query.value(1).toString(), AttachmentComputer(query.value(2).toString()),
                                         processId.isNull() ? QString() : QString::number(processId.toLongLong()),
                                         QString::number(query.value(0).toLongLong()) == ownAttachmentId};
            bool merged = false;
            for (ConnectedClient &known : clients)
                if (known.user == client.user && known.computer == client.computer
                    && known.processId == client.processId) {
                    // The mark must survive merging: if the program holds two attachments and only
                    // the second is its own CURRENT_CONNECTION, the merged client still counts as
                    // own and DisconnectClient leaves it alone.
                    known.own = known.own || client.own;
                    merged = true;
                    break;
                }
            if (!merged)
                clients.append(client);
        }
        return clients;
    });
}

int DisconnectClient(DiaryConnection &connection, const ConnectedClient &client)
{
    bool numeric = false;
    const qint64 processId = client.processId.toLongLong(&numeric);
    // Without all three values the client cannot be told from others, so nothing is ended and 0 is
    // returned before a transaction is started.
    if (client.own || client.user.isEmpty() || client.computer.isEmpty() || !numeric)
        return 0;
    return inTransaction(connection.commonTransaction, [&] {
        fb::Statement query(connection.commonTransaction,
                            QStringLiteral("select MON$ATTACHMENT_ID, MON$REMOTE_ADDRESS from MON$ATTACHMENTS "
                                           "where LOWER(MON$USER) = LOWER(:User) and MON$REMOTE_PID = :Pid "
                                           "and MON$ATTACHMENT_ID <> CURRENT_CONNECTION and MON$SYSTEM_FLAG = 0"));
        query.setParam(QStringLiteral("User"), client.user);
        query.setParam(QStringLiteral("Pid"), processId);
        query.open();
        // The IDs are gathered and the query closed before the first deletion, so the cursor is
        // not read while its rows are being deleted. One client may have several attachments, and
        // all that match are ended.
        QList<qint64> ids;
        // The computer is compared as it is: an address holds characters
        // that a pattern would take for wildcards.
        while (query.next())
            if (AttachmentComputer(query.value(1).toString()) == client.computer)
                ids.append(query.value(0).toLongLong());
        query.close();
        fb::Statement end(connection.commonTransaction,
                          QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID"));
        for (const qint64 id : std::as_const(ids)) {
            end.setParam(QStringLiteral("ID"), id);
            end.execute();
        }
        return int(ids.size());
    });
}

// Ends attachments of every login, including further ones the program itself may hold; only the
// current connection and the engine's system attachments are spared.
void DisconnectOthers(DiaryConnection &connection)
{
    inTransaction(connection.commonTransaction, [&connection] {
        fb::Statement(connection.commonTransaction,
                      QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                     "AND MON$SYSTEM_FLAG = 0"))
            .execute();
    });
}

} // namespace accounts
