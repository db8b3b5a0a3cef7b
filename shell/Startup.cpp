#include "shell/Startup.h"

#include "platform/registry/Registry.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/SettingsGroup.h"

bool ReadSplashSetting()
{
    if (settings::PortableIniExists()) {
        const vcl::IniFile ini(vcl::ProgramPath(QString::fromLatin1(settings::MainIniFile)),
                               vcl::IniFile::Mode::ReadOnly);
        return ini.readBool(QStringLiteral("Options"), QStringLiteral("Splash"), true);
    }
    reg::Registry registry;
    const QString key = QString::fromLatin1(settings::RegistryRoot) + QLatin1String("\\Options");
    if (!registry.openKey(key, false) || registry.valueKind(QStringLiteral("Splash")) != reg::ValueKind::Dword)
        return true;
    return registry.readBool(QStringLiteral("Splash"));
}
