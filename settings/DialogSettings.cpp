#include "settings/DialogSettings.h"

#include "platform/registry/Registry.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/SettingsGroup.h"

#include <QAction>
#include <QMenu>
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
    return !action->isSeparator() && !action->menu() && !qobject_cast<const QWidgetAction *>(action)
        && !action->objectName().isEmpty();
}

} // namespace

void SaveCustomColors(bool UseRegistry, const QStringList &colors)
{
    SettingsGroup group = customColors(UseRegistry);
    group.clear();
    for (const QString &line : colors) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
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
    group.writeInteger(QStringLiteral("FontIndex"), symbol.FontIndex);
    group.writeInteger(QStringLiteral("CharsetIndex"), symbol.CharsetIndex);
    group.writeInteger(QStringLiteral("BlockIndex"), symbol.BlockIndex);
    group.writeInteger(QStringLiteral("Symbol_C"), symbol.Symbol_C);
    group.writeInteger(QStringLiteral("Symbol_R"), symbol.Symbol_R);
}

settings::SymbolSettings LoadSymbolSettings(bool UseRegistry)
{
    const SettingsGroup group(UseRegistry, QStringLiteral("Symbol"));
    settings::SymbolSettings symbol;
    symbol.FontIndex = group.readInteger(QStringLiteral("FontIndex"), -1);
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
    reg::Registry registry;
    registry.openKey(QString::fromLatin1(VideoCodecKey), true);
    registry.writeInteger(QStringLiteral("desired_quant"), 600);
    registry.writeInteger(QStringLiteral("display_status"), 0);
    registry.writeString(QStringLiteral("profile"), QStringLiteral("Xvid Home"));
    registry.writeInteger(QStringLiteral("use_bvop"), 0);
}

QKeySequence TextToShortcut(const QString &text)
{
    QString rest = text;
    Qt::KeyboardModifiers modifiers;
    const std::pair<const char *, Qt::KeyboardModifier> prefixes[]
        = {{"Shift+", Qt::ShiftModifier}, {"Ctrl+", Qt::ControlModifier}, {"Alt+", Qt::AltModifier}};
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
    const QKeyCombination combination = shortcut[0];
    return modifierText(combination.keyboardModifiers()) + keyText(combination.key());
}

void ApplySavedShortcuts(QObject *barManager, bool UseRegistry)
{
    if (!barManager)
        return;
    QStringList names;
    if (UseRegistry) {
        const reg::Registry registry;
        if (!registry.keyExists(QString::fromLatin1(settings::RegistryRoot) + QLatin1Char('\\') + Shortcuts))
            return;
    } else {
        const vcl::IniFile ini(vcl::ProgramPath(QString::fromLatin1(settings::MainIniFile)),
                               vcl::IniFile::Mode::ReadOnly);
        if (!ini.sectionExists(Shortcuts))
            return;
    }
    const SettingsGroup group(UseRegistry, Shortcuts);
    names = group.valueNames();
    const QList<QAction *> items = barManager->findChildren<QAction *>();
    for (QAction *item : items) {
        if (!isBarButton(item))
            continue;
        QString name = item->objectName();
        name.replace(QStringLiteral("LargeButton"), QStringLiteral("Button"));
        if (names.contains(name, Qt::CaseInsensitive))
            item->setShortcuts(TextToShortcuts(group.readString(name)));
    }
}
