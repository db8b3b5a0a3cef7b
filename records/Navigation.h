#pragma once

#include <QDate>
#include <QString>

#include <functional>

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

// What going to a record needs of the main window: whether it is on screen,
// its Open command (which brings it back from the tray) and bringing it to
// the front. The main window fills it; without it nothing is shown or raised.
struct RecordWindowHooks
{
    std::function<bool()> IsShown;
    std::function<void()> Open;
    std::function<void()> BringToFront;
};
void SetRecordWindowHooks(RecordWindowHooks hooks);

// Brings the record with that ID (decimal text; "0" the root, "-1" the
// recycle bin) into view: saves a changed open entry first (Cancel stops),
// refuses a record that does not exist or that the user may not see with
// "Record not found.", shows the window from the tray, clears a category
// filter that hides the entry, selects the record's node and raises the window.
void GoToRecord(const QString &recordId);
