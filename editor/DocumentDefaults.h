#pragma once

namespace richtext {
class DocumentView;
class RichDocument;
class RichEditor;
struct Item;
} // namespace richtext

// Whether the document's own items (not those inside table cells) hold
// anything: text that is not empty, a line, a picture, a check box, a list
// marker or a table. Tabs alone do not count.
[[nodiscard]] bool DocumentHasContent(const richtext::DocumentView &view);
[[nodiscard]] bool DocumentHasContent(const richtext::RichDocument &document);

// Replaces a picture that is not JPEG, GIF or PNG by a JPEG copy, keeping its
// name, tag, alignment and displayed size; other items are left alone.
void ConvertPictureToJpeg(richtext::Item &item);
// The same over every item of the document, those inside table cells included.
// True when a picture was replaced.
bool ConvertPicturesToJpeg(richtext::RichDocument &document);

// Prepares an empty editor: the default font for typing, the page padding
// (5 pixels when neutral, else the options'), and for a diary entry the
// options' background colour and picture. The document ends unmodified.
void ApplyEditorDefaults(richtext::RichEditor &editor, bool neutral);
