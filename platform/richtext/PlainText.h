#pragma once

#include "platform/richtext/RichDocument.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace richtext {

enum class TextEncoding { Ansi, Utf16 };

// Plain text of documents. Paragraphs, and the paragraphs of table cells (row
// by row, left to right, merged-away cells left out), each make one line; a
// list paragraph starts with its marker and a blank; a tab stays a tab; a line
// break inside a paragraph and a horizontal line make a line of their own;
// pictures and check boxes give no text. Lines end with CR LF.
class PlainText
{
public:
    // The text that the save routine stores beside the document.
    [[nodiscard]] static QString text(const RichDocument &document);
    // A text file: ANSI is code page 1252 (characters it lacks become "?"),
    // UTF-16 is little-endian with a byte-order mark. A line width above 0
    // wraps longer lines at blanks.
    [[nodiscard]] static QByteArray write(const RichDocument &document, TextEncoding encoding, int lineWidth = 0);
    // A file with a UTF-8 or UTF-16 byte-order mark is read in that encoding,
    // any other as code page 1252; every line becomes a paragraph. A long
    // text reports its progress about every ReadStep characters with the
    // characters done and their total; an exception thrown there ends the
    // reading.
    static constexpr qsizetype ReadStep = 1024 * 1024;
    using ReadProgress = std::function<void(qsizetype done, qsizetype total)>;
    [[nodiscard]] static RichDocument read(const QByteArray &bytes, const ReadProgress &progress = {});
    [[nodiscard]] static QStringList wrap(const QString &line, int width);
};

} // namespace richtext
