#include "settings/ShortcutCapture.h"

#include <QKeyEvent>

#include <array>
#include <string>

namespace settings {

namespace {

// The X11 key codes (evdev code + 8) of the letter and digit keys, by the
// Latin letter or digit printed on them; used when the layout gives no Latin
// key (Cyrillic, Greek, ...).
int latinOfScanCode(quint32 scanCode)
{
    struct Row
    {
        quint32 first;
        const char *keys;
    };
    static constexpr std::array<Row, 4> rows
        = {{{10, "1234567890"}, {24, "QWERTYUIOP"}, {38, "ASDFGHJKL"}, {52, "ZXCVBNM"}}};
    if (scanCode == 20)
        return vk::OemMinus;
    if (scanCode == 21)
        return vk::OemPlus;
    for (const Row &row : rows)
        if (scanCode >= row.first && scanCode < row.first + std::char_traits<char>::length(row.keys))
            return row.keys[scanCode - row.first];
    return 0;
}

// Latin letters, digits, "=" and "-" by character (also the shifted signs of
// a US keyboard's digit and sign keys).
int latinOfCharacter(int key)
{
    if (key >= 'a' && key <= 'z')
        return key - 'a' + 'A';
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return key;
    switch (key) {
    case '=':
    case '+':
        return vk::OemPlus;
    case '-':
    case '_':
        return vk::OemMinus;
    default:
        break;
    }
    static constexpr char shiftedDigits[] = ")!@#$%^&*(";
    for (int digit = 0; digit < 10; ++digit)
        if (key == shiftedDigits[digit])
            return '0' + digit;
    return 0;
}

QString modifierWords(bool shift, bool ctrl, bool alt)
{
    QString text;
    if (shift)
        text += QStringLiteral("Shift+");
    if (ctrl)
        text += QStringLiteral("Ctrl+");
    if (alt)
        text += QStringLiteral("Alt+");
    return text;
}

// The key name of the composing rule, empty when the key or its condition is refused.
QString keyName(int keyCode, bool ctrl, bool alt)
{
    if (keyCode >= vk::F1 && keyCode <= vk::F12)
        return QStringLiteral("F%1").arg(keyCode - vk::F1 + 1);
    if ((keyCode >= '0' && keyCode <= '9') || (keyCode >= 'A' && keyCode <= 'Z'))
        return ctrl ? QString(QChar(keyCode)) : QString();
    switch (keyCode) {
    case vk::Return:
        return QStringLiteral("Enter");
    case vk::Insert:
        return QStringLiteral("Ins");
    case vk::Delete:
        return QStringLiteral("Del");
    case vk::Space:
        return ctrl ? QStringLiteral("Space") : QString();
    case vk::OemPlus:
        return ctrl || alt ? QStringLiteral("=") : QString();
    case vk::OemMinus:
        return ctrl ? QStringLiteral("-") : QString();
    default:
        return {};
    }
}

} // namespace

int ShortcutKeyCode(const QKeyEvent &event)
{
    const int key = event.key();
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    switch (key) {
    case Qt::Key_Backspace:
        return vk::Back;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return vk::Return;
    case Qt::Key_Insert:
        return vk::Insert;
    case Qt::Key_Delete:
        return vk::Delete;
    case Qt::Key_Space:
        return vk::Space;
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return vk::F1 + (key - Qt::Key_F1);
    if (keypad) {
        // The numeric keypad has codes of its own, none of them taken.
        return key >= '0' && key <= '9' ? vk::Numpad0 + (key - '0') : 0;
    }
    if (const int latin = latinOfCharacter(key))
        return latin;
    if (const int latin = latinOfCharacter(int(event.nativeVirtualKey())))
        return latin;
    return latinOfScanCode(event.nativeScanCode());
}

QString CaptureShortcut(const QString &boxText, int keyCode, Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const bool none = !shift && !ctrl && !alt;
    if (keyCode == vk::Back || (keyCode == vk::Delete && none))
        return {};
    if (keyCode >= vk::F1 && keyCode <= vk::F12 && none)
        return QStringLiteral("F%1").arg(keyCode - vk::F1 + 1);
    if (none)
        return boxText;
    const QString name = keyName(keyCode, ctrl, alt);
    return name.isEmpty() ? boxText : modifierWords(shift, ctrl, alt) + name;
}

QString CaptureShortcut(const QString &boxText, const QKeyEvent &event)
{
    return CaptureShortcut(boxText, ShortcutKeyCode(event), event.modifiers());
}

} // namespace settings
