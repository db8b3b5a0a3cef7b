#include "DiaryTestEnv.h"

#include "database/Databases.h"
#include "database/ui/InstallDatabaseUi.h"
#include "platform/fb/Fb.h"
#include "settings/OptionsForm.h"

#include <QDir>
#include <QFile>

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

DiaryTestEnv::~DiaryTestEnv()
{
    delete dm;
    delete options;
}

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
    return quint8(slot[0]) | quint8(slot[1]) << 8 | quint8(slot[2]) << 16 | quint32(quint8(slot[3])) << 24;
}

bool DamagePage(const QString &databasePath, quint32 dataPage)
{
    QFile file(databasePath);
    if (dataPage == 0 || !file.open(QIODevice::ReadWrite) || !file.seek(dataPage * PageSize + 24))
        return false;
    const QByteArray junk(PageSize / 2, '\xA5');
    return file.write(junk) == junk.size();
}

bool DamageTable(const QString &databasePath, int pointerPage)
{
    return DamagePage(databasePath, FirstDataPage(databasePath, pointerPage));
}

void Exec(fb::Connection &connection, const QString &sql)
{
    fb::Transaction transaction(connection, fb::TransactionKind::Snapshot);
    transaction.start();
    fb::Statement(transaction, sql).execute();
    transaction.commit();
}

QVariant Scalar(fb::Connection &connection, const QString &sql)
{
    fb::Transaction transaction(connection, fb::TransactionKind::ReadCommittedReadOnly);
    transaction.start();
    fb::Statement query(transaction, sql);
    query.open();
    return query.next() ? query.value(0) : QVariant();
}
