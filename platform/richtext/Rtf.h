#pragma once

#include "platform/richtext/RichDocument.h"

#include <QByteArray>

#include <functional>

namespace richtext {

struct RtfReadOptions
{
    // Turns the target of a hyperlink field into the item's tag; by default
    // the target with its line breaks removed.
    std::function<QString(const QString &target)> hyperlinkTag;
    // The picture of an INCLUDEPICTURE field; without it, or when it gives
    // none, the field's result is read as it stands.
    PictureImport importPicture;
    // Told about every ProgressStep bytes read, with the bytes read and their
    // total; an exception thrown there ends the reading.
    std::function<void(qsizetype done, qsizetype total)> progress;
    static constexpr qsizetype ProgressStep = 256 * 1024;
};

struct RtfWriteOptions
{
    // The target written for a hyperlink item; by default its tag.
    std::function<QString(const Item &item)> hyperlinkTarget;
};

// Our own RTF reader and writer. The writer uses the ANSI code page 1252 and
// writes every other character as \uN with a fallback; links are HYPERLINK
// fields, pictures PNG or JPEG blips, check boxes FORMCHECKBOX fields. What
// RTF has no word for (tags of plain text, horizontal lines, picture
// alignment, the document's padding) travels in destinations of ours that
// other readers skip.
class Rtf
{
public:
    [[nodiscard]] static bool looksLikeRtf(const QByteArray &bytes);
    // Throws FormatError for input that is not RTF or is broken off.
    [[nodiscard]] static RichDocument read(const QByteArray &bytes, const RtfReadOptions &options = {});
    [[nodiscard]] static QByteArray write(const RichDocument &document, const RtfWriteOptions &options = {});
};

} // namespace richtext
