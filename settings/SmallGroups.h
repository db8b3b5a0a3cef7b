#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The single values of group Options that windows other than the options
// dialog change while the program runs, and the groups Email and Users. Each
// saver writes its value at once, so the change outlives the run.

namespace settings {

struct TipsSettings
{
    bool ShowTips = true;
    int TipNumber = 0;
};

struct EmailSettings
{
    QString Host;
    int Port = 25;
    QString UserID;
    QString UserPassword;
    QString FromAddress;
    QString ToAddress;
    bool Authentication = false;
    bool SSLConnection = false;
    bool RememberPassword = false;
    // A PEM file of the roots that the server's certificate is checked
    // against instead of the system's own (a private mail server's CA);
    // empty for the system's roots. No control shows it.
    QString CAFile;
    bool operator==(const EmailSettings &) const = default;
};

} // namespace settings

// From the options of the run; nothing when the options dialog does not exist.
void SaveDeleteConfirmation(bool UseRegistry);
void SaveSaveConfirmation(bool UseRegistry);
void SaveBackupConfirmation(bool UseRegistry);
void SaveCommonCategoriesOrder(bool UseRegistry);
void SaveAutoBackupPath(bool UseRegistry);

// The folder of the last manual backup, else the automatic backup folder.
[[nodiscard]] QString LoadBackupPath(bool UseRegistry);
void SaveBackupPath(const QString &Path, bool UseRegistry);
// The day of the last backup; day 0 (30 December 1899) when none is stored.
[[nodiscard]] QDate LoadLastBackupDate(bool UseRegistry);
void SaveLastBackupDate(bool UseRegistry, const QDate &today = QDate::currentDate());

[[nodiscard]] settings::TipsSettings LoadTipsSettings(bool UseRegistry);
void SaveTipsSettings(bool UseRegistry, const settings::TipsSettings &tips);

namespace settings {
// The name of the language of the run, as the Language menu last chose it.
[[nodiscard]] QString &CurrentLanguageName();
} // namespace settings

// Empty when none is stored; the caller takes that as "English".
[[nodiscard]] QString LoadLanguage(bool UseRegistry);
void SaveLanguage(const QString &Name, bool UseRegistry);

[[nodiscard]] bool LoadPasswordRequest(bool UseRegistry);
void SavePasswordRequest(bool PasswordRequest, bool UseRegistry);

// The password is stored protected for the current user; a clear password
// left by an earlier version is read when no protected one exists and is
// removed by the next save.
[[nodiscard]] settings::EmailSettings LoadEmailSettings(bool UseRegistry);
void SaveEmailSettings(bool UseRegistry, const settings::EmailSettings &email);

// The remembered server logins, most recent first.
[[nodiscard]] QStringList LoadUserNames(bool UseRegistry);
void SaveUserName(bool UseRegistry, const QStringList &RecentLogins);

// The password of the administrator account SYSDBA of each server the
// program creates diaries on, by server ("host/port"), stored protected for
// the current user; empty when none is stored or it cannot be read.
[[nodiscard]] QString LoadAdministratorPassword(bool UseRegistry, const QString &Server);
void SaveAdministratorPassword(bool UseRegistry, const QString &Server, const QString &Password);
// Every stored administrator password, as stored, into the other store.
void CopyAdministratorPasswords(bool FromRegistry, bool ToRegistry);

// Starts the companion program that its own record names, when that is an
// executable file; true when it was started.
[[nodiscard]] bool FindPlennicPath();
// The executable FindPlennicPath would start (the full edition first); empty
// when neither edition's record names one.
[[nodiscard]] QString PlennicProgramFile();
inline constexpr const char *PlennicProKey = "\\Software\\Tamberlit\\PlennicPro";
inline constexpr const char *PlennicLiteKey = "\\Software\\Tamberlit\\PlennicLite";
