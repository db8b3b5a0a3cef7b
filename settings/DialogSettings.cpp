/*
 * Loads and saves several groups of dialog settings, and puts the user's keyboard shortcuts on a
 * window's actions. The settings functions go through SettingsGroup, with UseRegistry choosing the
 * storage; ReadStoredShortcuts opens the registry or ini file itself, so that a missing key or
 * section can be told from an empty one. ApplySavedShortcuts gathers a window's actions into
 * commands, settles their keys in command-table order and only then writes them to the actions.
 * ApplyDefaultShortcuts gathers commands the same way but takes its keys from the table, so it has
 * to run before the saved ones are applied or it would overwrite them.
 */
#include "settings/DialogSettings.h"

#include "platform/registry/Registry.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/CommandTable.h"
#include "settings/SettingsGroup.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QWidgetAction>

using settings::SettingsGroup;

namespace {

SettingsGroup customColors(bool UseRegistry)
{
    return SettingsGroup(UseRegistry, QStringLiteral("Options\\CustomColors"),
                         QString::fromLatin1(settings::MainIniFile), QStringLiteral("CustomColors"));
}

const QString Shortcuts = QStringLiteral("Shortcuts");

// Shift, Ctrl and Alt in the order the stored texts name them.
QString modifierText(Qt::KeyboardModifiers modifiers)
{
    // TextToShortcut tries the prefixes once each in this same order, so changing the order here
    // would write texts it can't read back.
    QString text;
    if (modifiers & Qt::ShiftModifier)
        text += QStringLiteral("Shift+");
    if (modifiers & Qt::ControlModifier)
        text += QStringLiteral("Ctrl+");
    if (modifiers & Qt::AltModifier)
        text += QStringLiteral("Alt+");
    return text;
}

// The key names of the stored texts: Windows' names where they differ from Qt's.
QString keyText(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    case Qt::Key_Insert:
        return QStringLiteral("Ins");
    case Qt::Key_Delete:
        return QStringLiteral("Del");
    default:
        return QKeySequence(key).toString(QKeySequence::PortableText);
    }
}

// A bar button: an action that is no sub-menu and no embedded control.
bool isBarButton(const QAction *action)
{
    // The object name is required even when a BarButtonName property supplies the command's name.
    return !action->isSeparator() && !action->menu() && !qobject_cast<const QWidgetAction *>(action)
        && !action->objectName().isEmpty();
}

} // namespace

void SaveCustomColors(bool UseRegistry, const QStringList &colors)
{
    SettingsGroup group = customColors(UseRegistry);
    // Without clearing first, colours no longer in the list would stay stored and come back on the
    // next load.
    group.clear();
    for (const QString &line : colors) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines with no "=", no name or no value. The first "=" splits the line, so "A=b=c"
        // is stored as name "A" with value "b=c".
        if (eq <= 0 || eq == line.size() - 1)
            continue;
        group.writeString(line.left(eq), line.mid(eq + 1));
    }
}

QStringList LoadCustomColors(bool UseRegistry)
{
    const SettingsGroup group = customColors(UseRegistry);
    QStringList colors;
    const QStringList names = group.valueNames();
    for (const QString &name : names) {
        const QString value = group.readString(name);
        if (!name.isEmpty() && !value.isEmpty())
            colors.append(name + QLatin1Char('=') + value);
    }
    return colors;
}

void SaveSymbolSettings(bool UseRegistry, const settings::SymbolSettings &symbol)
{
    SettingsGroup group(UseRegistry, QStringLiteral("Symbol"));
    group.writeString(QStringLiteral("FontName"), symbol.FontName);
    // Only one of the two charset values stays stored: the name if there is one, else the index.
    // Deleting the other keeps a stale value from an earlier save out of the next load.
    if (symbol.CharsetName.isEmpty()) {
        group.deleteValue(QStringLiteral("CharsetName"));
        group.writeInteger(QStringLiteral("CharsetIndex"), symbol.CharsetIndex);
    } else {
        group.writeString(QStringLiteral("CharsetName"), symbol.CharsetName);
        group.deleteValue(QStringLiteral("CharsetIndex"));
    }
    group.writeInteger(QStringLiteral("BlockIndex"), symbol.BlockIndex);
    group.writeInteger(QStringLiteral("Symbol_C"), symbol.Symbol_C);
    group.writeInteger(QStringLiteral("Symbol_R"), symbol.Symbol_R);
}

settings::SymbolSettings LoadSymbolSettings(bool UseRegistry)
{
    const SettingsGroup group(UseRegistry, QStringLiteral("Symbol"));
    settings::SymbolSettings symbol;
    symbol.FontName = group.readString(QStringLiteral("FontName"));
    symbol.CharsetName = group.readString(QStringLiteral("CharsetName"));
    // -1 stands for "not stored", which is also what the index reads as after a save that had a
    // charset name.
    symbol.CharsetIndex = group.readInteger(QStringLiteral("CharsetIndex"), -1);
    symbol.BlockIndex = group.readInteger(QStringLiteral("BlockIndex"), -1);
    symbol.Symbol_C = group.readInteger(QStringLiteral("Symbol_C"), -1);
    symbol.Symbol_R = group.readInteger(QStringLiteral("Symbol_R"), -1);
    return symbol;
}

void SaveDefaultTableType(bool UseRegistry, int DefaultTableType)
{
    SettingsGroup(UseRegistry, QStringLiteral("Options"))
        .writeInteger(QStringLiteral("DefaultTableType"), DefaultTableType);
}

int LoadDefaultTableType(bool UseRegistry)
{
    return SettingsGroup(UseRegistry, QStringLiteral("Options")).readInteger(QStringLiteral("DefaultTableType"), 0);
}

void SetVideoCodecDefaults()
{
    // Goes to the registry whatever storage the other settings use, and each call overwrites these
    // four values.
    reg::Registry registry;
    registry.openKey(QString::fromLatin1(VideoCodecKey), true);
    registry.writeInteger(QStringLiteral("desired_quant"), 600);
    registry.writeInteger(QStringLiteral("display_status"), 0);
    registry.writeString(QStringLiteral("profile"), QStringLiteral("Xvid Home"));
    registry.writeInteger(QStringLiteral("use_bvop"), 0);
}

// Strips the modifier prefixes, then lets Qt parse what is left as a single plain key. Text that
// doesn't come down to exactly one key gives an empty sequence.
QKeySequence TextToShortcut(const QString &text)
{
    QString rest = text;
    Qt::KeyboardModifiers modifiers;
    const std::pair<const char *, Qt::KeyboardModifier> prefixes[]
        = {{"Shift+", Qt::ShiftModifier}, {"Ctrl+", Qt::ControlModifier}, {"Alt+", Qt::AltModifier}};
    // One pass in fixed order: "Shift+Ctrl+A" leaves "A", but "Ctrl+Shift+A" leaves "Shift+A",
    // which the modifier check below rejects.
    for (const auto &[prefix, modifier] : prefixes) {
        const QLatin1String p(prefix);
        // The key itself may be "+": a modifier prefix needs a key after it.
        if (rest.startsWith(p, Qt::CaseInsensitive) && rest.size() > p.size()) {
            modifiers |= modifier;
            rest = rest.mid(p.size());
        }
    }
    if (rest.isEmpty())
        return {};
    const QKeySequence key = QKeySequence::fromString(rest, QKeySequence::PortableText);
    if (key.count() != 1 || key[0].keyboardModifiers() != Qt::NoModifier || key[0].key() == Qt::Key_unknown)
        return {};
    // "Enter" names both the main Return key and the keypad's Enter key.
    const Qt::Key code = key[0].key() == Qt::Key_Enter ? Qt::Key_Return : key[0].key();
    return QKeySequence(QKeyCombination(modifiers, code));
}

// Qt treats Return and the keypad's Enter as different keys, so "Ctrl+Enter" yields two sequences,
// Ctrl+Return and Ctrl+Enter. Empty or unreadable text yields an empty list.
QList<QKeySequence> TextToShortcuts(const QString &text)
{
    const QKeySequence shortcut = TextToShortcut(text);
    if (shortcut.isEmpty())
        return {};
    const QKeyCombination combination = shortcut[0];
    if (combination.key() != Qt::Key_Return)
        return {shortcut};
    return {shortcut, QKeySequence(QKeyCombination(combination.keyboardModifiers(), Qt::Key_Enter))};
}

QString ShortcutToText(const QKeySequence &shortcut)
{
    if (shortcut.isEmpty())
        return {};
    // Only the first key combination is written. Return and keypad Enter both become "Enter", so
    // the pair made by TextToShortcuts is covered by the text of either one.
    const QKeyCombination combination = shortcut[0];
    return modifierText(combination.keyboardModifiers()) + keyText(combination.key());
}

// No value means nothing was ever stored, and ApplySavedShortcuts then changes nothing; an empty
// list still lets it resolve duplicate keys.
std::optional<StoredShortcutTexts> ReadStoredShortcuts(bool UseRegistry)
{
    StoredShortcutTexts texts;
    if (UseRegistry) {
        reg::Registry registry;
        if (!registry.openKey(QString::fromLatin1(settings::RegistryRoot) + QLatin1Char('\\') + Shortcuts, false))
            return std::nullopt;
        const QStringList names = registry.getValueNames();
        // A value that isn't a string keeps its name with an empty text, so its command counts as
        // listed without a key.
        for (const QString &name : names)
            texts.append(
                {name, registry.valueKind(name) == reg::ValueKind::String ? registry.readString(name) : QString()});
        return texts;
    }
    const vcl::IniFile ini(vcl::ProgramPath(QString::fromLatin1(settings::MainIniFile)), vcl::IniFile::Mode::ReadOnly);
    if (!ini.sectionExists(Shortcuts))
        return std::nullopt;
    return ini.readSectionValues(Shortcuts);
}

// Nothing is cleared first, so names missing from texts keep their stored shortcut.
void WriteShortcutTexts(bool UseRegistry, const StoredShortcutTexts &texts)
{
    SettingsGroup group(UseRegistry, Shortcuts);
    for (const auto &[name, text] : texts)
        group.writeString(name, text);
}

namespace {

// The buttons of one command in a bar manager: the small button and its
// large twins.
struct BarCommand
{
    QString name;
    // Position in Commands(), or a number past its end for a command the table doesn't have.
    int order = 0;
    QList<QAction *> items;
    // Null when the window has only large twins; callers then use the first of items, which is
    // never empty.
    QAction *small = nullptr;
    // Set when the stored shortcuts name the command, even with an empty text.
    bool listed = false;
    // Set when a command earlier in the order already holds one of its keys.
    bool lostKey = false;
    QList<QKeySequence> shortcuts;
};

QList<BarCommand> barCommands(QObject *barManager)
{
    QList<BarCommand> commands;
    // Maps lower-case names to positions in commands. Positions survive the list growing, but not
    // the final sort, so the sort has to come last.
    QHash<QString, qsizetype> byName;
    // The buttons the manager owns and the commands its window carries.
    QList<QAction *> items = barManager->findChildren<QAction *>();
    if (const auto *window = qobject_cast<const QWidget *>(barManager))
        for (QAction *action : window->actions())
            if (!items.contains(action))
                items.append(action);
    for (QAction *item : std::as_const(items)) {
        QString name = item->property("BarButtonName").toString();
        if (name.isEmpty())
            name = item->objectName();
        if (!isBarButton(item) || !name.startsWith(QLatin1String("dxBar")))
            continue;
        // Read before the name is changed: "dxBarLargeButton5" is noted as large, then filed under
        // "dxBarButton5" with its small twin.
        const bool large = name.contains(QLatin1String("LargeButton"));
        name.replace(QStringLiteral("LargeButton"), QStringLiteral("Button"));
        auto found = byName.constFind(name.toLower());
        if (found == byName.constEnd()) {
            const settings::CommandEntry *entry = settings::FindCommand(name.toLatin1().constData());
            BarCommand command;
            command.name = name;
            // The subtraction gives the table index, so FindCommand must return a pointer into
            // Commands(). Unknown commands follow in the order found: with 200 table entries and 3
            // commands collected so far, the next one gets 203.
            command.order
                = entry ? int(entry - settings::Commands().data()) : int(settings::Commands().size() + commands.size());
            found = byName.insert(name.toLower(), commands.size());
            commands.append(command);
        }
        BarCommand &command = commands[*found];
        command.items.append(item);
        if (!large && !command.small)
            command.small = item;
    }
    std::stable_sort(commands.begin(), commands.end(),
                     [](const BarCommand &a, const BarCommand &b) { return a.order < b.order; });
    return commands;
}

// An empty list removes the keys. An action linked through the ShortcutAction property gets the
// same keys as its button.
void setCommandShortcuts(const BarCommand &command)
{
    for (QAction *item : command.items) {
        item->setShortcuts(command.shortcuts);
        if (auto *action = qobject_cast<QAction *>(item->property("ShortcutAction").value<QObject *>()))
            action->setShortcuts(command.shortcuts);
    }
}

// The button that holds a command's key in a window: the small one, added
// to the window so that the key works whichever bars are shown; a large twin
// shows the key only, as two actions on one key would leave it dead.
void reachShortcut(QObject *barManager, const BarCommand &command)
{
    QAction *holder = command.small ? command.small : command.items.first();
    // A holder set to any other context keeps it, and its twins are left alone too.
    if (holder->shortcutContext() != Qt::WindowShortcut)
        return;
    for (QAction *item : command.items)
        if (item != holder && item->shortcutContext() != Qt::WidgetShortcut)
            item->setShortcutContext(Qt::WidgetShortcut);
    if (auto *window = qobject_cast<QWidget *>(barManager); window && !window->actions().contains(holder))
        window->addAction(holder);
}

} // namespace

void ApplySavedShortcuts(QObject *barManager, bool UseRegistry)
{
    if (!barManager)
        return;
    const std::optional<StoredShortcutTexts> stored = ReadStoredShortcuts(UseRegistry);
    if (!stored)
        return;
    QHash<QString, QString> storedByName;
    // Names are compared without case; if two differ only in case, the first one stored wins.
    for (const auto &[name, text] : *stored)
        if (!storedByName.contains(name.toLower()))
            storedByName.insert(name.toLower(), text);
    QList<BarCommand> commands = barCommands(barManager);
    QSet<QKeySequence> taken;
    // Keys are claimed in table order, and unlisted commands claim their current ones too. If two
    // commands have Ctrl+B, the earlier keeps it and the later loses it.
    for (BarCommand &command : commands) {
        const auto found = storedByName.constFind(command.name.toLower());
        command.listed = found != storedByName.constEnd();
        command.shortcuts = command.listed ? TextToShortcuts(*found)
                                           : (command.small ? command.small : command.items.first())->shortcuts();
        // Runs backwards so that removing an entry doesn't shift those still to be checked.
        for (qsizetype i = command.shortcuts.size() - 1; i >= 0; --i)
            if (taken.contains(command.shortcuts.at(i))) {
                command.shortcuts.removeAt(i);
                command.lostKey = true;
            }
        for (const QKeySequence &key : std::as_const(command.shortcuts))
            taken.insert(key);
    }
    for (const BarCommand &command : std::as_const(commands)) {
        // Commands that are neither listed nor robbed of a key keep their actions' shortcuts
        // untouched.
        if (command.listed || command.lostKey)
            setCommandShortcuts(command);
        if (!command.shortcuts.isEmpty() && (command.listed || command.items.size() > 1))
            reachShortcut(barManager, command);
    }
}

void ApplyDefaultShortcuts(QObject *mainWindow)
{
    if (!mainWindow)
        return;
    for (const BarCommand &command : barCommands(mainWindow)) {
        const settings::CommandEntry *entry = settings::FindCommand(command.name.toLatin1().constData());
        // The window set must be exactly the main window: InMain | InReport is 3, not 1, so such a
        // command is skipped. An empty default leaves the existing keys in place.
        if (!entry || entry->windows != settings::InMain || !*entry->defaultShortcut)
            continue;
        const QList<QKeySequence> shortcuts = TextToShortcuts(QLatin1String(entry->defaultShortcut));
        for (QAction *item : command.items)
            item->setShortcuts(shortcuts);
    }
}
