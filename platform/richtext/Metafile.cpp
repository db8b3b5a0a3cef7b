/*
 * Reads the size of a WMF or EMF picture and digs out the largest bitmap it contains, without
 * rendering it. Both walkers step through the records, turn an embedded DIB into a BMP file by
 * putting a 14-byte file header before it, and keep the biggest; metafileBitmap() lets QImage
 * decode the result. The bytes are read through a bounds-checked little-endian Reader, and a
 * malformed record ends the walk with the best bitmap found so far.
 */
#include "platform/richtext/Metafile.h"

#include <QtEndian>

namespace richtext {

namespace {

constexpr quint32 PlaceableKey = 0x9AC6CDD7u;

// A read beyond the end gives 0 or an empty array, so callers can fetch fields first and test the
// values after. It refers to the bytes without a copy; they must outlive it.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes)
        : m_bytes(bytes)
    {}

    [[nodiscard]] bool has(qint64 offset, qint64 length) const
    {
        // Subtracting avoids overflow for huge lengths: with size 10 and offset 8, a length of 4
        // fails against 2.
        return offset >= 0 && length >= 0 && offset <= m_bytes.size() && length <= m_bytes.size() - offset;
    }
    [[nodiscard]] quint16 u16(qint64 offset) const
    {
        return has(offset, 2) ? qFromLittleEndian<quint16>(m_bytes.constData() + offset) : 0;
    }
    [[nodiscard]] qint16 s16(qint64 offset) const { return qint16(u16(offset)); }
    [[nodiscard]] quint32 u32(qint64 offset) const
    {
        return has(offset, 4) ? qFromLittleEndian<quint32>(m_bytes.constData() + offset) : 0;
    }
    [[nodiscard]] qint32 s32(qint64 offset) const { return qint32(u32(offset)); }
    [[nodiscard]] QByteArray mid(qint64 offset, qint64 length) const
    {
        return has(offset, length) ? m_bytes.mid(offset, length) : QByteArray();
    }
    [[nodiscard]] qint64 size() const { return m_bytes.size(); }

private:
    const QByteArray &m_bytes;
};

bool isEmf(const Reader &r)
{
    return r.u32(0) == 1 && r.u32(40) == 0x464D4520u;
}

// Size of the header and colour table that come before the pixels of a DIB.
qint64 dibHeaderLength(const Reader &r, qint64 offset)
{
    const quint32 headerSize = r.u32(offset);
    // This short header has 3-byte colours: 8 bits give 12 + 256 * 3 = 780 bytes.
    if (headerSize == 12) {
        const quint16 bits = r.u16(offset + 10);
        return 12 + (bits <= 8 ? (qint64(1) << bits) * 3 : 0);
    }
    if (headerSize < 40 || headerSize > 256)
        return -1;
    const quint16 bits = r.u16(offset + 14);
    const quint32 compression = r.u32(offset + 16);
    quint32 colors = r.u32(offset + 32);
    // No count with 8 bits or fewer means a full table: 4 bits give 16 colours.
    if (colors == 0 && bits <= 8)
        colors = 1u << bits;
    if (colors > 256)
        return -1;
    qint64 length = headerSize + qint64(colors) * 4;
    // The 40-byte header has its colour masks behind it, three or four of 4 bytes each; larger
    // headers contain them.
    if (headerSize == 40 && (compression == 3 || compression == 6))
        length += compression == 3 ? 12 : 16;
    return length;
}

QByteArray bmpFile(const QByteArray &header, const QByteArray &pixels)
{
    if (header.isEmpty() || pixels.isEmpty())
        return {};
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    qToLittleEndian<quint32>(quint32(14 + header.size() + pixels.size()), file.data() + 2);
    // The pixels start behind both headers and the colour table.
    qToLittleEndian<quint32>(quint32(14 + header.size()), file.data() + 10);
    return file + header + pixels;
}

QByteArray dibFromWmfRecord(const Reader &r, qint64 params, qint64 end, quint16 function)
{
    qint64 offset = -1;
    switch (function) {
    case 0x0F43:
        offset = params + 22;
        break; // META_STRETCHDIB
    case 0x0B41:
        offset = params + 20;
        break; // META_DIBSTRETCHBLT
    case 0x0940:
        offset = params + 16;
        break; // META_DIBBITBLT
    case 0x0D33:
        offset = params + 18;
        break; // META_SETDIBTODEV
    default:
        return {};
    }
    const qint64 headerLength = dibHeaderLength(r, offset);
    // At least one pixel byte must be left before the record ends.
    if (headerLength <= 0 || offset + headerLength >= end)
        return {};
    return bmpFile(r.mid(offset, headerLength), r.mid(offset + headerLength, end - offset - headerLength));
}

QByteArray wmfBitmap(const Reader &r)
{
    // A placeable header of 22 bytes may precede the standard header of 9 words, 18 bytes.
    qint64 offset = r.u32(0) == PlaceableKey ? 22 : 0;
    const quint16 headerWords = r.u16(offset + 2);
    if (headerWords != 9)
        return {};
    offset += 18;
    QByteArray best;
    while (r.has(offset, 6)) {
        const qint64 recordLength = qint64(r.u32(offset)) * 2;
        const quint16 function = r.u16(offset + 4);
        // A record shorter than its own 6-byte head could stall the walk; function 0 closes the
        // file.
        if (recordLength < 6 || !r.has(offset, recordLength) || function == 0)
            break;
        const QByteArray bmp = dibFromWmfRecord(r, offset + 6, offset + recordLength, function);
        if (bmp.size() > best.size())
            best = bmp;
        offset += recordLength;
    }
    return best;
}

QByteArray emfBitmap(const Reader &r)
{
    qint64 offset = 0;
    QByteArray best;
    while (r.has(offset, 8)) {
        const quint32 type = r.u32(offset);
        const qint64 length = r.u32(offset + 4);
        if (length < 8 || !r.has(offset, length))
            break;
        qint64 fields = -1;
        if (type == 81) // EMR_STRETCHDIBITS
            fields = 48;
        else if (type == 76 || type == 77) // EMR_BITBLT, EMR_STRETCHBLT
            fields = 84;
        if (fields > 0 && length >= fields + 16) {
            const qint64 bmiOffset = r.u32(offset + fields);
            const qint64 bmiLength = r.u32(offset + fields + 4);
            const qint64 bitsOffset = r.u32(offset + fields + 8);
            const qint64 bitsLength = r.u32(offset + fields + 12);
            // The fields are 32-bit values held in 64 bits, so the sums cannot wrap.
            if (bmiLength > 0 && bitsLength > 0 && bmiOffset + bmiLength <= length
                && bitsOffset + bitsLength <= length) {
                const QByteArray bmp
                    = bmpFile(r.mid(offset + bmiOffset, bmiLength), r.mid(offset + bitsOffset, bitsLength));
                if (bmp.size() > best.size())
                    best = bmp;
            }
        }
        if (type == 14) // EMR_EOF
            break;
        offset += length;
    }
    return best;
}

int clampPixels(double value)
{
    // Rounds to the nearest pixel; zero, negative values, NaN and sizes from 20000 up give 0.
    return value > 0 && value < 20000 ? int(value + 0.5) : 0;
}

} // namespace

QSize metafileSize(const QByteArray &bytes)
{
    const Reader r(bytes);
    // A frame 2540 wide is 25.4 mm, or 96 pixels.
    if (isEmf(r)) {
        // The frame is in hundredths of a millimetre.
        const double width = (r.s32(32) - r.s32(24)) / 100.0 * 96 / 25.4;
        const double height = (r.s32(36) - r.s32(28)) / 100.0 * 96 / 25.4;
        return QSize(clampPixels(width), clampPixels(height));
    }
    if (r.u32(0) == PlaceableKey) {
        const int inch = r.u16(14);
        if (inch <= 0)
            return {};
        // The box is in units of which inch make up one inch: 1440 of them at 1440 per inch are 96
        // pixels.
        const double width = double(r.s16(10) - r.s16(6)) * 96 / inch;
        const double height = double(r.s16(12) - r.s16(8)) * 96 / inch;
        return QSize(clampPixels(width), clampPixels(height));
    }
    return {};
}

QByteArray metafileBitmapFile(const QByteArray &bytes)
{
    const Reader r(bytes);
    return isEmf(r) ? emfBitmap(r) : wmfBitmap(r);
}

QImage metafileBitmap(const QByteArray &bytes)
{
    const QByteArray bmp = metafileBitmapFile(bytes);
    return bmp.isEmpty() ? QImage() : QImage::fromData(bmp, "BMP");
}

} // namespace richtext
