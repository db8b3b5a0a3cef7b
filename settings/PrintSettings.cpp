/*
 * Moves the search request, the page setup, and the bars and ruler switch of two print windows
 * between plain structs or windows and the settings store. UseRegistry picks the store on each
 * call, and nothing here remembers the choice. Each load function names the same groups and keys
 * as its save counterpart, so a key changed on one side must change on the other. The two pairs of
 * window functions differ only in the place and group they pass to shared helpers. A single
 * callback slot lets code elsewhere write the groups it holds when a save is asked for.
 */
#include "settings/PrintSettings.h"

#include "platform/registry/Registry.h"
#include "settings/Registry_functions.h"
#include "settings/SettingsGroup.h"

#include <QMainWindow>

using settings::SettingsGroup;

namespace {

const QString Search = QStringLiteral("Search");
const QString SearchStrings = QStringLiteral("Search\\SearchStrings");
const QString ReplaceStrings = QStringLiteral("Search\\ReplaceStrings");

// A history key that is missing is not created by loading.
QStringList loadHistory(bool UseRegistry, const QString &subkey)
{
    // Only the registry path needs this look, and it must come before a SettingsGroup is built on
    // the subkey. A missing key gives an empty history.
    if (UseRegistry) {
        const reg::Registry registry;
        if (!registry.keyExists(QString::fromLatin1(settings::RegistryRoot) + QLatin1Char('\\') + subkey))
            return {};
    }
    return settings::ReadListTexts(SettingsGroup(UseRegistry, subkey));
}

void saveHistory(bool UseRegistry, const QString &subkey, const QStringList &history)
{
    // The list goes out in the order it has, so the most recent entry stays first.
    SettingsGroup group(UseRegistry, subkey);
    settings::RewriteList(group, QStringLiteral("String"), history);
}

bool loadBars(QMainWindow *window, bool UseRegistry, const settings::BarLayoutPlace &place, const QString &group,
              bool *layoutRestored)
{
    // A null window short-circuits to false, so RestoreBarLayout is reached only with a real
    // window.
    const bool restored = window && settings::RestoreBarLayout(window, UseRegistry, place);
    // Set before the null-window return below, so a caller that passes a pointer gets an answer on
    // both paths.
    if (layoutRestored)
        *layoutRestored = restored;
    // The same value as the ruler's default when ShowRuler is absent, so callers need no special
    // case for a null window.
    if (!window)
        return true;
    return SettingsGroup(UseRegistry, group).readBool(QStringLiteral("ShowRuler"), true);
}

void saveBars(QMainWindow *window, bool UseRegistry, const settings::BarLayoutPlace &place, const QString &group,
              bool showRuler)
{
    // Without a window the ruler flag is not written either, and what the store already holds
    // stays.
    if (!window)
        return;
    settings::SaveBarLayout(window, UseRegistry, place);
    SettingsGroup(UseRegistry, group).writeBool(QStringLiteral("ShowRuler"), showRuler);
}

} // namespace

namespace settings {

namespace {
// Empty until a saver is set, which is why SaveEditingGroups tests it before the call.
std::function<void(bool UseRegistry)> g_editingGroupsSaver;
} // namespace

// There is one slot: a new saver replaces the earlier one, and an empty function turns
// SaveEditingGroups back into a call that does nothing. Whatever the saver refers to must live as
// long as it stays set.
void SetEditingGroupsSaver(std::function<void(bool UseRegistry)> saver)
{
    g_editingGroupsSaver = std::move(saver);
}

void SaveEditingGroups(bool UseRegistry)
{
    if (g_editingGroupsSaver)
        g_editingGroupsSaver(UseRegistry);
}

} // namespace settings

settings::SearchSettings LoadSearchSettings(bool UseRegistry)
{
    settings::SearchSettings s;
    {
        // The inner block ends this group's life before the history subkeys below it are opened.
        const SettingsGroup g(UseRegistry, Search);
        s.CaseSensitive = g.readBool(QStringLiteral("CaseSensitive"), false);
        s.WholeWords = g.readBool(QStringLiteral("WholeWords"), false);
        s.RegularExpressions = g.readBool(QStringLiteral("RegularExpressions"), false);
        s.AllFolders = g.readBool(QStringLiteral("AllFolders"), false);
    }
    s.SearchHistory = loadHistory(UseRegistry, SearchStrings);
    s.ReplaceHistory = loadHistory(UseRegistry, ReplaceStrings);
    return s;
}

void SaveSearchSettings(bool UseRegistry, const settings::SearchSettings &s)
{
    {
        SettingsGroup g(UseRegistry, Search);
        g.writeBool(QStringLiteral("CaseSensitive"), s.CaseSensitive);
        g.writeBool(QStringLiteral("WholeWords"), s.WholeWords);
        g.writeBool(QStringLiteral("RegularExpressions"), s.RegularExpressions);
        g.writeBool(QStringLiteral("AllFolders"), s.AllFolders);
    }
    // Flags and histories lie in three separate groups, so a store may hold one without the
    // others.
    saveHistory(UseRegistry, SearchStrings, s.SearchHistory);
    saveHistory(UseRegistry, ReplaceStrings, s.ReplaceHistory);
}

settings::PrintSettings LoadPrintSettings(bool UseRegistry, const settings::PrintSettings &start)
{
    // Each read passes the present value as its fallback. If start has all margins at 20 and only
    // LeftMargin is stored, as 15, the result is 15 on the left and 20 on the other sides.
    settings::PrintSettings p = start;
    const SettingsGroup g(UseRegistry, QStringLiteral("Print"));
    p.TopMargin = g.readInteger(QStringLiteral("TopMargin"), p.TopMargin);
    p.BottomMargin = g.readInteger(QStringLiteral("BottomMargin"), p.BottomMargin);
    p.LeftMargin = g.readInteger(QStringLiteral("LeftMargin"), p.LeftMargin);
    p.RightMargin = g.readInteger(QStringLiteral("RightMargin"), p.RightMargin);
    // The font is changed in place, starting from the one in start; the last argument asks for the
    // colour to be read as well.
    SettingTextToFont(g.readString(QStringLiteral("HeaderFont")), p.HeaderFont, true);
    SettingTextToFont(g.readString(QStringLiteral("FooterFont")), p.FooterFont, true);
    if (g.exists(QStringLiteral("HeaderAlignment")))
        p.HeaderAlignment = g.readString(QStringLiteral("HeaderAlignment"), p.HeaderAlignment);
    if (g.exists(QStringLiteral("HeaderText")))
        p.HeaderText = g.readString(QStringLiteral("HeaderText"), p.HeaderText);
    // The key is PrintHeader although the member is HeaderOnFirstPage; SavePrintSettings uses the
    // same pairing, and PrintFooter follows it.
    p.HeaderOnFirstPage = g.readBool(QStringLiteral("PrintHeader"), p.HeaderOnFirstPage);
    if (g.exists(QStringLiteral("FooterAlignment")))
        p.FooterAlignment = g.readString(QStringLiteral("FooterAlignment"), p.FooterAlignment);
    if (g.exists(QStringLiteral("FooterText")))
        p.FooterText = g.readString(QStringLiteral("FooterText"), p.FooterText);
    p.FooterOnFirstPage = g.readBool(QStringLiteral("PrintFooter"), p.FooterOnFirstPage);
    return p;
}

// Writes every field, including those that came from start and were never stored. After one save a
// later load finds all the keys, and its start values no longer show through.
void SavePrintSettings(bool UseRegistry, const settings::PrintSettings &p)
{
    SettingsGroup g(UseRegistry, QStringLiteral("Print"));
    g.writeInteger(QStringLiteral("TopMargin"), p.TopMargin);
    g.writeInteger(QStringLiteral("BottomMargin"), p.BottomMargin);
    g.writeInteger(QStringLiteral("LeftMargin"), p.LeftMargin);
    g.writeInteger(QStringLiteral("RightMargin"), p.RightMargin);
    g.writeString(QStringLiteral("HeaderFont"), FontToSettingText(p.HeaderFont));
    g.writeString(QStringLiteral("FooterFont"), FontToSettingText(p.FooterFont));
    g.writeString(QStringLiteral("HeaderAlignment"), p.HeaderAlignment);
    g.writeString(QStringLiteral("HeaderText"), p.HeaderText);
    g.writeBool(QStringLiteral("PrintHeader"), p.HeaderOnFirstPage);
    g.writeString(QStringLiteral("FooterAlignment"), p.FooterAlignment);
    g.writeString(QStringLiteral("FooterText"), p.FooterText);
    g.writeBool(QStringLiteral("PrintFooter"), p.FooterOnFirstPage);
}

bool LoadPreviewBars(QMainWindow *window, bool UseRegistry, bool *layoutRestored)
{
    // The layout sits in the Toolbars place below PrintPreview, while the ruler flag sits in
    // PrintPreview itself, hence the two arguments.
    return loadBars(window, UseRegistry, settings::PrintPreviewBars, QStringLiteral("PrintPreview"), layoutRestored);
}

void SavePreviewBars(QMainWindow *window, bool UseRegistry, bool ShowRuler)
{
    saveBars(window, UseRegistry, settings::PrintPreviewBars, QStringLiteral("PrintPreview"), ShowRuler);
}

bool LoadTemplateEditorBars(QMainWindow *window, bool UseRegistry, bool *layoutRestored)
{
    return loadBars(window, UseRegistry, settings::PrintTemplatesBars, QStringLiteral("PrintTemplates"),
                    layoutRestored);
}

void SaveTemplateEditorBars(QMainWindow *window, bool UseRegistry, bool ShowRuler)
{
    // Place and group must match those of LoadTemplateEditorBars, or the saved layout would not be
    // found again.
    saveBars(window, UseRegistry, settings::PrintTemplatesBars, QStringLiteral("PrintTemplates"), ShowRuler);
}
