#pragma once

class QKeyEvent;

namespace richtext {
class RichEditor;
}

// What every rich-text window does with a key going down in one of its
// editors, before the editor takes it: the editing module's word-end
// handling (autocorrect, typed addresses becoming links). Enter is typed
// first and the word that ended the paragraph handled then, as if a blank
// had followed it. inEnter guards the window's own filter while the Enter
// is delivered. True when the key was consumed.
bool RouteEditorKey(richtext::RichEditor *editor, QKeyEvent *event, bool &inEnter);

// After an Enter was typed: the word that ended the paragraph is handled as
// if a blank had followed it (back to the end of the previous paragraph,
// then to the start of the new one). Nothing when the caret is not at the
// start of a paragraph that follows another.
void HandleParagraphEnd(richtext::RichEditor *editor);
