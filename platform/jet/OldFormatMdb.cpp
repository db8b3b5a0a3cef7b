// The old-format reader on libmdb. libmdb parses the catalog, the table
// definitions and the rows; the file itself is mapped read only from the
// descriptor that holds the lock, so libmdb never opens it by name.

#include "platform/jet/OldFormatSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <map>
#include <new>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mdbtools.h>

namespace jet {

namespace {

using Kind = OldFormatError::Kind;

// The same 12 bytes are added to each column buffer in readTable, because readLongValue copies the
// header into that buffer before libmdb reads the value.
constexpr std::size_t LongValueHeader = 12; // length and flags, page and row, 4 unused bytes

[[noreturn]] void fail(Kind kind, const QString &message)
{
    throw OldFormatError(kind, message);
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Both texts go into one arg call, which replaces the markers in a single pass, so a path that
// itself contains %2 is not filled in a second time.
[[noreturn]] void damaged(const QString &path, const QString &detail)
{
    fail(Kind::Damaged,
         QStringLiteral("The file %1 is damaged or is not a diary of the older format (%2).").arg(shown(path), detail));
}

// The bytes are combined one by one, so the result depends neither on the alignment of p nor on
// the byte order of the machine: 34 12 gives 0x1234.
quint16 le16(const unsigned char *p)
{
    return static_cast<quint16>(p[0] | (p[1] << 8));
}

// Each byte is widened to quint32 before its shift; a plain unsigned char would be promoted to
// int, and a byte of 0x80 or more shifted by 24 would not fit there.
quint32 le32(const unsigned char *p)
{
    return static_cast<quint32>(p[0]) | (static_cast<quint32>(p[1]) << 8) | (static_cast<quint32>(p[2]) << 16)
        | (static_cast<quint32>(p[3]) << 24);
}

// Dates are days since 1899-12-30; the fraction is the time of day. The old
// program wrote local moments without a zone, so they stay without one.
QDateTime fromOleDate(double days)
{
    // The cast cuts toward zero, so for a negative number the day is the whole part and the
    // fraction still counts forward from midnight: -1.25 gives day -1 and 0.25, which is
    // 1899-12-29 06:00.
    auto whole = static_cast<qint64>(days);
    const double fraction = days < 0 ? whole - days : days - whole;
    // Adding 0.5 before the cast rounds to the nearest millisecond, since a double seldom holds a
    // time of day exactly. A fraction of 0.25 becomes 21600000.
    auto milliseconds = static_cast<int>(fraction * 86400000.0 + 0.5);
    if (milliseconds >= 86400000) {
        milliseconds -= 86400000;
        whole += days < 0 ? -1 : 1;
    }
    return QDateTime(QDate(1899, 12, 30).addDays(whole), QTime::fromMSecsSinceStartOfDay(milliseconds), Qt::LocalTime);
}

// Text of a memo in Jet 4: UTF-16LE, or the compressed form that starts with
// FF FE and switches between one-byte and two-byte runs at each 00 byte.
QString decodeJet4Text(const QByteArray &raw)
{
    const auto *p = reinterpret_cast<const unsigned char *>(raw.constData());
    const auto size = static_cast<std::size_t>(raw.size());
    // Without the FF FE mark the bytes are plain UTF-16LE, and size / 2 drops an odd last byte.
    if (size < 2 || p[0] != 0xff || p[1] != 0xfe) {
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(p), static_cast<qsizetype>(size / 2));
    }
    QString text;
    bool compressed = true;
    // The mark is skipped and the text starts in a one-byte run. FF FE 41 00 42 04 00 43 gives
    // U+0041, switches, gives U+0442, switches back and gives U+0043; the 00 bytes themselves add
    // no character.
    for (std::size_t i = 2; i < size;) {
        if (p[i] == 0) {
            compressed = !compressed;
            ++i;
        } else if (compressed) {
            text.append(QChar(p[i]));
            ++i;
        } else if (i + 1 < size) {
            text.append(QChar(static_cast<char16_t>(p[i] | (p[i + 1] << 8))));
            i += 2;
        } else {
            // A single byte left over in a two-byte run is half a character, so decoding ends
            // there and keeps what it has.
            break;
        }
    }
    return text;
}

// Yes/no columns count as integers because readTable stores them as 0 or 1. A type that is not
// listed becomes Other and is kept as the text libmdb makes of it.
OldColumnKind kindOf(int type)
{
    switch (type) {
    case MDB_TEXT:
    case MDB_MEMO:
        return OldColumnKind::Text;
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return OldColumnKind::Integer;
    case MDB_DATETIME:
        return OldColumnKind::DateTime;
    case MDB_OLE:
    case MDB_BINARY:
        return OldColumnKind::Binary;
    default:
        return OldColumnKind::Other;
    }
}

// For these two types the row holds a header instead of the value itself, so readTable has to
// check it with longValuePagesHold and fetch the bytes with readLongValue.
bool isLongValue(int type)
{
    return type == MDB_OLE || type == MDB_MEMO;
}

// Owns the descriptor, the mapping and the libmdb handle, each built on the one before. The
// constructor checks the header and reads the catalog; a table's rows are read when table() is
// first asked for it and are then kept in m_tables. The pointers in m_entries belong to the
// catalog of m_mdb and are good only while that handle is open.
class MdbOldFormatSource final : public OldFormatSource
{
public:
    // Without `locking` the caller holds the file's lock.
    MdbOldFormatSource(const QString &path, bool locking);
    ~MdbOldFormatSource() override;

    MdbOldFormatSource(const MdbOldFormatSource &) = delete;
    MdbOldFormatSource &operator=(const MdbOldFormatSource &) = delete;

    [[nodiscard]] QString path() const override { return m_path; }
    [[nodiscard]] QStringList tableNames() override { return m_names; }
    [[nodiscard]] const OldTable &table(const QString &name) override;

private:
    void release();
    void lock(bool locking);
    void map();
    void checkHeader();
    void readCatalog();
    [[nodiscard]] bool pageIs(quint32 page, unsigned char type) const;
    [[nodiscard]] bool longValuePagesHold(const QByteArray &header) const;
    void checkTablePages(quint32 page, const QString &name) const;
    [[nodiscard]] OldTable readTable(MdbCatalogEntry &entry) const;

    QString m_path;
    int m_fd = -1;
    void *m_data = MAP_FAILED;
    std::size_t m_size = 0;
    // Set for good by checkHeader; pageIs and the offsets within a page depend on it, so nothing
    // may look at pages before that.
    std::size_t m_pageSize = 4096;
    MdbHandle *m_mdb = nullptr;
    QStringList m_names;
    std::map<QString, MdbCatalogEntry *> m_entries; // by the lower-case name
    std::map<QString, OldTable> m_tables;
};

MdbOldFormatSource::MdbOldFormatSource(const QString &path, bool locking)
    : m_path(QFileInfo(path).absoluteFilePath())
{
    // The destructor does not run for an object whose constructor throws, so whatever has been
    // acquired so far is released here before the error goes on.
    try {
        lock(locking);
        map();
        checkHeader();
        m_mdb = mdb_open_buffer(m_data, m_size, MDB_NOFLAGS);
        if (!m_mdb)
            damaged(m_path, QStringLiteral("no database header"));
        readCatalog();
    } catch (...) {
        release();
        throw;
    }
}

MdbOldFormatSource::~MdbOldFormatSource()
{
    release();
}

// Undoes the steps in reverse: the handle reads from the mapping, so it is closed before the
// mapping goes. Each member is reset and tested first, which lets this run after a constructor
// that stopped at any step.
void MdbOldFormatSource::release()
{
    if (m_mdb) {
        mdb_close(m_mdb);
        m_mdb = nullptr;
    }
    if (m_data != MAP_FAILED) {
        munmap(m_data, m_size);
        m_data = MAP_FAILED;
    }
    if (m_fd >= 0) {
        ::close(m_fd); // ends the lock
        m_fd = -1;
    }
}

void MdbOldFormatSource::lock(bool locking)
{
    const QByteArray name = QFile::encodeName(m_path);
    // A flock lock lives as long as any copy of the descriptor is open. O_CLOEXEC keeps a program
    // started from this process from inheriting a copy and holding the lock on.
    m_fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        // errno is saved at once, because building the message may call functions that change it.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            fail(Kind::NotFound, QStringLiteral("The file %1 does not exist.").arg(shown(m_path)));
        fail(Kind::Unreadable,
             QStringLiteral("The file %1 cannot be opened: %2.")
                 .arg(shown(m_path), QString::fromLocal8Bit(std::strerror(error))));
    }
    struct stat info
    {};
    // Opening a folder read only succeeds on POSIX systems, so the kind of file has to be tested
    // on the descriptor.
    if (fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))
        fail(Kind::Unreadable, QStringLiteral("%1 is not a file.").arg(shown(m_path)));
    // LOCK_NB makes flock return at once instead of waiting for the other holder. The lock belongs
    // to this open of the file, so a second open within the same process is refused as well.
    if (locking && flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK)
            fail(Kind::InUse, QStringLiteral("The file %1 is in use by another program.").arg(shown(m_path)));
        fail(Kind::Unreadable,
             QStringLiteral("The file %1 cannot be locked: %2.")
                 .arg(shown(m_path), QString::fromLocal8Bit(std::strerror(error))));
    }
    m_size = static_cast<std::size_t>(info.st_size);
}

void MdbOldFormatSource::map()
{
    // mmap refuses a length of zero, so an empty file is caught here and reported as damaged
    // instead of unreadable.
    if (m_size == 0)
        damaged(m_path, QStringLiteral("the file is empty"));
    m_data = mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, m_fd, 0);
    // Out of address space is a limit of the process, not of the file.
    if (m_data == MAP_FAILED && errno == ENOMEM)
        throw std::bad_alloc();
    if (m_data == MAP_FAILED) {
        fail(Kind::Unreadable,
             QStringLiteral("The file %1 cannot be read: %2.")
                 .arg(shown(m_path), QString::fromLocal8Bit(std::strerror(errno))));
    }
}

// libmdb trusts what it reads; the checks here keep a damaged file from
// sending it past the end of the file.
void MdbOldFormatSource::checkHeader()
{
    const auto *bytes = static_cast<const unsigned char *>(m_data);
    // The size test comes first, so that the signature and the version word at 0x14 lie inside the
    // mapping when they are read.
    if (m_size < 0x100 || bytes[0] != 0 || std::memcmp(bytes + 4, "Standard Jet DB", 15) != 0)
        damaged(m_path, QStringLiteral("no database header"));
    const quint32 version = le32(bytes + 0x14);
    if (version > 1)
        damaged(m_path, QStringLiteral("an unknown version %1").arg(version));
    // Version 0 has pages of 2048 bytes and version 1 pages of 4096. The other methods tell the
    // two layouts apart by this size alone.
    m_pageSize = version == 0 ? 2048 : 4096;
    // The file must consist of whole pages, and page 2 must exist because the catalog's definition
    // lies there. With 4096-byte pages the smallest size accepted is 12288.
    if (m_size % m_pageSize != 0 || m_size / m_pageSize < 3)
        damaged(m_path, QStringLiteral("the file is cut short"));
    if (!pageIs(2, 0x02))
        damaged(m_path, QStringLiteral("no catalog"));
}

// The first byte of a page gives its type; 0x02 is a table definition and 0x01 a data page. Page 0
// is the file header and is refused, so a null pointer fails here too. A file of 40960 bytes with
// 4096-byte pages accepts pages 1 to 9.
bool MdbOldFormatSource::pageIs(quint32 page, unsigned char type) const
{
    if (page == 0 || page >= m_size / m_pageSize)
        return false;
    return static_cast<const unsigned char *>(m_data)[page * m_pageSize] == type;
}

void MdbOldFormatSource::readCatalog()
{
    // The catalog is itself a table, so its definition gets the same check as the others before
    // libmdb reads it.
    checkTablePages(2, QStringLiteral("MSysObjects"));
    if (!mdb_read_catalog(m_mdb, MDB_TABLE))
        damaged(m_path, QStringLiteral("the catalog cannot be read"));
    for (unsigned int i = 0; i < m_mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(m_mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
            continue;
        const QString name = QString::fromUtf8(entry->object_name);
        m_names.append(name);
        // If two names differ only in letter case, emplace keeps the entry that came first in the
        // catalog, while m_names lists both.
        m_entries.emplace(name.toLower(), entry);
    }
}

// Walks the long-value records a memo or OLE header points at: each must be
// a record of a long-value page of this file, and a chain must end within
// the length the header gives. libmdb follows such pointers unchecked.
bool MdbOldFormatSource::longValuePagesHold(const QByteArray &header) const
{
    const auto *field = reinterpret_cast<const unsigned char *>(header.constData());
    // The first word holds two flag bits and a 30-bit length. Bit 31 marks a value in the row, bit
    // 30 a value in a single record, and neither bit a chain of records. 0x40000064 is thus one
    // record with 100 bytes of value.
    const quint32 first = le32(field);
    if (first & 0x80000000u)
        return true; // the value lies in the row
    const bool chain = (first & 0x40000000u) == 0;
    const qint64 declared = first & 0x3fffffffu;
    const std::size_t countOffset = m_pageSize == 2048 ? 8 : 12;
    const auto *bytes = static_cast<const unsigned char *>(m_data);
    // A pointer holds the page in its upper 24 bits and the row in its low byte: 0x00001203 is row
    // 3 of page 18.
    quint32 pointer = le32(field + 4);
    qint64 collected = 0;
    do {
        const quint32 page = pointer >> 8;
        const quint32 row = pointer & 0xff;
        if (!pageIs(page, 0x01))
            return false;
        const unsigned char *start = bytes + page * m_pageSize;
        // The row count of the page bounds the row number, so the offset read below belongs to an
        // entry that the page really declares.
        if (std::memcmp(start + 4, "LVAL", 4) != 0 || row >= le16(start + countOffset))
            return false;
        // Two-byte row offsets follow the count, and records fill the page from its end downward.
        // A record therefore ends where the previous row begins, and row 0 ends at the page end.
        // For row 2 of a 4096-byte page the entry is at 18 and the end comes from the entry at 16.
        // The mask removes the flag bits above the offset.
        const std::size_t at = countOffset + 2 + row * 2;
        const std::size_t begin = le16(start + at) & 0x1fff;
        const std::size_t end = row == 0 ? m_pageSize : le16(start + at - 2) & 0x1fff;
        // A record must start behind its own offset entry, stay within the page and hold at least
        // one byte.
        if (begin < at + 2 || end > m_pageSize || begin >= end)
            return false;
        // A single record has no link to a next one, so all its bytes count, and it may be longer
        // than the declared length.
        if (!chain)
            return static_cast<qint64>(end - begin) >= declared;
        // In a chain each record starts with a 4-byte pointer to the next, and only the bytes
        // after it belong to the value.
        if (end - begin < 4)
            return false;
        collected += static_cast<qint64>(end - begin - 4);
        pointer = le32(start + begin);
    } while (pointer != 0 && collected < declared);
    // The chain must have ended and delivered enough. A declared length of 5000 holds with records
    // that give 4072 and 928 bytes and a last pointer of 0; it fails if that pointer leads on.
    return pointer == 0 && collected >= declared;
}

// A table definition page and the page that holds its page map must lie in
// the file and be of their kinds before libmdb follows them.
void MdbOldFormatSource::checkTablePages(quint32 page, const QString &name) const
{
    if (!pageIs(page, 0x02))
        damaged(m_path, QStringLiteral("the definition of [%1] is missing").arg(name));
    const auto *definition = static_cast<const unsigned char *>(m_data) + page * m_pageSize;
    // Two page map pointers stand side by side in the definition, at 35 and 39 or at 55 and 59
    // depending on the page size. They have the same page and row form as long-value pointers, so
    // the shift leaves the page.
    const std::size_t mapOffset = m_pageSize == 2048 ? 35 : 55;
    for (std::size_t offset : {mapOffset, mapOffset + 4}) {
        const quint32 mapPage = le32(definition + offset) >> 8;
        if (!pageIs(mapPage, 0x01))
            damaged(m_path, QStringLiteral("the page map of [%1] is missing").arg(name));
    }
}

const OldTable &MdbOldFormatSource::table(const QString &name)
{
    const QString key = name.toLower();
    // A table read before is served from memory. std::map does not move its elements, so a
    // reference handed out earlier stays good while later tables are added.
    if (auto found = m_tables.find(key); found != m_tables.end())
        return found->second;
    const auto entry = m_entries.find(key);
    if (entry == m_entries.end()) {
        fail(Kind::MissingTable, QStringLiteral("The file %1 has no table [%2].").arg(shown(m_path), name));
    }
    checkTablePages(static_cast<quint32>(entry->second->table_pg), name);
    // If readTable throws, nothing is stored, and the next call for this table tries the reading
    // again.
    return m_tables.emplace(key, readTable(*entry->second)).first->second;
}

// The raw bytes of a memo or OLE value whose 12-byte header the row holds;
// libmdb follows the long-value pages. The two top bits of the first word
// say where the value lies, the others give its length. Nothing when the
// pages hold fewer bytes than the header promises.
std::optional<QByteArray> readLongValue(MdbHandle *mdb, MdbColumn *column, const QByteArray &header,
                                        std::vector<char> &buffer)
{
    const quint32 first = le32(reinterpret_cast<const unsigned char *>(header.constData()));
    const quint32 declared = first & 0x3fffffffu;
    // The limit is 0x10000000, or 268435456 bytes, and applies to chains alone, as the test of the
    // two top bits shows.
    if ((first & 0xc0000000u) == 0 && (first & 0x30000000u) != 0)
        return std::nullopt; // libmdb takes no chain this long
    // mdb_ole_read_full takes the header from the column's bound buffer and then uses that buffer
    // for the pieces it reads. The header must therefore be copied in anew for each value.
    std::memcpy(buffer.data(), header.constData(), LongValueHeader);
    column->bind_ptr = buffer.data();
    std::size_t size = 0;
    void *full = mdb_ole_read_full(mdb, column, &size);
    // The bytes are copied so that the block libmdb allocated can be freed right away. A null
    // result gives an empty array, which the length test below refuses unless the declared length
    // is 0.
    QByteArray bytes(static_cast<const char *>(full), static_cast<qsizetype>(size));
    free(full);
    if (static_cast<quint32>(bytes.size()) < declared)
        return std::nullopt;
    // Records may hold more than the value needs, so the surplus is cut off at the declared
    // length.
    bytes.truncate(static_cast<qsizetype>(declared));
    return bytes;
}

OldTable MdbOldFormatSource::readTable(MdbCatalogEntry &entry) const
{
    const QString name = QString::fromUtf8(entry.object_name);
    MdbTableDef *definition = mdb_read_table(&entry);
    if (!definition || !mdb_read_columns(definition))
        damaged(m_path, QStringLiteral("the definition of [%1] cannot be read").arg(name));
    // From here on the definition is freed on every way out, including the throws of damaged() in
    // the row loop.
    struct Guard
    {
        MdbTableDef *definition;
        ~Guard() { mdb_free_tabledef(definition); }
    } guard{definition};

    OldTable table;
    table.name = name;
    const unsigned int count = definition->num_cols;
    // libmdb keeps the addresses of these buffers and writes each row's values into them, so the
    // vectors must not be resized or moved until the rows are read.
    std::vector<std::vector<char>> buffers(count, std::vector<char>(MDB_BIND_SIZE + LongValueHeader));
    std::vector<MdbColumn *> columns(count);
    for (unsigned int i = 0; i < count; ++i) {
        columns[i] = static_cast<MdbColumn *>(g_ptr_array_index(definition->columns, i));
        table.columns.push_back({QString::fromUtf8(columns[i]->name), kindOf(columns[i]->col_type)});
        // libmdb numbers columns from 1.
        mdb_bind_column(definition, static_cast<int>(i) + 1, buffers[i].data(), nullptr);
    }
    mdb_rewind_table(definition);
    while (mdb_fetch_row(definition)) {
        OldRow row(count);
        std::vector<std::pair<unsigned int, QByteArray>> longValues;
        for (unsigned int i = 0; i < count; ++i) {
            MdbColumn *column = columns[i];
            const int type = column->col_type;
            const char *bound = buffers[i].data();
            // For a yes/no column cur_value_len is no length but says whether the null bit is set,
            // and a clear null bit means no. The branch must come before the length test, which
            // would take a value with 0 here for a missing one.
            if (type == MDB_BOOL) {
                row[i] = OldValue(qint64(column->cur_value_len ? 0 : 1));
            } else if (column->cur_value_len <= 0) {
                // A text column without content becomes an empty text, not null; the other kinds
                // keep the null that OldRow starts with. SelectOldRows and its filters treat the
                // two differently.
                if (kindOf(type) == OldColumnKind::Text)
                    row[i] = OldValue(QString());
            } else if (isLongValue(type)) {
                QByteArray header(reinterpret_cast<const char *>(m_mdb->pg_buf) + column->cur_value_start,
                                  LongValueHeader);
                if (static_cast<std::size_t>(column->cur_value_len) < LongValueHeader || !longValuePagesHold(header)) {
                    damaged(
                        m_path,
                        QStringLiteral("a long value of [%1].[%2] cannot be read").arg(name, table.columns[i].name));
                }
                // Long values are just noted here and read once the plain columns are done, so
                // those have been copied out before mdb_ole_read_full works with the same handle.
                longValues.emplace_back(i, std::move(header));
            } else if (type == MDB_DATETIME) {
                // The date is taken as the raw double from the page, so it does not depend on how
                // libmdb would format it as text.
                row[i] = OldValue(fromOleDate(mdb_get_double(m_mdb->pg_buf, column->cur_value_start)));
            } else if (kindOf(type) == OldColumnKind::Integer) {
                row[i] = OldValue(QByteArray(bound).toLongLong());
            } else if (type == MDB_BINARY) {
                // The raw bytes are taken with their length, because a zero byte would end the
                // bound text early.
                row[i] = OldValue(QByteArray(reinterpret_cast<const char *>(m_mdb->pg_buf) + column->cur_value_start,
                                             column->cur_value_len));
            } else {
                row[i] = OldValue(QString::fromUtf8(bound));
            }
        }
        for (auto &[index, header] : longValues) {
            std::optional<QByteArray> read = readLongValue(m_mdb, columns[index], header, buffers[index]);
            if (!read) {
                damaged(
                    m_path,
                    QStringLiteral("a long value of [%1].[%2] cannot be read").arg(name, table.columns[index].name));
            }
            QByteArray bytes = std::move(*read);
            // Memo bytes arrive undecoded: files with 2048-byte pages hold them as Latin-1, the
            // others in the form decodeJet4Text reads. OLE values stay bytes.
            if (columns[index]->col_type == MDB_MEMO)
                row[index] = OldValue(m_pageSize == 2048 ? QString::fromLatin1(bytes) : decodeJet4Text(bytes));
            else
                row[index] = OldValue(std::move(bytes));
        }
        table.rows.push_back(std::move(row));
    }
    // Binding pointers into the buffers must not outlive them.
    for (MdbColumn *column : columns)
        column->bind_ptr = nullptr;
    // libmdb skips a row it cannot take apart; the definition says how many
    // there are.
    if (table.rows.size() != definition->num_rows) {
        // One row missing rejects the whole table, so a caller does not take a part for the whole.
        // The name is filled in last, so a percent sign in it cannot be taken for a marker.
        damaged(m_path,
                QStringLiteral("%1 of the %2 rows of [%3] can be read")
                    .arg(table.rows.size())
                    .arg(definition->num_rows)
                    .arg(name));
    }
    return table;
}

} // namespace

std::unique_ptr<OldFormatSource> OpenOldFormatFile(const QString &path)
{
    if (path.isEmpty())
        throw OldFormatError(Kind::NotFound, QStringLiteral("No file was named."));
    return std::make_unique<MdbOldFormatSource>(path, true);
}

// flock is advisory, so this open succeeds while another process holds the lock. The caller has to
// keep that lock for as long as the source lives, since the mapping reads the file itself.
std::unique_ptr<OldFormatSource> OpenOldFormatFileUnlocked(const QString &path)
{
    if (path.isEmpty())
        throw OldFormatError(Kind::NotFound, QStringLiteral("No file was named."));
    return std::make_unique<MdbOldFormatSource>(path, false);
}

// Opens and locks as MdbOldFormatSource::lock does but reads no content, so a file that is no
// database passes here and is found out by the later reading. No object owns the descriptor yet,
// so each failure after the open closes it by hand.
int LockOldFormatFile(const QString &path)
{
    if (path.isEmpty())
        throw OldFormatError(Kind::NotFound, QStringLiteral("No file was named."));
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray name = QFile::encodeName(absolute);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            fail(Kind::NotFound, QStringLiteral("The file %1 does not exist.").arg(shown(absolute)));
        fail(Kind::Unreadable,
             QStringLiteral("The file %1 cannot be opened: %2.")
                 .arg(shown(absolute), QString::fromLocal8Bit(std::strerror(error))));
    }
    struct stat info
    {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        fail(Kind::Unreadable, QStringLiteral("%1 is not a file.").arg(shown(absolute)));
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close, which may set errno itself.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            fail(Kind::InUse, QStringLiteral("The file %1 is in use by another program.").arg(shown(absolute)));
        fail(Kind::Unreadable,
             QStringLiteral("The file %1 cannot be locked: %2.")
                 .arg(shown(absolute), QString::fromLocal8Bit(std::strerror(error))));
    }
    // The caller now owns the descriptor, and closing it ends the lock. ReadOldFormatTables takes
    // it over.
    return fd;
}

} // namespace jet
