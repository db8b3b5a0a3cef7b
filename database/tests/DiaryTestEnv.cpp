#include "DiaryTestEnv.h"

#include "database/Databases.h"
#include "database/ui/InstallDatabaseUi.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/OptionsForm.h"

#include <QDir>
#include <QFile>

DiaryTestEnv::DiaryTestEnv()
    : m_dir(std::make_unique<QTemporaryDir>())
{
    qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toUtf8());
    QDir().mkpath(path(QStringLiteral("bin/TmpFiles")));
    QFile::link(qEnvironmentVariable("QUILLORA_BIN_DIR") + QStringLiteral("/fbclient"),
                path(QStringLiteral("bin/fbclient")));
    vcl::SetProgramDirForTesting(programDir());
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
    vcl::SetProgramDirForTesting({});
}

QString DiaryTestEnv::path(const QString &name) const
{
    return m_dir->path() + QLatin1Char('/') + name;
}

QString DiaryTestEnv::programDir() const
{
    return path(QStringLiteral("bin"));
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
