/*
 * Keeps print templates in a one-table SQLite file that stays locked between open() and close().
 * Each query method gets its connection from db(), which throws when no file is open, then
 * prepares a Statement, binds values by position and steps it; the destructor finalizes it on
 * every way out. Failures to prepare, bind or step surface as StoreError with SQLite's own
 * message. CompactAndClose needs a strict order: copy under the lock, close the connection, then
 * rename the copy over the source.
 */
#include "platform/jet/TemplateStore.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>

namespace jet {

namespace {

// With autoincrement SQLite does not give the ID of a deleted template to a later one, so an ID
// kept elsewhere cannot come to mean another row.
const char *const CreateTableSql = "create table PrintTemplates (ID integer primary key autoincrement, "
                                   "OwnerID integer not null default 0, TemplateName text not null, "
                                   "Header blob, Details blob, Footer blob)";

QString lastError(sqlite3 *db)
{
    // The handle is null when SQLite could not even allocate the connection. The message belongs
    // to the connection, so the copy made here has to be taken before the handle is closed.
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

[[noreturn]] void fail(sqlite3 *db, const QString &what)
{
    throw StoreError(what + QStringLiteral(": ") + lastError(db));
}

// One prepared statement with its values bound by position from 1.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql)
        : m_db(db)
    {
        // When this throws, the destructor does not run, as the object was never completed.
        // Nothing leaks: a failed prepare leaves m_stmt null.
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            fail(db, QStringLiteral("Cannot prepare a statement of the templates file"));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int n, qint64 value) { check(sqlite3_bind_int64(m_stmt, n, value)); }
    void bind(int n, const QString &value)
    {
        const QByteArray utf8 = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; utf8 is gone by the time
        // step() runs.
        check(sqlite3_bind_text(m_stmt, n, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    }
    void bind(int n, const QByteArray &value)
    {
        // An empty array still binds an empty blob, not null.
        check(sqlite3_bind_blob(m_stmt, n, value.constData() ? value.constData() : "", int(value.size()),
                                SQLITE_TRANSIENT));
    }
    // True while there is a row.
    bool step()
    {
        // A statement that returns no rows, such as an insert, is done after one call, so false
        // means success there and failure comes only as an exception.
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        fail(m_db, QStringLiteral("Cannot access the templates file"));
    }
    [[nodiscard]] qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    [[nodiscard]] QString text(int column) const
    {
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        // The length is asked after the text, so it counts the UTF-8 form. A null column gives a
        // null pointer and length 0, hence an empty string.
        return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
    }
    [[nodiscard]] QByteArray blob(int column) const
    {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
        // Copies the bytes, because SQLite's pointer dies with the next step or the finalize. An
        // empty blob and an SQL null both read back as an empty array.
        return QByteArray(data, sqlite3_column_bytes(m_stmt, column));
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            fail(m_db, QStringLiteral("Cannot bind a value of the templates file"));
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

void exec(sqlite3 *db, const char *sql, const QString &what)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(db, what);
}

sqlite3 *openFile(const QString &path, int flags)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and has to be
        // closed.
        const QString message = lastError(db);
        sqlite3_close(db);
        throw StoreError(QStringLiteral("Cannot open the templates file \"%1\": %2").arg(path, message));
    }
    sqlite3_extended_result_codes(db, 1);
    return db;
}

QString damagedText(const QString &path, const QString &detail)
{
    return QStringLiteral("The templates file \"%1\" is damaged and cannot be opened: %2").arg(path, detail);
}

// Runs one step of taking the lock. A file that is no database, or a broken
// one, fails here too: that is reported as damage, not as a lock held by
// someone else.
void lockOrFail(sqlite3 *db, const QString &path, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return;
    // Extended codes carry detail above the low byte: 267 & 0xff gives 11, SQLITE_CORRUPT.
    const int code = sqlite3_errcode(db) & 0xff;
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
        throw StoreError(damagedText(path, lastError(db)));
    fail(db, QStringLiteral("Cannot lock the templates file \"%1\"").arg(path));
}

} // namespace

TemplateStore::~TemplateStore()
{
    close();
}

void TemplateStore::create(const QString &path)
{
    // SQLITE_OPEN_CREATE alone would open an existing file without complaint.
    if (QFileInfo::exists(path))
        throw StoreError(QStringLiteral("The templates file \"%1\" exists already").arg(path));
    sqlite3 *db = openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    try {
        exec(db, CreateTableSql, QStringLiteral("Cannot create the table of the templates file"));
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

void TemplateStore::open(const QString &path)
{
    close();
    // Nothing is written before the file is known to be a templates file: a
    // damaged one stays exactly as it is.
    const QFileInfo info(path);
    // SQLite takes a file of zero bytes for a valid empty database, so it is caught here. A
    // missing file is no isFile() and goes on to fail in openFile.
    if (info.isFile() && info.size() == 0)
        throw StoreError(damagedText(path, QStringLiteral("the file is empty")));
    // The file must be there: opening never creates it.
    sqlite3 *db = openFile(path, SQLITE_OPEN_READWRITE);
    try {
        // No waiting for another holder: a held file fails at once.
        sqlite3_busy_timeout(db, 0);
        // Must precede the transaction, since the mode takes effect at the next access to the
        // file.
        exec(db, "PRAGMA locking_mode=EXCLUSIVE", QStringLiteral("Cannot lock the templates file"));
        // The exclusive mode keeps the write lock of this first transaction
        // until the connection closes.
        lockOrFail(db, path, "BEGIN EXCLUSIVE");
        lockOrFail(db, path, "COMMIT");
        sqlite3_stmt *check = nullptr;
        // Preparing checks the table and all six columns against the schema without reading a row.
        // Finalizing comes before the test so that the connection can close; on a null statement
        // it does nothing and the error text survives.
        const int rc = sqlite3_prepare_v2(
            db, "select ID, OwnerID, TemplateName, Header, Details, Footer from PrintTemplates limit 0", -1, &check,
            nullptr);
        sqlite3_finalize(check);
        if (rc != SQLITE_OK)
            throw StoreError(damagedText(path, lastError(db)));
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    // The store takes ownership only after every check, so a failed open leaves it closed.
    m_db = db;
    m_path = path;
}

void TemplateStore::close()
{
    if (m_db) {
        // No method leaves a Statement alive on return, so nothing unfinished keeps the connection
        // from closing. m_path keeps its value.
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

sqlite3 *TemplateStore::db() const
{
    if (!m_db)
        throw StoreError(QStringLiteral("The templates file is not open"));
    return m_db;
}

QList<TemplateListEntry> TemplateStore::list(int ownerId) const
{
    Statement query(db(), "select ID, TemplateName from PrintTemplates where OwnerID = ?");
    query.bind(1, qint64(ownerId));
    QList<TemplateListEntry> entries;
    while (query.step())
        entries.append({query.integer(0), query.text(1)});
    return entries;
}

std::optional<TemplateRow> TemplateStore::find(qint64 id) const
{
    Statement query(db(), "select ID, OwnerID, TemplateName, Header, Details, Footer from PrintTemplates where ID = ?");
    query.bind(1, id);
    // ID is the primary key, so one step finds the only possible row.
    if (!query.step())
        return std::nullopt;
    return TemplateRow{query.integer(0), int(query.integer(1)), query.text(2),
                       query.blob(3),    query.blob(4),         query.blob(5)};
}

qint64 TemplateStore::insert(const TemplateRow &row)
{
    Statement insert(
        db(), "insert into PrintTemplates (OwnerID, TemplateName, Header, Details, Footer) values (?, ?, ?, ?, ?)");
    insert.bind(1, qint64(row.OwnerID));
    insert.bind(2, row.TemplateName);
    insert.bind(3, row.Header);
    insert.bind(4, row.Details);
    insert.bind(5, row.Footer);
    insert.step();
    // An integer primary key is the rowid itself, so this is the new ID.
    return sqlite3_last_insert_rowid(m_db);
}

bool TemplateStore::update(const TemplateRow &row)
{
    Statement update(db(),
                     "update PrintTemplates set OwnerID = ?, TemplateName = ?, Header = ?, Details = ?, "
                     "Footer = ? where ID = ?");
    update.bind(1, qint64(row.OwnerID));
    update.bind(2, row.TemplateName);
    update.bind(3, row.Header);
    update.bind(4, row.Details);
    update.bind(5, row.Footer);
    update.bind(6, row.ID);
    update.step();
    // Counts matched rows, even if the new values equal the old; 0 means no row has this ID.
    return sqlite3_changes(m_db) > 0;
}

void TemplateStore::remove(qint64 id)
{
    Statement remove(db(), "delete from PrintTemplates where ID = ?");
    remove.bind(1, id);
    // An ID that matches no row is no error.
    remove.step();
}

void TemplateStore::copyCompacted(const QString &target) const
{
    Statement vacuum(db(), "VACUUM INTO ?");
    vacuum.bind(1, target);
    vacuum.step();
}

bool CompactAndClose(TemplateStore &store, const QString &tmpPath)
{
    if (!store.isOpen())
        return false;
    const QString source = store.path();
    // VACUUM INTO refuses a target that already has content, so a leftover would make the copy
    // fail.
    if (QFileInfo::exists(tmpPath))
        QFile::remove(tmpPath);
    bool copied = false;
    try {
        // Made while the file is still held, so nobody changes it in between.
        store.copyCompacted(tmpPath);
        copied = true;
    } catch (const StoreError &) {}
    // Runs whether or not the copy succeeded, so a store that was open is closed on return either
    // way.
    store.close();
    // rename() replaces the original in one step.
    if (copied && std::rename(QFile::encodeName(tmpPath).constData(), QFile::encodeName(source).constData()) == 0)
        return true;
    // If the source has vanished, the copy may be the last one left, so it is kept.
    if (QFileInfo::exists(source) && QFileInfo(tmpPath).isFile())
        QFile::remove(tmpPath);
    return false;
}

} // namespace jet
