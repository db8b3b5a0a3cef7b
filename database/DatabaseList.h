#pragma once

#include <QString>
#include <QStringList>

// One known diary of the list of diaries.
struct TDatabaseObject
{
    QString Protocol; // "Local", "TCPIP", or empty for a local file
    QString Server;
    QString Port;
    QString Database;
    QString User_Name;
    QString Password;
    bool RememberPassword = false;
    QString DropboxPath;
    QString GoogleDrivePath;
    QString OneDrivePath;

    [[nodiscard]] bool isLocal() const { return Protocol.isEmpty() || Protocol == QLatin1String("Local"); }
};

// The text of one known diary: "name=value" lines joined by "*".
void ConnectionToSettingLines(QStringList *lines, const TDatabaseObject *entry);
void SettingLinesToConnection(const QStringList *lines, TDatabaseObject *entry);
[[nodiscard]] QString JoinSettingLines(const QStringList *lines);
void SplitSettingText(const QString &text, QStringList *lines);
[[nodiscard]] QString DatabaseEntryText(const TDatabaseObject &entry);
// The lines have no escape for "*": a path, server or user name holding one
// would be cut when read back. Shows why and returns true for such a value.
[[nodiscard]] bool RefuseListSeparator(const QString &value);

// The Databases group: the data module's list of diaries and cloud folders.
void LoadDatabaseList(bool UseRegistry);
void SaveDatabaseList(bool UseRegistry);
// The diary to open at start-up; creates "diary.qlrn" beside the executable
// on the very first start. Null when the store holding the list was found
// damaged this run and the list does not name the diary: the user chooses.
TDatabaseObject *ResolveDefaultDatabase(bool UseRegistry);
// One message for each settings file found damaged and not told yet, naming
// where it was kept.
void ShowDamagedSettingsFiles();
