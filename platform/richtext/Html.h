#pragma once

#include "platform/richtext/RichDocument.h"

#include <functional>

namespace richtext {

struct HtmlWriteOptions
{
    QString title;
    // Pictures become files named picturePrefix, a number and the extension of
    // their format (PNG for metafiles), in pictureFolder, which is made when
    // missing; names already taken are skipped. Their src is relative to
    // htmlFolder.
    QString pictureFolder;
    QString picturePrefix = QStringLiteral("img");
    QString htmlFolder;
    bool pictureSizes = true;
    // The target written for a hyperlink item; by default its tag.
    std::function<QString(const Item &item)> hyperlinkTarget;
};

class Html
{
public:
    // Throws FormatError when a picture file cannot be written.
    [[nodiscard]] static QString write(const RichDocument &document, const HtmlWriteOptions &options);
    // Writes the file (UTF-8) and its pictures; the HTML folder is the file's.
    static void save(const RichDocument &document, const QString &filePath, HtmlWriteOptions options);
    // Qt's HTML import; relative picture names are read from baseFolder and
    // kept in their own bytes. Other pictures named by location come from
    // importPicture when it is given.
    [[nodiscard]] static RichDocument read(const QString &html, const QString &baseFolder = {},
                                           const PictureImport &importPicture = {});
    [[nodiscard]] static RichDocument readFile(const QString &filePath);
};

} // namespace richtext
