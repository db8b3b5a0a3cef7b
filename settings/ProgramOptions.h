#pragma once

#include "platform/vcl/Color.h"
#include "platform/vcl/Font.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <functional>
#include <span>
#include <variant>

namespace settings {

class SettingsGroup;

// The options of group Options as the program holds them for the run. The
// loader fills them from the store, the options dialog from its controls on
// OK; everything else reads them here. Each member starts at the value that a
// load gives when its key is absent.
struct ProgramOptions
{
    bool hidePassword = true;
    bool showSplash = true;
    bool addToTray = true;
    // Closing the main window hides it to the tray (key MinimizeToTray).
    bool closeToTray = false;
    // Minimising the main window hides it to the tray (key MinimizeToTray2).
    bool minimizeToTray = false;
    QString hotkey;
    bool saveConfirmation = true;
    bool deleteConfirmation = true;
    bool showTips = true;
    bool commonCategoriesOrder = true;
    bool autoCheckUpdates = true;
    // Day 0 of the store: 30 December 1899.
    QDate updateChecked = QDate(1899, 12, 30);
    int notRemindVersion = 0;
    int programTrayNotifications = 0;
    bool randomStickerColor = true;
    // 0 to 14: "Color #1" to "Color #15"; 15: customStickerColor.
    int stickerColor = 0;
    qint32 customStickerColor = vcl::clNone;
    bool useProxy = false;
    QString proxyAddress;
    int proxyPort = 0;
    bool useProxyAuthentication = false;
    QString proxyUserName;
    QString proxyPassword;
    bool autoBackup = false;
    int backupIntervalDays = 1;
    QString autoBackupPath;
    bool limitBackupCopies = false;
    int backupCopiesCount = 3;
    // 0 at start-up, 1 on exit, 2 at autoBackupTime.
    int autoBackupMode = 0;
    QTime autoBackupTime = QTime(8, 0);
    bool backupConfirmation = true;
    bool autoSave = false;
    int autoSaveMinutes = 5;
    bool databaseCheck = true;
    bool loadTemplate = false;
    QString loadTemplateName;
    vcl::TFont textEditorFont;
    bool addBackground = false;
    qint32 backgroundColor = vcl::clNone;
    bool addBackgroundColor = false;
    QString backgroundPicture;
    bool addBackgroundPicture = false;
    // 0 to 7: Tiles, Stretched, Center, Fixed Tiles, Top Left, Top Right, Bottom Left, Bottom Right.
    int picturePosition = 0;
    int paddingTop = 5;
    int paddingBottom = 5;
    int paddingLeft = 5;
    int paddingRight = 5;
    vcl::TFont calendarFont;
    vcl::TFont documentsTreeFont;

    // The options dialog's Default command: every option back to its default
    // but those the command leaves alone (see OptionKey::KeptByDefaultCommand).
    void restoreDefaults();
    // The defaults of the options that command leaves alone; with it, the
    // whole catalogue's defaults, which the first start stores.
    void restoreKeptDefaults();

    bool operator==(const ProgramOptions &) const = default;
};

// How a value is stored.
enum class OptionKind {
    Flag,
    Integer,
    Text,
    // Text stored protected for the current user.
    ProtectedText,
    Date,
    // A time of day stored as the fraction of a day.
    TimeOfDay,
    // A font text; the colour is read back only for FontWithColor.
    Font,
    FontWithColor,
};

using OptionMember = std::variant<bool ProgramOptions::*, int ProgramOptions::*, QString ProgramOptions::*,
                                  QDate ProgramOptions::*, QTime ProgramOptions::*, vcl::TFont ProgramOptions::*>;

// One key of group Options: the loader reads the keys in table order and the
// saver writes them in the same order, so a key has one spelling for both.
struct OptionKey
{
    enum Flag : unsigned {
        // Read by the loader, written on its own by another saver.
        LoadOnly = 1,
        // The loader leaves the member as it is when the key is absent.
        KeepWhenAbsent = 2,
        // The Default command leaves the member as it is.
        KeptByDefaultCommand = 4,
    };
    // What an integer outside [minimum, maximum] loads as.
    enum class Outside { Clamped, Default };

    const char *name;
    OptionKind kind;
    OptionMember member;
    unsigned flags = 0;
    int minimum = 0;
    int maximum = 0;
    Outside outside = Outside::Clamped;
    // Read only when this key is present, else the default; for ProtectedText
    // the clear key of earlier versions, read when the protected one is absent
    // and removed by the next save.
    const char *companion = nullptr;

    [[nodiscard]] bool has(Flag flag) const { return (flags & flag) != 0; }
};

// The key table of group Options.
[[nodiscard]] std::span<const OptionKey> OptionKeys();

void ReadOptions(const SettingsGroup &group, ProgramOptions &options);
void WriteOptions(SettingsGroup &group, const ProgramOptions &options);

// The options of the run.
[[nodiscard]] ProgramOptions &Options();

// True while the options dialog, which loads and edits the options, exists.
// Without it (tools and tests that create none) the readers leave every
// optional behaviour off.
[[nodiscard]] bool OptionsHeld();
void SetOptionsHeld(bool held);

// The automatic backup applies to a local diary only. The data layer reports
// the kind of each diary it connects; the options dialog listens, to offer its
// backup controls for a local diary only.
void ReportDiaryConnection(bool local);
void SetDiaryConnectionListener(std::function<void(bool local)> listener);

} // namespace settings
