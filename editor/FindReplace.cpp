#include "editor/FindReplace.h"

#include "editor/FindForm.h"
#include "editor/RichTextActions.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/Color.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "shell/Localization_functions.h"

#include <QAction>
#include <QTextCursor>
#include <QTextDocument>

using richtext::DocumentView;
using richtext::RichEditor;

namespace {

const char *const TagProperty = "Tag";
const char *const WatcherName = "SearchMarksWatcher";

int editorTag(const QObject *editor)
{
    return editor->property(TagProperty).toInt();
}

// The first change of the document after a search removes its marks.
void watchChanges(DocumentView *view)
{
    if (view->findChild<QObject *>(QLatin1String(WatcherName), Qt::FindDirectChildrenOnly))
        return;
    auto *watcher = new QObject(view);
    watcher->setObjectName(QLatin1String(WatcherName));
    QObject::connect(view->textDocument(), &QTextDocument::contentsChanged, watcher, [view] {
        if (editorTag(view) == SearchMarksTag)
            ClearRectMarks(view);
    });
}

QTextDocument::FindFlags findFlags(const richtext::SearchOptions &options)
{
    QTextDocument::FindFlags flags;
    if (options.matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (options.wholeWord)
        flags |= QTextDocument::FindWholeWords;
    if (!options.down)
        flags |= QTextDocument::FindBackward;
    return flags;
}

} // namespace

richtext::SearchOptions ModuleSearchOptions()
{
    richtext::SearchOptions options;
    if (RichTextActionsDM) {
        options.matchCase = RichTextActionsDM->CaseSensitive;
        options.wholeWord = RichTextActionsDM->WholeWords;
    }
    return options;
}

void ClearRectMarks(DocumentView *view)
{
    if (!view)
        return;
    view->clearSearchMarks();
    if (editorTag(view) == SearchMarksTag)
        view->setProperty(TagProperty, 0);
}

bool FindNextInEditor(DocumentView *editor, const QString &text, bool showNotFound)
{
    if (!editor)
        return false;
    const richtext::SearchOptions options = ModuleSearchOptions();
    if (editorTag(editor) == SearchMarksTag)
        ClearRectMarks(editor);
    const bool found = editor->searchText(text, options);
    if (!found && showNotFound) {
        const vcl::GuardedMessageShowing showing;
        vcl::MessageBox::show(
            GetMessageString(QStringLiteral("Application message3"), QStringLiteral("The search text was not found.")),
            vcl::MsgIcon::Information);
    }
    editor->markSubstring(text, vcl::ToQColor(vcl::clHighlight), options.matchCase, options.wholeWord);
    editor->setProperty(TagProperty, SearchMarksTag);
    watchChanges(editor);
    return found;
}

int ReplaceAllInEditor(RichEditor *editor, const QString &text, const QString &replacement,
                       const richtext::SearchOptions &options)
{
    if (!editor || text.isEmpty() || editor->isReadOnly())
        return 0;
    QTextDocument *document = editor->document();
    const QTextDocument::FindFlags flags = findFlags({options.matchCase, options.wholeWord, true});
    editor->moveCursor(QTextCursor::Start);
    QTextCursor at(document);
    int count = 0;
    for (;;) {
        QTextCursor found = document->find(text, at, flags);
        if (found.isNull())
            break;
        found.beginEditBlock();
        found.insertText(replacement);
        found.endEditBlock();
        // The caret stands after the inserted text: the next search starts there.
        at = found;
        ++count;
    }
    editor->setTextCursor(at);
    return count;
}

void InstallFindCommands(TRichTextActionsDM &module)
{
    auto open = [&module](int page) {
        return [&module, page](RichEditor *target, QAction *action) {
            ShowFindDialog(module, target, module.GetActionForm(action), page);
        };
    };
    module.SetDialogOpener(QStringLiteral("rvActionFind1"), open(TRVFindFrm::FindPage));
    module.SetDialogOpener(QStringLiteral("rvActionReplace1"), open(TRVFindFrm::ReplacePage));
    module.SetDialogOpener(QStringLiteral("rvActionFindNext1"), [&module](RichEditor *target, QAction *action) {
        if (module.FindText.isEmpty())
            ShowFindDialog(module, target, module.GetActionForm(action), TRVFindFrm::FindPage);
        else
            FindNextInEditor(target, module.FindText, true);
    });
}
