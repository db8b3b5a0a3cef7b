#pragma once

#include <QDate>
#include <QString>

class TDiaryTreeNode;

// The focused folder, or the folder of the focused entry; null when nothing is focused.
[[nodiscard]] TDiaryTreeNode *GetCurrentFolderNode();
// Whether the calendar holds an entry of the current folder on the selected day.
[[nodiscard]] bool DayHasEntries();
// The first entry of the current folder on that day (a time of day on the
// entry's date does not matter).
[[nodiscard]] TDiaryTreeNode *FindEntryNodeByDate(const QDate &date);

enum class NavigateTo { First, Previous, Next, Last };
void NavigateEntries(NavigateTo where);
// The record buttons' handler by the button's name ("cxButtonFirst", ...).
void NavigateEntries(const QString &senderName);

// Enabled and pressed state of the record commands for the focused node.
void UpdateNavigationButtons();
// The access kind of a row's list, -1 when the row does not exist.
[[nodiscard]] int GetRecordUsersForButtons(const QString &recordId);
