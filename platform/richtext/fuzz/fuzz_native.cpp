/*
 * Feeds arbitrary bytes to the native stream reader and aborts when a document that loaded does
 * not save to a stable form. A FormatError on the first load is the normal way to refuse an input.
 */
#include "platform/richtext/Error.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/PlainText.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

using namespace richtext;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication application(*argc, *argv);
    return 0;
}

// A stream that loads must save to bytes that load again to the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    RichDocument document;
    try {
        document = NativeStream::load(bytes);
    } catch (const FormatError &) {
        return 0;
    }
    const QByteArray saved = NativeStream::save(document);
    try {
        if (NativeStream::save(NativeStream::load(saved)) != saved)
            std::abort();
    } catch (const FormatError &) {
        // A refusal here is a failure: these bytes came from save(), not from the input.
        std::abort();
    }
    (void)PlainText::text(document);
    return 0;
}
