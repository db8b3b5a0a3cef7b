#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <variant>
#include <vector>

namespace jettest {

// The column types the fixtures use, by their codes in a Jet 4 table
// definition.
enum class JetType : unsigned char {
    Integer = 0x03, // 16 bits
    Long = 0x04,    // 32 bits
    DateTime = 0x08,
    Text = 0x0a, // up to 255 characters
    Ole = 0x0b,  // long binary
    Memo = 0x0c, // long text
};

struct JetColumn
{
    QString name;
    JetType type = JetType::Text;
    // Text and Memo: store texts in the compressed form (FF FE, then one byte
    // per character below U+0100) where that is shorter, as Access does.
    bool compressed = false;
};

// A cell: null, a text (Text and Memo), a number (Integer and Long), a moment
// (DateTime) or bytes (Ole).
using JetValue = std::variant<std::monostate, QString, qint32, QDateTime, QByteArray>;
using JetRow = std::vector<JetValue>;

struct JetTable
{
    QString name;
    std::vector<JetColumn> columns;
    std::vector<JetRow> rows;
};

// Writes a minimal Jet 4 database: the header page, a page of page maps, the
// catalog table MSysObjects, one definition page per table, data pages and
// long-value pages. No indexes, no properties, nothing a reader can skip.
// Long values up to InlineLimit bytes stay in the row, those up to a page go
// to one long-value record, longer ones to a chain of records on several pages.
class JetWriter
{
public:
    static constexpr int PageSize = 4096;
    static constexpr int InlineLimit = 64;

    void addTable(JetTable table) { m_tables.push_back(std::move(table)); }
    [[nodiscard]] QByteArray build() const;
    // Writes build() to the path; false when the file cannot be written.
    bool writeTo(const QString &path) const;

private:
    std::vector<JetTable> m_tables;
};

} // namespace jettest
