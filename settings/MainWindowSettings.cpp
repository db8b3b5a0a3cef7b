/*
 * Loads and saves what the user shapes in the main window (skin and ribbon choice, placement,
 * multimedia, tree and side bar) in one settings group, and keeps bar layouts as Base64 text in a
 * place of their own. Loaders fill a struct with start values and overwrite only what is stored.
 * The UseRegistry flag handed down through the calls picks the registry or the portable files. The
 * one-argument overloads of the savers ask the registered source for the window's present state
 * and do nothing without one. A bar layout passes through hooks that one window at a time can
 * register, for its ribbon part and for a repair after loading.
 */
#include "settings/MainWindowSettings.h"

#include "platform/registry/Registry.h"
#include "platform/spell/SpellChecker.h"
#include "settings/SettingsGroup.h"
#include "settings/SpellSettings.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QMainWindow>

#include <algorithm>

using settings::SettingsGroup;

namespace {

// Besides naming the group, this is appended to the registry root when LoadToolbarsLayout tests
// whether the key exists, so both must stay the same name.
const QString MainForm = QStringLiteral("MainForm");
// Not owned. Null until a window registers, so its users test it before each call.
settings::MainWindowSettingsSource *g_source = nullptr;
std::function<void(bool)> g_databaseListSaver;

SettingsGroup mainForm(bool UseRegistry)
{
    return SettingsGroup(UseRegistry, MainForm);
}

// The present value doubles as the fallback, so a name that is not stored leaves the field as the
// caller set it.
void readBool(const SettingsGroup &g, const char *name, bool &value)
{
    value = g.readBool(QLatin1String(name), value);
}

void readInteger(const SettingsGroup &g, const char *name, int &value)
{
    value = g.readInteger(QLatin1String(name), value);
}

// Only an existing name is read at all; a missing one leaves the caller's text alone.
void readString(const SettingsGroup &g, const char *name, QString &value)
{
    if (g.exists(QLatin1String(name)))
        value = g.readString(QLatin1String(name), value);
}

// Both addresses of the place are handed over, registry key and ini section; UseRegistry decides
// which of them counts.
SettingsGroup barLayoutGroup(bool UseRegistry, const settings::BarLayoutPlace &place)
{
    return SettingsGroup(UseRegistry, place.registryKey, QString::fromLatin1(settings::ToolbarsIniFile),
                         place.iniSection);
}

const QString LayoutValue = QStringLiteral("Layout");

// One slot for the whole program: registering a second window replaces the first one's hooks.
settings::BarLayoutHooks g_barHooks;

// A stored layout: a mark, the format, the window's own state and the ribbon's.
constexpr quint32 LayoutMark = 0x514C4231; // "QLB1"
// Raise this when the parts or their order change; a text with another number is refused before
// anything is applied.
constexpr quint16 LayoutFormat = 1;

// Gives the hooks only to the window that registered them, so the layout of any other window is
// stored and restored without a ribbon part. The null test matters because an empty slot holds a
// null window too and would otherwise match.
const settings::BarLayoutHooks *hooksOf(const QMainWindow *window)
{
    return window && g_barHooks.window == window ? &g_barHooks : nullptr;
}

} // namespace

namespace settings {

// The match is case-sensitive: "wxi" is not found in a list holding "WXI", so the default skin is
// returned and the palette flag is false. applyPalette may be null.
QString ResolveSkinName(const QString &name, const QStringList &availableSkins, bool *applyPalette)
{
    const bool found = !name.isEmpty() && availableSkins.contains(name, Qt::CaseSensitive);
    if (applyPalette)
        *applyPalette = found;
    return found ? name : QString::fromLatin1(DefaultSkinName);
}

// The zeros left by ResetWindowPlacement fail on the width. The comparison is strict: on a screen
// 1920 wide, Left 1819 passes (1919 < 1920) and Left 1820 does not.
bool IsPlacementUsable(const WindowPlacement &p, const QSize &screen)
{
    return p.Width != 0 && p.Height != 0 && p.Left >= 0 && p.Top >= 0 && p.Left + 100 < screen.width()
        && p.Top + 100 < screen.height();
}

// A stored Maximized counts only together with a usable rectangle. Otherwise the window is
// centred: 800 x 600 on a 1920 x 1080 screen goes to (560, 240).
QRect PlacementRect(const WindowPlacement &p, const QSize &screen, const QSize &windowSize, bool *maximize)
{
    const bool usable = IsPlacementUsable(p, screen);
    if (maximize)
        *maximize = usable && p.Maximized;
    if (usable)
        return QRect(p.Left, p.Top, p.Width, p.Height);
    return QRect(QPoint((screen.width() - windowSize.width()) / 2, (screen.height() - windowSize.height()) / 2),
                 windowSize);
}

// The frame is added first and taken off at the end, so that the frame, too, ends up inside the
// area. With an area of 1920 x 1040 at (0, 0) and margins 8, 31, 8, 8, a window of 2000 x 500 at
// (-50, 20) grows to 2016 x 539 at (-58, -11), is cut and moved to 1920 x 539 at (0, 0), and comes
// back as 1904 x 500 at (8, 31).
QRect FitToUsableArea(const QRect &window, const QList<QRect> &usableAreas, const QMargins &frame)
{
    // The code below takes the first area, which an empty list does not have.
    if (usableAreas.isEmpty())
        return window;
    const QRect rect = window.marginsAdded(frame);
    QRect area = usableAreas.first();
    // Starting at 0 with a strict comparison keeps the first area when nothing overlaps, and the
    // earlier one of two equal overlaps.
    qint64 best = 0;
    for (const QRect &candidate : usableAreas) {
        const QRect common = candidate.intersected(rect);
        // The cast comes before the multiplication, so the product is formed in 64 bits.
        const qint64 overlap = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (overlap > best) {
            best = overlap;
            area = candidate;
        }
    }
    // Cutting the size first keeps the upper bounds below from falling under the lower ones, which
    // std::clamp requires.
    const QSize size = rect.size().boundedTo(area.size());
    const int left = std::clamp(rect.left(), area.left(), area.left() + area.width() - size.width());
    const int top = std::clamp(rect.top(), area.top(), area.top() + area.height() - size.height());
    return QRect(QPoint(left, top), size).marginsRemoved(frame);
}

// With a list minimum of 100, a splitter of 8 and a container of 300, a stored 250 does not fit
// (300 < 358) and becomes 300 - 108 = 192, which is also remembered. A stored 80 is under the
// minimum: the design height is returned and memberHeight keeps its value.
int AttachmentsPanelHeight(int storedHeight, int containerHeight, int splitterHeight, int designHeight,
                           int *memberHeight, int listMinimum)
{
    if (storedHeight < listMinimum)
        return designHeight;
    int height = storedHeight;
    if (containerHeight < listMinimum + splitterHeight + storedHeight)
        height = containerHeight - (listMinimum + splitterHeight);
    if (memberHeight)
        *memberHeight = height;
    return height;
}

// The caller keeps ownership and must pass null before the source goes away; from then on the
// saves that depend on it are skipped.
void SetMainWindowSettingsSource(MainWindowSettingsSource *source)
{
    g_source = source;
}

MainWindowSettingsSource *mainWindowSettingsSource()
{
    return g_source;
}

void SetDatabaseListSaver(std::function<void(bool UseRegistry)> saver)
{
    g_databaseListSaver = std::move(saver);
}

void SetBarLayoutHooks(const BarLayoutHooks &hooks)
{
    g_barHooks = hooks;
}

// The comparison keeps a window that goes away late from removing the hooks another window has
// registered since.
void ClearBarLayoutHooks(const QMainWindow *window)
{
    if (g_barHooks.window == window)
        g_barHooks = {};
}

// The window must not be null here, since its state is taken without a test; SaveToolbarsLayout
// tests before it calls.
QString BarLayoutText(const QMainWindow *window)
{
    // Stays empty when no hook is registered, and an empty part tells the restore to leave the
    // ribbon alone.
    QByteArray ribbon;
    if (const BarLayoutHooks *hooks = hooksOf(window); hooks && hooks->saveRibbon)
        ribbon = hooks->saveRibbon();
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // Writer and reader name the same stream version, so a text stays readable when the program
    // runs with a newer Qt.
    out.setVersion(QDataStream::Qt_6_0);
    // RestoreBarLayoutText reads these four parts in the same order.
    out << LayoutMark << LayoutFormat << window->saveState(ToolbarsVersion) << ribbon;
    return QString::fromLatin1(data.toBase64());
}

// Decodes and checks the whole text before it applies any of it, so a damaged one leaves ribbon
// and window untouched.
bool RestoreBarLayoutText(QMainWindow *window, const QString &text)
{
    if (!window || text.isEmpty())
        return false;
    // With this option a foreign character makes decoding fail; by default Qt would skip it and
    // carry on with shifted data.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    QDataStream in(*decoded);
    in.setVersion(QDataStream::Qt_6_0);
    // Data too short to hold a mark leaves 0 here and takes the path of a plain window state,
    // where restoreState judges it.
    quint32 mark = 0;
    quint16 format = 0;
    in >> mark >> format;
    // A layout written before the ribbon had a part of its own is the
    // window's state alone.
    if (mark != LayoutMark)
        return window->restoreState(*decoded, ToolbarsVersion);
    QByteArray state, ribbon;
    in >> state >> ribbon;
    // Checked once after both reads: the stream remembers its first error, so a text cut off in
    // either part is caught here.
    if (format != LayoutFormat || in.status() != QDataStream::Ok)
        return false;
    // The ribbon's part first: it makes the user's own toolbars, whose
    // places the window's state then holds.
    if (const BarLayoutHooks *hooks = hooksOf(window); hooks && hooks->restoreRibbon && !ribbon.isEmpty())
        hooks->restoreRibbon(ribbon);
    // Only the window's state decides the result; what the ribbon hook returned is not looked at.
    return window->restoreState(state, ToolbarsVersion);
}

void SaveBarLayout(const QMainWindow *window, bool UseRegistry, const BarLayoutPlace &place)
{
    barLayoutGroup(UseRegistry, place).writeString(LayoutValue, BarLayoutText(window));
}

bool RestoreBarLayout(QMainWindow *window, bool UseRegistry, const BarLayoutPlace &place)
{
    return RestoreBarLayoutText(window, barLayoutGroup(UseRegistry, place).readString(LayoutValue));
}

} // namespace settings

// Besides reading, this zeroes a stored placement when no interface part exists, so it has to run
// before LoadWindowPlacement for that to take effect.
settings::InterfaceSettings LoadInterfaceSettings(bool UseRegistry)
{
    settings::InterfaceSettings s;
    bool hasInterfacePart = false;
    {
        // The block ends the life of this group before ResetWindowPlacement opens the same one for
        // writing.
        const SettingsGroup g = mainForm(UseRegistry);
        // SkinWindowFrame is written with the interface part: without it, none was written.
        hasInterfacePart = g.exists(QStringLiteral("SkinWindowFrame"));
        if (hasInterfacePart) {
            readString(g, "InterfaceColor", s.InterfaceColor);
            readString(g, "InterfaceColorScheme", s.InterfaceColorScheme);
            readBool(g, "NativeColors", s.NativeColors);
            readBool(g, "SkinWindowFrame", s.SkinWindowFrame);
            readInteger(g, "Interface", s.Interface);
            readBool(g, "MinimizedRibbon", s.MinimizedRibbon);
            readBool(g, "QATVisible", s.QATVisible);
            readBool(g, "QATAbove", s.QATAbove);
        }
        // Outside the condition, so a stored ruler choice counts even without an interface part.
        readBool(g, "ShowRuler", s.ShowRuler);
    }
    if (!hasInterfacePart)
        ResetWindowPlacement(UseRegistry);
    return s;
}

// Names that are not stored are not created. A width of 0 makes IsPlacementUsable refuse the
// rectangle, and the window is then centred; the attachment values stay.
void ResetWindowPlacement(bool UseRegistry)
{
    SettingsGroup g = mainForm(UseRegistry);
    for (const char *name : {"Left", "Top", "Width", "Height"})
        if (g.exists(QLatin1String(name)))
            g.writeInteger(QLatin1String(name), 0);
    if (g.exists(QStringLiteral("Maximized")))
        g.writeBool(QStringLiteral("Maximized"), false);
}

settings::WindowPlacement LoadWindowPlacement(bool UseRegistry)
{
    settings::WindowPlacement p;
    const SettingsGroup g = mainForm(UseRegistry);
    readInteger(g, "Left", p.Left);
    readInteger(g, "Top", p.Top);
    readInteger(g, "Width", p.Width);
    readInteger(g, "Height", p.Height);
    readBool(g, "Maximized", p.Maximized);
    readInteger(g, "AttachmentsHeight", p.AttachmentsHeight);
    readBool(g, "AttachmentsMinimized", p.AttachmentsMinimized);
    return p;
}

// SkinWindowFrame is among the values written, and its presence is what makes the next
// LoadInterfaceSettings accept the interface part.
void SaveMainWindowSettings(bool UseRegistry, const settings::InterfaceSettings &s, const settings::WindowPlacement &p)
{
    SettingsGroup g = mainForm(UseRegistry);
    g.writeString(QStringLiteral("InterfaceColor"), s.InterfaceColor);
    g.writeString(QStringLiteral("InterfaceColorScheme"), s.InterfaceColorScheme);
    g.writeBool(QStringLiteral("NativeColors"), s.NativeColors);
    g.writeBool(QStringLiteral("SkinWindowFrame"), s.SkinWindowFrame);
    // Normalised on the way out: 1 and 2 are both stored as 1, any other value as 0.
    g.writeInteger(QStringLiteral("Interface"), settings::IsRibbonStyle(s.Interface) ? 1 : 0);
    g.writeBool(QStringLiteral("MinimizedRibbon"), s.MinimizedRibbon);
    g.writeBool(QStringLiteral("QATVisible"), s.QATVisible);
    g.writeBool(QStringLiteral("QATAbove"), s.QATAbove);
    g.writeBool(QStringLiteral("ShowRuler"), s.ShowRuler);
    g.writeInteger(QStringLiteral("Left"), p.Left);
    g.writeInteger(QStringLiteral("Top"), p.Top);
    g.writeInteger(QStringLiteral("Width"), p.Width);
    g.writeInteger(QStringLiteral("Height"), p.Height);
    g.writeBool(QStringLiteral("Maximized"), p.Maximized);
    g.writeInteger(QStringLiteral("AttachmentsHeight"), p.AttachmentsHeight);
    g.writeBool(QStringLiteral("AttachmentsMinimized"), p.AttachmentsMinimized);
}

void SaveMainWindowSettings(bool UseRegistry)
{
    if (g_source)
        SaveMainWindowSettings(UseRegistry, g_source->interfaceSettings(), g_source->windowPlacement());
}

settings::MultimediaSettings LoadMultimediaSettings(bool UseRegistry, const settings::MultimediaSettings &start)
{
    settings::MultimediaSettings m = start;
    const SettingsGroup g = mainForm(UseRegistry);
    readString(g, "AudioDeviceName", m.AudioDeviceName);
    readString(g, "VideoDeviceName", m.VideoDeviceName);
    readInteger(g, "RecordMode", m.RecordMode);
    readInteger(g, "SoundVolume", m.SoundVolume);
    readInteger(g, "MultimediaPanelWidth", m.MultimediaPanelWidth);
    readBool(g, "FS_FixedControls", m.FS_FixedControls);
    readBool(g, "FS_NavigationPanel", m.FS_NavigationPanel);
    readInteger(g, "ResX", m.ResX);
    readInteger(g, "ResY", m.ResY);
    return m;
}

void SaveMultimediaSettings(bool UseRegistry, const settings::MultimediaSettings &m)
{
    SettingsGroup g = mainForm(UseRegistry);
    g.writeString(QStringLiteral("AudioDeviceName"), m.AudioDeviceName);
    g.writeString(QStringLiteral("VideoDeviceName"), m.VideoDeviceName);
    g.writeInteger(QStringLiteral("RecordMode"), m.RecordMode);
    g.writeInteger(QStringLiteral("SoundVolume"), m.SoundVolume);
    g.writeInteger(QStringLiteral("MultimediaPanelWidth"), m.MultimediaPanelWidth);
    g.writeBool(QStringLiteral("FS_FixedControls"), m.FS_FixedControls);
    g.writeBool(QStringLiteral("FS_NavigationPanel"), m.FS_NavigationPanel);
    g.writeInteger(QStringLiteral("ResX"), m.ResX);
    g.writeInteger(QStringLiteral("ResY"), m.ResY);
}

// The emoticon values of the struct are not read here; LoadSideBarSettings fills them in.
settings::TreeSettings LoadTreeSettings(bool UseRegistry, const settings::TreeSettings &start)
{
    settings::TreeSettings t = start;
    const SettingsGroup g = mainForm(UseRegistry);
    const int sort = g.readInteger(QStringLiteral("TreeSort"), int(t.TreeSort));
    // Any number but 0 and 1, a -1 or 7 for example, becomes Manual.
    t.TreeSort = sort == 0 ? settings::TreeSortField::Title
        : sort == 1        ? settings::TreeSortField::Date
                           : settings::TreeSortField::Manual;
    t.Descending = g.readInteger(QStringLiteral("TreeSortDirection"), t.Descending ? 1 : 0) != 0;
    readBool(g, "DiaryCalendarVisible", t.DiaryCalendarVisible);
    return t;
}

void SaveTreeSettings(bool UseRegistry, const settings::TreeSettings &t, const settings::SideBarSettings &sideBar)
{
    {
        // The block closes this group before SaveSideBarSettings opens it again.
        SettingsGroup g = mainForm(UseRegistry);
        g.writeInteger(QStringLiteral("TreeSort"), int(t.TreeSort));
        g.writeInteger(QStringLiteral("TreeSortDirection"), t.Descending ? 1 : 0);
        g.writeBool(QStringLiteral("DiaryCalendarVisible"), t.DiaryCalendarVisible);
        g.writeBool(QStringLiteral("EmotionsVisible"), t.EmotionsVisible);
        g.writeInteger(QStringLiteral("EmotionsHeight"), t.EmotionsHeight);
    }
    SaveSideBarSettings(UseRegistry, sideBar);
}

void SaveTreeSettings(bool UseRegistry)
{
    if (g_source)
        SaveTreeSettings(UseRegistry, g_source->treeSettings(), g_source->sideBarSettings());
}

// Two stores of data are filled from one group: the emoticon part goes into the caller's tree, the
// rest into the result.
settings::SideBarSettings LoadSideBarSettings(bool UseRegistry, settings::TreeSettings &tree,
                                              const settings::SideBarSettings &start)
{
    settings::SideBarSettings s = start;
    const SettingsGroup g = mainForm(UseRegistry);
    readBool(g, "EmotionsVisible", tree.EmotionsVisible);
    readInteger(g, "EmotionsHeight", tree.EmotionsHeight);
    readBool(g, "AutoHideBar", s.AutoHideBar);
    // Only 1 means right; a stored 2 gives left, unlike TreeSortDirection, where any number but 0
    // counts as descending.
    s.RightAligned = g.readInteger(QStringLiteral("BarAlign"), s.RightAligned ? 1 : 0) == 1;
    readInteger(g, "BarWidth", s.BarWidth);
    readInteger(g, "CalendarHeight", s.CalendarHeight);
    return s;
}

void SaveSideBarSettings(bool UseRegistry, const settings::SideBarSettings &s)
{
    SettingsGroup g = mainForm(UseRegistry);
    g.writeBool(QStringLiteral("AutoHideBar"), s.AutoHideBar);
    g.writeInteger(QStringLiteral("BarAlign"), s.RightAligned ? 1 : 0);
    g.writeInteger(QStringLiteral("BarWidth"), s.BarWidth);
    g.writeInteger(QStringLiteral("CalendarHeight"), s.CalendarHeight);
}

// A stored number other than ToolbarsVersion, such as 9 or the 0 of a missing entry, makes this
// call store the current number and restore nothing. The repair hook runs on both paths, even when
// the restore failed.
bool LoadToolbarsLayout(QMainWindow *window, bool UseRegistry)
{
    int stored = 0;
    // In registry mode the key is looked for first; when it is missing, the number stays 0 without
    // a read.
    if (UseRegistry) {
        const reg::Registry registry;
        if (registry.keyExists(QString::fromLatin1(settings::RegistryRoot) + QLatin1Char('\\') + MainForm))
            stored = mainForm(true).readInteger(QStringLiteral("ToolbarsVersion"), 0);
    } else {
        stored = mainForm(false).readInteger(QStringLiteral("ToolbarsVersion"), 0);
    }
    const bool restorable = stored == settings::ToolbarsVersion;
    if (!restorable)
        SaveToolbarsVersion(UseRegistry);
    const bool restored
        = restorable && window && settings::RestoreBarLayout(window, UseRegistry, settings::MainWindowBars);
    if (const settings::BarLayoutHooks *hooks = hooksOf(window); hooks && hooks->repair)
        hooks->repair();
    return restored;
}

void SaveToolbarsVersion(bool UseRegistry)
{
    mainForm(UseRegistry).writeInteger(QStringLiteral("ToolbarsVersion"), settings::ToolbarsVersion);
}

// Stores the layout only; the number that LoadToolbarsLayout compares is written by
// SaveToolbarsVersion.
void SaveToolbarsLayout(QMainWindow *window, bool UseRegistry)
{
    if (window)
        settings::SaveBarLayout(window, UseRegistry, settings::MainWindowBars);
}

// The steps do not depend on each other: without a source, the window, tree and spelling parts are
// skipped while the diary list is still saved if its saver is set.
void SaveSessionSettings(bool UseRegistry)
{
    SaveMainWindowSettings(UseRegistry);
    SaveTreeSettings(UseRegistry);
    if (g_databaseListSaver)
        g_databaseListSaver(UseRegistry);
    if (spell::SpellChecker *checker = g_source ? g_source->spellChecker() : nullptr) {
        SaveDictionaries(UseRegistry, *checker);
        SaveAutoCorrectOptions(UseRegistry, *checker);
    }
}
