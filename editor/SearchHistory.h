#pragma once

#include <QStringList>

class QComboBox;

// The most texts a search history keeps.
inline constexpr int SearchHistoryLimit = 10;

// Puts the text at the top of a history (most recent first, compared without
// letter case): a new text is inserted and the list cut to its limit; a text
// found lower down swaps places with the top entry and is kept as typed now;
// a text already at the top changes nothing. True when the list changed.
bool AddToSearchHistory(QStringList &list, const QString &text);

// Adds the combo's text to the history and, when that changed the list,
// refills the combo's items from it, keeping the text the user typed.
void UpdateHistoryCombo(QStringList &list, QComboBox *combo);
