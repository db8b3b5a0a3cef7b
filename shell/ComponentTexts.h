#pragma once

#include <QString>

// The texts the program's components show of their own: the bars and the
// ribbon's menus, the calendar, and the spell checker's dialogs and messages.
// Each is named by its built-in English wording; the main window's
// translation replaces them, for every window that shows them, until the
// next translation. A name that no component knows gives itself.
[[nodiscard]] QString ComponentText(const QString &builtIn);

// The bar customization texts, its five messages and the ribbon's menus.
void TranslateBarTexts();
// The calendar's texts and those of the spell checker. Without a language
// file each group goes back to its built-in wording.
void TranslateCalendarTexts();
void TranslateSpellingTexts();
