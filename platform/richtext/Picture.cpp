/*
 * Keeps a picture as its encoded bytes with a format name and works out its pixel size, decoded
 * image and content key when they are first asked for. The results stay in the shared Data, next
 * to the bytes they came from. They hold good because bytes and format are set while a picture is
 * built and not changed afterwards. Metafiles go to the functions of Metafile.h, other formats to
 * Qt's image readers once the allocation limit has been raised.
 */
#include "platform/richtext/Picture.h"

#include "platform/richtext/Metafile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

#include <mutex>
#include <optional>

namespace richtext {

// Qt keeps one allocation limit for the whole process, so it is raised a single time, and a higher
// limit set before that stays.
void AllowDocumentPictures()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (QImageReader::allocationLimit() < PictureAllocationLimitMB)
            QImageReader::setAllocationLimit(PictureAllocationLimitMB);
    });
}

struct Picture::Data
{
    QByteArray bytes;
    QByteArray format;
    // An empty optional means not decoded yet; a null QImage inside it means decoding failed, and
    // image() does not try again.
    mutable std::optional<QImage> image;
    mutable std::optional<QSize> size;
    mutable QString key;
};

Picture::Picture() = default;

Picture::Picture(QByteArray data, QByteArray format)
    : d(std::make_shared<Data>())
{
    d->bytes = std::move(data);
    d->format = std::move(format);
}

QByteArray Picture::detectFormat(const QByteArray &data)
{
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (data.startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return "gif";
    if (data.startsWith("BM"))
        return "bmp";
    // The length is given because the pattern starts with a zero byte: read as a C string it would
    // be empty, and every input starts with an empty array.
    if (data.startsWith(QByteArray("\x00\x00\x01\x00", 4)))
        return "ico";
    // The size test comes first since the signature ends at byte 40 + 4 = 44.
    if (data.size() >= 44 && qFromLittleEndian<quint32>(data.constData()) == 1 && data.mid(40, 4) == " EMF")
        return "emf";
    if (data.startsWith("\xd7\xcd\xc6\x9a") || data.startsWith(QByteArray("\x01\x00\x09\x00", 4))
        || data.startsWith(QByteArray("\x02\x00\x09\x00", 4)))
        return "wmf";
    return {};
}

Picture Picture::fromData(const QByteArray &data)
{
    return Picture(data, detectFormat(data));
}

// The given image is kept as the decoded one, so image() returns it without reading the bytes
// back. If encoding writes nothing, the result counts as null all the same.
Picture Picture::fromImage(const QImage &image, const QByteArray &format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format.constData());
    Picture picture(bytes, format);
    picture.d->image = image;
    return picture;
}

// Each side is capped on its own, so 1000 x 100 gives a frame of 256 x 100.
Picture Picture::placeholder(QSize size)
{
    if (size.width() <= 0 || size.height() <= 0)
        size = QSize(32, 32);
    // The item shows it at its own size; a small frame scales well enough.
    QImage image(size.boundedTo(QSize(256, 256)), QImage::Format_RGB32);
    image.fill(QColor(240, 240, 240));
    QPainter painter(&image);
    painter.setPen(QColor(160, 160, 160));
    // An outline reaches one pixel past the rectangle's width and height; without the -1 its right
    // and bottom edges would fall outside the image.
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    painter.drawLine(image.rect().topLeft(), image.rect().bottomRight());
    painter.drawLine(image.rect().topRight(), image.rect().bottomLeft());
    painter.end();
    return fromImage(image);
}

bool Picture::isNull() const
{
    // Covers both a picture without Data and one with empty bytes, so methods that pass this test
    // may use d freely.
    return !d || d->bytes.isEmpty();
}

QByteArray Picture::data() const
{
    return d ? d->bytes : QByteArray();
}

QByteArray Picture::format() const
{
    return d ? d->format : QByteArray();
}

QSize Picture::size() const
{
    if (isNull())
        return {};
    if (!d->size) {
        if (d->format == "wmf" || d->format == "emf") {
            d->size = metafileSize(d->bytes);
        } else if (d->image) {
            d->size = d->image->size();
        } else {
            AllowDocumentPictures();
            QBuffer buffer(&d->bytes);
            QImageReader reader(&buffer, d->format);
            d->size = reader.size();
        }
    }
    return *d->size;
}

QImage Picture::image() const
{
    if (isNull())
        return {};
    if (!d->image) {
        if (d->format == "wmf" || d->format == "emf") {
            d->image = metafileBitmap(d->bytes);
        } else {
            AllowDocumentPictures();
            QImage image;
            // With no known format, a null pointer lets Qt find it from the content.
            image.loadFromData(d->bytes, d->format.isEmpty() ? nullptr : d->format.constData());
            d->image = image;
        }
    }
    return *d->image;
}

QString Picture::problem() const
{
    if (isNull() || d->format == "wmf" || d->format == "emf" || !image().isNull())
        return {};
    const QSize pixels = size();
    const qint64 bytes = qint64(qMax(0, pixels.width())) * qMax(0, pixels.height()) * 4;
    if (bytes > qint64(PictureAllocationLimitMB) * 1024 * 1024)
        return QCoreApplication::translate("richtext::Picture",
                                           "The picture is %1 x %2 pixels; a document holds pictures of at most %3 "
                                           "million pixels.")
            .arg(pixels.width())
            .arg(pixels.height())
            .arg(qint64(PictureAllocationLimitMB) * 1024 * 1024 / 4 / 1000000);
    AllowDocumentPictures();
    QBuffer buffer(&d->bytes);
    QImageReader reader(&buffer, d->format);
    // Decodes once more because loadFromData() gives no reason for a failure, while the reader has
    // an error string.
    if (!reader.read().isNull())
        return {};
    const QString reason = reader.errorString();
    return QCoreApplication::translate("richtext::Picture", "The picture cannot be read: %1")
        .arg(reason.isEmpty() ? QCoreApplication::translate("richtext::Picture", "its data are damaged") : reason);
}

// Built from content alone, so equal bytes and format give equal keys: "qlr:", 40 hex digits, a
// dot and the format.
QString Picture::key() const
{
    if (isNull())
        return {};
    if (d->key.isEmpty()) {
        const QByteArray hash = QCryptographicHash::hash(d->bytes, QCryptographicHash::Sha1).toHex();
        d->key = QStringLiteral("qlr:") + QString::fromLatin1(hash) + u'.' + QString::fromLatin1(d->format);
    }
    return d->key;
}

bool operator==(const Picture &a, const Picture &b)
{
    // Shared Data spares comparing the bytes; the cached values play no part in equality.
    if (a.d == b.d)
        return true;
    return a.format() == b.format() && a.data() == b.data();
}

} // namespace richtext
