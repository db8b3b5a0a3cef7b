#pragma once

class QString;

namespace richtext {
class DocumentView;
class Picture;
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

// A picture as the bitmap a page background holds: its own pixels, or, for a
// picture that gives none of its own size (a metafile), a white bitmap of its
// size with what it carries drawn onto it. Null when it has no size.
[[nodiscard]] richtext::Picture BackgroundBitmap(const richtext::Picture &picture);
// A picture file as such a bitmap. When the file cannot be read as a
// picture, the application's exception display says so and the result is
// null.
[[nodiscard]] richtext::Picture LoadBackgroundBitmap(const QString &file);

// Prepares an empty editor: the default font for typing, the page padding
// (5 pixels when neutral, else the options'), and for a diary entry the
// options' background colour and picture. The document ends unmodified.
void ApplyEditorDefaults(richtext::RichEditor &editor, bool neutral);
