#include "settings/Registry_functions.h"

#include "platform/registry/Registry.h"
#include "platform/shell/Autostart.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/DialogSettings.h"
#include "settings/MainWindowSettings.h"
#include "settings/OptionsForm.h"
#include "settings/ProgramOptions.h"
#include "settings/SpellSettings.h"
#include "settings/SettingsGroup.h"

#include <QFile>

using settings::SettingsGroup;

namespace {

const QString Options = QStringLiteral("Options");

QString rootPath(const QString &subkey = {})
{
    QString path = QString::fromLatin1(settings::RegistryRoot);
    if (!subkey.isEmpty())
        path += QLatin1Char('\\') + subkey;
    return path;
}

} // namespace

bool SettingsInRegistry()
{
    return !OptionsFrm || OptionsFrm->SettingsInRegistry();
}

void WriteProgramInfo(bool UseRegistry)
{
    SettingsGroup group(UseRegistry, QString(), QString::fromLatin1(settings::MainIniFile), QStringLiteral("Info"));
    group.writeString(QStringLiteral("Program"), QStringLiteral("Quillora"));
    group.writeString(QStringLiteral("Version"), QString::fromLatin1(ProgramVersion));
    group.writeString(QStringLiteral("File"), vcl::ProgramFile());
}

QString FontToSettingText(const vcl::TFont &font)
{
    QString style;
    style += font.bold ? QLatin1Char('B') : QLatin1Char('0');
    style += font.italic ? QLatin1Char('I') : QLatin1Char('0');
    style += font.underline ? QLatin1Char('U') : QLatin1Char('0');
    style += font.strikeOut ? QLatin1Char('S') : QLatin1Char('0');
    return font.name + QLatin1Char(',') + QString::number(font.size) + QLatin1Char(',') + style + QLatin1Char(',')
        + QString::number(font.color) + QLatin1Char(',') + QString::number(font.charset);
}

void SettingTextToFont(const QString &text, vcl::TFont &font, bool readColor)
{
    if (text.isEmpty())
        return;
    QString rest = text;
    // A field is the text up to the next comma; with no comma left it is empty
    // and the rest stays for the next field.
    auto takeField = [&rest]() {
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        if (comma < 0)
            return QString();
        const QString field = rest.left(comma);
        rest = rest.mid(comma + 1);
        return field;
    };
    font.name = takeField();
    font.size = vcl::IniFile::parseInteger(takeField()).value_or(8);
    const QString style = takeField();
    font.bold = style.contains(QLatin1Char('B'));
    font.italic = style.contains(QLatin1Char('I'));
    font.underline = style.contains(QLatin1Char('U'));
    font.strikeOut = style.contains(QLatin1Char('S'));
    const qsizetype before = rest.size();
    const QString colorField = takeField();
    const bool charsetFollows = rest.size() != before;
    font.color = readColor ? vcl::IniFile::parseInteger(colorField).value_or(vcl::clWindowText) : vcl::clWindowText;
    if (charsetFollows && !rest.isEmpty()) {
        const auto charset = vcl::IniFile::parseInteger(rest);
        if (charset && *charset >= 0)
            font.charset = *charset;
    }
}

void SaveOptions(bool UseRegistry)
{
    SettingsGroup group(UseRegistry, Options);
    settings::WriteOptions(group, settings::Options());
}

void LoadOptions(bool UseRegistry)
{
    settings::ReadOptions(SettingsGroup(UseRegistry, Options), settings::Options());
}

namespace {
void saveOptionsValue(bool UseRegistry, const QString &name, int value)
{
    SettingsGroup(UseRegistry, Options).writeInteger(name, value);
}
} // namespace

void SaveUpdateCheckedDate(bool UseRegistry)
{
    saveOptionsValue(UseRegistry, QStringLiteral("UpdateChecked"),
                     settings::DateToDays(settings::Options().updateChecked));
}

void SaveNotRemindVersion(bool UseRegistry)
{
    saveOptionsValue(UseRegistry, QStringLiteral("NotRemindVersion"), settings::Options().notRemindVersion);
}

void SaveTrayNotificationCount(bool UseRegistry)
{
    saveOptionsValue(UseRegistry, QStringLiteral("ProgramTrayNotifications"),
                     settings::Options().programTrayNotifications);
}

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

void CopyShortcutsToStore(bool toRegistry)
{
    const QString section = QStringLiteral("Shortcuts");
    const QString iniPath = vcl::ProgramPath(QString::fromLatin1(settings::MainIniFile));
    if (toRegistry) {
        const vcl::IniFile ini(iniPath, vcl::IniFile::Mode::ReadOnly);
        if (!ini.sectionExists(section))
            return;
        SettingsGroup target(true, section);
        const QStringList keys = ini.readSection(section);
        for (const QString &key : keys)
            target.writeString(key, ini.readString(section, key));
    } else {
        reg::Registry registry;
        if (!registry.openKey(rootPath(section), false))
            return;
        vcl::IniFile ini(iniPath);
        const QStringList names = registry.getValueNames();
        for (const QString &name : names)
            ini.writeString(section, name,
                            registry.valueKind(name) == reg::ValueKind::String ? registry.readString(name) : QString());
    }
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
