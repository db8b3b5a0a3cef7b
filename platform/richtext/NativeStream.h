#pragma once

#include "platform/richtext/RichDocument.h"

#include <QByteArray>

namespace richtext {

// The native document stream: an eight-byte magic header, a two-byte version
// (big-endian) and one CBOR value that holds the style tables, the layout, the
// pictures in their own bytes and the items. The same document always gives
// the same bytes.
class NativeStream
{
public:
    static constexpr quint16 Version = 1;

    [[nodiscard]] static QByteArray save(const RichDocument &document);
    // Throws FormatError for anything that is not a complete stream of a known
    // version.
    [[nodiscard]] static RichDocument load(const QByteArray &bytes);
    [[nodiscard]] static bool looksLikeNative(const QByteArray &bytes);
};

} // namespace richtext
