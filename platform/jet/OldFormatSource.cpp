/*
 * Converts single values between the kinds a column can have and picks rows out of a table already
 * in memory. A selection or count first resolves each condition of the filter to a column index
 * and a list of numbers or texts, then tests every row against the result. An unknown column
 * therefore throws before any row is looked at, even for an empty table. Selected rows are
 * pointers into the table, so the table must outlive them unchanged.
 */
#include "platform/jet/OldFormatSource.h"

#include <algorithm>

namespace jet {

OldFormatError::OldFormatError(Kind kind, QString message)
    : vcl::Exception(std::move(message))
    , m_kind(kind)
{}

// A number or a moment counts as content whatever its value, so 0 is not empty.
bool OldValue::isEmpty() const
{
    if (const auto *text = std::get_if<QString>(&m_value))
        return text->isEmpty();
    if (const auto *bytes = std::get_if<QByteArray>(&m_value))
        return bytes->isEmpty();
    return isNull();
}

QString OldValue::toText() const
{
    if (const auto *text = std::get_if<QString>(&m_value))
        return *text;
    if (const auto *number = std::get_if<qint64>(&m_value))
        return QString::number(*number);
    if (const auto *moment = std::get_if<QDateTime>(&m_value))
        return moment->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (const auto *bytes = std::get_if<QByteArray>(&m_value))
        return QString::fromUtf8(*bytes);
    return {};
}

// Text is trimmed and must be a whole number throughout: " 42 " gives 42, while "4.5" gives 0 with
// ok false. Moments and binary values are not converted either. Without ok a caller cannot tell a
// failure from a real 0.
qint64 OldValue::toInteger(bool *ok) const
{
    if (const auto *number = std::get_if<qint64>(&m_value)) {
        if (ok)
            *ok = true;
        return *number;
    }
    bool converted = false;
    qint64 result = 0;
    if (const auto *text = std::get_if<QString>(&m_value))
        result = text->trimmed().toLongLong(&converted);
    if (ok)
        *ok = converted;
    return converted ? result : 0;
}

QDateTime OldValue::toDateTime() const
{
    if (const auto *moment = std::get_if<QDateTime>(&m_value))
        return *moment;
    // Text that is not in ISO form gives an invalid QDateTime, not an error.
    if (const auto *text = std::get_if<QString>(&m_value))
        return QDateTime::fromString(text->trimmed(), Qt::ISODate);
    return {};
}

QByteArray OldValue::toBytes() const
{
    if (const auto *bytes = std::get_if<QByteArray>(&m_value))
        return *bytes;
    if (const auto *text = std::get_if<QString>(&m_value))
        return text->toUtf8();
    return {};
}

// If several columns match, the first one wins.
int OldTable::columnIndex(const QString &column) const
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

namespace {

// Turns the -1 of columnIndex into an exception, so callers can use the result as an index without
// a further test.
int requireColumn(const OldTable &table, const QString &column)
{
    const int index = table.columnIndex(column);
    if (index < 0) {
        throw OldFormatError(OldFormatError::Kind::MissingColumn,
                             QStringLiteral("The table [%1] has no column [%2].").arg(table.name, column));
    }
    return index;
}

// A condition with its column resolved once, before the rows are walked.
struct ResolvedCondition
{
    int column = -1;
    bool numeric = false;
    QStringList texts;
    std::vector<qint64> numbers;

    [[nodiscard]] bool matches(const OldRow &row) const
    {
        const OldValue &value = row[static_cast<std::size_t>(column)];
        // Null matches nothing, not even a condition that lists an empty text, although toText
        // would give an empty text for it.
        if (value.isNull())
            return false;
        if (numeric) {
            const qint64 number = value.toInteger();
            return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
        }
        // Texts are compared exactly, including letter case and spaces; only column names ignore
        // case.
        return texts.contains(value.toText());
    }
};

std::vector<ResolvedCondition> resolve(const OldTable &table, const OldFilter &filter)
{
    std::vector<ResolvedCondition> resolved;
    for (const OldCondition &condition : filter) {
        ResolvedCondition item;
        item.column = requireColumn(table, condition.column);
        item.numeric = table.columns[static_cast<std::size_t>(item.column)].kind == OldColumnKind::Integer;
        item.texts = condition.anyOf;
        // Texts that are no number are left out of numbers, so on an integer column "7", " 08 "
        // and "x" look for 7 and 8. If none is left, the condition matches no row.
        for (const QString &text : condition.anyOf) {
            bool ok = false;
            const qint64 number = text.trimmed().toLongLong(&ok);
            if (ok)
                item.numbers.push_back(number);
        }
        resolved.push_back(std::move(item));
    }
    return resolved;
}

bool passes(const std::vector<ResolvedCondition> &conditions, const OldRow &row)
{
    // all_of is true for an empty list, which is how an empty filter takes every row.
    return std::all_of(conditions.begin(), conditions.end(),
                       [&row](const ResolvedCondition &condition) { return condition.matches(row); });
}

} // namespace

// The row must come from this table, since the index found here is applied to it without a bounds
// check.
const OldValue &OldTable::value(const OldRow &row, const QString &column) const
{
    return row[static_cast<std::size_t>(requireColumn(*this, column))];
}

bool OldFormatSource::hasTable(const QString &name)
{
    const QStringList names = tableNames();
    return std::any_of(names.begin(), names.end(),
                       [&name](const QString &candidate) { return candidate.compare(name, Qt::CaseInsensitive) == 0; });
}

std::vector<const OldRow *> SelectOldRows(const OldTable &table, const OldFilter &filter, const QString &orderBy)
{
    const std::vector<ResolvedCondition> conditions = resolve(table, filter);
    // Resolved before the rows are walked, so a wrong sort column fails even if no row passes.
    const int sortColumn = orderBy.isEmpty() ? -1 : requireColumn(table, orderBy);
    std::vector<const OldRow *> selected;
    for (const OldRow &row : table.rows) {
        if (passes(conditions, row))
            selected.push_back(&row);
    }
    if (sortColumn >= 0) {
        const auto column = static_cast<std::size_t>(sortColumn);
        std::stable_sort(selected.begin(), selected.end(), [column](const OldRow *left, const OldRow *right) {
            const OldValue &a = (*left)[column];
            const OldValue &b = (*right)[column];
            // Two nulls must compare as equal, hence false for both orders; otherwise the
            // comparison would not be a valid ordering for the sort. Values that hold no whole
            // number sort as 0.
            if (a.isNull() || b.isNull())
                return a.isNull() && !b.isNull();
            return a.toInteger() < b.toInteger();
        });
    }
    return selected;
}

qint64 CountOldRows(const OldTable &table, const OldFilter &filter)
{
    const std::vector<ResolvedCondition> conditions = resolve(table, filter);
    return std::count_if(table.rows.begin(), table.rows.end(),
                         [&conditions](const OldRow &row) { return passes(conditions, row); });
}

} // namespace jet
