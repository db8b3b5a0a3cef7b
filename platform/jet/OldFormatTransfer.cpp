// The tables of an old-format file as the helper process hands them over:
// a QDataStream of every user table, ended by a mark, or of the error met.

#include "platform/jet/OldFormatSource.h"

#include <QDir>
#include <QFileInfo>

#include <map>

#include <unistd.h>

namespace jet {

namespace {

constexpr quint32 Magic = 0x514c524f; // "QLRO"
constexpr quint8 TablesRecord = 1;
constexpr quint8 ErrorRecord = 2;
constexpr quint32 EndMark = 0x454e4421;

// These numbers are written to the stream, so the writing and the reading side must agree on their
// order.
enum ValueTag : quint8 { Null, Text, Integer, Moment, Bytes };

// The whole file in memory, and the lock on it until the source goes.
class TransferredSource final : public OldFormatSource
{
public:
    // Takes over the descriptor in lock; a negative value stands for no lock.
    TransferredSource(QString path, int lock)
        : m_path(std::move(path))
        , m_lock(lock)
    {}
    ~TransferredSource() override
    {
        if (m_lock >= 0)
            ::close(m_lock);
    }
    TransferredSource(const TransferredSource &) = delete;
    TransferredSource &operator=(const TransferredSource &) = delete;

    [[nodiscard]] QString path() const override { return m_path; }
    [[nodiscard]] QStringList tableNames() override { return m_names; }
    [[nodiscard]] const OldTable &table(const QString &name) override
    {
        // The keys are lower case, as ReadOldFormatTables stores them, so the name asked for is
        // lowered as well.
        const auto found = m_tables.find(name.toLower());
        if (found == m_tables.end())
            throw OldFormatError(
                OldFormatError::Kind::MissingTable,
                QStringLiteral("The file %1 has no table [%2].").arg(QDir::toNativeSeparators(m_path), name));
        return found->second;
    }

    // Both members are public because ReadOldFormatTables fills them directly after creating the
    // source.
    QStringList m_names;
    std::map<QString, OldTable> m_tables;

private:
    QString m_path;
    int m_lock;
};

[[noreturn]] void notWhole(const QString &path)
{
    throw OldFormatError(OldFormatError::Kind::Damaged,
                         QStringLiteral("The file %1 is damaged or is not a diary of the older format (its reading "
                                        "did not end).")
                             .arg(QDir::toNativeSeparators(path)));
}

} // namespace

// A one-byte tag goes first and tells the reader which type follows; null is the tag alone. The
// types written here must match operator>> in width and order.
QDataStream &operator<<(QDataStream &out, const OldValue &value)
{
    if (const auto *text = std::get_if<QString>(&value.m_value))
        return out << quint8(Text) << *text;
    if (const auto *number = std::get_if<qint64>(&value.m_value))
        return out << quint8(Integer) << *number;
    // A moment travels as a 64-bit Julian day and 32-bit milliseconds of the day. No zone is sent,
    // and the reader sets local time again as fromOleDate does.
    if (const auto *moment = std::get_if<QDateTime>(&value.m_value))
        return out << quint8(Moment) << moment->date().toJulianDay() << moment->time().msecsSinceStartOfDay();
    if (const auto *bytes = std::get_if<QByteArray>(&value.m_value))
        return out << quint8(Bytes) << *bytes;
    return out << quint8(Null);
}

QDataStream &operator>>(QDataStream &in, OldValue &value)
{
    quint8 tag = Null;
    in >> tag;
    switch (tag) {
    case Text: {
        QString text;
        in >> text;
        value = OldValue(std::move(text));
        break;
    }
    case Integer: {
        qint64 number = 0;
        in >> number;
        value = OldValue(number);
        break;
    }
    case Moment: {
        qint64 day = 0;
        int milliseconds = 0;
        in >> day >> milliseconds;
        value = OldValue(
            QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(milliseconds), Qt::LocalTime));
        break;
    }
    case Bytes: {
        QByteArray bytes;
        in >> bytes;
        value = OldValue(std::move(bytes));
        break;
    }
    case Null:
        value = OldValue();
        break;
    default:
        // An unknown tag leaves the value as it was and marks the stream as corrupt, which stops
        // the reading loops and ends in notWhole.
        in.setStatus(QDataStream::ReadCorruptData);
    }
    return in;
}

// Writes the list of names, then for each table its name, its columns and its rows, with a count
// before each sequence. Calling table() loads the table and may throw when earlier ones are
// already written; the output then stops without EndMark.
void WriteOldFormatTables(OldFormatSource &source, QDataStream &out)
{
    const QStringList names = source.tableNames();
    out << Magic << TablesRecord << names;
    for (const QString &name : names) {
        const OldTable &table = source.table(name);
        out << table.name << quint32(table.columns.size());
        for (const OldColumn &column : table.columns)
            out << column.name << quint8(column.kind);
        out << quint64(table.rows.size());
        for (const OldRow &row : table.rows)
            for (const OldValue &value : row)
                out << value;
    }
    out << EndMark;
}

void WriteOldFormatError(const OldFormatError &error, QDataStream &out)
{
    // The kind is sent as its number, so the order of OldFormatError::Kind is part of the format.
    out << Magic << ErrorRecord << quint8(error.kind()) << error.message() << EndMark;
}

std::unique_ptr<OldFormatSource> ReadOldFormatTables(const QString &path, int lock, const QByteArray &written)
{
    // Created before anything is checked, so that the source owns the lock and closes it on each
    // throw below.
    auto source = std::make_unique<TransferredSource>(QFileInfo(path).absoluteFilePath(), lock);
    // The stream keeps its default format version, so the stream used for writing needs a matching
    // one.
    QDataStream in(written);
    quint32 magic = 0;
    quint8 record = 0;
    in >> magic >> record;
    // Input too short for the mark leaves magic at 0 and is refused here as well.
    if (magic != Magic)
        notWhole(path);
    if (record == ErrorRecord) {
        quint8 kind = 0;
        QString message;
        quint32 end = 0;
        in >> kind >> message >> end;
        // MissingColumn is the last kind; a kind added after it would be refused until this bound
        // moves.
        if (in.status() != QDataStream::Ok || end != EndMark || kind > quint8(OldFormatError::Kind::MissingColumn))
            notWhole(path);
        throw OldFormatError(OldFormatError::Kind(kind), message);
    }
    in >> source->m_names;
    // Failed reads leave zeros and empty texts instead of throwing, so each loop tests the status
    // and stops at the first failure, whatever count it was given.
    for (qsizetype t = 0; t < source->m_names.size() && in.status() == QDataStream::Ok; ++t) {
        OldTable table;
        quint32 columns = 0;
        in >> table.name >> columns;
        for (quint32 c = 0; c < columns && in.status() == QDataStream::Ok; ++c) {
            OldColumn column;
            quint8 kind = 0;
            in >> column.name >> kind;
            column.kind = kind <= quint8(OldColumnKind::Other) ? OldColumnKind(kind) : OldColumnKind::Other;
            table.columns.push_back(column);
        }
        // The count is checked before rows are built from it: 100 bytes and 5 columns allow at
        // most 20 rows. Dividing avoids the overflow that multiplying rows by columns could bring.
        quint64 rows = 0;
        in >> rows;
        // Every value takes at least a byte: a count beyond what came is no table.
        if (columns > 0 && rows > quint64(written.size()) / columns)
            notWhole(path);
        for (quint64 r = 0; r < rows && in.status() == QDataStream::Ok; ++r) {
            // Each row gets one value per column, which the index access of the filters and of
            // OldTable::value relies on.
            OldRow row(columns);
            for (OldValue &value : row)
                in >> value;
            table.rows.push_back(std::move(row));
        }
        // std::move is only a cast here; the table is moved inside emplace, after toLower has made
        // the key from its name.
        source->m_tables.emplace(table.name.toLower(), std::move(table));
    }
    quint32 end = 0;
    in >> end;
    // The mark shows that the writer got to its end, so output cut off at any point is refused as
    // a whole.
    if (in.status() != QDataStream::Ok || end != EndMark)
        notWhole(path);
    return source;
}

} // namespace jet
