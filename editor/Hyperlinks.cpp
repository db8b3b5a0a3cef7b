/*
 * Handles links and word replacement while text is typed, and the storing and opening of link
 * targets. The key and delimiter tables tell which keys end a word; AutoCorrectLastWord, DetectURL
 * and TerminateHyperlink then look at the text fragment before the caret and change the text or
 * the typing format there. Link styles come from the one shared THyperlinkAction, whose colours
 * SetHyperlinkColors sets, so that must run before a style or the hover colour is taken from it. A
 * target is stored as an item's tag, and a click leads through HandleEditorJump to OpenLinkTarget,
 * which chooses between the program's entry handler and the shell.
 */
#include "editor/Hyperlinks.h"

#include "editor/RichTextActions.h"
#include "platform/richtext/RichEditor.h"
#include "platform/shell/ShellOpen.h"
#include "platform/spell/SpellChecker.h"
#include "shell/Helpers.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>

using richtext::RichEditor;

namespace {

// Qt's keys and the key codes the word-end rule reads as characters. Letters
// and digits are their own codes; the keys not listed have none.
const QHash<int, int> &keyCodes()
{
    // Built once, on the first call, and only read after that.
    static const QHash<int, int> codes = [] {
        QHash<int, int> table = {
            {Qt::Key_Backspace, 0x08},
            {Qt::Key_Tab, 0x09},
            {Qt::Key_Backtab, 0x09},
            {Qt::Key_Return, 0x0D},
            {Qt::Key_Enter, 0x0D},
            {Qt::Key_Shift, 0x10},
            {Qt::Key_Control, 0x11},
            {Qt::Key_Alt, 0x12},
            {Qt::Key_Pause, 0x13},
            {Qt::Key_CapsLock, 0x14},
            {Qt::Key_Escape, 0x1B},
            {Qt::Key_Space, 0x20},
            {Qt::Key_PageUp, 0x21},
            {Qt::Key_PageDown, 0x22},
            {Qt::Key_End, 0x23},
            {Qt::Key_Home, 0x24},
            {Qt::Key_Left, 0x25},
            {Qt::Key_Up, 0x26},
            {Qt::Key_Right, 0x27},
            {Qt::Key_Down, 0x28},
            {Qt::Key_Select, 0x29},
            {Qt::Key_Printer, 0x2A},
            {Qt::Key_Execute, 0x2B},
            {Qt::Key_Print, 0x2C},
            {Qt::Key_Insert, 0x2D},
            {Qt::Key_Delete, 0x2E},
            {Qt::Key_Help, 0x2F},
            {Qt::Key_Meta, 0x5B},
            {Qt::Key_Menu, 0x5D},
            {Qt::Key_NumLock, 0x90},
            {Qt::Key_ScrollLock, 0x91},
            // The shifted digit row gives the digit's code.
            {Qt::Key_Exclam, '1'},
            {Qt::Key_At, '2'},
            {Qt::Key_NumberSign, '3'},
            {Qt::Key_Dollar, '4'},
            {Qt::Key_Percent, '5'},
            {Qt::Key_AsciiCircum, '6'},
            {Qt::Key_Ampersand, '7'},
            {Qt::Key_Asterisk, '8'},
            {Qt::Key_ParenLeft, '9'},
            {Qt::Key_ParenRight, '0'},
            // Punctuation keys have codes of their own above 0xB9.
            {Qt::Key_Semicolon, 0xBA},
            {Qt::Key_Colon, 0xBA},
            {Qt::Key_Equal, 0xBB},
            {Qt::Key_Plus, 0xBB},
            {Qt::Key_Comma, 0xBC},
            {Qt::Key_Less, 0xBC},
            {Qt::Key_Minus, 0xBD},
            {Qt::Key_Underscore, 0xBD},
            {Qt::Key_Period, 0xBE},
            {Qt::Key_Greater, 0xBE},
            {Qt::Key_Slash, 0xBF},
            {Qt::Key_Question, 0xBF},
            {Qt::Key_QuoteLeft, 0xC0},
            {Qt::Key_AsciiTilde, 0xC0},
            {Qt::Key_BracketLeft, 0xDB},
            {Qt::Key_BraceLeft, 0xDB},
            {Qt::Key_Backslash, 0xDC},
            {Qt::Key_Bar, 0xDC},
            {Qt::Key_BracketRight, 0xDD},
            {Qt::Key_BraceRight, 0xDD},
            {Qt::Key_Apostrophe, 0xDE},
            {Qt::Key_QuoteDbl, 0xDE},
        };
        // F1 to F24 are consecutive in Qt and get 0x70 to 0x87, so F3 becomes 0x72.
        for (int f = 0; f < 24; ++f)
            table.insert(Qt::Key_F1 + f, 0x70 + f);
        for (int c = '0'; c <= '9'; ++c)
            table.insert(c, c);
        for (int c = 'A'; c <= 'Z'; ++c)
            table.insert(c, c);
        return table;
    }();
    return codes;
}

// The editor's word delimiters, in the rich-text component's order.
const QString &wordDelimiters()
{
    // The straight apostrophe is not in the list, so "don't" is one word, while the curly quotes
    // do split words.
    static const QString delimiters = QStringLiteral(" .;,:(){}\"/\\<>!?[]\u2018\u2019\u201C\u201D-+*=\u00A0\u201E"
                                                     "\u00AB\u00BB\u2026\u200B\u2002\u2003\u2005");
    return delimiters;
}

// The text fragment the caret ends or stands in; invalid at a paragraph's start.
QTextFragment fragmentBefore(const QTextCursor &caret)
{
    const QTextBlock block = caret.block();
    const int position = caret.position();
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // The start is excluded and the end included, so a caret between two fragments belongs to
        // the one before it. A fragment at 10 with length 5 matches carets 11 to 15.
        if (fragment.position() < position && position <= fragment.position() + fragment.length())
            return fragment;
    }
    return {};
}

bool isTextFormat(const QTextCharFormat &format)
{
    // Pictures and other embedded objects sit in the text as a single placeholder character, which
    // must not be read as part of a word.
    return !format.isImageFormat() && format.objectType() == QTextFormat::NoObject;
}

int styleOf(RichEditor *editor, const QTextCharFormat &format)
{
    return editor->textDocument()->resolveTextStyle(format);
}

bool isLinkStyle(const richtext::TextStyles &styles, int style)
{
    return styles.isValid(style) && styles.at(style).hyperlink;
}

} // namespace

int EditorKeyCode(int qtKey)
{
    // Keys without an entry give 0, which IsWordEndKey refuses.
    return keyCodes().value(qtKey, 0);
}

bool IsWordDelimiter(QChar c)
{
    return wordDelimiters().contains(c);
}

// Enter and Tab are named here because the delimiter list lacks them. Any other code is read as
// the character of that number: 0x20 is a blank and ends a word, 0xBB from the equals key reads as
// » and does too, while 0x41, the letter A, does not.
bool IsWordEndKey(int keyCode)
{
    if (keyCode == 0x0D || keyCode == 0x09)
        return true;
    return keyCode > 0 && keyCode <= 0xFFFF && IsWordDelimiter(QChar(char16_t(keyCode)));
}

bool FindAutoCorrectReplacement(const spell::SpellChecker *checker, const QString &word, QString &replacement)
{
    if (!checker || !checker->AutoCorrect.ReplaceTextAsYouType)
        return false;
    // The first entry that matches wins, letter case included. Without a match replacement keeps
    // its old value.
    for (const auto &[typed, replaced] : checker->AutoCorrect.Replacements)
        if (typed == word) {
            replacement = replaced;
            return true;
        }
    return false;
}

// Replaces the word that ends at the caret if the checker's list has an entry for it, and returns
// whether it did. The word is sought within one fragment, that is, one run of equal formatting, so
// the replacement can take over that format unchanged.
bool AutoCorrectLastWord(RichEditor *editor, const spell::SpellChecker *checker)
{
    if (!editor || !checker)
        return false;
    const QTextCursor caret = editor->textCursor();
    const QTextFragment fragment = fragmentBefore(caret);
    if (!fragment.isValid() || !isTextFormat(fragment.charFormat()))
        return false;
    const auto &styles = editor->styles().textStyles;
    const int style = styleOf(editor, fragment.charFormat());
    // In a symbol font the characters stand for signs, not letters, so words in it mean nothing to
    // the list.
    if (styles.isValid(style) && styles.at(style).charset == richtext::SymbolCharset)
        return false;
    const QString text = fragment.text();
    // Counts within the fragment. For "say teh" at document position 100 with the caret at 107,
    // end is 7 and start goes back to 4; the word is "teh", at 104 to 107 in the document.
    const int end = caret.position() - fragment.position();
    int start = end;
    while (start >= 1 && !IsWordDelimiter(text.at(start - 1)))
        --start;
    QString replacement;
    if (!FindAutoCorrectReplacement(checker, text.mid(start, end - start), replacement))
        return false;
    QTextCursor word(editor->document());
    word.setPosition(fragment.position() + start);
    word.setPosition(caret.position(), QTextCursor::KeepAnchor);
    editor->beginUndoGroup();
    // Inserting over a selection replaces it, and leaves this cursor behind the new text, which is
    // where the caret goes next.
    word.insertText(replacement, fragment.charFormat());
    editor->setTextCursor(word);
    editor->endUndoGroup();
    return true;
}

THyperlinkAction &HyperlinkAction()
{
    // One instance for the whole program, so the dialog, URL detection and the views agree on the
    // link colours.
    static THyperlinkAction action;
    return action;
}

// Gives the link twin of a style: the same font, but underlined, in the link colour and flagged as
// a link. An equal style already in the table is reused. An invalid base falls back to style 0,
// and if the table lacks even that, 0 is returned and nothing is added. The editor must not be
// null.
int THyperlinkAction::GetHyperlinkStyleNo(richtext::DocumentView *editor, int baseStyle) const
{
    auto &styles = editor->styles().textStyles;
    if (!styles.isValid(baseStyle))
        baseStyle = 0;
    if (!styles.isValid(baseStyle))
        return baseStyle;
    richtext::TextStyle link = styles.at(baseStyle);
    link.hyperlink = true;
    link.underline = true;
    link.color = vcl::ToQColor(Color);
    return styles.findOrAppend(link, baseStyle);
}

QString THyperlinkAction::EncodeTarget(const QString &target)
{
    // A target is kept on one line: "a\r\nb" becomes "ab".
    QString encoded = target;
    encoded.remove(u'\r');
    encoded.remove(u'\n');
    return encoded;
}

// Turns the address just typed before the caret into a link and returns whether it did. Text that
// is a link already is left alone, so a second call for the same word changes nothing.
bool THyperlinkAction::DetectURL(RichEditor *editor) const
{
    QTextCursor caret = editor->textCursor();
    if (caret.hasSelection())
        return false;
    const QTextFragment fragment = fragmentBefore(caret);
    if (!fragment.isValid() || !isTextFormat(fragment.charFormat()) || fragment.charFormat().isAnchor())
        return false;
    // The text back to the previous blank, without the punctuation around it.
    const QString text = fragment.text();
    // For "go (abc)," with the caret at the end, end is 9 and start goes back to 3. Trimming then
    // moves last to 7 and start to 4, which leaves "abc". A word of punctuation alone shrinks to
    // nothing, and the empty target ends the search.
    const int end = caret.position() - fragment.position();
    int start = end;
    while (start > 0 && !text.at(start - 1).isSpace())
        --start;
    static const QString around = QStringLiteral(".,;:!?()[]{}<>\"'\u2018\u2019\u201C\u201D\u00AB\u00BB");
    int last = end;
    while (last > start && around.contains(text.at(last - 1)))
        --last;
    while (start < last && around.contains(text.at(start)))
        ++start;
    const QString word = text.mid(start, last - start);
    const QString target = word.isEmpty() ? QString() : TRichTextActionsDM::WebAddressTarget(word);
    if (target.isEmpty())
        return false;
    const int baseStyle = styleOf(editor, fragment.charFormat());
    int styleNo = baseStyle;
    QString tag;
    QString name;
    // Turns styleNo into the link twin of the surrounding style and fills tag with the target to
    // store.
    ReadHyperlinkTarget(editor, target, QString(), rvlfURL, styleNo, tag, name);
    QTextCursor range(editor->document());
    range.setPosition(fragment.position() + start);
    range.setPosition(fragment.position() + last, QTextCursor::KeepAnchor);
    editor->beginUndoGroup();
    // The same characters go in again, now with the link's format and tag; the punctuation around
    // them keeps its own.
    range.insertText(word, editor->textDocument()->charFormat(styleNo, tag));
    // The caret's cursor has moved along with the edit, so it stands where the user was typing.
    editor->setTextCursor(caret);
    editor->endUndoGroup();
    return true;
}

void THyperlinkAction::TerminateHyperlink(RichEditor *editor) const
{
    const QTextCursor caret = editor->textCursor();
    if (caret.hasSelection() || !editor->currentCharFormat().isAnchor())
        return;
    const QTextFragment fragment = fragmentBefore(caret);
    // Acts just when the caret is at the very end of a link. Inside one, typing goes on as part of
    // the link.
    if (!fragment.isValid() || !fragment.charFormat().isAnchor()
        || caret.position() != fragment.position() + fragment.length())
        return;
    auto &styles = editor->styles().textStyles;
    const int linkStyle = styleOf(editor, fragment.charFormat());
    if (!isLinkStyle(styles, linkStyle))
        return;
    richtext::TextStyle plain = styles.at(linkStyle);
    plain.hyperlink = false;
    // Only a link in the standard colour loses colour and underline. One with a colour of its own
    // keeps both, and just stops being a link.
    if (plain.color == vcl::ToQColor(Color)) {
        plain.color = QColor();
        plain.underline = false;
    }
    const int plainStyle = styles.findOrAppend(plain, 0);
    // Affects what is typed next; no text in the document changes.
    editor->setCurrentCharFormat(editor->textDocument()->charFormat(plainStyle));
}

void SetHyperlinkColors()
{
    THyperlinkAction &action = HyperlinkAction();
    if (action.Color != 0xC45E2B)
        action.Color = 0xC45E2B;
    if (action.HoverColor != 0x4B6FFF)
        action.HoverColor = 0x4B6FFF;
}

QString GetHyperlinkHint(const TRichTextActionsDM &module, richtext::DocumentView *editor,
                         const richtext::ItemPosition &item, const QString &hint)
{
    if (!editor)
        return hint;
    const richtext::Item found = editor->item(item);
    // A picture counts as a link through its tag, text through its style.
    const bool jump = (found.kind == richtext::ItemKind::HotPicture && !found.tag.isEmpty())
        || (found.isText() && isLinkStyle(editor->styles().textStyles, found.textStyle));
    return jump ? module.LinkHintText : hint;
}

void HandleEditorJump(richtext::DocumentView *editor, const QString &target, const richtext::ItemPosition &item)
{
    // The tag of the item the jump names; the signal carries the same text.
    QString tag = target;
    // Without an editor or a valid item the target from the signal is used, as it is when the
    // item's tag is empty.
    if (editor && item.isValid()) {
        const richtext::Item found = editor->item(item);
        if (!found.tag.isEmpty())
            tag = found.tag;
    }
    OpenLinkTarget(tag);
}

void OpenLinkTarget(const QString &target)
{
    const QString prefix = QLatin1String(TRichTextActionsDM::EntryLinkPrefix);
    if (target.left(int(prefix.size())) == prefix) {
        // An entry link goes to the program's handler with the prefix cut off. If no handler is
        // set, nothing happens; the return below keeps entry links from reaching the shell in
        // either case.
        if (RichTextActionsDM && RichTextActionsDM->OpenEntryLink)
            RichTextActionsDM->OpenEntryLink(target.mid(int(prefix.size())));
        return;
    }
    OpenWithShell(target.trimmed());
}

// styleNo is both input and output: for rvlfURL it goes in as the base style and comes back as the
// link style, while for other formats it stays as it was. The tag is filled for every format.
void ReadHyperlinkTarget(richtext::DocumentView *editor, const QString &target, const QString &extras,
                         THyperlinkLoadFormat format, int &styleNo, QString &itemTag, QString &itemName)
{
    Q_UNUSED(extras);
    Q_UNUSED(itemName);
    if (format == rvlfURL && editor)
        styleNo = HyperlinkAction().GetHyperlinkStyleNo(editor, styleNo);
    itemTag = THyperlinkAction::EncodeTarget(target);
}

void WriteHyperlinkTarget(richtext::DocumentView *editor, const richtext::Item &item, QString &target, QString &extras)
{
    Q_UNUSED(editor);
    Q_UNUSED(extras);
    // The tag goes out as stored, since EncodeTarget leaves nothing that would need decoding.
    target = item.tag;
}

void BindHyperlinks(richtext::DocumentView *view)
{
    // Does nothing for a null view. Otherwise the colours are set first, because the hover colour
    // is read from the action right after.
    if (!view)
        return;
    SetHyperlinkColors();
    view->setLinkHoverColor(vcl::ToQColor(HyperlinkAction().HoverColor));
    // The two handlers convert in opposite directions, target to tag and item to target. Both hold
    // the plain view pointer, so they must not be called after the view is gone.
    view->setLinkTargetHandlers(
        [view](const QString &target) {
            // Needed just to make the call: rvlfRTF leaves the style alone, and the tag is all
            // that is returned.
            int style = 0;
            QString tag;
            QString name;
            ReadHyperlinkTarget(view, target, QString(), rvlfRTF, style, tag, name);
            return tag;
        },
        [view](const richtext::Item &item) {
            QString target;
            QString extras;
            WriteHyperlinkTarget(view, item, target, extras);
            return target;
        });
}
