// Writes the welcome document that a new default diary opens with.

#include "platform/richtext/NativeStream.h"
#include "platform/richtext/RichDocument.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

using namespace richtext;

// Returns 2 for a wrong call and 1 when the file cannot be written, so a build step can tell that
// it failed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: make_welcome <output file>\n";
        return 2;
    }
    RichDocument document;
    // A copy of the base style: heading and emphasis change only what they need and keep the rest,
    // and style 0 itself stays as it is for the plain text.
    TextStyle heading = document.styles().textStyles.at(0);
    heading.size = 16;
    heading.bold = true;
    heading.color = QColor(0x1f, 0x4e, 0x79);
    // Paragraphs refer to a style by its index in the list, so the index is kept for addText.
    const int headingStyle = document.styles().textStyles.findOrAppend(heading);
    TextStyle emphasis = document.styles().textStyles.at(0);
    emphasis.italic = true;
    const int emphasisStyle = document.styles().textStyles.findOrAppend(emphasis);

    document.addText(QStringLiteral("Welcome to your diary"), headingStyle);
    document.addText(QString());
    document.addText(QStringLiteral("This is your first entry. Each day of the calendar can hold entries; "
                                    "folders in the tree on the left keep them in order."));
    document.addText(QString());
    document.addText(QStringLiteral("To write, pick a day in the calendar and start typing. Save keeps your text "
                                    "(Ctrl+S); when you leave a changed entry you are asked to save it."));
    document.addText(QStringLiteral("New folders, categories, attachments and voice notes are in the Records menu."));
    document.addText(QString());
    document.addText(QStringLiteral("You may delete this entry whenever you like."), emphasisStyle);

    QFile file(QString::fromLocal8Bit(argv[1]));
    // The document is saved only once the file is open; opening it this way empties an existing
    // file. A write that fails returns -1.
    if (!file.open(QIODevice::WriteOnly) || file.write(NativeStream::save(document)) < 0) {
        QTextStream(stderr) << "cannot write " << file.fileName() << '\n';
        return 1;
    }
    return 0;
}
