// Writes the print-templates file the program ships: the table and one plain
// template for the diary report, its placeholders in their stored form.

#include "platform/jet/TemplateStore.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/RichDocument.h"
#include "printing/TemplateFields.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using richtext::Item;
using richtext::RichDocument;

namespace {

const QString Tail; // the empty untagged item that ends a placeholder

// Writes two items: the tagged name, then an untagged item in the same style, so that text added
// next is not part of the placeholder. Only the first item can start a paragraph.
void addPlaceholder(RichDocument &document, const char *tag, const QString &name, bool newParagraph, int paraStyle = 0)
{
    const int style = TemplateFieldTextStyle(QString::fromLatin1(tag));
    document.addText(name, style, paraStyle, newParagraph, QString::fromLatin1(tag));
    document.addText(Tail, style, paraStyle, false);
}

// "<caption>: <value>" on a paragraph of its own.
void addFieldLine(RichDocument &document, const QString &field)
{
    addPlaceholder(document, FieldNameTag, field, true);
    document.addText(QStringLiteral(": "), 0, 0, false);
    // Passes false so that the value stays on the line of its caption.
    addPlaceholder(document, FieldValueTag, field, false);
}

RichDocument header()
{
    RichDocument document(TemplateStyleSheet());
    addPlaceholder(document, ReportTitleTag, QStringLiteral("Diary"), true, 1);
    document.addText(QString(), 0, 0, true);
    return document;
}

RichDocument details()
{
    RichDocument document(TemplateStyleSheet());
    addFieldLine(document, QStringLiteral("Title"));
    addFieldLine(document, QStringLiteral("Date"));
    addFieldLine(document, QStringLiteral("Category"));
    // The diary text gets no caption, unlike the fields above it, and a line closes each record's
    // block.
    addPlaceholder(document, FieldValueTag, QStringLiteral("Diary"), true);
    document.addItem(Item::makeLine());
    return document;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: make_print_templates <PrintTemplates.prt>\n", stderr);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    // An earlier file is removed first, so a repeated run starts from nothing and does not add a
    // second row.
    QFile::remove(path);
    try {
        jet::TemplateStore::create(path);
        jet::TemplateStore store;
        store.open(path);
        jet::TemplateRow row;
        row.OwnerID = 0;
        row.TemplateName = QStringLiteral("Plain report");
        row.Header = richtext::NativeStream::save(header());
        row.Details = richtext::NativeStream::save(details());
        // The footer is a saved document without content, not an empty field, and shares the style
        // sheet of the other two parts.
        row.Footer = richtext::NativeStream::save(RichDocument(TemplateStyleSheet()));
        store.insert(row);
    } catch (const vcl::Exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        // No half-written file stays behind for a later step to pick up. The store is local to the
        // try block and is already destroyed when this runs.
        QFile::remove(path);
        return 1;
    }
    return 0;
}
