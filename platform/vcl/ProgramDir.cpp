#include "platform/vcl/ProgramDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vcl {

namespace {
QString g_testDir;
}

QString ProgramFile()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString ProgramDir()
{
    if (!g_testDir.isEmpty())
        return g_testDir;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(ProgramFile()).absolutePath();
}

QString ProgramPath(const QString &name)
{
    return ProgramDir() + QLatin1Char('/') + name;
}

void SetProgramDirForTesting(const QString &dir)
{
    g_testDir = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
}

} // namespace vcl
