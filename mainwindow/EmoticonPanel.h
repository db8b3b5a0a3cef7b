#pragma once

#include <QString>
#include <QStringList>

namespace richtext {
class DocumentViewer;
class RichEditor;
} // namespace richtext

// The folder of the emoticon pictures beside the program.
[[nodiscard]] QString EmotionsFolder();
// The extensions (lower case) of the files that count as emoticons.
[[nodiscard]] const QStringList &EmoticonExtensions();

// Fills the emoticon view from the folder, one hot picture per file that
// loads, and makes it work for the editor: the picture under the mouse is
// selected, a click inserts a copy of the selected one at the editor's caret.
// Files that are no picture are skipped.
void FillEmotionsMenu(richtext::DocumentViewer *view, richtext::RichEditor *editor);
