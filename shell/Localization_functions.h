#pragma once

#include <QString>

// The text of (section, key) in the loaded language file, or the built-in
// English default; "#n#r" in a stored value is a line break.
[[nodiscard]] QString GetLanguageString(const QString &section, const QString &key, const QString &defaultText);
// The text of a message, section "Messages".
[[nodiscard]] QString GetMessageString(const QString &key, const QString &defaultText);
