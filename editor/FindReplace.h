#pragma once

#include <QString>

class TRichTextActionsDM;

namespace richtext {
class DocumentView;
class RichEditor;
struct SearchOptions;
} // namespace richtext

// The editor Tag while the search marks of the last search are shown.
inline constexpr int SearchMarksTag = 2;

// The search options of the editing module's search request: downward, with
// its letter-case and whole-word choices.
[[nodiscard]] richtext::SearchOptions ModuleSearchOptions();

// Searches downward from the caret and selects what it finds; says so when
// nothing is found and showNotFound is set. Every occurrence in the document,
// table cells included, is then outlined in the highlight colour until the
// next search or the next change of the document. True when found.
bool FindNextInEditor(richtext::DocumentView *editor, const QString &text, bool showNotFound);

// Removes the search marks; the editor's Tag goes back to 0.
void ClearRectMarks(richtext::DocumentView *view);

// Replaces every occurrence from the start of the document, each replacement
// a step of its own on the undo stack. The search goes on after each inserted
// replacement, so a replacement that contains the text is never searched
// again. The caret is left at the start. Returns how many were replaced.
int ReplaceAllInEditor(richtext::RichEditor *editor, const QString &text, const QString &replacement,
                       const richtext::SearchOptions &options);

// Gives the module's Find, Replace and Find Next commands their work.
void InstallFindCommands(TRichTextActionsDM &module);
