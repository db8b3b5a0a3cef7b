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

// The helper process "DiaryHelper" beside the running executable (the real
// one, not a folder set for tests), else in $QUILLORA_BIN_DIR, where the
// tests' programs find it; empty when there is none.
[[nodiscard]] QString HelperProgramPath();

// Makes the folder with mode 0700 whatever the umask (missing parents as
// usual), and tightens an existing folder of this user to 0700. False when
// the path is not a folder of this user afterwards.
[[nodiscard]] bool MakePrivateFolder(const QString &path);
// "TmpFiles" beside the executable, where the program's working files go,
// made private as MakePrivateFolder() makes a folder.
[[nodiscard]] QString TmpFilesFolder();

// Tests point the program folder at a folder of their own; an empty text
// returns to the real one.
void SetProgramDirForTesting(const QString &dir);

} // namespace vcl
