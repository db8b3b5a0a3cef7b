/*
 * Keeps a list of search texts with the latest first and mirrors it in a combo box, which is
 * refilled only when the list changed.
 */
#include "editor/SearchHistory.h"

#include <QComboBox>

bool AddToSearchHistory(QStringList &list, const QString &text)
{
    qsizetype found = 0;
    while (found < list.size() && list.at(found).compare(text, Qt::CaseInsensitive) != 0)
        ++found;
    if (found == list.size())
        found = -1;
    if (found == 0)
        return false;
    if (found < 0) {
        list.prepend(text);
        if (list.size() > SearchHistoryLimit)
            list.resize(SearchHistoryLimit);
        return true;
    }
    // Typing c with [a, b, c] gives [c, b, a]; the length stays the same.
    list[found] = list.first();
    list.first() = text;
    return true;
}

void UpdateHistoryCombo(QStringList &list, QComboBox *combo)
{
    const QString text = combo->currentText();
    if (!AddToSearchHistory(list, text))
        return;
    // Clearing and refilling would otherwise emit change signals for passing states.
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(list);
    if (combo->currentText() != text)
        combo->setEditText(text);
}
