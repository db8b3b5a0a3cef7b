/*
 * Runs the editing module's word handling around keys typed in an editor. Other keys are handled
 * before the editor receives them, Enter only after it has been typed.
 */
#include "editor/EditorKeys.h"

#include "editor/RichTextActions.h"
#include "platform/richtext/RichEditor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>

bool RouteEditorKey(richtext::RichEditor *editor, QKeyEvent *event, bool &inEnter)
{
    if (inEnter || !editor || !RichTextActionsDM)
        return false;
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        RichTextActionsDM->HandleEditorKey(editor, event->key());
        return false;
    }
    if ((event->modifiers() & Qt::ControlModifier) || editor->isReadOnly())
        return false;
    inEnter = true;
    // sendEvent returns once the editor has processed the key, so the new paragraph exists for the
    // next step. A filter re-entered meanwhile sees inEnter and lets the key through.
    QCoreApplication::sendEvent(editor, event);
    inEnter = false;
    HandleParagraphEnd(editor);
    return true;
}

void HandleParagraphEnd(richtext::RichEditor *editor)
{
    if (!editor || !RichTextActionsDM)
        return;
    QTextCursor cursor = editor->textCursor();
    if (!cursor.atBlockStart() || !cursor.block().previous().isValid())
        return;
    // One character back from the new paragraph's start is the end of the previous one, right
    // behind its last word.
    cursor.movePosition(QTextCursor::PreviousCharacter);
    editor->setTextCursor(cursor);
    RichTextActionsDM->HandleEditorKey(editor, Qt::Key_Return);
    cursor = editor->textCursor();
    cursor.movePosition(QTextCursor::NextBlock);
    editor->setTextCursor(cursor);
}
