#pragma once

// The folder platform/jet: the print-templates file on SQLite (here); in
// platform_jet_old the read-only reader of old-format diaries on libmdb; in
// jet/tests the Jet 4 writer of its fixtures.

#include "platform/vcl/Exception.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct sqlite3;

namespace jet {

// What the templates file layer throws: a file that cannot be opened, is held
// by another program, lacks the table, or a statement that fails.
class StoreError : public vcl::Exception
{
public:
    using vcl::Exception::Exception;
};

// One row of the table PrintTemplates; the three parts are native document
// streams.
struct TemplateRow
{
    qint64 ID = 0;
    int OwnerID = 0;
    QString TemplateName;
    QByteArray Header;
    QByteArray Details;
    QByteArray Footer;

    friend bool operator==(const TemplateRow &, const TemplateRow &) = default;
};

struct TemplateListEntry
{
    qint64 ID = 0;
    QString TemplateName;

    friend bool operator==(const TemplateListEntry &, const TemplateListEntry &) = default;
};

// The print-templates file, held exclusively while it is open: the file is
// locked for writing from the open on, so no other program (another copy of
// ours included) can read or change it until close().
class TemplateStore
{
public:
    TemplateStore() = default;
    ~TemplateStore();
    TemplateStore(const TemplateStore &) = delete;
    TemplateStore &operator=(const TemplateStore &) = delete;

    // Writes a new file holding the empty table; an existing file is refused.
    static void create(const QString &path);

    // Opens an existing file; throws StoreError when it is missing, locked,
    // damaged or has no table PrintTemplates.
    void open(const QString &path);
    void close();
    [[nodiscard]] bool isOpen() const { return m_db != nullptr; }
    [[nodiscard]] const QString &path() const { return m_path; }

    // The templates of one owner in the order the file returns them.
    [[nodiscard]] QList<TemplateListEntry> list(int ownerId) const;
    [[nodiscard]] std::optional<TemplateRow> find(qint64 id) const;
    // Appends the row (its ID is ignored) and returns the ID it was given.
    qint64 insert(const TemplateRow &row);
    // Rewrites the row of row.ID; false when there is none.
    bool update(const TemplateRow &row);
    void remove(qint64 id);

    // A compact copy of the open file at target; an existing target is an
    // error. The open file is only read.
    void copyCompacted(const QString &target) const;

private:
    [[nodiscard]] sqlite3 *db() const;

    sqlite3 *m_db = nullptr;
    QString m_path;
};

// Closes the store, then replaces its file by a compacted copy made through
// tmpPath. A leftover tmpPath is removed first; the rename of the finished
// copy is the only step that touches the original, so any failure leaves it
// as it was (and removes the half-written copy). False when it failed.
bool CompactAndClose(TemplateStore &store, const QString &tmpPath);

} // namespace jet
