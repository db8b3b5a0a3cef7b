#include "database/Databases.h"

TDatabasesDM *DatabasesDM = nullptr;

TDatabasesDM::TDatabasesDM(QObject *parent)
    : QObject(parent)
{
    DatabasesDM = this;
    setObjectName(QStringLiteral("DatabasesDM"));
}

TDatabasesDM::~TDatabasesDM()
{
    if (DatabasesDM == this)
        DatabasesDM = nullptr;
}

void TDatabasesDM::OpenDatabaseFile(const QString &path)
{
    Q_EMIT databaseFileRequested(path);
}
