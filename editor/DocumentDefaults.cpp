/*
 * Tells whether a document holds content, turns its pictures into JPEG, and gives an editor its
 * starting font, margins and background. ApplyEditorDefaults draws on the program options and gets
 * its page picture from LoadBackgroundBitmap, which reads and decodes the file and has
 * BackgroundBitmap turn it into a bitmap. The options are read only while settings::OptionsHeld()
 * is true; otherwise the editor gets just the fixed margins.
 */
#include "editor/DocumentDefaults.h"

#include "editor/RichTextActions.h"

#include "platform/richtext/RichDocument.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Color.h"
#include "platform/vcl/MessageShowing.h"
#include "settings/ProgramOptions.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>

using namespace richtext;

// The scan stops at the first item that counts. Empty text and tabs let it go on, so a document of
// one empty text and two tabs gives false, as does one without items.
bool DocumentHasContent(const RichDocument &document)
{
    for (const Item &item : document.items()) {
        switch (item.kind) {
        case ItemKind::Text:
            if (!item.text.isEmpty())
                return true;
            break;
        case ItemKind::Tab:
            break;
        default:
            return true;
        }
    }
    return false;
}

bool DocumentHasContent(const DocumentView &view)
{
    return DocumentHasContent(view.richDocument());
}

void ConvertPictureToJpeg(Item &item)
{
    if (!item.isPicture() || item.picture.isNull())
        return;
    const QByteArray format = item.picture.format();
    if (format == "jpeg" || format == "gif" || format == "png")
        return;
    const QImage source = item.picture.image();
    // A picture that cannot be drawn (a metafile without a bitmap of its own)
    // is kept as it is rather than replaced by an empty frame.
    if (source.isNull() || source.size().isEmpty())
        return;
    // Drawn onto a white bitmap: JPEG has no transparency.
    QImage bitmap(source.size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the fill must come before the drawing or transparent
    // parts of the source would show garbage.
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, source);
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // The item is assigned only after a successful write, so a failed encoding leaves the old
    // picture in place.
    if (!writer.write(bitmap))
        return;
    item.picture = Picture(jpeg, "jpeg");
}

bool ConvertPicturesToJpeg(RichDocument &document)
{
    bool changed = false;
    document.forEachItem([&changed](Item &item) {
        if (!item.isPicture())
            return;
        // A replacement is recognised by its format name, which has to be read before the call
        // overwrites the picture. A bmp that becomes jpeg counts; a png, or a picture that could
        // not be drawn or encoded, keeps its format and does not.
        const QByteArray before = item.picture.format();
        ConvertPictureToJpeg(item);
        changed = changed || item.picture.format() != before;
    });
    return changed;
}

Picture BackgroundBitmap(const Picture &picture)
{
    if (picture.isNull())
        return {};
    const QImage image = picture.image();
    const QSize size = picture.size();
    // The pixels are taken directly only when they match the picture's own size. If the size is
    // 400 x 300 and the image 200 x 150, the image is stretched over a white 400 x 300 bitmap
    // below.
    if (!image.isNull() && image.size() == size)
        return Picture::fromImage(image, "bmp");
    if (size.isEmpty())
        return {};
    QImage bitmap(size, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    if (!image.isNull()) {
        QPainter painter(&bitmap);
        painter.drawImage(QRect(QPoint(0, 0), size), image);
    }
    return Picture::fromImage(bitmap, "bmp");
}

Picture LoadBackgroundBitmap(const QString &file)
{
    QFile input(file);
    // A file that cannot be opened and an empty file both end as no bytes; the message then
    // carries no reason.
    const QByteArray bytes = input.open(QIODevice::ReadOnly) ? input.readAll() : QByteArray();
    const Picture picture = bytes.isEmpty() ? Picture() : Picture::fromData(bytes);
    // A picture that does not decode would become a blank page: it is
    // refused with its reason.
    const QString reason = bytes.isEmpty() ? QString() : picture.problem();
    const Picture bitmap = reason.isEmpty() ? BackgroundBitmap(picture) : Picture();
    if (bitmap.isNull()) {
        QString text = QStringLiteral("Cannot load the background picture \"%1\".").arg(QDir::toNativeSeparators(file));
        if (!reason.isEmpty())
            text += QLatin1Char(' ') + reason;
        const vcl::GuardedMessageShowing showing;
        if (auto *app = vcl::Application())
            app->showException(text);
    }
    return bitmap;
}

void ApplyEditorDefaults(RichEditor &editor, bool neutral)
{
    // This is a copy: changes to it reach the editor only through setDocumentLayout, which both
    // exits call.
    DocumentLayout layout = editor.documentLayout();
    if (settings::OptionsHeld()) {
        QTextCharFormat typing = editor.currentCharFormat();
        typing.setFont(settings::Options().textEditorFont.toQFont());
        editor.setCurrentCharFormat(typing);
        // The bound editor's own conversion makes that font a style of the
        // document.
        editor.applyStyleConversion(TRichTextActionsDM::ConvertEditorDefaults);
    }
    // The font step above has already run, so a neutral editor still types in the options' font
    // but takes neither their margins nor their background.
    if (neutral || !settings::OptionsHeld()) {
        layout.leftMargin = layout.topMargin = layout.rightMargin = layout.bottomMargin = 5;
        editor.setDocumentLayout(layout);
        editor.setModified(false);
        return;
    }
    const settings::ProgramOptions &options = settings::Options();
    layout.topMargin = options.paddingTop;
    layout.bottomMargin = options.paddingBottom;
    layout.leftMargin = options.paddingLeft;
    layout.rightMargin = options.paddingRight;
    if (options.addBackground) {
        if (options.addBackgroundColor)
            layout.color = vcl::ToQColor(options.backgroundColor);
        const QString pictureFile = options.backgroundPicture;
        // A configured picture that no longer exists is passed over silently; only a file that is
        // there but cannot be used brings up the message of LoadBackgroundBitmap.
        if (options.addBackgroundPicture && !pictureFile.isEmpty() && QFile::exists(pictureFile)) {
            if (const Picture bitmap = LoadBackgroundBitmap(pictureFile); !bitmap.isNull())
                layout.backgroundPicture = bitmap;
        }
        if (!layout.backgroundPicture.isNull()) {
            static const BackgroundStyle styles[] = {BackgroundStyle::Tiled,      BackgroundStyle::Stretched,
                                                     BackgroundStyle::Centered,   BackgroundStyle::TiledAndScrolled,
                                                     BackgroundStyle::TopLeft,    BackgroundStyle::TopRight,
                                                     BackgroundStyle::BottomLeft, BackgroundStyle::BottomRight};
            // The stored number is an index into the table, so the order of its rows must not
            // change: 0 is tiled, 2 centred, 7 bottom right. With -1 or 8 the layout keeps the
            // style it had.
            const int position = options.picturePosition;
            if (position >= 0 && position < int(std::size(styles)))
                layout.backgroundStyle = styles[position];
        }
    }
    editor.setDocumentLayout(layout);
    // This comes last so that the defaults set above do not count as changes to the document.
    editor.setModified(false);
}
