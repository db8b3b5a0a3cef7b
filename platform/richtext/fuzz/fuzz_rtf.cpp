/*
 * Feeds arbitrary bytes to the RTF reader, writes each accepted document and reads the result
 * again, aborting when the second read throws FormatError. The two documents are not compared.
 */
#include "platform/richtext/Error.h"
#include "platform/richtext/PlainText.h"
#include "platform/richtext/Rtf.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

using namespace richtext;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Static, so that the application object outlives this call and exists for every input.
    static QCoreApplication application(*argc, *argv);
    return 0;
}

// What the reader accepts, the writer must write so that the reader accepts it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    RichDocument document;
    try {
        document = Rtf::read(bytes);
    } catch (const FormatError &) {
        return 0;
    }
    try {
        const RichDocument again = Rtf::read(Rtf::write(document));
        (void)PlainText::text(again);
    } catch (const FormatError &) {
        std::abort();
    }
    return 0;
}
