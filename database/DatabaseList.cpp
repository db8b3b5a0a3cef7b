/*
 * Turns the list of diaries into stored text and back, and picks the diary to open at start. An
 * entry becomes name=value lines joined with "*" into one value of the Databases group; loading
 * splits and parses that value again. The UseRegistry flag selects the registry or the ini file.
 * The list itself lives in the global DatabasesDM, which must exist before loading, saving or
 * resolving. LoadDatabaseList has to run before ResolveDefaultDatabase, because the stored default
 * is a position in the loaded list.
 */
#include "database/DatabaseList.h"

#include "database/DatabaseMessages.h"
#include "database/Databases.h"
#include "database/DatabaseUi.h"
#include "platform/registry/Registry.h"
#include "platform/secrets/Secrets.h"
#include "platform/vcl/DamagedFiles.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/Registry_functions.h"
#include "settings/SettingsGroup.h"
#include "shell/Localization_functions.h"

#include <QFileInfo>

using settings::SettingsGroup;

namespace {

const QString DatabasesKey = QStringLiteral("Databases");
const QString DefaultDatabaseName = QStringLiteral("DefaultDatabase");

// Ties one cloud service's settings group to the fields it fills. The member pointers let one loop
// serve all the services: entryPath is the field of a single diary, modulePath the one of the data
// module.
struct CloudGroup
{
    QString subkey;
    QString section;
    QString pathValue;
    QString TDatabaseObject::*entryPath;
    QString TDatabasesDM::*modulePath;
};

// The order matters: LoadDatabaseList treats index 0 as Dropbox. The loops below count to 3, so a
// further service needs their bounds and arrays changed as well.
const CloudGroup CloudGroups[] = {
    {QStringLiteral("Databases\\Dropbox"), QStringLiteral("Dropbox"), QStringLiteral("DropboxPath"),
     &TDatabaseObject::DropboxPath, &TDatabasesDM::DropboxPath},
    {QStringLiteral("Databases\\GoogleDrive"), QStringLiteral("GoogleDrive"), QStringLiteral("GoogleDrivePath"),
     &TDatabaseObject::GoogleDrivePath, &TDatabasesDM::GoogleDrivePath},
    {QStringLiteral("Databases\\OneDrive"), QStringLiteral("OneDrive"), QStringLiteral("OneDrivePath"),
     &TDatabaseObject::OneDrivePath, &TDatabasesDM::OneDrivePath},
};

std::unique_ptr<SettingsGroup> openGroup(bool useRegistry, const QString &subkey, const QString &section)
{
    return std::make_unique<SettingsGroup>(useRegistry, subkey, QString::fromLatin1(settings::MainIniFile), section);
}

// The value of the first line called `name` (case-insensitive), if any.
std::optional<QString> lineValue(const QStringList &lines, const QString &name)
{
    // Only the first "=" divides, so "Database=/a=b.qlrn" yields "/a=b.qlrn". Lines without "="
    // are passed over.
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return std::nullopt;
}

// The ini form looks for a section spelled like the subkey, so this suits groups where both names
// are alike, as with "Databases".
bool hasGroup(bool useRegistry, const QString &subkey)
{
    if (useRegistry) {
        reg::Registry registry;
        return registry.keyExists(QString::fromLatin1(settings::RegistryRoot) + QLatin1Char('\\') + subkey);
    }
    const vcl::IniFile ini(vcl::ProgramPath(QString::fromLatin1(settings::MainIniFile)), vcl::IniFile::Mode::ReadOnly);
    return ini.sectionExists(subkey);
}

} // namespace

void ConnectionToSettingLines(QStringList *lines, const TDatabaseObject *entry)
{
    if (!lines || !entry)
        return;
    if (!entry->Protocol.isEmpty())
        lines->append(QStringLiteral("Protocol=") + entry->Protocol);
    if (!entry->Server.isEmpty())
        lines->append(QStringLiteral("Server=") + entry->Server);
    if (!entry->Port.isEmpty())
        lines->append(QStringLiteral("Port=") + entry->Port);
    // Written even when empty. A diary without type, server and port is thus stored as this single
    // line, which SettingLinesToConnection handles as a case of its own.
    lines->append(QStringLiteral("Database=") + entry->Database);
    if (entry->Protocol == QLatin1String("TCPIP")) {
        lines->append(QStringLiteral("User_Name=") + entry->User_Name);
        // A password goes into the list only if the user wants it remembered, and only in
        // protected form; when protecting it fails, the line is left out and the password is not
        // stored.
        if (!entry->Password.isEmpty() && entry->RememberPassword) {
            const QString protectedText = secrets::ProtectToBase64(entry->Password);
            if (!protectedText.isEmpty())
                lines->append(QStringLiteral("ProtectedPassword=") + protectedText);
        }
    }
}

void SettingLinesToConnection(const QStringList *lines, TDatabaseObject *entry)
{
    if (!lines || !entry)
        return;
    // Everything is reset first, since the lines name only the fields that were set and an entry
    // used before would keep old values.
    entry->Protocol.clear();
    entry->Server.clear();
    entry->Port.clear();
    entry->Database.clear();
    entry->User_Name.clear();
    entry->Password.clear();
    entry->RememberPassword = false;
    // A single line is either "Database=/d/old.qlrv" or just the bare path "/d/old.qlrv"; both
    // give the same Database and leave the type empty.
    if (lines->size() < 2) {
        if (const auto database = lineValue(*lines, QStringLiteral("Database")))
            entry->Database = *database;
        else if (!lines->isEmpty())
            entry->Database = lines->first();
        return;
    }
    const std::pair<const char *, QString TDatabaseObject::*> members[] = {
        {"Protocol", &TDatabaseObject::Protocol},   {"Server", &TDatabaseObject::Server},
        {"Port", &TDatabaseObject::Port},           {"Database", &TDatabaseObject::Database},
        {"User_Name", &TDatabaseObject::User_Name},
    };
    // Fields without a line stay empty, and unknown lines are ignored.
    for (const auto &[name, member] : members)
        if (const auto value = lineValue(*lines, QLatin1String(name)))
            entry->*member = *value;
    // A protected password wins over a clear one. If it cannot be unprotected, the password stays
    // empty and the clear line is not tried.
    if (const auto protectedText = lineValue(*lines, QStringLiteral("ProtectedPassword")))
        entry->Password = secrets::UnprotectFromBase64(*protectedText).value_or(QString());
    else if (const auto clear = lineValue(*lines, QStringLiteral("Password")))
        entry->Password = *clear;
    // Not stored itself: a password that could be read means it was to be remembered.
    entry->RememberPassword = !entry->Password.isEmpty();
}

QString JoinSettingLines(const QStringList *lines)
{
    if (!lines)
        return {};
    QString text;
    // Empty lines are left out because SplitSettingText stops at the first empty piece.
    for (const QString &line : *lines)
        if (!line.isEmpty())
            text += line + QLatin1Char('*');
    if (text.endsWith(QLatin1Char('*')))
        text.chop(1);
    return text;
}

// Appends the pieces between the "*" characters to lines, without clearing it first.
// "Protocol=Local*Database=/d/a.qlrn" gives two lines.
void SplitSettingText(const QString &text, QStringList *lines)
{
    if (!lines)
        return;
    QString rest = text;
    while (!rest.isEmpty()) {
        const qsizetype star = rest.indexOf(QLatin1Char('*'));
        QString piece;
        if (star < 0) {
            piece = rest;
            rest.clear();
        } else {
            piece = rest.left(star);
            rest = rest.mid(star + 1);
        }
        // An empty piece ends the text: "a**b" gives only "a", and a text starting with "*" gives
        // nothing.
        if (piece.isEmpty())
            break;
        lines->append(piece);
    }
}

// Returns true, after telling the user, when the value must not enter the list. There is no escape
// for "*" in the stored text, so "/d/a*b.qlrn" would come back as "/d/a".
bool RefuseListSeparator(const QString &value)
{
    if (!value.contains(QLatin1Char('*')))
        return false;
    ShowDatabaseMessage(QStringLiteral("Database list message1"),
                        QStringLiteral("A diary path, server or user name cannot contain the character \"*\"."),
                        vcl::MsgIcon::Warning);
    return true;
}

// The text under which SaveDatabaseList stores the entry, including its protected password if
// there is one.
QString DatabaseEntryText(const TDatabaseObject &entry)
{
    QStringList lines;
    ConnectionToSettingLines(&lines, &entry);
    return JoinSettingLines(&lines);
}

void ShowDamagedSettingsFiles()
{
    const QList<vcl::DamagedFile> files = vcl::TakeDamagedFileReports();
    for (const vcl::DamagedFile &file : files) {
        // An empty keptAs means the file could not be moved aside. Both paths go through a single
        // arg() call in the other case, so a "%2" inside the first path is not taken for a
        // placeholder.
        QString text = file.keptAs.isEmpty()
            ? GetMessageString(QStringLiteral("Settings message2"),
                               QStringLiteral("The settings file \"%1\" is damaged and cannot be read, and it cannot "
                                              "be moved aside. The settings it holds are back at their defaults "
                                              "and are not saved until the file is removed."))
                  .arg(file.path)
            : GetMessageString(QStringLiteral("Settings message1"),
                               QStringLiteral("The settings file \"%1\" is damaged and cannot be read. It has been "
                                              "kept as \"%2\", and the settings it held are back at their defaults."))
                  .arg(file.path, file.keptAs);
        // The hint about the lost list is added only for the file that holds it, not for other
        // damaged settings files.
        if (file.path == QFileInfo(settings::StoreFilePath(SettingsInRegistry())).absoluteFilePath())
            text += QLatin1Char(' ')
                + GetMessageString(QStringLiteral("Settings message3"),
                                   QStringLiteral("The list of diaries was in it: choose the diary to open in the "
                                                  "Database Manager, and for a diary kept elsewhere use \"Add\" "
                                                  "there to list it again."));
        // The splash screen goes first so that it does not cover the message.
        DatabaseUi().HideSplashScreen();
        DatabaseUi().ShowMessage(text, vcl::MsgIcon::Warning, vcl::MsgButtons::Ok);
    }
}

// Replaces the list in DatabasesDM with the stored one and reads the cloud paths, those of the
// entries and those of the data module.
void LoadDatabaseList(bool UseRegistry)
{
    TDatabasesDM *dm = DatabasesDM;
    dm->ClearDatabaseList();
    const bool listed = hasGroup(UseRegistry, DatabasesKey);
    // Without the registry key the cloud groups below it are not read either. The ini form goes
    // on, as its cloud settings have sections of their own.
    if (UseRegistry && !listed)
        return;

    const auto databases = openGroup(UseRegistry, DatabasesKey, DatabasesKey);
    std::unique_ptr<SettingsGroup> clouds[3];
    for (int i = 0; i < 3; ++i)
        clouds[i] = openGroup(UseRegistry, CloudGroups[i].subkey, CloudGroups[i].section);

    if (listed) {
        QStringList names = databases->valueNames();
        // DefaultDatabase sits in the same group as the entries and would otherwise be loaded as a
        // diary named after its value, such as "Database0".
        names.removeIf([](const QString &n) { return n.compare(DefaultDatabaseName, Qt::CaseInsensitive) == 0; });
        for (const QString &name : names) {
            auto entry = std::make_unique<TDatabaseObject>();
            QStringList lines;
            SplitSettingText(databases->readString(name), &lines);
            SettingLinesToConnection(&lines, entry.get());
            for (int i = 0; i < 3; ++i) {
                // A diary's cloud path is stored under the same value name as the diary itself,
                // "Database2" for instance, in the group of the service.
                const QString path = clouds[i]->readString(name);
                // The registry form keeps a Dropbox copy only for a diary of the native format.
                const bool dropbox = i == 0;
                if (dropbox && UseRegistry) {
                    // The text from the last dot on must be exactly ".qlrn". With "/a.b/diary" it
                    // is ".b/diary", so the Dropbox path of that entry stays empty.
                    const qsizetype dot = entry->Database.lastIndexOf(QLatin1Char('.'));
                    if (dot < 0 || entry->Database.mid(dot) != QLatin1String(".qlrn"))
                        continue;
                }
                entry.get()->*CloudGroups[i].entryPath = path;
            }
            // From here on the list holds the raw pointer; until then the unique_ptr frees the
            // entry if reading throws.
            dm->DatabaseList.append(entry.release());
        }
    }
    for (int i = 0; i < 3; ++i)
        dm->*CloudGroups[i].modulePath = clouds[i]->readString(CloudGroups[i].pathValue);
}

void SaveDatabaseList(bool UseRegistry)
{
    TDatabasesDM *dm = DatabasesDM;
    const auto databases = openGroup(UseRegistry, DatabasesKey, DatabasesKey);
    // The groups are emptied first because entries are renumbered on each save; after a removal
    // the last old number would otherwise remain as a stray diary.
    databases->clear();
    std::unique_ptr<SettingsGroup> clouds[3];
    for (int i = 0; i < 3; ++i) {
        clouds[i] = openGroup(UseRegistry, CloudGroups[i].subkey, CloudGroups[i].section);
        clouds[i]->clear();
        clouds[i]->writeString(CloudGroups[i].pathValue, dm->*CloudGroups[i].modulePath);
    }
    for (int i = 0; i < dm->DatabaseList.size(); ++i) {
        const TDatabaseObject *entry = dm->DatabaseList.at(i);
        // The number is the position in the list, and ResolveDefaultDatabase reads it back as
        // such.
        const QString name = QStringLiteral("Database") + QString::number(i);
        databases->writeString(name, DatabaseEntryText(*entry));
        // With no active diary no default is written, and the earlier one is gone with the clear
        // above.
        if (dm->IsActiveDatabase(entry))
            databases->writeString(DefaultDatabaseName, name);
        for (int c = 0; c < 3; ++c) {
            const QString &path = entry->*CloudGroups[c].entryPath;
            if (!path.isEmpty())
                clouds[c]->writeString(name, path);
        }
    }
}

// Finds the diary to open at start: the stored default, else the listed diary.qlrn beside the
// program, else a new entry for that file. Null means the user has to choose.
TDatabaseObject *ResolveDefaultDatabase(bool UseRegistry)
{
    TDatabasesDM *dm = DatabasesDM;
    if (hasGroup(UseRegistry, DatabasesKey)) {
        const auto databases = openGroup(UseRegistry, DatabasesKey, DatabasesKey);
        if (databases->exists(DefaultDatabaseName)) {
            bool ok = false;
            // Skips the 8 letters of "Database": "Database3" gives 3. Text without a number, or a
            // number past the end of the list, falls through to the search by path.
            const int index = databases->readString(DefaultDatabaseName).mid(8).toInt(&ok);
            if (ok && index >= 0 && index < dm->DatabaseList.size())
                return dm->DatabaseList.at(index);
        }
    }

    const QString path = vcl::ProgramPath(QStringLiteral("diary.qlrn"));
    TDatabaseObject *found = nullptr;
    for (TDatabaseObject *entry : std::as_const(dm->DatabaseList))
        if (entry->isLocal() && entry->Database == path) {
            found = entry;
            break;
        }
    // The list of diaries went with a damaged store: which diary to open
    // cannot be known, and a new one made beside the program would hide
    // that. The caller lets the user choose (the diary beside the program is
    // listed when it exists).
    if (!found && settings::StoreDamagedThisRun(UseRegistry)) {
        if (QFileInfo::exists(path)) {
            auto entry = std::make_unique<TDatabaseObject>();
            entry->Protocol = QStringLiteral("Local");
            entry->Database = path;
            dm->DatabaseList.append(entry.release());
        }
        SaveDatabaseList(UseRegistry);
        return nullptr;
    }
    if (!found) {
        auto entry = std::make_unique<TDatabaseObject>();
        entry->Protocol = QStringLiteral("Local");
        entry->Database = path;
        found = entry.get();
        // Must be worked out before the append, which makes the list non-empty. A file is created
        // only when it is missing and no diary is listed; otherwise a missing one is just listed.
        const bool firstStart = !QFileInfo::exists(path) && dm->DatabaseList.isEmpty();
        dm->DatabaseList.append(entry.release());
        try {
            // The welcome content is added only to a diary created right here, and only when
            // welcome.rvf exists and a handler is set.
            if (firstStart && dm->CreateDatabase(found->Protocol, found->Server, path, true)) {
                dm->OpenDatabase(found, true, true, false);
                if (QFileInfo::exists(vcl::ProgramPath(QStringLiteral("welcome.rvf"))) && dm->CreateWelcomeContent)
                    dm->CreateWelcomeContent();
            }
        } catch (const vcl::Exception &e) {
            // The caller reports the diary as missing.
            DatabaseUi().ShowMessage(e.message(), vcl::MsgIcon::Error, vcl::MsgButtons::Ok);
        }
    }
    // Saved after the opening, so that a diary that has become active is stored as the default
    // too.
    SaveDatabaseList(UseRegistry);
    return found;
}
