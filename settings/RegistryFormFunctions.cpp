#include "settings/Registry_functions.h"

#include "platform/registry/Registry.h"
#include "platform/shell/Autostart.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/DialogSettings.h"
#include "settings/MainWindowSettings.h"
#include "settings/OptionsForm.h"
#include "settings/ProgramOptions.h"
#include "settings/SpellSettings.h"
#include "settings/SettingsGroup.h"

#include <QFile>

namespace {

QString rootPath(const QString &subkey = {})
{
    QString path = QString::fromLatin1(settings::RegistryRoot);
    if (!subkey.isEmpty())
        path += QLatin1Char('\\') + subkey;
    return path;
}

} // namespace

void SetRunAtStartup(bool on)
{
    const QString name = QString::fromLatin1(StartupEntryName);
    if (on)
        shell::CreateAutostartEntry(name, vcl::ProgramFile(), QStringLiteral("Quillora"));
    else
        shell::RemoveAutostartEntry(name);
}

bool IsRunAtStartup()
{
    return shell::AutostartEntryExists(QString::fromLatin1(StartupEntryName));
}

void RegisterShowHotkey(const QString &text)
{
    const QString ctrlAlt = QStringLiteral("Ctrl+Alt+");
    if (text.isEmpty() || text == ctrlAlt)
        return;
    if (text.front() == QLatin1Char('F')) {
        OptionsFrm->HotkeyAtom = vcl::GlobalAddAtom(QStringLiteral("QuilloraHotkey"));
        for (int n = 1; n <= 12; ++n)
            if (text == QLatin1Char('F') + QString::number(n)) {
                OptionsFrm->RegisterHotkey(OptionsFrm->HotkeyAtom, 0, 0x70 + n - 1);
                break;
            }
    } else if (text.startsWith(ctrlAlt)) {
        OptionsFrm->HotkeyAtom = vcl::GlobalAddAtom(QStringLiteral("QuilloraHotkey"));
        OptionsFrm->RegisterHotkey(OptionsFrm->HotkeyAtom, 1 | 2, text.at(ctrlAlt.size()).unicode());
    }
}

void InitFirstRunSettings()
{
    reg::Registry registry;
    if (registry.keyExists(rootPath(QStringLiteral("MainForm"))))
        return;
    OptionsFrm->restoreDefaults();
    settings::Options().showTips = true;
    settings::Options().commonCategoriesOrder = true;
    SaveOptions(true);

    const QString earlier = QString::fromLatin1(EarlierVersionsKey) + QLatin1String("\\Databases");
    if (!registry.keyExists(earlier) || !registry.openKey(earlier, false))
        return;
    // Every value is taken over as text, whatever its kind.
    QList<QPair<QString, QString>> values;
    const QStringList names = registry.getValueNames();
    for (const QString &name : names) {
        const reg::ValueKind kind = registry.valueKind(name);
        if (kind == reg::ValueKind::String)
            values.append({name, registry.readString(name)});
        else if (kind == reg::ValueKind::Dword)
            values.append({name, QString::number(registry.readInteger(name))});
        else if (kind == reg::ValueKind::Binary)
            values.append({name, QString::fromUtf8(registry.readBinaryData(name))});
    }
    registry.closeKey();
    if (values.isEmpty())
        return;
    registry.openKey(rootPath(QStringLiteral("Databases")), true);
    for (const auto &[name, value] : values)
        registry.writeString(name, value);
}

void SwitchStorageMode()
{
    const bool toRegistry = SettingsInRegistry();
    const bool portableNow = settings::PortableIniExists();
    if (toRegistry && portableNow)
        CopyShortcutsToStore(true);
    if (!toRegistry && !portableNow)
        CopyShortcutsToStore(false);
    if (toRegistry)
        for (const char *name : {settings::MainIniFile, settings::ToolbarsIniFile, settings::SpellCheckIniFile}) {
            const QString path = vcl::ProgramPath(QString::fromLatin1(name));
            if (QFile::exists(path))
                QFile::remove(path);
        }
    const bool useRegistry = SettingsInRegistry();
    SaveOptions(useRegistry);
    SaveSessionSettings(useRegistry);
    if (settings::MainWindowSettingsSource *source = settings::mainWindowSettingsSource()) {
        SaveToolbarsLayout(source->barManager(), useRegistry);
        if (spell::SpellChecker *checker = source->spellChecker())
            SaveAutoSpellCheck(useRegistry, false, *checker);
    }
    if (!settings::CurrentLanguageName().isEmpty())
        SaveLanguage(settings::CurrentLanguageName(), useRegistry);
    SaveEmailSettings(useRegistry, OptionsFrm->Email);
    SaveCustomColors(useRegistry, OptionsFrm->CustomColors);
}
