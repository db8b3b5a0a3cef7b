#pragma once

#include <QList>
#include <QString>

class TMainFrm;

// What a database, transfer or tool command of the main window makes sure of
// before it opens its window. Each refusing check shows its own message
// (where it has one) and the command then does nothing more.
enum class CommandCheck {
    // A node of the diary tree is focused.
    FocusedNode,
    // A stored entry is open.
    OpenEntry,
    // Playback and recording stop, and a changed entry is saved (asking
    // first when the options say so); Cancel or a failed save stops.
    SavePrompt,
    // Neither the Find window nor the Attachments Manager is open; those that
    // are come to the front.
    OtherWindowsClosed,
    // On a server diary the user confirms that nobody else is connected.
    ServerWarning,
    // The same, with the warning that the program should run beside the server.
    ServerWarningWithDamageNote,
    // No other attachment uses the diary and no encryption is running.
    ExclusiveAccess,
};

// The names the table knows the commands by: the button's name, as
// "dxBarButtonBackup"; the three cloud services share the Dropbox rows.
inline constexpr char DatabaseItemCommand[] = "DatabaseItem";

// The checks of a command in the order they run; none for an unknown name.
[[nodiscard]] QList<CommandCheck> CommandChecks(const QString &command);
// Runs the command's checks in order on the main window; false at the first
// that refuses.
[[nodiscard]] bool RunCommandChecks(TMainFrm &window, const QString &command);
