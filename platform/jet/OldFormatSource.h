#pragma once

#include "platform/vcl/Exception.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <QDataStream>

#include <memory>
#include <variant>
#include <vector>

namespace jet {

// What reading an old-format diary file throws. The kind lets the caller
// choose its own message; message() already names the file.
class OldFormatError : public vcl::Exception
{
public:
    enum class Kind {
        NotFound,      // the path names no file
        InUse,         // another reader holds the file
        Unreadable,    // the system refuses to open, lock or map it (rights, a folder, ...)
        Damaged,       // the file is no readable database of the old format
        MissingTable,  // a table the caller asked for is not in the file
        MissingColumn, // a column a filter or sort names is not in the table
    };

    OldFormatError(Kind kind, QString message);

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// How the file stores a column, reduced to what the diary reads.
enum class OldColumnKind {
    Text,    // text and memo columns
    Integer, // byte, integer, long integer and yes/no columns
    DateTime,
    Binary, // OLE objects and binary columns, read in full
    Other,  // currency, floating point, decimal, GUID: offered as their text
};

struct OldColumn
{
    QString name;
    OldColumnKind kind = OldColumnKind::Other;
};

// One value of a row: null, or the value in the kind of its column.
class OldValue
{
public:
    OldValue() = default;
    explicit OldValue(QString text)
        : m_value(std::move(text))
    {}
    explicit OldValue(qint64 number)
        : m_value(number)
    {}
    explicit OldValue(QDateTime moment)
        : m_value(std::move(moment))
    {}
    explicit OldValue(QByteArray bytes)
        : m_value(std::move(bytes))
    {}

    [[nodiscard]] bool isNull() const noexcept { return std::holds_alternative<std::monostate>(m_value); }
    // Null and an empty text or binary value are both empty.
    [[nodiscard]] bool isEmpty() const;

    // The value as the old provider would hand it to a text field: numbers in
    // decimal, moments as "yyyy-MM-dd HH:mm:ss", binary values as their bytes
    // read as UTF-8; null gives an empty text.
    [[nodiscard]] QString toText() const;
    // Integers as they are, texts that hold a whole number, else 0 and ok false.
    [[nodiscard]] qint64 toInteger(bool *ok = nullptr) const;
    // Moments as they are, texts in ISO form; anything else an invalid moment.
    [[nodiscard]] QDateTime toDateTime() const;
    // Binary values as they are, texts as UTF-8.
    [[nodiscard]] QByteArray toBytes() const;

    friend bool operator==(const OldValue &, const OldValue &) = default;
    // The value as the helper process hands it over.
    friend QDataStream &operator<<(QDataStream &out, const OldValue &value);
    friend QDataStream &operator>>(QDataStream &in, OldValue &value);

private:
    std::variant<std::monostate, QString, qint64, QDateTime, QByteArray> m_value;
};

using OldRow = std::vector<OldValue>;

// All rows of one table in the order the file stores them.
struct OldTable
{
    QString name;
    std::vector<OldColumn> columns;
    std::vector<OldRow> rows;

    // The index of a column, found without regard to letter case (as the
    // provider's SQL does); -1 when the table has none of that name.
    [[nodiscard]] int columnIndex(const QString &column) const;
    [[nodiscard]] bool hasColumn(const QString &column) const { return columnIndex(column) >= 0; }
    // The value of a named column in a row of this table; throws MissingColumn.
    [[nodiscard]] const OldValue &value(const OldRow &row, const QString &column) const;
};

// A read-only old-format diary file. Each table is read once, on first use,
// and then served from memory.
class OldFormatSource
{
public:
    virtual ~OldFormatSource() = default;

    [[nodiscard]] virtual QString path() const = 0;
    // The user tables of the file, in catalog order.
    [[nodiscard]] virtual QStringList tableNames() = 0;
    // The table of that name (letter case ignored) with all its rows; throws
    // MissingTable, or Damaged when its pages cannot be read.
    [[nodiscard]] virtual const OldTable &table(const QString &name) = 0;

    [[nodiscard]] bool hasTable(const QString &name);
    [[nodiscard]] std::vector<OldColumn> columns(const QString &tableName) { return table(tableName).columns; }
};

// Opens the file read only and holds an exclusive lock on it until the source
// is destroyed, so a second open of the same file fails with InUse. A missing
// file gives NotFound, anything that is no old-format database Damaged.
[[nodiscard]] std::unique_ptr<OldFormatSource> OpenOldFormatFile(const QString &path);

// The reading in a helper process: the program holds the file's lock
// (LockOldFormatFile, which fails as OpenOldFormatFile does), the helper
// opens the file without it (OpenOldFormatFileUnlocked) and writes every
// user table with WriteOldFormatTables; the program makes a source of what
// came with ReadOldFormatTables, which throws Damaged when it is not whole
// and the error the helper met when it wrote one (WriteOldFormatError).
// The lock is a descriptor that the source closes when it goes.
[[nodiscard]] int LockOldFormatFile(const QString &path);
[[nodiscard]] std::unique_ptr<OldFormatSource> OpenOldFormatFileUnlocked(const QString &path);
void WriteOldFormatTables(OldFormatSource &source, QDataStream &out);
void WriteOldFormatError(const OldFormatError &error, QDataStream &out);
[[nodiscard]] std::unique_ptr<OldFormatSource> ReadOldFormatTables(const QString &path, int lock,
                                                                   const QByteArray &written);

// One condition of a filter: the column equals one of the values. A column of
// integers compares numbers (a value that is no number matches nothing); any
// other column compares the text form.
struct OldCondition
{
    QString column;
    QStringList anyOf;
};

// All conditions must hold; an empty filter takes every row.
using OldFilter = std::vector<OldCondition>;

// The rows of the table that pass the filter, in stored order, or stably
// sorted by the integer column orderBy (nulls first) when it is given.
// Throws MissingColumn for a column the table lacks.
[[nodiscard]] std::vector<const OldRow *> SelectOldRows(const OldTable &table, const OldFilter &filter,
                                                        const QString &orderBy = {});
[[nodiscard]] qint64 CountOldRows(const OldTable &table, const OldFilter &filter = {});

} // namespace jet
