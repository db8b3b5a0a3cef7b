/*
 * Handles the start-up entry, the global show hotkey, the first-run defaults and the move of all
 * settings between the registry and the INI files beside the program. A move first copies the
 * groups that only the old store holds, then writes those the program has in memory, and deletes
 * the INI files last. If the copying throws, files created by the attempt are removed and the held
 * settings go back to the old store. The hotkey, first-run and storage code uses OptionsFrm
 * without a null test, so the options dialog must exist before it is called.
 */
#include "settings/Registry_functions.h"

#include "platform/registry/Registry.h"
#include "platform/shell/Autostart.h"
#include "platform/spell/SpellChecker.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/DialogSettings.h"
#include "settings/MainWindowSettings.h"
#include "settings/OptionsForm.h"
#include "settings/PrintSettings.h"
#include "settings/ProgramOptions.h"
#include "settings/SmallGroups.h"
#include "settings/SpellSettings.h"
#include "settings/SettingsGroup.h"

#include <QFile>
#include <QRadioButton>

using settings::SettingsGroup;

namespace {

QString rootPath(const QString &subkey = {})
{
    QString path = QString::fromLatin1(settings::RegistryRoot);
    if (!subkey.isEmpty())
        path += QLatin1Char('\\') + subkey;
    return path;
}

} // namespace

// Creating, removing and testing all use the same entry name; a different name in one of them
// would leave an entry that the others cannot find.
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

// Accepts two forms, F1 to F12 alone or Ctrl+Alt+ followed by a character. An empty text, or the
// bare prefix with no key after it, registers nothing.
void RegisterShowHotkey(const QString &text)
{
    const QString ctrlAlt = QStringLiteral("Ctrl+Alt+");
    if (text.isEmpty() || text == ctrlAlt)
        return;
    if (text.front() == QLatin1Char('F')) {
        OptionsFrm->HotkeyAtom = vcl::GlobalAddAtom(QStringLiteral("QuilloraHotkey"));
        for (int n = 1; n <= 12; ++n)
            if (text == QLatin1Char('F') + QString::number(n)) {
                // The key codes run without gaps, so F1 gives 0x70, F5 gives 0x74 and F12 gives
                // 0x7B. The modifier argument is 0 because the key stands alone.
                OptionsFrm->RegisterHotkey(OptionsFrm->HotkeyAtom, 0, 0x70 + n - 1);
                break;
            }
    } else if (text.startsWith(ctrlAlt)) {
        OptionsFrm->HotkeyAtom = vcl::GlobalAddAtom(QStringLiteral("QuilloraHotkey"));
        // The bare prefix was turned away above, so there is a character at this index: for
        // Ctrl+Alt+Q it is index 9, the Q. Anything after that character is ignored.
        OptionsFrm->RegisterHotkey(OptionsFrm->HotkeyAtom, 1 | 2, text.at(ctrlAlt.size()).unicode());
    }
}

void InitFirstRunSettings()
{
    reg::Registry registry;
    // The MainForm key marks an earlier run; once it exists, neither the defaults nor the older
    // database list is written again.
    if (registry.keyExists(rootPath(QStringLiteral("MainForm"))))
        return;
    // The Default command leaves some options as they are; a first start
    // has nothing to keep and stores the catalogue's defaults of them too.
    OptionsFrm->restoreDefaults();
    settings::Options().restoreKeptDefaults();
    // Goes to the registry regardless of the storage mode, in line with the registry test above.
    SaveOptions(true);

    const QString earlier = QString::fromLatin1(EarlierVersionsKey) + QLatin1String("\\Databases");
    if (!registry.keyExists(earlier) || !registry.openKey(earlier, false))
        return;
    // Every value is taken over as text, whatever its kind.
    QList<QPair<QString, QString>> values;
    // The values are gathered in memory first because the same registry object later opens the
    // target key. Kinds other than the three below are skipped; a Dword of 42 becomes the text
    // "42".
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
    // Leaves before the target is opened, so an empty source does not create a Databases key.
    if (values.isEmpty())
        return;
    registry.openKey(rootPath(QStringLiteral("Databases")), true);
    for (const auto &[name, value] : values)
        registry.writeString(name, value);
}

namespace {

const QString OptionsGroup = QStringLiteral("Options");
const QString MainFormGroup = QStringLiteral("MainForm");

QString iniPath(const char *name)
{
    return vcl::ProgramPath(QString::fromLatin1(name));
}

// Looks without creating anything: the store being left must stay as it was.
bool groupStored(bool UseRegistry, const QString &subkey, const char *iniFile = settings::MainIniFile,
                 const QString &section = {})
{
    if (UseRegistry)
        return reg::Registry().keyExists(rootPath(subkey));
    // The file test and the read-only mode together keep this look from creating an INI file. The
    // section is named after the subkey unless the caller gives another, as the bar layouts do.
    const QString path = iniPath(iniFile);
    return QFile::exists(path)
        && vcl::IniFile(path, vcl::IniFile::Mode::ReadOnly).sectionExists(section.isEmpty() ? subkey : section);
}

bool valueStored(bool UseRegistry, const QString &subkey, const QString &name,
                 const char *iniFile = settings::MainIniFile, const QString &section = {})
{
    // The order matters: a SettingsGroup is built only after the group is known to exist.
    return groupStored(UseRegistry, subkey, iniFile, section)
        && SettingsGroup(UseRegistry, subkey, QString::fromLatin1(iniFile), section).exists(name);
}

void carryBarLayout(bool from, bool to, const settings::BarLayoutPlace &place)
{
    const QString layout = QStringLiteral("Layout");
    // With no stored layout the target is left untouched rather than given an empty one.
    if (!valueStored(from, place.registryKey, layout, settings::ToolbarsIniFile, place.iniSection))
        return;
    const QString text
        = SettingsGroup(from, place.registryKey, QString::fromLatin1(settings::ToolbarsIniFile), place.iniSection)
              .readString(layout);
    // The layout travels as plain text, so no window has to exist to carry it.
    SettingsGroup(to, place.registryKey, QString::fromLatin1(settings::ToolbarsIniFile), place.iniSection)
        .writeString(layout, text);
}

void carryRulerFlag(bool from, bool to, const QString &group)
{
    const QString name = QStringLiteral("ShowRuler");
    // Copied only when stored, so that the default of true is not written as if the user had
    // chosen it.
    if (valueStored(from, group, name))
        SettingsGroup(to, group).writeBool(name, SettingsGroup(from, group).readBool(name, true));
}

// The main window's groups, for a run without the window: with it the
// session save writes them from the window itself.
void carryMainWindowGroups(bool from, bool to)
{
    if (!groupStored(from, MainFormGroup))
        return;
    SaveMainWindowSettings(to, LoadInterfaceSettings(from), LoadWindowPlacement(from));
    settings::TreeSettings tree = LoadTreeSettings(from);
    // The tree settings have to be loaded first, because this call takes them, and the save below
    // needs both.
    const settings::SideBarSettings sideBar = LoadSideBarSettings(from, tree);
    SaveTreeSettings(to, tree, sideBar);
}

void carrySpellSwitches(bool from, bool to)
{
    // A temporary checker acts as the carrier: the loaders fill it from the old store and the
    // savers read it into the new one.
    spell::SpellChecker checker;
    LoadAutoSpellCheck(from, checker);
    LoadAutoCorrectOptions(from, checker);
    SaveAutoSpellCheck(to, false, checker);
    SaveAutoCorrectOptions(to, checker);
}

// Every group that only the store holds while its window is closed, from the
// store being left into the new one.
void carryStoredGroups(bool from, bool to)
{
    CopyShortcutsToStore(to);
    // One of the three groups is enough, since a store may hold histories without flags or the
    // reverse. If none exists, nothing is written, so the new store gets no made-up defaults.
    if (groupStored(from, QStringLiteral("Search")) || groupStored(from, QStringLiteral("Search\\SearchStrings"))
        || groupStored(from, QStringLiteral("Search\\ReplaceStrings")))
        SaveSearchSettings(to, LoadSearchSettings(from));
    // Values missing from the old store are written as the struct's defaults, such as 20 for a
    // margin, because no live page setup is passed in.
    if (groupStored(from, QStringLiteral("Print")))
        SavePrintSettings(to, LoadPrintSettings(from, settings::PrintSettings{}));
    carryRulerFlag(from, to, QStringLiteral("PrintPreview"));
    carryRulerFlag(from, to, QStringLiteral("PrintTemplates"));
    for (const settings::BarLayoutPlace *place :
         {&settings::MainWindowBars, &settings::PrintPreviewBars, &settings::PrintTemplatesBars})
        carryBarLayout(from, to, *place);
    const QString toolbarsVersion = QStringLiteral("ToolbarsVersion");
    if (valueStored(from, MainFormGroup, toolbarsVersion))
        SettingsGroup(to, MainFormGroup)
            .writeInteger(toolbarsVersion, SettingsGroup(from, MainFormGroup).readInteger(toolbarsVersion, 0));
    // Carried without a presence test, as are the tips settings and the user name below, so the
    // target receives whatever the loader returns.
    SavePasswordRequest(LoadPasswordRequest(from), to);
    if (valueStored(from, OptionsGroup, QStringLiteral("BackupDate")))
        SaveLastBackupDate(to, LoadLastBackupDate(from));
    if (valueStored(from, OptionsGroup, QStringLiteral("BackupPath")))
        SaveBackupPath(LoadBackupPath(from), to);
    SaveTipsSettings(to, LoadTipsSettings(from));
    if (valueStored(from, OptionsGroup, QStringLiteral("DefaultTableType")))
        SaveDefaultTableType(to, LoadDefaultTableType(from));
    SaveUserName(to, LoadUserNames(from));
    if (groupStored(from, QStringLiteral("AdministratorPasswords")))
        CopyAdministratorPasswords(from, to);
    if (groupStored(from, QStringLiteral("Symbol")))
        SaveSymbolSettings(to, LoadSymbolSettings(from));
    if (groupStored(from, MainFormGroup))
        SaveMultimediaSettings(to, LoadMultimediaSettings(from));
    settings::MainWindowSettingsSource *source = settings::mainWindowSettingsSource();
    // With a main window, the session save in saveHeldGroups covers these groups; without one, the
    // old store is their only source.
    if (!source)
        carryMainWindowGroups(from, to);
    // Tested apart from the window, because a window may exist without a spell checker, and then
    // the switches are held only in the old store.
    if (!source || !source->spellChecker())
        carrySpellSwitches(from, to);
    // The counterpart of the test in saveHeldGroups: a language known to the running program is
    // written there, and only an unset one is taken from the old store.
    if (settings::CurrentLanguageName().isEmpty()) {
        const QString language = LoadLanguage(from);
        if (!language.isEmpty())
            SaveLanguage(language, to);
    }
}

// The groups that the program holds in memory, into the store of a mode.
void saveHeldGroups(bool useRegistry)
{
    SaveOptions(useRegistry);
    SaveSessionSettings(useRegistry);
    // Without a main window there are no live bars to save, and a layout brought over by
    // carryBarLayout stands.
    if (settings::MainWindowSettingsSource *source = settings::mainWindowSettingsSource()) {
        SaveToolbarsLayout(source->barManager(), useRegistry);
        if (spell::SpellChecker *checker = source->spellChecker())
            SaveAutoSpellCheck(useRegistry, false, *checker);
    }
    settings::SaveEditingGroups(useRegistry);
    if (!settings::CurrentLanguageName().isEmpty())
        SaveLanguage(settings::CurrentLanguageName(), useRegistry);
    SaveEmailSettings(useRegistry, OptionsFrm->Email);
    SaveCustomColors(useRegistry, OptionsFrm->CustomColors);
}

void showStorageMode(bool inRegistry)
{
    (inRegistry ? OptionsFrm->registryRadioButton : OptionsFrm->portableRadioButton)->setChecked(true);
}

// The wording has to match what SwitchStorageMode does: INI files are deleted after a move to the
// registry, while registry settings stay after a move to portable mode.
bool confirmSwitch(bool toRegistry)
{
    const QString text = toRegistry
        ? QStringLiteral("Move the settings from the INI files beside the program to the user's settings store? "
                         "The INI files are deleted once the move is complete.")
        : QStringLiteral("Move the settings to INI files beside the program (portable mode)? "
                         "The user's settings store keeps its copy.");
    return vcl::MessageBox::show(text, vcl::MsgIcon::Question, vcl::MsgButtons::YesNo) == vcl::MsgResult::Yes;
}

} // namespace

void SwitchStorageMode()
{
    const bool toRegistry = SettingsInRegistry();
    const bool portableNow = settings::PortableIniExists();
    // The two flags have opposite senses, so unequal means no change of mode: registry chosen with
    // no portable INI, or portable chosen with one present. Then the held groups are simply saved
    // where they already live.
    if (toRegistry != portableNow) {
        saveHeldGroups(toRegistry);
        return;
    }
    if (!confirmSwitch(toRegistry)) {
        showStorageMode(!toRegistry);
        // Refusing the move does not discard the edits: they are saved in the store still in use.
        saveHeldGroups(!toRegistry);
        return;
    }
    const char *const iniFiles[] = {settings::MainIniFile, settings::ToolbarsIniFile, settings::SpellCheckIniFile};
    QStringList created;
    // Records only files that do not exist yet, so that undoing a failed move cannot delete an INI
    // file that was there before it. For a move to the registry the list stays empty.
    if (!toRegistry)
        for (const char *name : iniFiles)
            if (!QFile::exists(iniPath(name)))
                created.append(iniPath(name));
    try {
        // Carrying comes first so that, where both steps write the same value, the one held in
        // memory is written last and wins.
        carryStoredGroups(!toRegistry, toRegistry);
        saveHeldGroups(toRegistry);
        // The INI files go only once the registry file holds every group.
        if (toRegistry)
            reg::Registry::flushAll();
    } catch (const std::exception &e) {
        // Half a new store is worse than none: a "diary.ini" left behind would
        // make the next start portable with whatever got written.
        for (const QString &path : std::as_const(created))
            QFile::remove(path);
        // The radio buttons must show the old mode again, since the settings are still kept there.
        showStorageMode(!toRegistry);
        vcl::MessageBox::show(QStringLiteral("The settings could not be moved, so they stay where they were.\n\n%1")
                                  .arg(QString::fromUtf8(e.what())),
                              vcl::MsgIcon::Error);
        saveHeldGroups(!toRegistry);
        return;
    }
    // Reached only when copying and flushing finished without an exception, as the handler above
    // returns. After a move to portable mode nothing is deleted.
    if (toRegistry)
        for (const char *name : iniFiles)
            if (QFile::exists(iniPath(name)))
                QFile::remove(iniPath(name));
}
