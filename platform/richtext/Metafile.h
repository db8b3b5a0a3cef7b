#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace richtext {

// The frame of a WMF or EMF picture in pixels at 96 dpi; empty when unknown.
[[nodiscard]] QSize metafileSize(const QByteArray &bytes);
// The largest bitmap that a WMF or EMF picture draws, as a BMP file; empty when
// it draws none. Metafiles are not rendered otherwise.
[[nodiscard]] QByteArray metafileBitmapFile(const QByteArray &bytes);
[[nodiscard]] QImage metafileBitmap(const QByteArray &bytes);

} // namespace richtext
