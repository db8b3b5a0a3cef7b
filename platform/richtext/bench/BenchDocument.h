/*
 * Builds repeatable test content for measuring: everything in it follows from the paragraph count
 * and running indexes, with no random input. document() composes the text, tables and generated
 * pictures, and pagesDocument() has RichPrint count the pages, calling document() again with more
 * paragraphs until there are enough.
 */
#pragma once

// The benchmark document: text in three styles, links, a table every few
// pages and 50 pictures, repeated until it fills the wanted number of A4 pages.

#include "platform/richtext/Item.h"
#include "platform/richtext/RichDocument.h"
#include "platform/richtext/RichPrint.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace richtext::bench {

inline Picture picture(int index)
{
    QImage image(320, 200, QImage::Format_RGB32);
    // The hue moves on by 37 degrees per index and wraps at 360, so index 10 gets hue 370 % 360 =
    // 10.
    image.fill(QColor::fromHsv((index * 37) % 360, 120, 230));
    QPainter painter(&image);
    for (int i = 0; i < 20; ++i)
        painter.drawLine(0, i * 10, 320, 200 - i * 10);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Picture %1").arg(index));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Odd indexes are encoded as JPEG and even ones as PNG, so both formats are part of the load.
    const char *format = index % 2 ? "jpeg" : "png";
    image.save(&buffer, format);
    return Picture(bytes, format);
}

// Text, a table every few pages and 50 pictures, repeated until the document
// fills the given number of A4 pages.
inline RichDocument document(int paragraphs)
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
        // A heading opens each group of 20 paragraphs: "Day 1" at i = 0, "Day 2" at i = 20.
        if (i % 20 == 0)
            document.addText(QStringLiteral("Day %1").arg(i / 20 + 1), 1, 1);
        document.addText(sentence + sentence, 0, 0);
        document.addText(QStringLiteral("important"), boldStyle, 0, false);
        document.addText(QStringLiteral(" and "), 0, 0, false);
        document.addText(QStringLiteral("a link"), linkStyle, 0, false, QStringLiteral("ZedovAR-%1").arg(i));
        document.addText(QStringLiteral(". ") + sentence, 0, 0, false);
        // Pictures come at i = 30, 90, 150 and so on. 2100 paragraphs place 35 of them this way.
        if (i % 60 == 30 && pictures < 50)
            document.addItem(Item::makePicture(bench::picture(pictures++), 160, 100), false);
        // Tables come at i = 10, 55, 100 and so on, so fewer than 11 paragraphs give none.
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
    // Adds what is left of the 50 pictures at the end, so short documents carry the same picture
    // load as long ones.
    while (pictures < 50)
        document.addItem(Item::makePicture(bench::picture(pictures++), 160, 100));
    return document;
}

// The document of at least that many pages; pages gives how many it fills.
inline RichDocument pagesDocument(int wantedPages, int &pages)
{
    // Seven paragraphs a page is a first estimate, corrected below by the measured count.
    int paragraphs = wantedPages * 7;
    RichDocument model = document(paragraphs);
    RichPrint print;
    print.setDocument(model);
    pages = print.pageCount();
    while (pages < wantedPages) {
        // Scales by the shortfall: if 2100 paragraphs fill 250 of 300 pages, the next try has 2100
        // * 300 / 250 + 10 = 2530. The added 10 ensures progress when rounding hides the gain, and
        // qMax avoids dividing by zero.
        paragraphs = paragraphs * wantedPages / qMax(1, pages) + 10;
        model = document(paragraphs);
        print.setDocument(model);
        pages = print.pageCount();
    }
    return model;
}

} // namespace richtext::bench
