#pragma once

#include <QString>

namespace vcl {

// The folder of the running executable, without a trailing separator. Works
// before the application object exists.
[[nodiscard]] QString ProgramDir();
// ProgramDir() + "/" + name
[[nodiscard]] QString ProgramPath(const QString &name);
// The full path of the running executable.
[[nodiscard]] QString ProgramFile();

// Tests point the program folder at a folder of their own; an empty text
// returns to the real one.
void SetProgramDirForTesting(const QString &dir);

} // namespace vcl
