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

QString DiaryTestEnv::path(const QString &name) const
{
    return m_profile->filePath(name);
}

QString DiaryTestEnv::programDir() const
{
    return m_profile->programDir();
}

bool DamageTable(const QString &databasePath, int pointerPage)
{
    QFile file(databasePath);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    constexpr qint64 PageSize = 16384;
    // The first slot of a pointer page, at byte 32, names the table's first data page.
    if (!file.seek(pointerPage * PageSize + 32))
        return false;
    const QByteArray slot = file.read(4);
    if (slot.size() != 4)
        return false;
    const quint32 dataPage
        = quint8(slot[0]) | quint8(slot[1]) << 8 | quint8(slot[2]) << 16 | quint32(quint8(slot[3])) << 24;
    if (dataPage == 0 || !file.seek(dataPage * PageSize + 24))
        return false;
    const QByteArray junk(PageSize / 2, '\xA5');
    return file.write(junk) == junk.size();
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
