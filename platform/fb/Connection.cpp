/*
 * Manages one database attachment and the transactions that run on it, turning engine failures
 * into Error exceptions. A connection keeps plain pointers to its transactions and alerters, and
 * each transaction points back, so whichever goes first has to unhook itself from the other.
 * Closing or dropping stops the alerters and rolls back the transactions while the attachment
 * still exists, and only then lets it go. Transactions start lazily: asking for the handle starts
 * one, so savepoints and scripts need no explicit start. Failures seen during use raise the lost
 * and damaged flags, and the lost flag later decides how the attachment is closed.
 */
#include "platform/fb/FbPrivate.h"

#include <QMetaObject>

using Firebird::IAttachment;
using Firebird::ITransaction;
using Firebird::IXpbBuilder;

namespace fb {

using detail::Status;
using detail::Xpb;

QString ConnectionParams::connectString() const
{
    if (protocol == Protocol::Local)
        return database;
    const QString host = server.contains(QLatin1Char(':')) && !server.startsWith(QLatin1Char('['))
        ? QLatin1Char('[') + server + QLatin1Char(']')
        : server;
    return QStringLiteral("inet://%1:%2/%3").arg(host).arg(port).arg(database);
}

Connection::Connection(QObject *parent)
    : QObject(parent)
{}

Connection::~Connection()
{
    try {
        close();
    } catch (const Error &) {
        // The attachment is released either way; nobody is left to tell.
    }
    // Transactions may outlive the connection. With a null pointer their destructor skips
    // unregistering and start() throws instead of touching freed memory. Alerters need no such
    // step, as they hold the connection through a QPointer.
    for (Transaction *t : std::as_const(m_transactions))
        t->m_connection = nullptr;
}

void Connection::open(const ConnectionParams &params)
{
    attach(params, false, 0);
}

void Connection::create(const ConnectionParams &params, int pageSize)
{
    attach(params, true, pageSize);
}

// Closes the old attachment before anything else, so a failure at any later step leaves the
// connection closed, not on the former database. The members change only after the status check,
// so m_params keeps describing the last attachment that succeeded.
void Connection::attach(const ConnectionParams &params, bool create, int pageSize)
{
    close();
    detail::requireLocalPath(params.protocol, params.database);
    Status status;
    Xpb dpb(status, IXpbBuilder::DPB);
    if (!params.userName.isEmpty())
        dpb.string(isc_dpb_user_name, DelimitedLogin(params.userName));
    if (!params.password.isEmpty())
        dpb.string(isc_dpb_password, params.password);
    // Text crosses the interface as UTF-8 in both directions, whatever character set the database
    // itself has.
    dpb.string(isc_dpb_lc_ctype, QStringLiteral("UTF8"));
    if (!params.role.isEmpty())
        dpb.string(isc_dpb_sql_role_name, params.role);
    const QStringList configLines = detail::attachmentConfig(params);
    if (!configLines.isEmpty())
        dpb.string(isc_dpb_config, configLines.join(QLatin1Char('\n')));
    if (create) {
        dpb.integer(isc_dpb_page_size, pageSize);
        dpb.integer(isc_dpb_sql_dialect, SQL_DIALECT_V6);
        dpb.string(isc_dpb_set_db_charset, QStringLiteral("UTF8"));
    }

    const auto provider = detail::dispatcher(status);
    const QByteArray target = params.connectString().toUtf8();
    IAttachment *attachment = create
        ? provider->createDatabase(status.get(), target.constData(), dpb.length(), dpb.buffer())
        : provider->attachDatabase(status.get(), target.constData(), dpb.length(), dpb.buffer());
    status.check();
    m_attachment = attachment;
    m_params = params;
    // A new number marks everything prepared or queued on an earlier attachment as stale; an
    // alerter compares it before it accepts a delivery.
    ++m_serial;
    m_lostReported = false;
    m_damageSeen = false;
}

// Needs m_attachment still set, since cancelling events and rolling back are calls on it. Neither
// call removes entries from the lists, so iterating over them directly is sound, and the same
// objects can be used again after the next open().
void Connection::releaseChildren()
{
    for (EventAlerter *alerter : std::as_const(m_alerters))
        alerter->stop();
    for (Transaction *t : std::as_const(m_transactions))
        t->connectionClosing();
}

void Connection::close()
{
    if (!m_attachment)
        return;
    releaseChildren();
    if (m_lostReported) {
        // Measured (3.0.11 client): the detach of an attachment whose server
        // has stopped can crash inside the client library. The remote
        // attachment is gone; its interface is left to the end of the process.
        m_attachment = nullptr;
        return;
    }
    Status status;
    m_attachment->detach(status.get());
    if (!status.failed()) {
        // A successful detach releases the interface itself.
        m_attachment = nullptr;
        return;
    }
    // The error is copied out first, then the interface is released by hand because a failed
    // detach leaves it allocated. The connection therefore counts as closed even when this throws;
    // a lost server is no error here, as nothing remained to detach.
    const Error error = status.error();
    m_attachment->release();
    m_attachment = nullptr;
    if (!detail::meansConnectionLost(error))
        throw error;
}

// If the drop fails, the connection stays attached, but its transactions are already rolled back
// and its alerters stopped.
void Connection::dropDatabase()
{
    if (!m_attachment)
        throw Error(QStringLiteral("Not connected to a database."));
    releaseChildren();
    Status status;
    m_attachment->dropDatabase(status.get());
    status.check(this);
    m_attachment = nullptr;
}

bool Connection::isConnected() const
{
    return m_attachment != nullptr;
}

// The answer's size isn't known beforehand, so the request is repeated with a buffer four times
// larger, from 1024 bytes up to 16 MiB, until it fits.
QByteArray Connection::info(const QByteArray &items) const
{
    if (!m_attachment)
        throw Error(QStringLiteral("Not connected to a database."));
    Status status;
    for (int size = 1024;; size *= 4) {
        QByteArray answer(size, '\0');
        m_attachment->getInfo(status.get(), unsigned(items.size()),
                              reinterpret_cast<const unsigned char *>(items.constData()), unsigned(size),
                              reinterpret_cast<unsigned char *>(answer.data()));
        // The cast is needed because reporting a failure may set the lost and damaged flags,
        // though the query itself changes nothing.
        status.check(const_cast<Connection *>(this));
        const auto *p = reinterpret_cast<const unsigned char *>(answer.constData());
        int at = 0;
        bool truncated = false;
        while (at < size && p[at] != isc_info_end) {
            // Fewer than three bytes left cannot hold an item's tag and length, so that counts as
            // truncated too.
            if (p[at] == isc_info_truncated || at + 3 > size) {
                truncated = true;
                break;
            }
            // Each item is a tag byte, a two-byte length and the data: with length 4 at offset 0,
            // the next tag is at 7. The mask keeps the length within 0 to 65535, so the walk only
            // moves forward.
            at += 3 + int(detail::littleEndian(p + at + 1, 2) & 0xffff);
        }
        // At the size limit the cut-off answer is returned as it is, with the truncation marker
        // last if there was one. Otherwise the end marker is kept as the final byte.
        if (!truncated || size >= (1 << 24)) {
            answer.truncate(qMin(at + 1, size));
            return answer;
        }
    }
}

bool Connection::ping()
{
    if (!m_attachment)
        return false;
    Status status;
    m_attachment->ping(status.get());
    if (!status.failed())
        return true;
    // Reported by hand, because a status check would throw and this method answers with false
    // instead.
    noteError(status.error());
    return false;
}

IAttachment *Connection::handle() const
{
    return m_attachment;
}

void Connection::noteError(const Error &error)
{
    // Damage and loss are judged separately, so one error can raise both signals. Each flag is set
    // before its signal is queued, which keeps repeated failures from queuing it again. Queued
    // delivery lets the failing call unwind before a slot runs and perhaps closes this connection.
    if (!m_damageSeen && IsDamageError(error)) {
        m_damageSeen = true;
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT damaged(); }, Qt::QueuedConnection);
    }
    if (m_lostReported || !detail::meansConnectionLost(error))
        return;
    m_lostReported = true;
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT lost(); }, Qt::QueuedConnection);
}

void Connection::registerTransaction(Transaction *t)
{
    m_transactions.append(t);
}

void Connection::unregisterTransaction(Transaction *t)
{
    m_transactions.removeOne(t);
}

namespace {

// Rolls back and forgets the handle; for clean-up paths that must not throw.
void discard(void *&handle) noexcept
{
    auto *transaction = static_cast<ITransaction *>(handle);
    // Cleared first, so the owner never keeps a handle whose transaction is ending. A successful
    // rollback frees the interface; on any other outcome it is released here.
    handle = nullptr;
    try {
        Status status;
        transaction->rollback(status.get());
        if (status.failed())
            transaction->release();
    } catch (...) {
        transaction->release();
    }
}

// Savepoint names go into the SQL text unquoted, so only ASCII letters, digits and underscores
// pass, with a letter first: "sp_1" is accepted, "_sp" and "1sp" are not. This also makes the
// later toLatin1() lossless.
bool isPlainIdentifier(const QString &name)
{
    if (name.isEmpty() || name.size() > 31)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        const bool digit = c >= u'0' && c <= u'9';
        if (!(letter || (i > 0 && (digit || c == u'_'))))
            return false;
    }
    return true;
}

} // namespace

Transaction::Transaction(Connection &connection, TransactionKind kind)
    : m_connection(&connection)
    , m_kind(kind)
{
    connection.registerTransaction(this);
}

Transaction::~Transaction()
{
    if (m_handle)
        discard(m_handle);
    if (m_connection)
        m_connection->unregisterTransaction(this);
}

void Transaction::start()
{
    if (m_handle)
        throw Error(QStringLiteral("The transaction is already active."));
    if (!m_connection || !m_connection->isConnected())
        throw Error(QStringLiteral("Not connected to a database."));
    Status status;
    Xpb tpb(status, IXpbBuilder::TPB);
    switch (m_kind) {
    case TransactionKind::ReadCommittedReadOnly:
        // With record versions, a reader gets the last committed version of a row that someone
        // else is changing, instead of a conflict.
        tpb.tag(isc_tpb_read).tag(isc_tpb_read_committed).tag(isc_tpb_rec_version);
        break;
    case TransactionKind::Snapshot:
        tpb.tag(isc_tpb_write).tag(isc_tpb_concurrency);
        break;
    case TransactionKind::ReadCommittedWrite:
        tpb.tag(isc_tpb_write).tag(isc_tpb_read_committed).tag(isc_tpb_rec_version);
        break;
    }
    tpb.tag(isc_tpb_nowait);
    ITransaction *transaction = m_connection->handle()->startTransaction(status.get(), tpb.length(), tpb.buffer());
    status.check(m_connection);
    m_handle = transaction;
}

void Transaction::commit()
{
    if (!m_handle)
        return;
    Status status;
    static_cast<ITransaction *>(m_handle)->commit(status.get());
    // A failed commit throws before the handle is cleared, so the transaction stays active and the
    // caller can still roll back.
    status.check(m_connection);
    m_handle = nullptr;
}

void Transaction::rollback()
{
    if (!m_handle)
        return;
    auto *transaction = static_cast<ITransaction *>(m_handle);
    Status status;
    transaction->rollback(status.get());
    // Unlike in commit(), the handle is given up before the result is looked at: after a failed
    // rollback the transaction counts as inactive, and a new one can be started.
    m_handle = nullptr;
    if (status.failed()) {
        transaction->release();
        status.raise(m_connection);
    }
}

void Transaction::commitRetaining()
{
    if (!m_handle)
        return;
    Status status;
    static_cast<ITransaction *>(m_handle)->commitRetaining(status.get());
    status.check(m_connection);
}

bool Transaction::isActive() const
{
    return m_handle != nullptr;
}

void Transaction::savepoint(const QString &name)
{
    if (!isPlainIdentifier(name))
        throw Error(QStringLiteral("Invalid savepoint name \"%1\".").arg(name));
    executeImmediate("SAVEPOINT " + name.toLatin1());
}

void Transaction::releaseSavepoint(const QString &name)
{
    if (!isPlainIdentifier(name))
        throw Error(QStringLiteral("Invalid savepoint name \"%1\".").arg(name));
    executeImmediate("RELEASE SAVEPOINT " + name.toLatin1());
}

void Transaction::rollbackToSavepoint(const QString &name)
{
    if (!isPlainIdentifier(name))
        throw Error(QStringLiteral("Invalid savepoint name \"%1\".").arg(name));
    executeImmediate("ROLLBACK TO SAVEPOINT " + name.toLatin1());
}

void Transaction::executeImmediate(const QByteArray &sql)
{
    // Must come before m_connection is used: handle() throws when there is no attachment, so the
    // call below always has one.
    auto *transaction = static_cast<ITransaction *>(handle());
    Status status;
    m_connection->handle()->execute(status.get(), transaction, unsigned(sql.size()), sql.constData(), SQL_DIALECT_V6,
                                    nullptr, nullptr, nullptr, nullptr);
    status.check(m_connection);
}

void *Transaction::handle()
{
    if (!m_handle)
        start();
    return m_handle;
}

void Transaction::connectionClosing()
{
    if (m_handle)
        discard(m_handle);
}

// Work after the last COMMIT stays pending for the caller to end. When a statement fails, what
// earlier COMMITs made permanent remains.
void RunScript(Transaction &transaction, const QStringList &statements)
{
    for (const QString &text : statements) {
        const QString sql = text.trimmed();
        // Used for comparison only; it folds case and white space, so "commit  work" matches while
        // the engine still receives the original text.
        const QString word = sql.simplified().toUpper();
        if (sql.isEmpty())
            continue;
        // Ended through the Transaction, so that its handle is cleared too; the next statement
        // then starts a new transaction through handle().
        if (word == u"COMMIT" || word == u"COMMIT WORK") {
            transaction.commit();
            continue;
        }
        if (word == u"ROLLBACK" || word == u"ROLLBACK WORK") {
            transaction.rollback();
            continue;
        }
        auto *handle = static_cast<ITransaction *>(transaction.handle());
        Connection &connection = transaction.connection();
        const QByteArray utf8 = sql.toUtf8();
        Status status;
        connection.handle()->execute(status.get(), handle, unsigned(utf8.size()), utf8.constData(), SQL_DIALECT_V6,
                                     nullptr, nullptr, nullptr, nullptr);
        status.check(&connection);
    }
}

} // namespace fb
