/*
 * Locates the program's folder and the files beside it, and makes folders with mode 0700.
 * ProgramPath and TmpFilesFolder build on ProgramDir and so follow a folder set for tests.
 * ProgramFile and HelperProgramPath start from the running executable instead.
 */
#include "platform/vcl/ProgramDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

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

QString HelperProgramPath()
{
    const QString name = QStringLiteral("/DiaryHelper");
    const QString beside = QFileInfo(ProgramFile()).absolutePath() + name;
    if (QFileInfo(beside).isExecutable())
        return beside;
    const QString built = qEnvironmentVariable("QUILLORA_BIN_DIR");
    if (!built.isEmpty() && QFileInfo(built + name).isExecutable())
        return built + name;
    return {};
}

bool MakePrivateFolder(const QString &path)
{
    // Also drops a trailing slash: for "/a/b/" the parent taken below would otherwise be "/a/b"
    // itself.
    const QString absolute = QDir(path).absolutePath();
    const QByteArray native = QFile::encodeName(absolute);
    if (::mkdir(native.constData(), 0700) != 0) {
        if (errno == ENOENT) {
            // The parents are made as usual; the folder itself is the user's alone.
            if (!QDir().mkpath(QFileInfo(absolute).absolutePath()))
                return false;
            // Another process may have made the folder since the first try; the check below
            // decides whether it will do.
            if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
                return false;
        } else if (errno != EEXIST) {
            return false;
        }
    }
    // lstat does not follow a symbolic link, so a link at this path fails the folder test even
    // when it points to a folder of this user.
    struct stat info
    {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    // A folder made before, by an older version or under another umask.
    return (info.st_mode & 07777) == 0700 || ::chmod(native.constData(), 0700) == 0;
}

QString TmpFilesFolder()
{
    const QString folder = ProgramPath(QStringLiteral("TmpFiles"));
    // A folder that cannot be made shows itself in the first file written there.
    (void)MakePrivateFolder(folder);
    return folder;
}

void SetProgramDirForTesting(const QString &dir)
{
    // Made absolute at once, so a later change of working directory does not move it. The empty
    // text is handled apart because QDir would take it for the current folder.
    g_testDir = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
}

} // namespace vcl
