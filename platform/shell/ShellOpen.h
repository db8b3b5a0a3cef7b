#pragma once

#include <QString>

namespace shell {

// Opens a file, folder or address with the desktop's default application.
// With parameters, `file` is a program started with those arguments (split
// as a command line, never passed through a shell). False when nothing
// could be started.
bool ShellOpen(const QString &file, const QString &parameters = {});

// A compiled help viewer on PATH, empty when none is installed.
[[nodiscard]] QString FindHelpViewer();
// Opens the help file in the help viewer; false when the file or a viewer is
// missing or the viewer cannot start.
bool OpenHelpFile(const QString &file, int topic);
// Tests name the viewer program to use; an empty text returns to the search.
void SetHelpViewerForTesting(const QString &program);

} // namespace shell
