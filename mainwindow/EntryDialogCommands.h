#pragma once

// Handlers of the main window that open the entry dialogs, working on the
// diary view.

// The Users button of the open entry: chooses its access list; after OK the
// access box shows the list's kind and the entry counts as changed.
void EntryUsersButtonClick();
// The Entry Info button: the open entry's information.
void EntryInfoButtonClick();
// "Information...": the focused entry, or the focused folder other than the
// root and "Deleted Items".
void InformationCommandClick();
