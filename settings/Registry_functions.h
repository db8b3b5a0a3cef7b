#pragma once

#include "platform/vcl/Font.h"

#include <QString>

#include <functional>

// The settings store: one load and one save function per group, each taking
// the storage mode of the run (true: registry, false: INI files beside the
// executable). Callers pass SettingsInRegistry().

// The storage mode of the run, held by the options form: the registry until
// the form installs its source, and again after it is gone.
[[nodiscard]] bool SettingsInRegistry();
void SetStorageModeSource(std::function<bool()> inRegistry);

void WriteProgramInfo(bool UseRegistry);

// Group Options into and out of settings::Options(), key by key as the key
// table of settings/ProgramOptions lists them.
void LoadOptions(bool UseRegistry);
void SaveOptions(bool UseRegistry);
void SaveUpdateCheckedDate(bool UseRegistry);
void SaveNotRemindVersion(bool UseRegistry);
void SaveTrayNotificationCount(bool UseRegistry);

[[nodiscard]] QString FontToSettingText(const vcl::TFont &font);
void SettingTextToFont(const QString &text, vcl::TFont &font, bool readColor);

void SetRunAtStartup(bool on);
[[nodiscard]] bool IsRunAtStartup();
void RegisterShowHotkey(const QString &text);

// First start of a user in registry mode: the option defaults, and the list of
// diaries of the program's earlier versions.
void InitFirstRunSettings();
void CopyShortcutsToStore(bool toRegistry);

// The storage-mode switch of the options dialog's OK: copies the shortcuts to
// the new store, removes the INI files when going back to the registry, and
// saves the groups that move with the mode.
void SwitchStorageMode();

// The settings key of the program's earlier versions, a sibling of the root.
inline constexpr const char *EarlierVersionsKey = "\\Software\\Tamberlit\\QuilloraClassic";
inline constexpr const char *ProgramVersion = "8.0";
inline constexpr const char *StartupEntryName = "Quillora.desktop";
