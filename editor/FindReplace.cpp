#include "editor/FindReplace.h"

#include "editor/FindForm.h"
#include "editor/RichTextActions.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/Color.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "shell/Localization_functions.h"

#include <QAction>
#include <QScopeGuard>
#include <QStringMatcher>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using richtext::DocumentView;
using richtext::RichEditor;

namespace {

const char *const WatcherName = "SearchMarksWatcher";

// The first change of the document after a search removes its marks.
void watchChanges(DocumentView *view)
{
    if (view->findChild<QObject *>(QLatin1String(WatcherName), Qt::FindDirectChildrenOnly))
        return;
    auto *watcher = new QObject(view);
    watcher->setObjectName(QLatin1String(WatcherName));
    QObject::connect(view->textDocument(), &QTextDocument::contentsChanged, watcher, [view] {
        if (view->tag() == SearchMarksTag)
            ClearRectMarks(view);
    });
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
    if (view->tag() == SearchMarksTag)
        view->setTag(0);
}

bool FindNextInEditor(DocumentView *editor, const QString &text, bool showNotFound)
{
    if (!editor)
        return false;
    const richtext::SearchOptions options = ModuleSearchOptions();
    if (editor->tag() == SearchMarksTag)
        ClearRectMarks(editor);
    const bool found = editor->searchText(text, options);
    if (!found && showNotFound) {
        const vcl::GuardedMessageShowing showing;
        vcl::MessageBox::show(
            GetMessageString(QStringLiteral("Application message3"), QStringLiteral("The search text was not found.")),
            vcl::MsgIcon::Information);
    }
    editor->markSubstring(text, vcl::ToQColor(vcl::clHighlight), options.matchCase, options.wholeWord);
    editor->setTag(SearchMarksTag);
    watchChanges(editor);
    return found;
}

namespace {

// Where the editor's downward search finds the text, one hit after another,
// each search going on after the hit before; hits never span two paragraphs.
QList<int> hitsInDocument(const QTextDocument *document, const QString &text, const richtext::SearchOptions &options)
{
    const QStringMatcher matcher(text, options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
    QList<int> hits;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QString blockText = block.text();
        blockText.replace(QChar::Nbsp, u' ');
        qsizetype from = 0;
        for (qsizetype at = matcher.indexIn(blockText, from); at >= 0; at = matcher.indexIn(blockText, from)) {
            const qsizetype end = at + text.size();
            if (options.wholeWord
                && ((at > 0 && blockText.at(at - 1).isLetterOrNumber())
                    || (end < blockText.size() && blockText.at(end).isLetterOrNumber()))) {
                from = end + 1;
                continue;
            }
            hits.append(block.position() + int(at));
            from = end;
        }
    }
    return hits;
}

} // namespace

int ReplaceAllInEditor(RichEditor *editor, const QString &text, const QString &replacement,
                       const richtext::SearchOptions &options)
{
    if (!editor || text.isEmpty() || editor->isReadOnly())
        return 0;
    QTextDocument *document = editor->document();
    editor->moveCursor(QTextCursor::Start);
    // The hits are those of the document as it is now: what a replacement
    // inserts is never searched again, even when it holds the text.
    const QList<int> hits = hitsInDocument(document, text, options);
    if (hits.isEmpty())
        return 0;
    // Each replacement is an undo step of its own, and each step's end would
    // lay the document out again. A page without size lays nothing out: the
    // document is laid out once, after the last replacement, as after loading.
    const QSizeF page = document->pageSize();
    document->setPageSize(QSizeF(0, 0));
    const auto layOutAgain = qScopeGuard([document, page] { document->setPageSize(page); });
    const int growth = int(replacement.size() - text.size());
    int moved = 0;
    QTextCursor cursor(document);
    for (const int hit : hits) {
        cursor.beginEditBlock();
        cursor.setPosition(hit + moved);
        cursor.setPosition(hit + moved + int(text.size()), QTextCursor::KeepAnchor);
        cursor.insertText(replacement);
        cursor.endEditBlock();
        moved += growth;
    }
    return int(hits.size());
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
