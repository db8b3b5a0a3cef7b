#pragma once

// The folder settings/: the settings store and its groups, the program
// options and the command table of the shortcut editor (library settings);
// the Options dialog, the keyboard-shortcut editor and the window, menu and
// bar settings (settings_ui).

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>

namespace vcl {
class IniFile;
}
namespace reg {
class Registry;
}

namespace settings {

// The registry root of the program's settings.
inline constexpr const char *RegistryRoot = "\\Software\\Tamberlit\\Quillora";
inline constexpr const char *MainIniFile = "diary.ini";
inline constexpr const char *ToolbarsIniFile = "toolbars.ini";
inline constexpr const char *SpellCheckIniFile = "SpellCheck.ini";

// True when "diary.ini" stands beside the executable: the run is portable.
[[nodiscard]] bool PortableIniExists();

// True when the store of the mode (the registry file, or "diary.ini") was found
// damaged during this run: what it held, the list of diaries among it, is lost
// to this run and kept aside.
[[nodiscard]] bool StoreDamagedThisRun(bool useRegistry);
// The file that holds the mode's main store: the registry file or "diary.ini".
[[nodiscard]] QString StoreFilePath(bool useRegistry);

// The saves of the end of a run: from its making to its end every write of
// both stores (the registry file, the INI files beside the executable) stays
// in memory, and each changed file is written once when it ends; a value
// written again as it was changes nothing. A failed write is reported as a
// warning on the log, as the registry's own late writes are.
class SettingsWriteBatch final
{
public:
    SettingsWriteBatch();
    ~SettingsWriteBatch();
    SettingsWriteBatch(const SettingsWriteBatch &) = delete;
    SettingsWriteBatch &operator=(const SettingsWriteBatch &) = delete;
};

// One group of settings in the store of a mode: in registry mode a subkey of
// the root (opened with creation allowed, as every loader and saver does), in
// portable mode a section of an INI file beside the executable. Reads give the
// default for a value that is missing or of the wrong kind, so nothing stored
// can stop the program. In registry mode the group's changes go to the store
// file in one write when the group is committed or destroyed; in portable mode
// each write goes to disk at once. Writes throw vcl::Exception, and so does
// commit() when the store file cannot be written.
class SettingsGroup final
{
public:
    // subkey: relative to the root ("Options", "Databases\\Dropbox"; empty for
    // the root itself); section defaults to the subkey.
    SettingsGroup(bool useRegistry, const QString &subkey, const QString &iniFile = QString::fromLatin1(MainIniFile),
                  const QString &section = {});
    ~SettingsGroup();
    SettingsGroup(const SettingsGroup &) = delete;
    SettingsGroup &operator=(const SettingsGroup &) = delete;

    [[nodiscard]] bool useRegistry() const { return m_useRegistry; }

    [[nodiscard]] bool exists(const QString &name) const;
    [[nodiscard]] QStringList valueNames() const;

    [[nodiscard]] bool readBool(const QString &name, bool defaultValue) const;
    [[nodiscard]] int readInteger(const QString &name, int defaultValue) const;
    [[nodiscard]] QString readString(const QString &name, const QString &defaultValue = {}) const;
    // Registry: an 8-byte double; INI: decimal text in the user's locale.
    [[nodiscard]] double readFloat(const QString &name, double defaultValue) const;
    [[nodiscard]] QDate readDate(const QString &name, const QDate &defaultValue) const;

    void writeBool(const QString &name, bool value);
    void writeInteger(const QString &name, int value);
    void writeString(const QString &name, const QString &value);
    void writeFloat(const QString &name, double value);
    void writeDate(const QString &name, const QDate &value);
    void deleteValue(const QString &name);
    // Deletes every value of the group: lists are rewritten whole.
    void clear();
    // Writes the group's changes now; the destructor does it otherwise and
    // leaves them for the next write of the run when the file cannot be written.
    void commit();

private:
    bool m_useRegistry;
    QString m_section;
    std::unique_ptr<reg::Registry> m_registry;
    std::unique_ptr<vcl::IniFile> m_ini;
};

// The texts of every value of a list group, in the store's order, whatever their names.
[[nodiscard]] QStringList ReadListTexts(const SettingsGroup &group);
// Rewrites a list group whole: stem0, stem1 ... in list order, nothing else left.
void RewriteList(SettingsGroup &group, const QString &stem, const QStringList &items);

// Dates are stored as whole days since 30 December 1899.
[[nodiscard]] int DateToDays(const QDate &date);
[[nodiscard]] QDate DaysToDate(int days);

} // namespace settings
