#pragma once

#include "platform/vcl/Color.h"

#include <QString>

class TRichTextActionsDM;

namespace richtext {
class DocumentView;
class RichEditor;
struct Item;
struct ItemPosition;
} // namespace richtext
namespace spell {
class SpellChecker;
}

// Typing, following and storing links, and the autocorrection of the word
// that a key ends.

// The key code a Qt key has on the keyboard the word-end rule was made for
// (Down 0x28, Delete 0x2E, the full stop key 0xBE, letters their capital);
// 0 for a key without one.
[[nodiscard]] int EditorKeyCode(int qtKey);
// One of the editor's word delimiters: blanks, punctuation, brackets,
// typographic quotes and dashes.
[[nodiscard]] bool IsWordDelimiter(QChar c);
// A key ends a word when it is Enter or Tab, or when its key code read as a
// character is a word delimiter: Space, Down, Delete, Insert, Page Up and
// Down and F12 do, the full stop and comma keys do not.
[[nodiscard]] bool IsWordEndKey(int keyCode);

// The replacement list's entry for the word, when replacing as one types is on.
bool FindAutoCorrectReplacement(const spell::SpellChecker *checker, const QString &word, QString &replacement);
// Replaces the word that ends at the caret (inside the one text item there)
// by its entry of the replacement list, as one undo step; never in a symbol
// font. True when it replaced.
bool AutoCorrectLastWord(richtext::RichEditor *editor, const spell::SpellChecker *checker);

// Where a link target being read comes from.
enum THyperlinkLoadFormat { rvlfRTF, rvlfHTML, rvlfText, rvlfURL };

// The hyperlink engine of the editing actions: its colours, its link style,
// typed addresses becoming links, and typing after a link leaving it.
struct THyperlinkAction
{
    vcl::TColor Color = 0xFF0000;
    vcl::TColor HoverColor = 0x0000FF;

    // The link style for text of the base style: found in the editor's style
    // sheet, or added to it.
    int GetHyperlinkStyleNo(richtext::DocumentView *editor, int baseStyle) const;
    // What a link keeps of a target: every carriage return and line feed removed.
    [[nodiscard]] static QString EncodeTarget(const QString &target);
    // Turns the web or e-mail address before the caret into a link; true when
    // it did.
    bool DetectURL(richtext::RichEditor *editor) const;
    // At the end of a link, what is typed next is no part of it.
    void TerminateHyperlink(richtext::RichEditor *editor) const;
};
THyperlinkAction &HyperlinkAction();

// Normal 0xC45E2B, hover 0x4B6FFF.
void SetHyperlinkColors();
// Over a link the hint is LinkHintText; otherwise the editor's own.
[[nodiscard]] QString GetHyperlinkHint(const TRichTextActionsDM &module, richtext::DocumentView *editor,
                                       const richtext::ItemPosition &item, const QString &hint);
// A followed link or hot picture: its tag goes to OpenLinkTarget.
void HandleEditorJump(richtext::DocumentView *editor, const QString &target, const richtext::ItemPosition &item);
// An entry link ("ZedovAR-" and a record ID, letter case included) selects
// that record; any other target goes to the desktop through the safe opener,
// which opens web and mail addresses at once and asks before anything else.
void OpenLinkTarget(const QString &target);
// A link read from RTF, HTML or text, or made by address detection: a
// detected one takes the link style; the tag is the encoded target.
void ReadHyperlinkTarget(richtext::DocumentView *editor, const QString &target, const QString &extras,
                         THyperlinkLoadFormat format, int &styleNo, QString &itemTag, QString &itemName);
// The target written for a link is its tag exactly as stored.
void WriteHyperlinkTarget(richtext::DocumentView *editor, const richtext::Item &item, QString &target, QString &extras);
// The link colours of an editor or a viewer, and the link targets it reads
// and writes.
void BindHyperlinks(richtext::DocumentView *view);
