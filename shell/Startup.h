#pragma once

// The caption by which a second start finds the running copy.
inline constexpr const char *PopupMenuControlsCaption = "PopupMenuControlsFrm (Quillora)";
inline constexpr const char *MutexName = "Quillora_Mutex_24002";
inline constexpr unsigned ShowMainWindowMessage = 8041;
inline constexpr unsigned ExitProgramMessage = 8036;

// The Splash setting read straight from the store before any form exists:
// from "diary.ini" when it stands beside the executable, else from the
// registry group Options; true whenever the value is missing or unreadable.
[[nodiscard]] bool ReadSplashSetting();
