#pragma once

#include "platform/richtext/Picture.h"

#include <QList>
#include <QMetaObject>
#include <QSize>

#include <optional>

namespace richtext {
class DocumentView;
class RichEditor;
struct ItemPosition;
} // namespace richtext

// The editing actions' import of the pictures that pasted RTF or HTML names
// by location: a picture file on this computer, given by its full path or a
// file address. Anything else (web addresses, relative names, files that are
// no picture or larger than a picture can sensibly be) gives none.
[[nodiscard]] richtext::Picture ImportPastedPicture(const QString &location);

// Lends an editor the picture import above while it exists; the editor's own
// import is back when it goes, however the paste in between ended.
class TLentPictureImport final
{
public:
    explicit TLentPictureImport(richtext::RichEditor &editor);
    ~TLentPictureImport();
    TLentPictureImport(const TLentPictureImport &) = delete;
    TLentPictureImport &operator=(const TLentPictureImport &) = delete;

private:
    richtext::RichEditor &m_editor;
    richtext::PictureImport m_own;
};

// The width pictures may take in an editor: its client width less twice the
// sum of its own left and right margins (not the document's page padding).
[[nodiscard]] int AvailablePictureWidth(const richtext::RichEditor &editor);

// The displayed size of a picture narrowed to the available width with its
// proportions kept; none when it fits (or nothing is available).
[[nodiscard]] std::optional<QSize> FittedPictureSize(QSize picture, int available);

// Shows every picture among the items first to last of the part that holds
// the caret no wider than the editor; the pictures themselves stay as they
// are. The caret stays at its offset, in item last.
void FitPicturesToEditorWidth(richtext::RichEditor &editor, int first, int last);

// The items a selection covers in the part that holds it: an item whose end
// the selection only starts at, or whose start it only ends at, is not
// covered. Without a selection both are the caret's item.
void GetSelectedItemRange(const richtext::DocumentView &view, int &first, int &last);
// The one item the selection covers; none when it covers several or none.
[[nodiscard]] std::optional<richtext::ItemPosition> GetSingleSelectedItem(const richtext::DocumentView &view);

// The editor's paste: pastes itself (the editor's own paste is let through
// while the editor's tag is 1) with the picture import lent, and fits the
// pasted pictures. doDefault becomes false when it pasted.
void EditorPaste(richtext::RichEditor &editor, bool &doDefault);
// Around a drop: the first item is kept in the editor's tag, and the
// pictures from there to the caret are fitted afterwards.
void EditorBeforeOleDrop(richtext::RichEditor &editor, const richtext::ItemPosition &dropPoint);
void EditorAfterOleDrop(richtext::RichEditor &editor);

// The size Insert Picture gives a picture: no wider than the editor (the
// larger side limited so that the width becomes the available width); the
// picture's own size when it fits.
[[nodiscard]] QSize InsertedPictureSize(const richtext::RichEditor &editor, QSize picture);

// Routes the editor's paste and drops through the handlers above; the drop
// connections are returned for unbinding.
QList<QMetaObject::Connection> InstallPasteAndDropHandlers(richtext::RichEditor &editor);
