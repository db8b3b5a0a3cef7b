#include "editor/DocumentDefaults.h"

#include "platform/richtext/RichDocument.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Color.h"
#include "settings/ProgramOptions.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>

using namespace richtext;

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
    QImage bitmap = item.picture.image();
    if (bitmap.isNull()) {
        // A picture that gives no bitmap of its own is drawn onto one.
        const QSize size = item.picture.size();
        if (size.isEmpty())
            return;
        bitmap = QImage(size, QImage::Format_RGB32);
        bitmap.fill(Qt::white);
        QPainter painter(&bitmap);
        painter.drawImage(0, 0, Picture::placeholder(size).image());
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    if (!writer.write(bitmap.convertToFormat(QImage::Format_RGB32)))
        return;
    item.picture = Picture(jpeg, "jpeg");
}

bool ConvertPicturesToJpeg(RichDocument &document)
{
    bool changed = false;
    document.forEachItem([&changed](Item &item) {
        if (!item.isPicture())
            return;
        const QByteArray before = item.picture.format();
        ConvertPictureToJpeg(item);
        changed = changed || item.picture.format() != before;
    });
    return changed;
}

void ApplyEditorDefaults(RichEditor &editor, bool neutral)
{
    DocumentLayout layout = editor.documentLayout();
    if (settings::OptionsHeld()) {
        QTextCharFormat typing = editor.currentCharFormat();
        typing.setFont(settings::Options().textEditorFont.toQFont());
        editor.setCurrentCharFormat(typing);
    }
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
        if (options.addBackgroundPicture && !pictureFile.isEmpty() && QFile::exists(pictureFile)) {
            QFile file(pictureFile);
            const Picture picture = file.open(QIODevice::ReadOnly) ? Picture::fromData(file.readAll()) : Picture();
            const QImage bitmap = picture.image();
            if (bitmap.isNull()) {
                if (auto *app = vcl::Application())
                    app->showException(QStringLiteral("Cannot load the background picture \"%1\".").arg(pictureFile));
            } else {
                layout.backgroundPicture = Picture::fromImage(bitmap, "bmp");
            }
        }
        if (!layout.backgroundPicture.isNull()) {
            static const BackgroundStyle styles[] = {BackgroundStyle::Tiled,      BackgroundStyle::Stretched,
                                                     BackgroundStyle::Centered,   BackgroundStyle::TiledAndScrolled,
                                                     BackgroundStyle::TopLeft,    BackgroundStyle::TopRight,
                                                     BackgroundStyle::BottomLeft, BackgroundStyle::BottomRight};
            const int position = options.picturePosition;
            if (position >= 0 && position < int(std::size(styles)))
                layout.backgroundStyle = styles[position];
        }
    }
    editor.setDocumentLayout(layout);
    editor.setModified(false);
}
