#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>
#include <memory>

class QString;

namespace richtext {

// A picture kept in the bytes it came in, with the name of its format ("png",
// "jpeg", "gif", "bmp", "ico", "wmf", "emf"). Copies share the bytes and the
// decoded image.
class Picture
{
public:
    Picture();
    Picture(QByteArray data, QByteArray format);

    // The format is taken from the bytes themselves.
    [[nodiscard]] static Picture fromData(const QByteArray &data);
    [[nodiscard]] static Picture fromImage(const QImage &image, const QByteArray &format = "png");
    // A grey frame of that size (at most 256 pixels a side), for pictures that
    // cannot be shown.
    [[nodiscard]] static Picture placeholder(QSize size);
    [[nodiscard]] static QByteArray detectFormat(const QByteArray &data);

    [[nodiscard]] bool isNull() const;
    [[nodiscard]] QByteArray data() const;
    [[nodiscard]] QByteArray format() const;
    // The size the picture has in pixels; metafiles give their frame size.
    [[nodiscard]] QSize size() const;
    // Metafiles give a null image unless they carry a bitmap.
    [[nodiscard]] QImage image() const;
    // Why image() is null for a picture that should have one, in words for the
    // user (too large to decode, damaged bytes); empty when it decodes, and
    // for metafiles, which are drawn from their records.
    [[nodiscard]] QString problem() const;
    // A stable key for the bytes, used as the resource name of the picture.
    [[nodiscard]] QString key() const;

    friend bool operator==(const Picture &a, const Picture &b);

private:
    struct Data;
    std::shared_ptr<Data> d;
};

// The most memory one decoded picture may take, in MB: 1024 MB is 16384 x
// 16384 pixels at four bytes a pixel, well beyond the 8000 x 8000 of a camera
// photo. Qt's own limit (128 MB) refuses such photos.
inline constexpr int PictureAllocationLimitMB = 1024;

// Raises the image readers' allocation limit of the process to
// PictureAllocationLimitMB; later calls do nothing. Every decode of a
// picture here runs it first.
void AllowDocumentPictures();

// Gives the picture that a document being read names by its location (a file
// path or an address) instead of carrying it; a null picture when it has none.
using PictureImport = std::function<Picture(const QString &location)>;

} // namespace richtext
