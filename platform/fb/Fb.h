#pragma once

#include "platform/vcl/Exception.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace Firebird {
class IMaster;
class IAttachment;
class IProvider;
class ICryptKeyCallback;
} // namespace Firebird

namespace fb {

// A failure reported by the engine or the client library: the status vector's
// GDS codes in order, the SQLSTATE and the formatted text.
class Error : public vcl::Exception
{
public:
    Error(QString message, QList<qint64> gdsCodes = {}, QString sqlState = {});

    [[nodiscard]] const QList<qint64> &gdsCodes() const { return m_codes; }
    [[nodiscard]] qint64 primaryCode() const { return m_codes.isEmpty() ? 0 : m_codes.first(); }
    [[nodiscard]] bool hasCode(qint64 code) const { return m_codes.contains(code); }
    [[nodiscard]] const QString &sqlState() const { return m_sqlState; }

private:
    QList<qint64> m_codes;
    QString m_sqlState;
};

// GDS codes the program classifies failures by.
namespace gds {
inline constexpr qint64 io_error = 335544344;            // isc_io_error
inline constexpr qint64 network_error = 335544721;       // isc_network_error
inline constexpr qint64 login = 335544472;               // isc_login
inline constexpr qint64 lock_conflict = 335544345;       // isc_lock_conflict
inline constexpr qint64 deadlock = 335544336;            // isc_deadlock
inline constexpr qint64 update_conflict = 335544451;     // isc_update_conflict
inline constexpr qint64 random = 335544382;              // isc_random ("Missing correct crypt key")
inline constexpr qint64 bad_crypt_key = 335545108;       // isc_bad_crypt_key
inline constexpr qint64 crypt_plugin_failed = 335545039; // crypt plug-in failed to load
inline constexpr qint64 no_crypt_plugin = 335545039;     // isc_no_crypt_plugin (3.0 has no separate "key not set" code)
inline constexpr qint64 shutdown = 335544528;            // isc_shutdown
inline constexpr qint64 conn_lost = 335544856;           // isc_att_shutdown
inline constexpr qint64 bad_db_format = 335544323;       // isc_bad_db_format (not a database)
inline constexpr qint64 unavailable = 335544375;         // isc_unavailable
inline constexpr qint64 no_priv = 335544352;             // isc_no_priv
// The engine found the database file damaged.
inline constexpr qint64 bug_check = 335544333;     // isc_bug_check ("internal Firebird consistency check")
inline constexpr qint64 db_corrupt = 335544335;    // isc_db_corrupt ("database file appears corrupt")
inline constexpr qint64 badblk = 335544384;        // isc_badblk ("invalid block type encountered")
inline constexpr qint64 badpagtyp = 335544403;     // isc_badpagtyp ("page ... is of wrong type")
inline constexpr qint64 corrupt = 335544404;       // isc_corrupt ("database corrupted")
inline constexpr qint64 bad_checksum = 335544649;  // isc_bad_checksum
inline constexpr qint64 page_type_err = 335544650; // isc_page_type_err ("wrong page type")
} // namespace gds

// The engine found the database file damaged (a failed consistency check, a
// page of the wrong type, a corrupt block, a row's blob missing from its
// page): the file needs a check, and the
// statement that met it no second try. After a consistency check every later
// statement on that database fails the same way until every attachment to
// it is closed.
[[nodiscard]] bool IsDamageError(const Error &error);

// The client library and the private Firebird root it runs with.
class Client final
{
public:
    // Sets FIREBIRD, FIREBIRD_LOCK and FIREBIRD_TMP and remembers the library
    // to load. Must come before the first call into the library; later calls
    // only change the library path for the next load attempt.
    static void configure(const QString &libraryPath, const QString &firebirdRoot, const QString &lockDir,
                          const QString &tmpDir);
    // The layout the build makes: <program folder>/fbclient/libfbclient.so.2
    // with the root <program folder>/fbclient and a per-user lock folder.
    static void configureForProgramDir(const QString &programDir);

    // Loads the library (once) and finds fb_get_master_interface in it;
    // throws Error with a clear text when the file or the entry is missing.
    static Client &instance();
    [[nodiscard]] static bool isLoaded();
    // Ends every attachment still open and stops the engine's threads
    // (fb_shutdown), as the last call before the process exits; nothing when
    // the library was never loaded.
    static void shutdown();

    [[nodiscard]] Firebird::IMaster *master() const;
    // A symbol of the loaded library by name (for example fb_database_crypt_callback).
    [[nodiscard]] void *symbol(const char *name) const;
    [[nodiscard]] QString libraryPath() const;

    // The crypt-key callback handed to every provider used for attaching
    // (databases and services); null removes it. Not owned.
    void setCryptKeyCallback(Firebird::ICryptKeyCallback *callback);
    [[nodiscard]] Firebird::ICryptKeyCallback *cryptKeyCallback() const;

    ~Client();

private:
    Client();
    struct Private;
    std::unique_ptr<Private> d;
};

// A login as the server names its account: upper-cased and written as a
// delimited identifier ("NAME", each double quote inside doubled). Attachments
// hand the login over in this form and the statements that make accounts name
// them so, since the client library upper-cases only a plain identifier and
// takes any other name as it is: "mary ann" reaches the account MARY ANN.
[[nodiscard]] QString DelimitedLogin(const QString &login);
// The name the server keeps for the login DelimitedLogin writes: in capitals
// by the full case mapping, "straße" as "STRASSE". Logins are the same
// account exactly when these are equal.
[[nodiscard]] QString StoredLogin(const QString &login);

enum class Protocol { Local, TCPIP };

struct ConnectionParams
{
    Protocol protocol = Protocol::Local;
    QString server; // host name or address for TCPIP
    int port = 3050;
    QString database; // file path (on the server for TCPIP)
    QString userName = QStringLiteral("SYSDBA");
    QString password;
    QString role;
    QStringList configLines; // firebird.conf lines for this attachment (isc_dpb_config)

    // "inet://host:port//path" for TCPIP, the plain path for Local.
    [[nodiscard]] QString connectString() const;
};

class Transaction;
class EventAlerter;

// One attachment to a database.
class Connection final : public QObject
{
    Q_OBJECT

public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    // Attaches; an attachment still open is closed first.
    void open(const ConnectionParams &params);
    // Creates the database (page size, dialect 3, UTF8 default character set)
    // and stays attached to it.
    void create(const ConnectionParams &params, int pageSize = 16384);
    // Detaches; transactions still active roll back. A connection known
    // lost is only let go of, without a detach.
    void close();
    void dropDatabase();
    [[nodiscard]] bool isConnected() const;
    [[nodiscard]] const ConnectionParams &params() const { return m_params; }

    // Database info items (isc_info_* / fb_info_*), raw answer.
    [[nodiscard]] QByteArray info(const QByteArray &items) const;
    // Whether the engine still answers; a lost connection also emits lost().
    bool ping();
    // A call on this attachment failed because the engine found the database
    // damaged (IsDamageError); cleared when it is opened again.
    [[nodiscard]] bool damageSeen() const { return m_damageSeen; }

    [[nodiscard]] Firebird::IAttachment *handle() const;

    // Internal: every failure of a call on this attachment passes here, so
    // that a lost connection emits lost() and a damaged database damaged()
    // (each once per attachment, queued).
    void noteError(const Error &error);

Q_SIGNALS:
    void lost();
    void damaged();

private:
    friend class Transaction;
    friend class Statement;
    friend class EventAlerter;
    void registerTransaction(Transaction *t);
    void unregisterTransaction(Transaction *t);
    void attach(const ConnectionParams &params, bool create, int pageSize);
    void releaseChildren();

    ConnectionParams m_params;
    Firebird::IAttachment *m_attachment = nullptr;
    QList<Transaction *> m_transactions;
    QList<EventAlerter *> m_alerters;
    // Changes with every attachment, so statements know when to prepare again.
    quint64 m_serial = 0;
    bool m_lostReported = false;
    bool m_damageSeen = false;
};

// All kinds use NO WAIT: a lock conflict fails at once (and is reported as
// "blocked by another user") instead of waiting for the other user.
enum class TransactionKind {
    ReadCommittedReadOnly, // every reading query
    Snapshot,              // the writes: start, execute, commit
    ReadCommittedWrite,    // the "auto-commit" work: monitoring, grants, generators
};

class Transaction final
{
public:
    Transaction(Connection &connection, TransactionKind kind);
    ~Transaction(); // rolls back when still active
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // start() throws when already active; commit, rollback and commitRetaining
    // do nothing when not active.
    void start();
    void commit();
    void rollback();
    void commitRetaining();
    [[nodiscard]] bool isActive() const;
    [[nodiscard]] TransactionKind kind() const { return m_kind; }
    [[nodiscard]] Connection &connection() const { return *m_connection; }

    // Names are plain identifiers (letters, digits, underscore); others throw.
    void savepoint(const QString &name);
    void releaseSavepoint(const QString &name);
    void rollbackToSavepoint(const QString &name);

    // Internal: the engine's handle, started on demand by statements.
    [[nodiscard]] void *handle();
    void connectionClosing();

private:
    friend class Connection;
    void executeImmediate(const QByteArray &sql);

    Connection *m_connection;
    TransactionKind m_kind;
    void *m_handle = nullptr;
};

// A parameter value bound to a statement. The statement converts it to the
// type the engine describes for that parameter; a null QVariant is NULL.
// Blob parameters take QByteArray (binary) or QString (text).
class Statement final
{
public:
    Statement(Transaction &transaction, const QString &sql = {});
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // The SQL may name parameters ":Name" (case-insensitive); the same name
    // may occur several times. Setting new SQL clears the parameters.
    void setSql(const QString &sql);
    [[nodiscard]] const QString &sql() const;

    void setParam(const QString &name, const QVariant &value);
    void setNull(const QString &name);
    // Positional, counted from 0, for SQL written with '?'.
    void setParam(int index, const QVariant &value);
    void clearParams();
    // A blob parameter read from the device when the statement runs, from
    // its current position to its end, in segments of at most 65535 bytes:
    // the value is never held whole in memory. The device must stay open
    // until then; a read error throws. Setting the parameter again (or new
    // SQL, or clearParams) forgets the device.
    void setBlobParam(const QString &name, QIODevice *source);

    // Runs a statement that returns no cursor (INSERT/UPDATE/DELETE/DDL,
    // EXECUTE BLOCK, also with RETURNING: its values are then the fields).
    // A SELECT run this way leaves its first row (or NULLs) as the fields.
    void execute();
    [[nodiscard]] qint64 rowsAffected() const;

    // Opens the cursor of a SELECT; next() moves to the first and then each
    // following row and returns false after the last, closing the cursor. A
    // statement with outputs but no cursor (RETURNING) gives its one row.
    void open();
    bool next();
    void close();
    [[nodiscard]] bool isOpen() const;

    [[nodiscard]] int fieldCount() const;
    [[nodiscard]] QString fieldName(int index) const;
    [[nodiscard]] int fieldIndex(const QString &name) const; // -1 when absent
    // Field values of the current row (or of RETURNING): BIGINT/INTEGER/SMALLINT
    // as qlonglong/int, BOOLEAN as bool, VARCHAR/CHAR/text BLOB as QString,
    // binary BLOB as QByteArray, TIMESTAMP as QDateTime, DATE as QDate, NULL as
    // a null QVariant, CHAR without its trailing blanks, NUMERIC/DECIMAL as
    // double. Blobs are read when the row is fetched. Unknown names throw.
    [[nodiscard]] QVariant value(int index) const;
    [[nodiscard]] QVariant value(const QString &name) const;
    [[nodiscard]] bool isNull(const QString &name) const;

    // With deferred blobs a fetched row keeps only the blob's ID: value()
    // gives an empty QByteArray for a blob that is not NULL, and readBlob()
    // streams the one the caller wants.
    void setBlobsDeferred(bool deferred);
    // Hands the blob of the current row to `sink` in segments of at most
    // 65535 bytes and returns how many bytes it had (0 for NULL). What the
    // sink throws ends the read and passes on.
    qint64 readBlob(const QString &name, const std::function<void(const char *data, qsizetype length)> &sink);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Runs the statements in order, each in the transaction, stopping at the first error.
void RunScript(Transaction &transaction, const QStringList &statements);

// Event alerter: registers the names on the connection and re-queues after
// every delivery; counts arrive as the signal on the alerter's thread.
class EventAlerter final : public QObject
{
    Q_OBJECT

public:
    EventAlerter(Connection &connection, QStringList names, QObject *parent = nullptr);
    ~EventAlerter() override;

    void start();
    void stop();
    [[nodiscard]] bool isActive() const;

Q_SIGNALS:
    // One per event name that fired, with how many times it was posted since the last delivery.
    void alert(const QString &name, int count);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The services manager: one attachment per action.
struct ServiceParams
{
    Protocol protocol = Protocol::Local;
    QString server;
    int port = 3050;
    QString userName = QStringLiteral("SYSDBA");
    QString password;
};

class Services final
{
public:
    explicit Services(ServiceParams params);

    // Output lines are handed to the callback as they arrive (may be null).
    void backup(const QString &database, const QString &backupFile,
                const std::function<void(const QString &)> &onLine = {});
    void restore(const QString &backupFile, const QString &database, bool replace, int pageSize = 16384,
                 const std::function<void(const QString &)> &onLine = {});
    // Online validation (isc_action_svc_validate): reads and checks every page
    // without repairing, while others may stay attached. Returns the
    // service's output lines.
    [[nodiscard]] QStringList validate(const QString &database);

private:
    ServiceParams m_params;
};

} // namespace fb
