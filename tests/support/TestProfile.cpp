/*
 * Points the process-wide config path and program folder into one temporary folder; both paths are
 * derived from the folder kind fixed at construction, which also decides whether the destructor
 * has a program folder override to clear.
 */
#include "tests/support/TestProfile.h"

#include "platform/vcl/ProgramDir.h"

#include <QDir>
#include <QFile>

TestProfile::TestProfile(ProgramFolder programFolder)
    : m_programFolder(programFolder)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configDir()));
    // Root is the temporary folder itself and already exists, so only "bin" has to be made.
    if (m_programFolder == ProgramFolder::Bin)
        QDir().mkpath(programDir());
    if (m_programFolder != ProgramFolder::None)
        vcl::SetProgramDirForTesting(programDir());
}

TestProfile::~TestProfile()
{
    if (m_programFolder != ProgramFolder::None)
        vcl::SetProgramDirForTesting({});
}

QString TestProfile::configDir() const
{
    return m_programFolder == ProgramFolder::None ? m_dir.path() : m_dir.filePath(QStringLiteral("config"));
}

QString TestProfile::programDir() const
{
    switch (m_programFolder) {
    case ProgramFolder::None:
        break;
    case ProgramFolder::Root:
        return m_dir.path();
    case ProgramFolder::Bin:
        return m_dir.filePath(QStringLiteral("bin"));
    }
    return {};
}

void TestProfile::linkFirebirdClient() const
{
    // Needs a Root or Bin profile: with None, programDir() is empty and the link path would be
    // "/fbclient".
    QFile::link(qEnvironmentVariable("QUILLORA_BIN_DIR") + QStringLiteral("/fbclient"),
                programDir() + QStringLiteral("/fbclient"));
}

QString TestProfile::makeRuntimeDir() const
{
    const QString runtime = m_dir.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    // mkpath() leaves the mode to the umask, so it is set to 0700 here.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return runtime;
}
