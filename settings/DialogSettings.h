#pragma once

#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <optional>

class QObject;

// The groups of single dialogs and modules: the colour dialog's custom
// colours, the Symbol dialog, the default table type, the video codec's own
// defaults, and the keyboard shortcuts of the bar commands.

namespace settings {

// The last state of the Symbol dialog; -1 (an empty name) means nothing
// stored. The font and its character set are kept by their names: an index
// into the list of installed fonts, or into the character sets a font offers,
// would name another one once fonts are added or removed. CharsetIndex, the
// set's place in the list, is what settings written before the name was kept
// hold; it is written only when no name is given.
struct SymbolSettings
{
    QString FontName;
    QString CharsetName;
    int CharsetIndex = -1;
    int BlockIndex = -1;
    int Symbol_C = -1;
    int Symbol_R = -1;
    bool operator==(const SymbolSettings &) const = default;
};

} // namespace settings

// The custom colours are "name=value" lines, kept as the colour dialog gives them.
void SaveCustomColors(bool UseRegistry, const QStringList &customColors);
[[nodiscard]] QStringList LoadCustomColors(bool UseRegistry);

void SaveSymbolSettings(bool UseRegistry, const settings::SymbolSettings &symbol);
[[nodiscard]] settings::SymbolSettings LoadSymbolSettings(bool UseRegistry);

void SaveDefaultTableType(bool UseRegistry, int DefaultTableType);
[[nodiscard]] int LoadDefaultTableType(bool UseRegistry);

// Written into the codec's own key before a video recording, in both modes.
void SetVideoCodecDefaults();
inline constexpr const char *VideoCodecKey = "\\Software\\GNU\\XviD";

// A shortcut text ("Shift+", "Ctrl+", "Alt+", then a key name) as a key
// combination; the empty text and one that names no key give none.
[[nodiscard]] QKeySequence TextToShortcut(const QString &text);
// The key sequences an action gets for a stored shortcut text: "Enter" gives Return and keypad Enter.
[[nodiscard]] QList<QKeySequence> TextToShortcuts(const QString &text);
[[nodiscard]] QString ShortcutToText(const QKeySequence &shortcut);

// The stored shortcut texts by command name, in the store's order; nothing
// when the group does not exist. Reading creates nothing.
using StoredShortcutTexts = QList<QPair<QString, QString>>;
[[nodiscard]] std::optional<StoredShortcutTexts> ReadStoredShortcuts(bool UseRegistry);
// Writes one text per command; other stored names stay.
void WriteShortcutTexts(bool UseRegistry, const StoredShortcutTexts &texts);

// Sets the shortcuts of the buttons of a bar manager (the actions among its
// children) from the store; a large button uses its small twin's entry, and a
// button without an entry keeps its shortcut. One key reaches one command:
// of commands that would share a key, the first of the command table keeps
// it, and a large twin next to its small one carries the key for show only.
// A button whose property ShortcutAction names another action (the editing
// action it stands for) gives that action the same shortcut. An action the
// window carries (one of its actions()) with the property BarButtonName
// counts as the button of that name.
void ApplySavedShortcuts(QObject *barManager, bool UseRegistry);

// Gives the buttons of the commands that only the main window carries their
// default shortcuts from the command table.
void ApplyDefaultShortcuts(QObject *mainWindow);
