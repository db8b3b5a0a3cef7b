/*
 * Sets up a throwaway program folder with an options form and a data module for one test, and
 * offers helpers that run SQL and overwrite chosen pages of a diary file. To damage a page, a test
 * first finds its number, through the table's pointer page or a scan for the index leaf, and then
 * passes the number to the function that overwrites it. A page number of 0 means "not found"
 * throughout, and the damage functions turn it into false.
 */
#include "DiaryTestEnv.h"

#include "database/Databases.h"
#include "database/ui/InstallDatabaseUi.h"
#include "platform/fb/Fb.h"
#include "settings/OptionsForm.h"

#include <QDir>
#include <QFile>

// The order matters: the profile member exists before the body runs, so the folder and the client
// library are in place before the form and the data module are created.
DiaryTestEnv::DiaryTestEnv()
    : m_profile(std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin))
{
    QDir().mkpath(path(QStringLiteral("bin/TmpFiles")));
    m_profile->linkFirebirdClient();
    InstallDatabaseUi();
    options = new TOptionsFrm;
    options->FormCreate();
    dm = new TDatabasesDM;
    dm->DataModuleCreate();
}

// The data module goes before the options form, in reverse order of creation. The profile is a
// member and is destroyed after this body, so both still have their folder while they are deleted.
DiaryTestEnv::~DiaryTestEnv()
{
    delete dm;
    delete options;
}

// The returned object is the one appended to the data module's list. The host is set before the
// diary is opened, so that the opening already finds it; it may be null.
TDatabaseObject *DiaryTestEnv::openNewDiary(const QString &name, TDatabaseHost *host)
{
    const QString file = path(name);
    dm->CreateDatabase(QString(), QString(), file, false);
    auto *diary = new TDatabaseObject;
    diary->Protocol = QStringLiteral("Local");
    diary->Database = file;
    dm->DatabaseList.append(diary);
    dm->Host = host;
    dm->OpenDatabase(diary, true, true, false);
    return diary;
}

QString DiaryTestEnv::path(const QString &name) const
{
    return m_profile->filePath(name);
}

QString DiaryTestEnv::programDir() const
{
    return m_profile->programDir();
}

namespace {
// Each page offset here is a multiple of this, so it has to match the page size of the diaries
// under test.
constexpr qint64 PageSize = 16384;
}

quint32 FirstDataPage(const QString &databasePath, int pointerPage)
{
    QFile file(databasePath);
    // The first slot of a pointer page, at byte 32, names the table's first data page.
    if (!file.open(QIODevice::ReadOnly) || !file.seek(pointerPage * PageSize + 32))
        return 0;
    const QByteArray slot = file.read(4);
    if (slot.size() != 4)
        return 0;
    // Puts the little-endian page number together byte by byte: 2C 01 00 00 gives 44 + 256 = 300.
    return quint8(slot[0]) | quint8(slot[1]) << 8 | quint8(slot[2]) << 16 | quint32(quint8(slot[3])) << 24;
}

bool DamagePage(const QString &databasePath, quint32 dataPage)
{
    // Keeps the first 24 bytes of the page and overwrites the next 8192, which stay within the
    // page. For page 300 the writing starts at 300 * 16384 + 24 = 4915224.
    QFile file(databasePath);
    if (dataPage == 0 || !file.open(QIODevice::ReadWrite) || !file.seek(dataPage * PageSize + 24))
        return false;
    const QByteArray junk(PageSize / 2, '\xA5');
    return file.write(junk) == junk.size();
}

quint32 PrimaryKeyLeafPage(fb::Connection &connection, const QString &table)
{
    // The file is scanned page by page for the index's first leaf: a b-tree
    // page has type 7 in its first byte; after the 16-byte page header come
    // the left sibling's page number at byte 20 (0 for the first leaf), the
    // table's RDB$RELATION_ID at byte 28 (2 bytes), the index's
    // RDB$INDEX_ID - 1 at byte 32 and the level at byte 33 (0 for a leaf).
    const qint64 relationId
        = Scalar(connection,
                 QStringLiteral("select rdb$relation_id from rdb$relations where rdb$relation_name = '%1'").arg(table))
              .toLongLong();
    const qint64 indexId
        = Scalar(connection,
                 QStringLiteral("select i.rdb$index_id from rdb$indices i join rdb$relation_constraints c "
                                "on c.rdb$index_name = i.rdb$index_name where c.rdb$constraint_type = "
                                "'PRIMARY KEY' and c.rdb$relation_name = '%1'")
                     .arg(table))
              .toLongLong();
    QFile file(connection.params().database);
    if (relationId <= 0 || indexId <= 0 || !file.open(QIODevice::ReadOnly))
        return 0;
    // Reads a little-endian number of the given size, starting from its last and highest byte: 2C
    // 01 gives 1, then 1 * 256 + 44 = 300.
    auto number = [](const QByteArray &bytes, int at, int size) {
        quint32 value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = value << 8 | quint8(bytes[at + i]);
        return value;
    };
    // Starts after the header page 0. Seeking past the end can succeed, so it is the short read
    // below that ends the scan.
    for (quint32 page = 1; file.seek(qint64(page) * PageSize); ++page) {
        // 34 bytes are just enough to reach the level at byte 33.
        const QByteArray head = file.read(34);
        if (head.size() < 34)
            break;
        if (head[0] == 7 && number(head, 20, 4) == 0 && number(head, 28, 2) == relationId
            && number(head, 32, 1) == indexId - 1 && head[33] == 0)
            return page;
    }
    return 0;
}

bool DamageIndexPage(const QString &databasePath, quint32 indexPage)
{
    // The 16-byte page header stays; what follows is the b-tree's own head and its nodes.
    QFile file(databasePath);
    if (indexPage == 0 || !file.open(QIODevice::ReadWrite) || !file.seek(indexPage * PageSize + 16))
        return false;
    const QByteArray junk(PageSize / 2, '\xA5');
    return file.write(junk) == junk.size();
}

bool DamageTable(const QString &databasePath, int pointerPage)
{
    // When no data page is found, the 0 goes straight through and DamagePage returns false without
    // opening the file.
    return DamagePage(databasePath, FirstDataPage(databasePath, pointerPage));
}

void Exec(fb::Connection &connection, const QString &sql)
{
    fb::Transaction transaction(connection, fb::TransactionKind::Snapshot);
    transaction.start();
    fb::Statement(transaction, sql).execute();
    transaction.commit();
}

// Without a row the result is an invalid QVariant, whose toLongLong gives 0; PrimaryKeyLeafPage
// relies on that to notice an unknown table or a missing key.
QVariant Scalar(fb::Connection &connection, const QString &sql)
{
    fb::Transaction transaction(connection, fb::TransactionKind::ReadCommittedReadOnly);
    transaction.start();
    fb::Statement query(transaction, sql);
    query.open();
    return query.next() ? query.value(0) : QVariant();
}
