/*
 * Saves and loads groups of program settings in the store that the caller's flag picks, and copies
 * the shortcuts from one store to the other. Savers open a SettingsGroup that lives for one call,
 * and its destruction sends registry changes to the store file. The mode comes from a replaceable
 * function held in one static, which SettingsInRegistry asks anew on each call. Fonts travel as
 * one comma-separated text, written and read by a matching pair of functions.
 */
#include "settings/Registry_functions.h"

#include "platform/registry/Registry.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/ProgramOptions.h"
#include "settings/SettingsGroup.h"

#include <utility>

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

std::function<bool()> &storageModeSource()
{
    // Made on the first call, so it is ready even for code that runs before main().
    static std::function<bool()> source;
    return source;
}

} // namespace

bool SettingsInRegistry()
{
    const auto &source = storageModeSource();
    // An empty source means registry mode; calling an empty std::function would throw
    // std::bad_function_call.
    return !source || source();
}

void SetStorageModeSource(std::function<bool()> inRegistry)
{
    storageModeSource() = std::move(inRegistry);
}

void WriteProgramInfo(bool UseRegistry)
{
    // The empty subkey stands for the root itself, so the INI section has to be named here.
    SettingsGroup group(UseRegistry, QString(), QString::fromLatin1(settings::MainIniFile), QStringLiteral("Info"));
    group.writeString(QStringLiteral("Program"), QStringLiteral("Quillora"));
    group.writeString(QStringLiteral("Version"), QString::fromLatin1(ProgramVersion));
    group.writeString(QStringLiteral("File"), vcl::ProgramFile());
}

QString FontToSettingText(const vcl::TFont &font)
{
    // Each style has a fixed place, with 0 when off: Tahoma, size 8, bold and underlined, colour
    // 255, charset 1 gives "Tahoma,8,B0U0,255,1".
    QString style;
    style += font.bold ? QLatin1Char('B') : QLatin1Char('0');
    style += font.italic ? QLatin1Char('I') : QLatin1Char('0');
    style += font.underline ? QLatin1Char('U') : QLatin1Char('0');
    style += font.strikeOut ? QLatin1Char('S') : QLatin1Char('0');
    return font.name + QLatin1Char(',') + QString::number(font.size) + QLatin1Char(',') + style + QLatin1Char(',')
        + QString::number(font.color) + QLatin1Char(',') + QString::number(font.charset);
}

// Takes the fields in the order FontToSettingText writes them; an empty text leaves the font as it
// was.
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
    // The rest shrinks only when a comma ended the colour field: "255,1" becomes "1", a charset.
    // Without that comma the rest is still the colour and must not be read as a charset.
    const bool charsetFollows = rest.size() != before;
    // The field has been consumed even when the colour is not wanted, so that the charset is found
    // behind it.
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
    // The temporary group ends with this statement, which writes this one value and leaves the
    // rest of the group alone.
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

void CopyShortcutsToStore(bool toRegistry)
{
    const QString section = QStringLiteral("Shortcuts");
    const QString iniPath = vcl::ProgramPath(QString::fromLatin1(settings::MainIniFile));
    if (toRegistry) {
        const vcl::IniFile ini(iniPath, vcl::IniFile::Mode::ReadOnly);
        // Checked before the target group is made, because its constructor opens the key with
        // creation allowed.
        if (!ini.sectionExists(section))
            return;
        SettingsGroup target(true, section);
        const QStringList keys = ini.readSection(section);
        for (const QString &key : keys)
            target.writeString(key, ini.readString(section, key));
    } else {
        reg::Registry registry;
        // Opened without creation: with no stored shortcuts the INI file is not touched.
        if (!registry.openKey(rootPath(section), false))
            return;
        vcl::IniFile ini(iniPath);
        // A value that is not a string goes over as an empty text under its name.
        const QStringList names = registry.getValueNames();
        for (const QString &name : names)
            ini.writeString(section, name,
                            registry.valueKind(name) == reg::ValueKind::String ? registry.readString(name) : QString());
    }
}
