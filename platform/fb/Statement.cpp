/*
 * Prepares and runs SQL statements, moving values between QVariant and the engine's binary
 * messages. Preparation is lazy: the first execute() or open() prepares, describes both messages
 * and sizes their buffers, and later runs reuse them while the connection's serial is unchanged.
 * Parameters are kept by place and written into the input buffer at each run; a fetched row is
 * decoded from the output buffer into the values that the accessors return. Blobs go inside the
 * message when small enough, else through blob calls under the same transaction. Status, buffers
 * and name lookups are shared by the methods, so one statement handles one row at a time.
 */
#include "platform/fb/FbPrivate.h"
#include "platform/vcl/LocalZone.h"

#include <QDate>
#include <QHash>
#include <QIODevice>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

using Firebird::IBlob;
using Firebird::IMessageMetadata;
using Firebird::IMetadataBuilder;
using Firebird::IResultSet;
using Firebird::IStatement;
using Firebird::IStatus;
using Firebird::ITransaction;

namespace fb {

using detail::load;
using detail::Ref;
using detail::Status;
using detail::store;

namespace {

constexpr unsigned charsetOctets = 1;
constexpr unsigned charsetUtf8 = 4;
// The length of a blob segment is a 16-bit number, so this is the most that one call can carry.
constexpr unsigned maxSegment = 65535;
constexpr unsigned charsetNone = 0;
// Blob values up to this many bytes go to the engine inside the message, as
// VARCHAR, and the engine makes the blob: no blob calls of their own.
constexpr unsigned inlineBlobBytes = 32000;
// ISC_DATE counts days from 1858-11-17, the day with Julian day number 2400001.
constexpr qint64 iscDateEpoch = 2400001;

// One field of a message: offset locates its data and nullOffset its 16-bit null flag, both
// counted from the start of the message buffer. They belong to one metadata object and are wrong
// for any other.
struct Column
{
    unsigned type = 0;
    int subType = 0;
    unsigned length = 0;
    int scale = 0;
    unsigned charSet = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    double factor = 1.0; // 10^scale
};

bool isCursorType(unsigned type)
{
    return type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
}

// Raised before the engine sees the value, but with the engine's error code and SQLSTATE, so that
// handlers can treat both alike.
[[noreturn]] void conversionError(const QVariant &value)
{
    throw Error(QStringLiteral("conversion error from string \"%1\"").arg(value.toString()), {isc_convert_error},
                QStringLiteral("22018"));
}

[[noreturn]] void overflowError()
{
    throw Error(QStringLiteral("arithmetic exception, numeric overflow, or string truncation\n"
                               "-numeric value is out of range"),
                {isc_arith_except, isc_numeric_out_of_range}, QStringLiteral("22003"));
}

[[noreturn]] void truncationError(qsizetype expected, qsizetype actual)
{
    throw Error(QStringLiteral("arithmetic exception, numeric overflow, or string truncation\n"
                               "-string right truncation\n"
                               "-expected length %1, actual %2")
                    .arg(expected)
                    .arg(actual),
                {isc_arith_except, isc_string_truncation, isc_trunc_limits}, QStringLiteral("22001"));
}

// Byte arrays pass unchanged; other values go through their text form, so the number 42 becomes
// the two bytes "42".
QByteArray bytesOf(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QByteArray)
        return value.toByteArray();
    return value.toString().toUtf8();
}

} // namespace

struct Statement::Private
{
    // Not owned; the transaction must outlive the statement.
    Transaction *transaction;
    QString sql;
    detail::TranslatedSql translated;
    // Upper-case name to its places: ":a + :b + :a" gives A the places 0 and 2, and B the place 1.
    QHash<QString, QList<int>> placesByName;
    // The same places under the caller's own spelling, filled by setParam().
    QHash<QString, QList<int>> placesBySpelling;
    QList<QVariant> params;
    // Blob parameters streamed from a device, by place.
    QHash<int, QIODevice *> streamedParams;
    bool blobsDeferred = false;
    // The transaction under which the current row was read; a later blob read needs it to open the
    // blob.
    ITransaction *rowTransaction = nullptr;

    // Declared ahead of the interfaces below, and so destroyed after them; the cursor likewise
    // goes before its statement.
    std::unique_ptr<Status> status;
    Ref<IStatement> statement;
    quint64 preparedSerial = 0;
    unsigned type = 0;
    Ref<IMessageMetadata> inMeta;
    Ref<IMessageMetadata> outMeta;
    std::vector<Column> inColumns;
    std::vector<Column> outColumns;
    std::vector<unsigned char> inBuffer;
    std::vector<unsigned char> outBuffer;
    // The input message with every blob parameter as VARCHAR (none when the
    // statement has no blob parameter that can go so).
    Ref<IMessageMetadata> inlineMeta;
    std::vector<Column> inlineColumns;
    std::vector<unsigned char> inlineBuffer;
    std::vector<QByteArray> inlineBytes;
    QStringList fieldNames;
    QHash<QString, int> fieldByName;
    QHash<QString, int> fieldByUpperName;
    QHash<QString, int> fieldBySpelling;

    Ref<IResultSet> cursor;
    ITransaction *cursorTransaction = nullptr;
    // Set when a statement without a cursor has returned its single row and next() has not yet
    // handed it out.
    bool pendingRow = false;
    QList<QVariant> values;
    // -1 until the statement has run; with a cursor it counts the rows fetched so far.
    qint64 rowsAffected = -1;
    QByteArray blobText;
    QByteArray segment;

    Status &st()
    {
        if (!status)
            status = std::make_unique<Status>();
        return *status;
    }
    Connection &connection() const { return transaction->connection(); }
    void check() { st().check(&connection()); }

    void unprepare();
    void prepare();
    std::vector<Column> describe(IMessageMetadata *meta, QStringList *names);
    void fillInput(ITransaction *tra);
    void prepareInlineBlobs();
    [[nodiscard]] bool fillInlineInput(ITransaction *tra);
    void writeParam(const Column &c, const QVariant &value, unsigned char *data, ITransaction *tra);
    void writeBlob(const QByteArray &bytes, unsigned char *data, ITransaction *tra);
    void writeBlob(QIODevice &source, unsigned char *data, ITransaction *tra);
    void readRow(ITransaction *tra);
    QVariant readBlob(const unsigned char *data, bool text, ITransaction *tra);
};

// Drops what depends on the prepared handle, the cursor before its statement. The SQL, its places
// and the bound parameters stay, so that prepare() can run again after a reconnect without the
// caller setting them anew.
void Statement::Private::unprepare()
{
    cursor.reset();
    pendingRow = false;
    statement.reset();
    inMeta.reset();
    outMeta.reset();
    inlineMeta.reset();
    inColumns.clear();
    outColumns.clear();
    inlineColumns.clear();
    fieldNames.clear();
    fieldByName.clear();
    fieldByUpperName.clear();
    fieldBySpelling.clear();
    values.clear();
    rowsAffected = -1;
    rowTransaction = nullptr;
}

void Statement::Private::prepare()
{
    Connection &c = connection();
    if (!c.isConnected())
        throw Error(QStringLiteral("Not connected to a database."));
    // A handle belongs to the connection it was prepared on. Another serial makes it stale, and
    // the statement is prepared again.
    if (statement && preparedSerial == c.m_serial)
        return;
    unprepare();
    auto *tra = static_cast<ITransaction *>(transaction->handle());
    Status &s = st();
    statement.reset(c.handle()->prepare(s.get(), tra, unsigned(translated.sql.size()), translated.sql.constData(),
                                        SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA));
    check();
    type = statement->getType(s.get());
    check();

    inMeta.reset(statement->getInputMetadata(s.get()));
    check();
    const unsigned inCount = inMeta->getCount(s.get());
    check();
    // The counts differ when the translation and the engine disagree about what a placeholder is.
    // The handle is dropped before the throw, as a kept one could let the next call return early
    // above.
    if (inCount != unsigned(translated.names.size())) {
        unprepare();
        throw Error(QStringLiteral("The statement has %1 parameters, the engine expects %2.")
                        .arg(translated.names.size())
                        .arg(inCount));
    }
    // CHAR parameters would need blank padding to the full byte length;
    // passed as VARCHAR of the same length the engine pads them itself.
    Ref<IMetadataBuilder> builder;
    for (unsigned i = 0; i < inCount; ++i) {
        const unsigned t = inMeta->getType(s.get(), i);
        check();
        if (t != SQL_TEXT)
            continue;
        if (!builder) {
            builder.reset(inMeta->getBuilder(s.get()));
            check();
        }
        builder->setType(s.get(), i, SQL_VARYING);
        check();
    }
    if (builder) {
        // The change to VARCHAR adds a length prefix and moves the fields behind it, so offsets
        // and message length are taken only from the new metadata.
        inMeta.reset(builder->getMetadata(s.get()));
        check();
    }
    inColumns = describe(inMeta.get(), nullptr);
    inBuffer.assign(inMeta->getMessageLength(s.get()), 0);
    check();
    // Has to follow describe(), as it works from inColumns and derives its message from the
    // adjusted inMeta.
    prepareInlineBlobs();

    outMeta.reset(statement->getOutputMetadata(s.get()));
    check();
    outColumns = describe(outMeta.get(), &fieldNames);
    outBuffer.assign(outMeta->getMessageLength(s.get()), 0);
    check();
    // Runs backwards because insert() replaces an entry: of two columns named "ID", at 0 and 3,
    // the lookup ends with 0, the first.
    for (int i = int(fieldNames.size()) - 1; i >= 0; --i) {
        fieldByName.insert(fieldNames.at(i), i);
        fieldByUpperName.insert(fieldNames.at(i).toUpper(), i);
    }
    values = QList<QVariant>(fieldNames.size());
    // Without fields the metadata is null from here on. execute() and open() then pass no input
    // buffer, and execute() takes a set outMeta to mean that a row comes back.
    if (inColumns.empty())
        inMeta.reset();
    if (outColumns.empty())
        outMeta.reset();
    preparedSerial = c.m_serial;
}

// Reads the layout of a message once, so that filling and decoding need no engine calls per field.
// Names are wanted for output messages only; input passes null.
std::vector<Column> Statement::Private::describe(IMessageMetadata *meta, QStringList *names)
{
    Status &s = st();
    const unsigned count = meta->getCount(s.get());
    check();
    std::vector<Column> columns(count);
    for (unsigned i = 0; i < count; ++i) {
        Column &c = columns[i];
        c.type = meta->getType(s.get(), i);
        c.subType = meta->getSubType(s.get(), i);
        c.length = meta->getLength(s.get(), i);
        c.scale = meta->getScale(s.get(), i);
        // The low byte holds the character set; the collation in the high byte would spoil the
        // comparison with the constants above.
        c.charSet = meta->getCharSet(s.get(), i) & 0xff;
        c.offset = meta->getOffset(s.get(), i);
        c.nullOffset = meta->getNullOffset(s.get(), i);
        // A NUMERIC(9,2) has scale -2 and so the factor 0.01.
        c.factor = std::pow(10.0, c.scale);
        if (names) {
            const char *alias = meta->getAlias(s.get(), i);
            names->append(QString::fromUtf8(alias ? alias : ""));
        }
        check();
    }
    return columns;
}

// Builds a second input message beside the normal one. Blobs that cannot go inline keep their type
// in it, and the other fields keep theirs, but offsets shift, hence the separate columns and
// buffer. Without a suitable blob inlineMeta stays null.
void Statement::Private::prepareInlineBlobs()
{
    // Binary blobs take any bytes; text blobs only text, in the column's own
    // character set, so that the engine converts nothing.
    const auto inlinable = [](const Column &c) {
        return c.type == SQL_BLOB
            && (c.subType == 0 || (c.subType == 1 && (c.charSet == charsetUtf8 || c.charSet == charsetNone)));
    };
    if (std::none_of(inColumns.begin(), inColumns.end(), inlinable))
        return;
    Status &s = st();
    Ref<IMetadataBuilder> builder(inMeta->getBuilder(s.get()));
    check();
    for (size_t i = 0; i < inColumns.size(); ++i) {
        const Column &c = inColumns[i];
        if (!inlinable(c))
            continue;
        builder->setType(s.get(), unsigned(i), SQL_VARYING);
        check();
        builder->setLength(s.get(), unsigned(i), inlineBlobBytes);
        check();
        builder->setCharSet(s.get(), unsigned(i), c.subType == 0 ? charsetOctets : c.charSet);
        check();
    }
    inlineMeta.reset(builder->getMetadata(s.get()));
    check();
    inlineColumns = describe(inlineMeta.get(), nullptr);
    inlineBuffer.assign(inlineMeta->getMessageLength(s.get()), 0);
    check();
    inlineBytes.assign(inColumns.size(), QByteArray());
}

// Returns false when this set of values needs real blobs; the caller then uses fillInput(). The
// first loop only decides and converts, so a refusal comes before anything is written to the
// message.
bool Statement::Private::fillInlineInput(ITransaction *tra)
{
    if (!inlineMeta || !streamedParams.isEmpty())
        return false;
    for (size_t i = 0; i < inColumns.size(); ++i) {
        const Column &c = inColumns[i];
        const QVariant &value = params.at(qsizetype(i));
        if (c.type != SQL_BLOB || value.isNull())
            continue;
        const bool text = value.metaType().id() == QMetaType::QString;
        // A blob column that stayed a blob, or bytes given for a text blob, cannot use the inline
        // message. A null was passed over above and fits either way.
        if (inlineColumns[i].type != SQL_VARYING || (c.subType == 1 && !text))
            return false;
        inlineBytes[i] = bytesOf(value);
        // 32000 bytes still go inline, 32001 do not.
        if (unsigned(inlineBytes[i].size()) > inlineBlobBytes)
            return false;
    }
    unsigned char *buffer = inlineBuffer.data();
    for (size_t i = 0; i < inlineColumns.size(); ++i) {
        const Column &c = inlineColumns[i];
        const QVariant &value = params.at(qsizetype(i));
        store<short>(buffer + c.nullOffset, value.isNull() ? -1 : 0);
        if (value.isNull())
            continue;
        // The first loop has made sure that a blob with a value is VARCHAR here, and has just set
        // its bytes.
        if (inColumns[i].type == SQL_BLOB) {
            const QByteArray &bytes = inlineBytes[i];
            store<quint16>(buffer + c.offset, quint16(bytes.size()));
            std::memcpy(buffer + c.offset + sizeof(quint16), bytes.constData(), size_t(bytes.size()));
        } else {
            writeParam(c, value, buffer + c.offset, tra);
        }
    }
    return true;
}

void Statement::Private::fillInput(ITransaction *tra)
{
    unsigned char *buffer = inBuffer.data();
    for (size_t i = 0; i < inColumns.size(); ++i) {
        const Column &c = inColumns[i];
        const QVariant &value = params.at(qsizetype(i));
        // A streamed place holds a null QVariant, so the device has to be asked for before the
        // null flag is chosen.
        QIODevice *source = streamedParams.value(int(i));
        const bool null = value.isNull() && !source;
        store<short>(buffer + c.nullOffset, null ? -1 : 0);
        if (source) {
            if (c.type != SQL_BLOB)
                throw Error(QStringLiteral("Parameter %1 is no blob.").arg(i + 1));
            writeBlob(*source, buffer + c.offset, tra);
        } else if (!null) {
            writeParam(c, value, buffer + c.offset, tra);
        }
    }
}

// Converts one non-null value to the field's binary form; the null flag is the caller's work.
// Cases that only set ok leave by break and meet the check at the end, the others return by
// themselves.
void Statement::Private::writeParam(const Column &c, const QVariant &value, unsigned char *data, ITransaction *tra)
{
    bool ok = true;
    switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        qint64 n = 0;
        if (c.scale == 0) {
            n = value.toLongLong(&ok);
        } else {
            // Scaled numbers are stored as integers: 12.34 with the factor 0.01 becomes 1234.
            // Rounding absorbs the small binary error of the division, where a plain cast could
            // lose one unit.
            const double scaled = std::round(value.toDouble(&ok) / c.factor);
            // A double of 2^63 or more, about 9.223e18, does not fit qint64, and casting it is
            // undefined. The limit lies slightly below.
            if (ok && std::fabs(scaled) >= 9.2e18)
                overflowError();
            n = qint64(scaled);
        }
        if (!ok)
            conversionError(value);
        // The range applies to the scaled number: for a 16-bit field of scale -2, 327.67 is stored
        // as 32767 and 327.68 overflows.
        if (c.type == SQL_SHORT) {
            if (n < std::numeric_limits<short>::min() || n > std::numeric_limits<short>::max())
                overflowError();
            store<short>(data, short(n));
        } else if (c.type == SQL_LONG) {
            if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
                overflowError();
            store<qint32>(data, qint32(n));
        } else {
            store<qint64>(data, n);
        }
        return;
    }
    case SQL_FLOAT:
        store<float>(data, float(value.toDouble(&ok)));
        break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        store<double>(data, value.toDouble(&ok));
        break;
    case SQL_BOOLEAN:
        store<FB_BOOLEAN>(data, value.toBool() ? FB_TRUE : FB_FALSE);
        return;
    case SQL_TIMESTAMP: {
        // The engine keeps the local wall clock.
        QDateTime dt
            = value.metaType().id() == QMetaType::QDate ? vcl::LocalDayStart(value.toDate()) : value.toDateTime();
        // The field holds no time zone, so a UTC value is converted first; its own digits would be
        // read back as a different moment.
        if (dt.timeSpec() != Qt::LocalTime)
            dt = vcl::ToLocalZone(dt);
        const QDate date = dt.date();
        const QTime time = dt.time();
        // Checked after the conversion, which can move a date across a year's end. The engine's
        // calendar covers the years 1 to 9999.
        if (!dt.isValid() || date.year() < 1 || date.year() > 9999)
            conversionError(value);
        Firebird::IUtil *util = detail::util();
        ISC_TIMESTAMP ts;
        ts.timestamp_date = util->encodeDate(unsigned(date.year()), unsigned(date.month()), unsigned(date.day()));
        // The engine counts time in units of 1/10000 second, so 123 ms are passed as 1230.
        ts.timestamp_time = util->encodeTime(unsigned(time.hour()), unsigned(time.minute()), unsigned(time.second()),
                                             unsigned(time.msec()) * 10);
        store<ISC_TIMESTAMP>(data, ts);
        return;
    }
    case SQL_TYPE_DATE: {
        const QDate date = value.toDate();
        if (!date.isValid() || date.year() < 1 || date.year() > 9999)
            conversionError(value);
        store<ISC_DATE>(
            data, detail::util()->encodeDate(unsigned(date.year()), unsigned(date.month()), unsigned(date.day())));
        return;
    }
    case SQL_TYPE_TIME: {
        const QTime time = value.toTime();
        if (!time.isValid())
            conversionError(value);
        store<ISC_TIME>(data,
                        detail::util()->encodeTime(unsigned(time.hour()), unsigned(time.minute()),
                                                   unsigned(time.second()), unsigned(time.msec()) * 10));
        return;
    }
    case SQL_VARYING: {
        const QByteArray bytes = bytesOf(value);
        // The length is in bytes. For UTF-8 the message gives characters instead, at 4 bytes each:
        // a field of 40 bytes that gets 41 ASCII letters reports expected 10, actual 41.
        if (unsigned(bytes.size()) > c.length) {
            if (c.charSet == charsetUtf8)
                truncationError(c.length / 4, QString::fromUtf8(bytes).size());
            truncationError(c.length, bytes.size());
        }
        // A 16-bit byte count comes before the text; no terminator or padding follows.
        store<quint16>(data, quint16(bytes.size()));
        std::memcpy(data + sizeof(quint16), bytes.constData(), size_t(bytes.size()));
        return;
    }
    case SQL_BLOB:
        writeBlob(bytesOf(value), data, tra);
        return;
    // Such a parameter has no data; the null flag that is already written says everything.
    case SQL_NULL:
        return;
    default:
        throw Error(QStringLiteral("Parameters of SQL type %1 are not supported.").arg(c.type));
    }
    if (!ok)
        conversionError(value);
}

// Creates a blob and puts its id into the message. 100000 bytes go as segments of 65535 and 34465;
// an empty array writes no segment and gives an empty blob, not NULL.
void Statement::Private::writeBlob(const QByteArray &bytes, unsigned char *data, ITransaction *tra)
{
    Status &s = st();
    ISC_QUAD id{};
    Ref<IBlob> blob(connection().handle()->createBlob(s.get(), tra, &id, 0, nullptr));
    check();
    for (qsizetype at = 0; at < bytes.size(); at += maxSegment) {
        const auto length = unsigned(qMin<qsizetype>(maxSegment, bytes.size() - at));
        blob->putSegment(s.get(), length, bytes.constData() + at);
        check();
    }
    blob->close(s.get());
    check();
    // A successful close releases the interface.
    (void)blob.release();
    // Stored last, so the message gets the id of a completely written and closed blob only.
    store<ISC_QUAD>(data, id);
}

// Copies the device from its current position to its end without holding the whole content in
// memory. The device is not rewound, and 0 bytes read count as its end.
void Statement::Private::writeBlob(QIODevice &source, unsigned char *data, ITransaction *tra)
{
    Status &s = st();
    ISC_QUAD id{};
    Ref<IBlob> blob(connection().handle()->createBlob(s.get(), tra, &id, 0, nullptr));
    check();
    std::vector<char> segment(maxSegment);
    for (;;) {
        const qint64 got = source.read(segment.data(), qint64(segment.size()));
        // Throws before the id is stored, so a broken source does not reach the row as a shortened
        // blob.
        if (got < 0)
            throw Error(QStringLiteral("Cannot read the data to store: %1").arg(source.errorString()));
        if (got == 0)
            break;
        blob->putSegment(s.get(), unsigned(got), segment.data());
        check();
    }
    blob->close(s.get());
    check();
    (void)blob.release();
    store<ISC_QUAD>(data, id);
}

// Decodes the output buffer into values, in field order. NULL becomes an invalid QVariant, and so
// does a field of a type not handled here.
void Statement::Private::readRow(ITransaction *tra)
{
    rowTransaction = tra;
    const unsigned char *buffer = outBuffer.data();
    QVariant *out = values.data();
    for (size_t i = 0; i < outColumns.size(); ++i) {
        const Column &c = outColumns[i];
        const unsigned char *p = buffer + c.offset;
        QVariant &v = out[i];
        // Any value but 0 marks NULL, and the field's data is then meaningless.
        if (load<short>(buffer + c.nullOffset)) {
            v = QVariant();
            continue;
        }
        switch (c.type) {
        case SQL_VARYING: {
            const quint16 n = load<quint16>(p);
            const auto *text = reinterpret_cast<const char *>(p + sizeof(quint16));
            if (c.charSet == charsetOctets)
                v = QByteArray(text, n);
            else
                v = QString::fromUtf8(text, n);
            break;
        }
        case SQL_TEXT: {
            const auto *text = reinterpret_cast<const char *>(p);
            if (c.charSet == charsetOctets) {
                // Binary CHAR keeps its full length, as trailing bytes there are data.
                v = QByteArray(text, qsizetype(c.length));
                break;
            }
            qsizetype n = c.length;
            // The engine pads CHAR with blanks to its full length; "AB" in a CHAR(5) comes back as
            // "AB". Blanks stored on purpose at the end go too.
            while (n > 0 && text[n - 1] == ' ')
                --n;
            v = QString::fromUtf8(text, n);
            break;
        }
        case SQL_SHORT:
            // Unscaled integers stay integers, scaled ones become double: 1234 with the factor
            // 0.01 reads as 12.34.
            v = c.scale == 0 ? QVariant(int(load<short>(p))) : QVariant(load<short>(p) * c.factor);
            break;
        case SQL_LONG:
            v = c.scale == 0 ? QVariant(int(load<qint32>(p))) : QVariant(load<qint32>(p) * c.factor);
            break;
        case SQL_INT64:
            v = c.scale == 0 ? QVariant(qlonglong(load<qint64>(p))) : QVariant(double(load<qint64>(p)) * c.factor);
            break;
        case SQL_FLOAT:
            v = double(load<float>(p));
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            v = load<double>(p);
            break;
        case SQL_BOOLEAN:
            v = *p != 0;
            break;
        case SQL_TIMESTAMP: {
            const auto ts = load<ISC_TIMESTAMP>(p);
            // Reverses the encoding: day 0 is 1858-11-17, and a time of 15000 units is divided by
            // 10 to 1500 ms after midnight.
            v = vcl::LocalDateTime(QDate::fromJulianDay(iscDateEpoch + ts.timestamp_date),
                                   QTime::fromMSecsSinceStartOfDay(int(ts.timestamp_time / 10)));
            break;
        }
        case SQL_TYPE_DATE:
            v = QDate::fromJulianDay(iscDateEpoch + load<ISC_DATE>(p));
            break;
        case SQL_TYPE_TIME:
            v = QTime::fromMSecsSinceStartOfDay(int(load<ISC_TIME>(p) / 10));
            break;
        case SQL_BLOB:
            // A deferred blob reads as an empty byte array, which still differs from the invalid
            // QVariant of a NULL. Its id stays in outBuffer for the public readBlob().
            v = blobsDeferred ? QVariant(QByteArray()) : readBlob(p, c.subType == isc_blob_text, tra);
            break;
        default:
            v = QVariant();
            break;
        }
    }
}

QVariant Statement::Private::readBlob(const unsigned char *data, bool text, ITransaction *tra)
{
    // Most blobs are small: their segments go into one reused buffer without
    // asking the engine for the length first. A blob that outgrows the
    // buffer's usual size is measured once, and its buffer is not kept.
    constexpr qsizetype keptBuffer = 1 << 20;
    Status &s = st();
    auto id = load<ISC_QUAD>(data);
    Ref<IBlob> blob(connection().handle()->openBlob(s.get(), tra, &id, 0, nullptr));
    check();
    // May still hold bytes of an earlier blob; only the first "at" bytes belong to this one.
    QByteArray &buffer = blobText;
    qint64 at = 0;
    bool measured = false;
    for (;;) {
        // Keeps room for a full segment before each read. From empty the buffer grows to 65535
        // bytes and doubles up to 1048560; the next doubling passes keptBuffer and asks for the
        // length.
        if (buffer.size() - at < qsizetype(maxSegment)) {
            qsizetype size = qMax(2 * buffer.size(), qsizetype(at + maxSegment));
            if (size > keptBuffer && !measured) {
                measured = true;
                const unsigned char item = isc_info_blob_total_length;
                unsigned char info[16] = {};
                blob->getInfo(s.get(), 1, &item, sizeof info, info);
                check();
                // The answer is the item byte, a two-byte length and the number itself. One
                // segment is added to it because the call that reports the end also needs room: a
                // blob of 5000000 bytes gets 5065535 and does not grow again.
                if (info[0] == item) {
                    const auto length = int(detail::littleEndian(info + 1, 2));
                    if (length > 0 && length <= 8)
                        size = qMax(size, qsizetype(detail::littleEndian(info + 3, length)) + qsizetype(maxSegment));
                }
            }
            buffer.resize(size);
        }
        unsigned got = 0;
        const int result = blob->getSegment(s.get(), maxSegment, buffer.data() + at, &got);
        if (result == IStatus::RESULT_NO_DATA)
            break;
        // A segment cut by the buffer size is no error and passes; the next call brings its rest.
        check();
        at += got;
    }
    if (text) {
        // Decoded only when complete, because a segment may end in the middle of a UTF-8
        // character.
        QString value = QString::fromUtf8(buffer.constData(), at);
        if (buffer.size() > keptBuffer)
            buffer = QByteArray();
        return value;
    }
    if (buffer.size() > keptBuffer) {
        // The large buffer itself becomes the result, which saves a copy and leaves the statement
        // with an empty one.
        QByteArray value = std::exchange(buffer, QByteArray());
        value.truncate(at);
        return value;
    }
    return QByteArray(buffer.constData(), at);
}

Statement::Statement(Transaction &transaction, const QString &sql)
    : d(std::make_unique<Private>())
{
    d->transaction = &transaction;
    setSql(sql);
}

// Defined here because the unique_ptr needs the complete Private to delete it.
Statement::~Statement() = default;

void Statement::setSql(const QString &sql)
{
    // The same text keeps the prepared statement and only clears the parameters, which makes
    // repeated use cheap.
    if (sql == d->sql && d->params.size() == d->translated.names.size()) {
        clearParams();
        return;
    }
    d->unprepare();
    d->sql = sql;
    d->translated = detail::translateNamedParameters(sql);
    d->placesByName.clear();
    d->placesBySpelling.clear();
    for (int i = 0; i < d->translated.names.size(); ++i) {
        // A '?' written in the SQL has no name and can be set by index only.
        if (!d->translated.names.at(i).isEmpty())
            d->placesByName[d->translated.names.at(i)].append(i);
    }
    d->params = QList<QVariant>(d->translated.names.size());
    d->streamedParams.clear();
}

const QString &Statement::sql() const
{
    return d->sql;
}

// Sets each place of the name. Case and a leading colon do not matter: ":Id", "Id" and "ID" find
// the same places.
void Statement::setParam(const QString &name, const QVariant &value)
{
    // Callers name a parameter the same way each time: the places are looked
    // up by that spelling, and only its first use is folded to upper case.
    auto it = d->placesBySpelling.constFind(name);
    if (it == d->placesBySpelling.constEnd()) {
        const QString key = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
        const auto found = d->placesByName.constFind(key.toUpper());
        if (found == d->placesByName.constEnd())
            throw Error(QStringLiteral("Parameter %1 not found.").arg(name));
        it = d->placesBySpelling.insert(name, *found);
    }
    for (int place : *it) {
        d->params[place] = value;
        // The latest setting counts: a plain value replaces a device bound earlier.
        d->streamedParams.remove(place);
    }
}

// The device is not owned and is read at execution, so it must stay open until then. A null source
// stores NULL.
void Statement::setBlobParam(const QString &name, QIODevice *source)
{
    // Rejects an unknown name and removes earlier devices, so it has to run before the insertions
    // below.
    setParam(name, QVariant());
    const QString key = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    for (int place : d->placesByName.value(key.toUpper()))
        d->streamedParams.insert(place, source);
}

void Statement::setNull(const QString &name)
{
    setParam(name, QVariant());
}

// The index counts placeholders from 0 in the order of the SQL text, named ones included.
void Statement::setParam(int index, const QVariant &value)
{
    if (index < 0 || index >= d->params.size())
        throw Error(QStringLiteral("Parameter index %1 is out of range.").arg(index));
    d->params[index] = value;
    d->streamedParams.remove(index);
}

void Statement::clearParams()
{
    for (QVariant &value : d->params)
        value = QVariant();
    d->streamedParams.clear();
}

// Runs the statement once. A query is opened, its first row fetched and the cursor closed; the
// values of that row remain readable afterwards.
void Statement::execute()
{
    // Comes before the branch below, since the type is known only once the statement is prepared.
    d->prepare();
    close();
    if (isCursorType(d->type)) {
        open();
        if (!next()) {
            // Without this the values of an earlier run would look like a result.
            for (QVariant &value : d->values)
                value = QVariant();
        }
        close();
        return;
    }
    auto *tra = static_cast<ITransaction *>(d->transaction->handle());
    const bool inlined = d->fillInlineInput(tra);
    if (!inlined)
        d->fillInput(tra);
    Status &s = d->st();
    // Metadata and buffer must come from the same message, as their offsets differ between the two
    // forms.
    IMessageMetadata *inMeta = inlined ? d->inlineMeta.get() : d->inMeta.get();
    unsigned char *inBuffer = inlined ? d->inlineBuffer.data() : d->inMeta ? d->inBuffer.data() : nullptr;
    d->statement->execute(s.get(), tra, inMeta, inBuffer, d->outMeta.get(), d->outMeta ? d->outBuffer.data() : nullptr);
    d->check();
    // A statement such as INSERT ... RETURNING delivers its row with the call itself, without a
    // cursor.
    if (d->outMeta)
        d->readRow(tra);
    d->rowsAffected = qint64(d->statement->getAffectedRecords(s.get()));
    d->check();
}

qint64 Statement::rowsAffected() const
{
    return d->rowsAffected;
}

// Positions before the first row; next() delivers it. execute() and open() call each other, but
// for opposite statement types, so the calls end there.
void Statement::open()
{
    d->prepare();
    close();
    if (!isCursorType(d->type)) {
        if (d->outColumns.empty())
            throw Error(QStringLiteral("The statement returns no rows."));
        execute();
        // Set after execute(), whose close() would clear it.
        d->pendingRow = true;
        return;
    }
    auto *tra = static_cast<ITransaction *>(d->transaction->handle());
    // Queries use the plain input message, so a blob parameter is written as a blob of its own
    // here.
    d->fillInput(tra);
    Status &s = d->st();
    d->cursor.reset(d->statement->openCursor(s.get(), tra, d->inMeta.get(), d->inMeta ? d->inBuffer.data() : nullptr,
                                             d->outMeta.get(), 0));
    d->check();
    // Rows are decoded later, in next(), and their blobs have to be opened under this transaction.
    d->cursorTransaction = tra;
    d->rowsAffected = 0;
}

bool Statement::next()
{
    if (d->pendingRow) {
        d->pendingRow = false;
        return true;
    }
    if (!d->cursor)
        return false;
    Status &s = d->st();
    const int result = d->cursor->fetchNext(s.get(), d->outBuffer.data());
    if (result == IStatus::RESULT_OK) {
        d->readRow(d->cursorTransaction);
        ++d->rowsAffected;
        return true;
    }
    // Reached at the end of the rows and on failure. The cursor is released first, so isOpen() is
    // false even if check() throws; the status still holds the outcome of the fetch.
    d->cursor.reset();
    d->check();
    return false;
}

// Ends the cursor only; the prepared statement, the bound parameters and the last row's values
// stay.
void Statement::close()
{
    d->pendingRow = false;
    d->cursor.reset();
}

bool Statement::isOpen() const
{
    return d->cursor || d->pendingRow;
}

int Statement::fieldCount() const
{
    return int(d->fieldNames.size());
}

// Gives an empty string for an index out of range, unlike value(), which throws.
QString Statement::fieldName(int index) const
{
    return d->fieldNames.value(index);
}

// An exact match goes first, so columns "id" and "ID" can be told apart; another spelling finds
// the leftmost column that matches in upper case. Returns -1 for an unknown name, which is not
// remembered.
int Statement::fieldIndex(const QString &name) const
{
    const auto exact = d->fieldByName.constFind(name);
    if (exact != d->fieldByName.constEnd())
        return *exact;
    // Another spelling of a name is folded to upper case once.
    const auto spelt = d->fieldBySpelling.constFind(name);
    if (spelt != d->fieldBySpelling.constEnd())
        return *spelt;
    const int index = d->fieldByUpperName.value(name.toUpper(), -1);
    if (index >= 0)
        d->fieldBySpelling.insert(name, index);
    return index;
}

// Before the first row is read, the values of a prepared statement are null; before preparation
// there are none, and any index throws.
QVariant Statement::value(int index) const
{
    if (index < 0 || index >= d->values.size())
        throw Error(QStringLiteral("Field index %1 is out of range.").arg(index));
    return d->values.at(index);
}

QVariant Statement::value(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw Error(QStringLiteral("Field %1 not found.").arg(name));
    return d->values.at(index);
}

bool Statement::isNull(const QString &name) const
{
    return value(name).isNull();
}

// Takes effect with the next row read; values already decoded do not change.
void Statement::setBlobsDeferred(bool deferred)
{
    d->blobsDeferred = deferred;
}

// Streams a blob of the current row in pieces of up to 65535 bytes and returns the total. The
// bytes are not decoded, so a character may be split between two calls of sink, and the pointer is
// valid only during the call.
qint64 Statement::readBlob(const QString &name, const std::function<void(const char *data, qsizetype length)> &sink)
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw Error(QStringLiteral("Field %1 not found.").arg(name));
    const Column &c = d->outColumns[size_t(index)];
    if (c.type != SQL_BLOB)
        throw Error(QStringLiteral("Field %1 is no blob.").arg(name));
    // The blob id comes from the message of the last row read, so call this before next()
    // overwrites it.
    const unsigned char *buffer = d->outBuffer.data();
    // NULL, like an empty blob, gives 0 without a call of sink.
    if (!d->rowTransaction || load<short>(buffer + c.nullOffset))
        return 0;
    Status &s = d->st();
    auto id = load<ISC_QUAD>(buffer + c.offset);
    Ref<IBlob> blob(d->connection().handle()->openBlob(s.get(), d->rowTransaction, &id, 0, nullptr));
    d->check();
    // One segment buffer for every blob the statement streams.
    QByteArray &segment = d->segment;
    if (segment.size() < qsizetype(maxSegment))
        segment.resize(maxSegment);
    qint64 total = 0;
    for (;;) {
        unsigned got = 0;
        const int result = blob->getSegment(s.get(), maxSegment, segment.data(), &got);
        if (result == IStatus::RESULT_NO_DATA)
            break;
        // A partial segment is a normal result here; anything else goes to check(), which throws
        // the engine's error.
        if (result != IStatus::RESULT_OK && result != IStatus::RESULT_SEGMENT)
            d->check();
        if (got > 0)
            sink(segment.constData(), qsizetype(got));
        total += got;
    }
    blob->close(s.get());
    d->check();
    (void)blob.release();
    return total;
}

} // namespace fb
