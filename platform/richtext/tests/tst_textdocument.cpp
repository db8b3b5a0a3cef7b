/*
 * Checks how a RichDocument, a list of items with numbered styles, passes through a TextDocument,
 * which QTextCursor can edit. Most tests load a document with setRichDocument, edit or query it,
 * then read it back with toRichDocument and compare items, style numbers and tags. Others cover
 * inserting one document into another, cutting a selection out, and translating between cursor
 * positions and item positions. Each test builds its own documents, so no state passes from one to
 * the next.
 */
#include "SampleDocument.h"

#include "platform/richtext/NativeStream.h"
#include "platform/richtext/TextDocument.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>

using namespace richtext;
using namespace richtext::testing;

class TestTextDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sampleSurvivesQTextDocument();
    void editedTextKeepsStyleNumbersAndTags();
    void foreignFormatsFindOrAddStyles();
    // Qt Test pairs this slot with itemPositions by its _data suffix: it runs first, and
    // itemPositions then runs once for each row added here.
    void itemPositions_data();
    void itemPositions();
    void insertDocumentMergesStyles();
    void selectionToDocument();
    void phantomBlocksAreNotParagraphs();
};

void TestTextDocument::sampleSurvivesQTextDocument()
{
    const RichDocument sample = sampleDocument();
    TextDocument document;
    document.setRichDocument(sample);
    const RichDocument back = document.toRichDocument();
    QCOMPARE(back.styles(), sample.styles());
    QCOMPARE(back.layout(), sample.layout());
    // The item lists go through firstDifference so that a failure prints where they part. An empty
    // string means they are equal.
    const QString difference = firstDifference(back.items(), sample.items());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Comparing the saved form as well catches a difference that the three comparisons above might
    // let through.
    QCOMPARE(NativeStream::save(back), NativeStream::save(sample));
}

void TestTextDocument::editedTextKeepsStyleNumbersAndTags()
{
    RichDocument sample;
    sample.addText(QStringLiteral("Report Title"), 1, 0, true, QStringLiteral("Report Title"));
    sample.addText(QStringLiteral(" after"), 0, 0, false);
    TextDocument document;
    document.setRichDocument(sample);
    QTextCursor cursor(&document);
    // Position 3 falls between "Rep" and "ort Title". The insertion takes the character format at
    // the cursor, so the three pieces must read back as one item.
    cursor.setPosition(3);
    cursor.insertText(QStringLiteral("XX"));
    const RichDocument back = document.toRichDocument();
    QCOMPARE(back.itemCount(), 2);
    QCOMPARE(back.items().at(0).text, QStringLiteral("RepXXort Title"));
    QCOMPARE(back.items().at(0).textStyle, 1);
    // The tag keeps its old text although the visible text has changed, so it is stored apart from
    // the text and not computed from it.
    QCOMPARE(back.items().at(0).tag, QStringLiteral("Report Title"));
    QCOMPARE(back.styles().textStyles.count(), sample.styles().textStyles.count());
}

void TestTextDocument::foreignFormatsFindOrAddStyles()
{
    TextDocument document;
    document.setRichDocument(RichDocument());
    QTextCursor cursor(&document);
    QTextCharFormat plain;
    // These formats are built by hand and carry no style number, so toRichDocument can go only by
    // how the text looks.
    cursor.insertText(QStringLiteral("plain "), plain);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(0, 0, 255));
    cursor.insertText(QStringLiteral("blue bold "), bold);
    // The second insertion has the same format as the one before. Four insertions therefore give
    // three items, with "blue bold again" as one of them.
    cursor.insertText(QStringLiteral("again"), bold);
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("https://example.org"));
    cursor.insertText(QStringLiteral(" link"), link);
    const RichDocument back = document.toRichDocument();
    QCOMPARE(back.itemCount(), 3);
    QCOMPARE(back.items().at(0).textStyle, 0);
    // An equal standard style is found: "Heading" is bold blue Arial 10.
    QCOMPARE(back.items().at(1).textStyle, 1);
    QCOMPARE(back.items().at(1).text, QStringLiteral("blue bold again"));
    // No standard style matches the link, so a non-standard one is expected in the sheet. It is
    // looked up through the item's number, which need not be known here.
    const TextStyle &linkStyle = back.styles().textStyles.at(back.items().at(2).textStyle);
    QVERIFY(linkStyle.hyperlink);
    QVERIFY(!linkStyle.standard);
    QCOMPARE(back.items().at(2).tag, QStringLiteral("https://example.org"));
}

void TestTextDocument::itemPositions_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("cellSteps");

    // For the rows outside the table, the length of "before" is the document position. Offsets in
    // text items count from 1: "ab" is position 2, which is offset 3 of item 0.
    QTest::newRow("start of document") << QString() << 0 << 1 << 0;
    QTest::newRow("inside first item") << QStringLiteral("ab") << 0 << 3 << 0;
    // Position 3 is both the end of "abc" and the start of "def". The earlier item wins, so the
    // answer is offset 4 of item 0 and not offset 1 of item 1.
    QTest::newRow("end of first item belongs to it") << QStringLiteral("abc") << 0 << 4 << 0;
    QTest::newRow("inside second item") << QStringLiteral("abcd") << 1 << 2 << 0;
    QTest::newRow("after the picture") << QStringLiteral("abcdef\uFFFC") << 2 << 1 << 0;
    // The picture and the paragraph separator take one position each, so "gh" starts at 8 and
    // position 9 is its offset 2.
    QTest::newRow("second paragraph") << QStringLiteral("abcdef\uFFFC\u2029g") << 3 << 2 << 0;
    // Here "before" is only a label, since the test takes the position from the table cell itself.
    QTest::newRow("inside a table cell") << QStringLiteral("cell") << 0 << 3 << 1;
}

void TestTextDocument::itemPositions()
{
    QFETCH(QString, before);
    QFETCH(int, item);
    QFETCH(int, offset);
    QFETCH(int, cellSteps);

    RichDocument sample;
    sample.addText(QStringLiteral("abc"), 0);
    sample.addText(QStringLiteral("def"), 1, 0, false);
    sample.addItem(Item::makePicture(samplePicture("png", {4, 4}, Qt::red)), false);
    sample.addText(QStringLiteral("gh"), 0);
    Table table(1, 2);
    // Only the second cell has text, so a mix-up of row and column or of the two cells would show.
    table.cell(0, 1)->items = {Item::makeText(QStringLiteral("cell"))};
    sample.addItem(Item::makeTable(table));
    TextDocument document;
    document.setRichDocument(sample);

    int position = 0;
    if (cellSteps == 0) {
        position = int(before.size());
    } else {
        // The block has only to lie somewhere in the table, so that currentTable finds it. The
        // exact position then comes from cellAt: two characters into "cell", which is offset 3.
        const QTextBlock cellBlock = document.findBlockByNumber(3);
        QTextCursor cursor(&document);
        cursor.setPosition(cellBlock.position());
        const QTextTable *t = cursor.currentTable();
        QVERIFY(t);
        position = t->cellAt(0, 1).firstPosition() + 2;
    }
    const ItemPosition found = document.itemPosition(position);
    QCOMPARE(found.cells.size(), cellSteps);
    if (cellSteps) {
        const CellStep step = found.cells.first();
        // Four items precede the table (two texts, the picture and "gh"), so its index is 4. Item
        // and offset below then count within the cell, not the whole document.
        QCOMPARE(step.tableItem, 4);
        QCOMPARE(step.row, 0);
        QCOMPARE(step.column, 1);
    }
    QCOMPARE(found.item, item);
    QCOMPARE(found.offset, offset);
    // The way back must give the same position, also where two items meet.
    QCOMPARE(document.documentPosition(found), position);
}

void TestTextDocument::insertDocumentMergesStyles()
{
    RichDocument target;
    target.addText(QStringLiteral("Hello world"));
    TextDocument document;
    document.setRichDocument(target);

    // The inserted document starts from an empty sheet, so its style 0 is the red one. The target
    // has its own style 0, so the number has to be translated on insertion.
    RichDocument inserted(StyleSheet{});
    TextStyle red;
    red.color = QColor(255, 0, 0);
    inserted.styles().textStyles.append(red);
    inserted.styles().paraStyles.append(ParaStyle());
    inserted.addText(QStringLiteral("red "), 0);
    inserted.addText(QStringLiteral("second"), 0);

    QTextCursor cursor(&document);
    // Position 6 is just after "Hello ", so the target's one item is split and its tail "world"
    // must follow the insertion without a new paragraph.
    cursor.setPosition(6);
    document.insertRichDocument(cursor, inserted);
    const RichDocument back = document.toRichDocument();
    QCOMPARE(back.itemCount(), 4);
    QCOMPARE(back.items().at(0).text, QStringLiteral("Hello "));
    QCOMPARE(back.items().at(1).text, QStringLiteral("red "));
    QCOMPARE(back.styles().textStyles.at(back.items().at(1).textStyle).color, QColor(255, 0, 0));
    QCOMPARE(back.items().at(2).text, QStringLiteral("second"));
    QVERIFY(back.items().at(2).newParagraph);
    QCOMPARE(back.items().at(2).textStyle, back.items().at(1).textStyle);
    QCOMPARE(back.items().at(3).text, QStringLiteral("world"));
    QVERIFY(!back.items().at(3).newParagraph);
    // A single undo must take back the whole insertion, both paragraphs together.
    document.undo();
    QCOMPARE(document.toPlainText(), QStringLiteral("Hello world"));
}

void TestTextDocument::selectionToDocument()
{
    TextDocument document;
    document.setRichDocument(sampleDocument());
    QTextCursor cursor(&document);
    cursor.setPosition(document.findBlockByNumber(1).position());
    // Twelve characters cover "Plain, " (7) and "bold " (5) exactly, so the selection ends on an
    // item boundary.
    cursor.setPosition(document.findBlockByNumber(1).position() + 12, QTextCursor::KeepAnchor);
    const RichDocument part = document.selectionToRichDocument(cursor);
    QCOMPARE(texts(part), (QStringList{QStringLiteral("Plain, "), QStringLiteral("bold ")}));
    QCOMPARE(part.items().at(1).textStyle, int(BoldRed));
}

void TestTextDocument::phantomBlocksAreNotParagraphs()
{
    RichDocument sample;
    // Qt keeps text blocks outside the tables even where the document has no text there. They must
    // not come back as empty paragraphs, so the count stays at two.
    sample.addItem(Item::makeTable(Table(1, 1)));
    sample.addItem(Item::makeTable(Table(2, 1)));
    TextDocument document;
    document.setRichDocument(sample);
    const RichDocument back = document.toRichDocument();
    QCOMPARE(back.itemCount(), 2);
    QCOMPARE(back.items().at(0).kind, ItemKind::Table);
    QCOMPARE(back.items().at(1).table()->rowCount(), 2);
}

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestTextDocument)
#include "tst_textdocument.moc"
