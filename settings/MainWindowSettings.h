#pragma once

#include <QByteArray>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QMainWindow;
namespace spell {
class SpellChecker;
}

// The group MainForm: the state of the main window that the user shapes
// while working. The main window turns its controls into these structs and
// back; the loaders start from the values they are given (the defaults, or
// the sizes the controls have now) and replace only what is stored.

namespace settings {

inline constexpr const char *DefaultSkinName = "WXI";

struct InterfaceSettings
{
    QString InterfaceColor = QString::fromLatin1(DefaultSkinName);
    QString InterfaceColorScheme = QStringLiteral("Default");
    bool NativeColors = false;
    bool SkinWindowFrame = false;
    // 1 or 2: the ribbon; any other value: the classic bars.
    int Interface = 1;
    bool MinimizedRibbon = false;
    bool QATVisible = true;
    bool QATAbove = true;
    bool ShowRuler = true;
    bool operator==(const InterfaceSettings &) const = default;
};
[[nodiscard]] inline bool IsRibbonStyle(int Interface)
{
    return Interface == 1 || Interface == 2;
}
// The skin named when it is among the available ones (exact match), else "WXI";
// applyPalette tells whether the stored palette goes with it.
[[nodiscard]] QString ResolveSkinName(const QString &name, const QStringList &availableSkins, bool *applyPalette);

struct WindowPlacement
{
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Maximized = false;
    int AttachmentsHeight = 0;
    bool AttachmentsMinimized = false;
    bool operator==(const WindowPlacement &) const = default;
};
// The stored rectangle is used when at least 100 pixels of the window's left
// and top part lie on the primary screen.
[[nodiscard]] bool IsPlacementUsable(const WindowPlacement &placement, const QSize &screen);
// Where the window goes: the stored rectangle when usable, else the present
// size centred on the screen (and not maximised).
[[nodiscard]] QRect PlacementRect(const WindowPlacement &placement, const QSize &screen, const QSize &windowSize,
                                  bool *maximize);
// A window's stored rectangle made to fit, with the window's frame around it,
// the usable area (the screen less its panels) of the screen it overlaps
// most, or the first area when it overlaps none: cut to the area's size, then
// moved into it. Nothing stored can make a window larger than a screen.
[[nodiscard]] QRect FitToUsableArea(const QRect &rect, const QList<QRect> &usableAreas, const QMargins &frame = {});
// The height of the attachment details panel for a stored height: the design
// height when the stored one is below the list's minimum, cut so that the list
// keeps its minimum in the container. memberHeight receives the height to
// remember, unchanged when the stored one is too small.
[[nodiscard]] int AttachmentsPanelHeight(int storedHeight, int containerHeight, int splitterHeight, int designHeight,
                                         int *memberHeight, int listMinimum = 100);

struct MultimediaSettings
{
    QString AudioDeviceName;
    QString VideoDeviceName;
    int RecordMode = 1; // 0 audio, 1 video
    int SoundVolume = 100;
    int MultimediaPanelWidth = 168;
    bool FS_FixedControls = false;
    bool FS_NavigationPanel = true;
    int ResX = 0;
    int ResY = 0;
    bool operator==(const MultimediaSettings &) const = default;
};

enum class TreeSortField { Title = 0, Date = 1, Manual = 2 };

struct TreeSettings
{
    TreeSortField TreeSort = TreeSortField::Date;
    bool Descending = false;
    bool DiaryCalendarVisible = true;
    bool EmotionsVisible = false;
    int EmotionsHeight = 80;
    bool operator==(const TreeSettings &) const = default;
};

struct SideBarSettings
{
    bool AutoHideBar = false;
    bool RightAligned = false; // BarAlign 1
    int BarWidth = 197;
    int CalendarHeight = 125;
    bool operator==(const SideBarSettings &) const = default;
};

// What the main window lends the store for the saves of the run: it
// registers itself while it exists and answers with its present state.
class MainWindowSettingsSource
{
public:
    virtual ~MainWindowSettingsSource() = default;
    [[nodiscard]] virtual InterfaceSettings interfaceSettings() const = 0;
    [[nodiscard]] virtual WindowPlacement windowPlacement() const = 0;
    [[nodiscard]] virtual TreeSettings treeSettings() const = 0;
    [[nodiscard]] virtual SideBarSettings sideBarSettings() const = 0;
    [[nodiscard]] virtual spell::SpellChecker *spellChecker() const = 0;
    // The main window's bars and docks; null while there are none.
    [[nodiscard]] virtual QMainWindow *barManager() const = 0;
};
void SetMainWindowSettingsSource(MainWindowSettingsSource *source);
[[nodiscard]] MainWindowSettingsSource *mainWindowSettingsSource();

// The list of diaries is saved by the data-module side; start-up sets it.
void SetDatabaseListSaver(std::function<void(bool UseRegistry)> saver);

inline constexpr int ToolbarsVersion = 10;

} // namespace settings

// Applies no control itself: the result is the interface part; when the group
// has none yet the placement values present are zeroed.
[[nodiscard]] settings::InterfaceSettings LoadInterfaceSettings(bool UseRegistry);
void ResetWindowPlacement(bool UseRegistry);
[[nodiscard]] settings::WindowPlacement LoadWindowPlacement(bool UseRegistry);
void SaveMainWindowSettings(bool UseRegistry, const settings::InterfaceSettings &style,
                            const settings::WindowPlacement &placement);
// From the registered main window; nothing when there is none.
void SaveMainWindowSettings(bool UseRegistry);

[[nodiscard]] settings::MultimediaSettings LoadMultimediaSettings(bool UseRegistry,
                                                                  const settings::MultimediaSettings &start = {});
void SaveMultimediaSettings(bool UseRegistry, const settings::MultimediaSettings &multimedia);

[[nodiscard]] settings::TreeSettings LoadTreeSettings(bool UseRegistry, const settings::TreeSettings &start = {});
void SaveTreeSettings(bool UseRegistry, const settings::TreeSettings &tree, const settings::SideBarSettings &sideBar);
void SaveTreeSettings(bool UseRegistry);
// The emoticon panel of the tree part and the side-bar part.
[[nodiscard]] settings::SideBarSettings LoadSideBarSettings(bool UseRegistry, settings::TreeSettings &tree,
                                                            const settings::SideBarSettings &start = {});
void SaveSideBarSettings(bool UseRegistry, const settings::SideBarSettings &sideBar);

// The main window's bar layout: restored only when stored by this version;
// the window's registered repair runs after it in every case. Returns true
// when a stored layout was restored.
bool LoadToolbarsLayout(QMainWindow *window, bool UseRegistry);
void SaveToolbarsVersion(bool UseRegistry);
void SaveToolbarsLayout(QMainWindow *window, bool UseRegistry);

// The groups that change while the program runs, in one call.
void SaveSessionSettings(bool UseRegistry);

namespace settings {

// A window's bar and dock layout (the window's own state format, as Base64
// text): in the registry under a Toolbars key, in portable mode in a section
// of "toolbars.ini" named after the window and its bar manager, so the three
// windows with bars keep apart.
struct BarLayoutPlace
{
    QString registryKey; // relative to the root: "MainForm\\Toolbars"
    QString iniSection;  // "MainFrm.dxBarManagerMain"
};
inline const BarLayoutPlace MainWindowBars{QStringLiteral("MainForm\\Toolbars"),
                                           QStringLiteral("MainFrm.dxBarManagerMain")};
void SaveBarLayout(const QMainWindow *window, bool UseRegistry, const BarLayoutPlace &place);
// False when nothing is stored or the stored layout does not restore.
bool RestoreBarLayout(QMainWindow *window, bool UseRegistry, const BarLayoutPlace &place);
// The stored text of a layout, and back; a damaged text restores nothing and
// leaves the window as it is.
[[nodiscard]] QString BarLayoutText(const QMainWindow *window);
bool RestoreBarLayoutText(QMainWindow *window, const QString &text);

// What a window's bar layout holds besides its docks and toolbars (the
// ribbon), and the repair its bars get after every load of the layout.
struct BarLayoutHooks
{
    QMainWindow *window = nullptr;
    std::function<QByteArray()> saveRibbon;
    // False when the state does not apply; the ribbon then stays as designed.
    std::function<bool(const QByteArray &state)> restoreRibbon;
    std::function<void()> repair;
};
// The window registers while it exists; hooks of another window (or none)
// unregister it.
void SetBarLayoutHooks(const BarLayoutHooks &hooks);
void ClearBarLayoutHooks(const QMainWindow *window);

} // namespace settings
