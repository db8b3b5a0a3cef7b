#include "platform/richtext/NativeStream.h"
#include "platform/richtext/RichPrint.h"
#include "platform/richtext/Rtf.h"
#include "platform/richtext/TextDocument.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace richtext;

namespace {

Picture picture(int index)
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 37) % 360, 120, 230));
    QPainter painter(&image);
    for (int i = 0; i < 20; ++i)
        painter.drawLine(0, i * 10, 320, 200 - i * 10);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Picture %1").arg(index));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const char *format = index % 2 ? "jpeg" : "png";
    image.save(&buffer, format);
    return Picture(bytes, format);
}

// Text, a table every few pages and 50 pictures, repeated until the document
// fills the given number of A4 pages.
RichDocument document(int paragraphs)
{
    RichDocument document;
    TextStyle bold;
    bold.bold = true;
    bold.fontName = QStringLiteral("Times New Roman");
    bold.size = 12;
    const int boldStyle = document.styles().textStyles.append(bold);
    TextStyle link;
    link.underline = true;
    link.color = QColor(43, 94, 196);
    link.hyperlink = true;
    const int linkStyle = document.styles().textStyles.append(link);
    const QString sentence = QStringLiteral("Today I walked along the river and thought about the week that lies "
                                            "behind me, the people I met and the plans for the next days. ");
    int pictures = 0;
    for (int i = 0; i < paragraphs; ++i) {
        if (i % 20 == 0)
            document.addText(QStringLiteral("Day %1").arg(i / 20 + 1), 1, 1);
        document.addText(sentence + sentence, 0, 0);
        document.addText(QStringLiteral("important"), boldStyle, 0, false);
        document.addText(QStringLiteral(" and "), 0, 0, false);
        document.addText(QStringLiteral("a link"), linkStyle, 0, false, QStringLiteral("ZedovAR-%1").arg(i));
        document.addText(QStringLiteral(". ") + sentence, 0, 0, false);
        if (i % 60 == 30 && pictures < 50)
            document.addItem(Item::makePicture(::picture(pictures++), 160, 100), false);
        if (i % 45 == 10) {
            Table table(5, 4);
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 4; ++c)
                    table.cell(r, c)->items
                        = {Item::makeText(QStringLiteral("cell %1.%2").arg(r).arg(c), r == 0 ? 1 : 0)};
            table.mergeCells(1, 1, 2, 2);
            table.properties().bestWidth = -100;
            document.addItem(Item::makeTable(table));
        }
    }
    while (pictures < 50)
        document.addItem(Item::makePicture(::picture(pictures++), 160, 100));
    return document;
}

double median(const std::function<void()> &function, int repeats)
{
    QList<double> times;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        function();
        times.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const int wantedPages = argc > 1 ? QByteArray(argv[1]).toInt() : 300;
    const int repeats = argc > 2 ? QByteArray(argv[2]).toInt() : 5;
    QTextStream out(stdout);

    int paragraphs = wantedPages * 7;
    RichDocument model = document(paragraphs);
    RichPrint print;
    print.setDocument(model);
    int pages = print.pageCount();
    while (pages < wantedPages) {
        paragraphs = paragraphs * wantedPages / qMax(1, pages) + 10;
        model = document(paragraphs);
        print.setDocument(model);
        pages = print.pageCount();
    }

    const QByteArray native = NativeStream::save(model);
    const QByteArray rtf = Rtf::write(model);
    TextDocument textDocument;
    textDocument.setRichDocument(model);
    const QString html = textDocument.toHtml();

    int tables = 0;
    for (const Item &item : model.items())
        tables += item.kind == ItemKind::Table;
    out << "Document: " << pages << " A4 pages, " << model.itemCount() << " items, " << tables
        << " tables, 50 pictures; native " << native.size() / 1024 << " KiB, RTF " << rtf.size() / 1024
        << " KiB, Qt HTML " << html.toUtf8().size() / 1024 << " KiB; median of " << repeats << " runs, ms\n";

    const double nativeSave = median([&] { (void)NativeStream::save(model); }, repeats);
    const double nativeLoad = median([&] { (void)NativeStream::load(native); }, repeats);
    const double rtfSave = median([&] { (void)Rtf::write(model); }, repeats);
    const double rtfLoad = median([&] { (void)Rtf::read(rtf); }, repeats);
    const double toEditor = median(
        [&] {
            TextDocument target;
            target.setRichDocument(NativeStream::load(native));
        },
        repeats);
    const double fromEditor = median([&] { (void)NativeStream::save(textDocument.toRichDocument()); }, repeats);
    const double htmlSave = median([&] { (void)textDocument.toHtml(); }, repeats);
    const double htmlLoad = median(
        [&] {
            QTextDocument target;
            target.setHtml(html);
        },
        repeats);

    out << "| operation | ms |\n|---|---|\n";
    out << "| native save (document to stream) | " << QString::number(nativeSave, 'f', 1) << " |\n";
    out << "| native load (stream to document) | " << QString::number(nativeLoad, 'f', 1) << " |\n";
    out << "| native stream into the editor's QTextDocument | " << QString::number(toEditor, 'f', 1) << " |\n";
    out << "| editor's QTextDocument to native stream | " << QString::number(fromEditor, 'f', 1) << " |\n";
    out << "| RTF save | " << QString::number(rtfSave, 'f', 1) << " |\n";
    out << "| RTF load | " << QString::number(rtfLoad, 'f', 1) << " |\n";
    out << "| Qt HTML export (QTextDocument::toHtml) | " << QString::number(htmlSave, 'f', 1) << " |\n";
    out << "| Qt HTML import (QTextDocument::setHtml) | " << QString::number(htmlLoad, 'f', 1) << " |\n";
    out << "native load + save " << QString::number(nativeLoad + nativeSave, 'f', 1) << " ms; through the editor "
        << QString::number(toEditor + fromEditor, 'f', 1) << " ms; Qt HTML round trip "
        << QString::number(htmlSave + htmlLoad, 'f', 1) << " ms\n";
    return nativeLoad + nativeSave < htmlSave + htmlLoad ? 0 : 1;
}
