#pragma once

#include "platform/richtext/RichDocument.h"

#include <QByteArray>

#include <functional>

namespace richtext {

// The native document stream: an eight-byte magic header, a two-byte version
// (big-endian) and one CBOR value that holds the style tables, the layout, the
// pictures in their own bytes and the items. The same document always gives
// the same bytes.
class NativeStream
{
public:
    static constexpr quint16 Version = 1;

    // A long document reports its progress after about every SaveStep items
    // of its top level with the items done and their number; an exception
    // thrown there ends the saving.
    static constexpr qsizetype SaveStep = 16384;
    using SaveProgress = std::function<void(qsizetype done, qsizetype total)>;
    [[nodiscard]] static QByteArray save(const RichDocument &document, const SaveProgress &progress = {});
    // Throws FormatError for anything that is not a complete stream of a known
    // version.
    [[nodiscard]] static RichDocument load(const QByteArray &bytes);
    [[nodiscard]] static bool looksLikeNative(const QByteArray &bytes);
};

} // namespace richtext
