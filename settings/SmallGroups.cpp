/*
 * Loads and saves small groups of program settings through SettingsGroup objects, each opened for
 * a single call on the store that UseRegistry selects. The confirmation flags, the category order
 * and the automatic backup path are taken from the shared settings::Options() and written only
 * while OptionsHeld() is true; the other savers get their values from the caller. Passwords are
 * written as text protected by the secrets functions and turned back on loading. The last
 * functions look up a companion program's executable through its registry record and start it.
 */
#include "settings/SmallGroups.h"

#include "platform/registry/Registry.h"
#include "platform/secrets/Secrets.h"
#include "platform/vcl/ChildProcess.h"
#include "platform/vcl/Exception.h"
#include "settings/ProgramOptions.h"
#include "settings/SettingsGroup.h"

#include <QFileInfo>

using settings::SettingsGroup;

namespace {

// Loaders and savers share this group name, so changing it would cut the program off from the
// values already stored.
const QString Options = QStringLiteral("Options");

void saveOptionsFlag(bool UseRegistry, const QString &name, bool value)
{
    SettingsGroup(UseRegistry, Options).writeBool(name, value);
}

// The companion program's record names its executable; anything else, a
// script for a shell included, is not started.
// The executable that the companion program's record under key names;
// empty when the record or the file is missing.
QString companionFile(const QString &key)
{
    // The kind is checked before reading, so a File value that is not a string counts as a missing
    // record.
    reg::Registry registry;
    if (!registry.openKey(key, false) || registry.valueKind(QStringLiteral("File")) != reg::ValueKind::String)
        return {};
    const QString path = registry.readString(QStringLiteral("File"));
    const QFileInfo file(path);
    // isFile() is needed beside isExecutable() because a directory can carry the execute
    // permission too. QFileInfo resolves a relative path against the current directory, and the
    // result is made absolute so that it no longer depends on it.
    if (path.isEmpty() || !file.isFile() || !file.isExecutable())
        return {};
    return file.absoluteFilePath();
}

} // namespace

void SaveDeleteConfirmation(bool UseRegistry)
{
    // Without held options there is no value to save, so the stored entry stays as it was. The
    // savers below that read settings::Options() keep the same rule.
    if (settings::OptionsHeld())
        saveOptionsFlag(UseRegistry, QStringLiteral("DeleteConfirmation"), settings::Options().deleteConfirmation);
}

void SaveSaveConfirmation(bool UseRegistry)
{
    if (settings::OptionsHeld())
        saveOptionsFlag(UseRegistry, QStringLiteral("SaveConfirmation"), settings::Options().saveConfirmation);
}

void SaveBackupConfirmation(bool UseRegistry)
{
    if (settings::OptionsHeld())
        saveOptionsFlag(UseRegistry, QStringLiteral("BackupConfirmation"), settings::Options().backupConfirmation);
}

void SaveCommonCategoriesOrder(bool UseRegistry)
{
    if (settings::OptionsHeld())
        saveOptionsFlag(UseRegistry, QStringLiteral("CommonCategoriesOrder"),
                        settings::Options().commonCategoriesOrder);
}

void SaveAutoBackupPath(bool UseRegistry)
{
    if (settings::OptionsHeld())
        SettingsGroup(UseRegistry, Options)
            .writeString(QStringLiteral("AutoBackupPath"), settings::Options().autoBackupPath);
}

QString LoadBackupPath(bool UseRegistry)
{
    // The automatic path is only the fallback, and it is empty when no options are held.
    const QString automatic = settings::OptionsHeld() ? settings::Options().autoBackupPath : QString();
    const SettingsGroup group(UseRegistry, Options);
    // The existence of the entry decides, not its content: with BackupPath stored, the automatic
    // path serves merely as the default handed to readString.
    return group.exists(QStringLiteral("BackupPath")) ? group.readString(QStringLiteral("BackupPath"), automatic)
                                                      : automatic;
}

void SaveBackupPath(const QString &Path, bool UseRegistry)
{
    SettingsGroup(UseRegistry, Options).writeString(QStringLiteral("BackupPath"), Path);
}

QDate LoadLastBackupDate(bool UseRegistry)
{
    // Without a stored date the fallback is DaysToDate(0), so a caller must expect that date when
    // no backup was recorded.
    return SettingsGroup(UseRegistry, Options).readDate(QStringLiteral("BackupDate"), settings::DaysToDate(0));
}

void SaveLastBackupDate(bool UseRegistry, const QDate &today)
{
    SettingsGroup(UseRegistry, Options).writeDate(QStringLiteral("BackupDate"), today);
}

settings::TipsSettings LoadTipsSettings(bool UseRegistry)
{
    const SettingsGroup group(UseRegistry, Options);
    // The fresh structure supplies the defaults: each field is passed as its own fallback, so an
    // absent entry keeps the initial value.
    settings::TipsSettings tips;
    tips.ShowTips = group.readBool(QStringLiteral("ShowTips"), tips.ShowTips);
    tips.TipNumber = group.readInteger(QStringLiteral("TipNumber"), tips.TipNumber);
    return tips;
}

void SaveTipsSettings(bool UseRegistry, const settings::TipsSettings &tips)
{
    SettingsGroup group(UseRegistry, Options);
    group.writeBool(QStringLiteral("ShowTips"), tips.ShowTips);
    group.writeInteger(QStringLiteral("TipNumber"), tips.TipNumber);
}

// The one name shared by the whole program, created on the first call and returned by reference so
// that callers can assign to it. LoadLanguage and SaveLanguage do not touch it; a caller that
// changes the language must update it separately.
QString &settings::CurrentLanguageName()
{
    static QString name;
    return name;
}

QString LoadLanguage(bool UseRegistry)
{
    return SettingsGroup(UseRegistry, Options).readString(QStringLiteral("Language"));
}

void SaveLanguage(const QString &Name, bool UseRegistry)
{
    SettingsGroup(UseRegistry, Options).writeString(QStringLiteral("Language"), Name);
}

bool LoadPasswordRequest(bool UseRegistry)
{
    // A store without this entry answers true.
    return SettingsGroup(UseRegistry, Options).readBool(QStringLiteral("PasswordRequest"), true);
}

void SavePasswordRequest(bool PasswordRequest, bool UseRegistry)
{
    saveOptionsFlag(UseRegistry, QStringLiteral("PasswordRequest"), PasswordRequest);
}

settings::EmailSettings LoadEmailSettings(bool UseRegistry)
{
    settings::EmailSettings email;
    const SettingsGroup group(UseRegistry, QStringLiteral("Email"));
    email.Host = group.readString(QStringLiteral("Host"));
    email.Port = group.readInteger(QStringLiteral("Port"), email.Port);
    email.UserID = group.readString(QStringLiteral("UserID"));
    // The protected entry wins whenever it exists. The plain UserPassword is read only in its
    // absence, not when unprotecting fails.
    if (group.exists(QStringLiteral("ProtectedUserPassword"))) {
        // Protected for another user or damaged: no password, without a message.
        email.UserPassword = secrets::UnprotectFromBase64(group.readString(QStringLiteral("ProtectedUserPassword")))
                                 .value_or(QString());
    } else {
        email.UserPassword = group.readString(QStringLiteral("UserPassword"));
    }
    email.FromAddress = group.readString(QStringLiteral("FromAddress"));
    email.ToAddress = group.readString(QStringLiteral("ToAddress"));
    email.Authentication = group.readBool(QStringLiteral("Authentication"), email.Authentication);
    email.SSLConnection = group.readBool(QStringLiteral("SSLConnection"), email.SSLConnection);
    email.RememberPassword = group.readBool(QStringLiteral("RememberPassword"), email.RememberPassword);
    email.CAFile = group.readString(QStringLiteral("CAFile"));
    return email;
}

void SaveEmailSettings(bool UseRegistry, const settings::EmailSettings &email)
{
    SettingsGroup group(UseRegistry, QStringLiteral("Email"));
    group.writeString(QStringLiteral("Host"), email.Host);
    group.writeInteger(QStringLiteral("Port"), email.Port);
    group.writeString(QStringLiteral("UserID"), email.UserID);
    group.writeString(QStringLiteral("ProtectedUserPassword"), secrets::ProtectToBase64(email.UserPassword));
    // A plain entry would keep the password readable in the store, so it is removed once the
    // protected one has been written.
    if (group.exists(QStringLiteral("UserPassword")))
        group.deleteValue(QStringLiteral("UserPassword"));
    group.writeString(QStringLiteral("FromAddress"), email.FromAddress);
    group.writeString(QStringLiteral("ToAddress"), email.ToAddress);
    group.writeBool(QStringLiteral("Authentication"), email.Authentication);
    group.writeBool(QStringLiteral("SSLConnection"), email.SSLConnection);
    group.writeBool(QStringLiteral("RememberPassword"), email.RememberPassword);
    // Only a private CA is written: most stores never carry the key.
    if (!email.CAFile.isEmpty())
        group.writeString(QStringLiteral("CAFile"), email.CAFile);
    else if (group.exists(QStringLiteral("CAFile")))
        group.deleteValue(QStringLiteral("CAFile"));
}

QStringList LoadUserNames(bool UseRegistry)
{
    return settings::ReadListTexts(SettingsGroup(UseRegistry, QStringLiteral("Users")));
}

void SaveUserName(bool UseRegistry, const QStringList &RecentLogins)
{
    SettingsGroup group(UseRegistry, QStringLiteral("Users"));
    settings::RewriteList(group, QStringLiteral("User"), RecentLogins);
}

namespace {

const QString AdministratorPasswords = QStringLiteral("AdministratorPasswords");

} // namespace

QString LoadAdministratorPassword(bool UseRegistry, const QString &Server)
{
    const SettingsGroup group(UseRegistry, AdministratorPasswords);
    // The server name is the value name. Text that cannot be unprotected gives an empty password,
    // which the caller cannot tell from a stored empty one.
    return secrets::UnprotectFromBase64(group.readString(Server)).value_or(QString());
}

void SaveAdministratorPassword(bool UseRegistry, const QString &Server, const QString &Password)
{
    // Protection comes before the group is opened for writing, so when it fails the exception
    // leaves an earlier password for this server in place.
    const QString protectedText = secrets::ProtectToBase64(Password);
    if (protectedText.isEmpty())
        throw vcl::Exception(
            QStringLiteral("The administrator password could not be protected, so it was not stored."));
    SettingsGroup(UseRegistry, AdministratorPasswords).writeString(Server, protectedText);
}

void CopyAdministratorPasswords(bool FromRegistry, bool ToRegistry)
{
    // The texts are copied still protected and are never decoded here, so an entry that cannot be
    // unprotected is carried over unchanged. Servers found only in the target keep their entries;
    // those present in both take the source's text.
    const SettingsGroup from(FromRegistry, AdministratorPasswords);
    SettingsGroup to(ToRegistry, AdministratorPasswords);
    const QStringList servers = from.valueNames();
    for (const QString &server : servers)
        to.writeString(server, from.readString(server));
}

QString PlennicProgramFile()
{
    // The Lite record is consulted only when the Pro one yields no usable file. For example, a Pro
    // record whose file was deleted gives an empty path, and the Lite executable is returned if it
    // exists.
    const QString pro = companionFile(QString::fromLatin1(PlennicProKey));
    return pro.isEmpty() ? companionFile(QString::fromLatin1(PlennicLiteKey)) : pro;
}

bool FindPlennicPath()
{
    const QString file = PlennicProgramFile();
    if (file.isEmpty())
        return false;
    // True means that a file was found and handed to StartDetached without arguments; it does not
    // report how the started program fared.
    vcl::StartDetached(file, {});
    return true;
}
