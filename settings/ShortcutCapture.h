#pragma once

#include <QString>
#include <Qt>

class QKeyEvent;

// Composing a shortcut text from a key pressed in the shortcut box. Keys are
// judged by their Windows virtual-key codes, which stay the same whatever
// keyboard layout is active: a letter typed on a Cyrillic layout counts as the
// Latin letter of its key.

namespace settings {

namespace vk {
inline constexpr int Back = 0x08;
inline constexpr int Return = 0x0D;
inline constexpr int Space = 0x20;
inline constexpr int Insert = 0x2D;
inline constexpr int Delete = 0x2E;
inline constexpr int Numpad0 = 0x60;
inline constexpr int F1 = 0x70;
inline constexpr int F12 = 0x7B;
inline constexpr int OemPlus = 187;  // the "=" key
inline constexpr int OemMinus = 189; // the "-" key
} // namespace vk

// The virtual-key code of a key event, 0 for a key without one here (the
// modifier keys alone, keys of no interest).
[[nodiscard]] int ShortcutKeyCode(const QKeyEvent &event);

// The text the shortcut box holds after a key press: boxText when the key or
// its combination is refused.
[[nodiscard]] QString CaptureShortcut(const QString &boxText, int keyCode, Qt::KeyboardModifiers modifiers);
[[nodiscard]] QString CaptureShortcut(const QString &boxText, const QKeyEvent &event);

} // namespace settings
