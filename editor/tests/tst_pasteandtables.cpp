/*
 * Drives paste, drop, table, picture and new-entry operations on a real editor window and compares
 * the resulting documents with expected values. QtTest calls init before a test function, or
 * before a data row of one, and cleanup after it, so no editor state passes between cases. Input
 * goes in through the clipboard with Ctrl+V, through drag events sent to the viewport, or by
 * direct calls. Results are read from two sides: the Qt text document gives the size a picture is
 * shown at, and richDocument gives the picture as it is kept. The clipboard and the program
 * options are shared by the whole process, so a test fills the clipboard before pasting, and the
 * one that changes the options puts them back.
 */
#include "editor/DocumentDefaults.h"
#include "editor/PasteAndPictures.h"
#include "editor/RichTextActions.h"
#include "platform/richtext/tests/SampleDocument.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/Color.h"
#include "settings/ProgramOptions.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImageWriter>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QTextBlock>

#include <memory>

using namespace richtext;
using richtext::testing::vectorMetafile;

namespace {

// The pictures are one flat colour, so the tests can tell them apart only by size.
QImage sampleImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels; without the fill the encoded bytes would vary between
    // runs.
    image.fill(QColor(40, 120, 200));
    return image;
}

// Gives an empty array when the format has no writer or the write fails. picturesBecomeJpeg reads
// that as a reason to skip its row.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format must be named, since a buffer has no file name to take it from.
    QImageWriter writer(&buffer, format);
    return writer.write(image) ? bytes : QByteArray();
}

// The size the document shows its first picture at.
QSize shownPictureSize(const RichEditor &editor)
{
    // Stops at the first fragment with an image format. The size comes from that format, not from
    // the picture's pixels, so a fitted picture reports its reduced size. It is rounded because Qt
    // keeps image format sizes as floating point.
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                return {qRound(format.toImageFormat().width()), qRound(format.toImageFormat().height())};
        }
    }
    // With no picture the result is an invalid QSize of -1 by -1, which matches none of the
    // expected sizes.
    return {};
}

// Pictures inside table cells count too; picturesBecomeJpeg depends on that for its row with a
// picture in a cell.
int pictureCount(const RichDocument &document)
{
    int count = 0;
    document.visitItems([&count](const Item &item) { count += item.isPicture(); });
    return count;
}

// A column's width is repeated in all of its cells. The cell text is the prefix followed by row
// and column, both from zero: prefix "b" at row 1, column 2 gives "b12", so a cell can still be
// recognised after its table has been joined to another.
Table reportTable(const QList<int> &widths, int rows, const QString &text)
{
    Table table(rows, int(widths.size()));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < widths.size(); ++c) {
            table.cell(r, c)->bestWidth = widths.at(c);
            table.cell(r, c)->items = {Item::makeText(text + QString::number(r) + QString::number(c))};
        }
    }
    return table;
}

} // namespace

// Pictures that come into an editor by paste, drop or Insert Picture, the
// table commands, and how documents are readied for storing.
class TestPasteAndTables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dm = std::make_unique<TRichTextActionsDM>();
        m_editor = std::make_unique<RichEditor>();
        // No frame and no scroll bars: the editor's client width is 600.
        m_editor->setFrameShape(QFrame::NoFrame);
        // A scroll bar that appeared with a long document would narrow the viewport, and the
        // expected sizes based on 600 would no longer hold.
        m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_editor->resize(600, 400);
        m_editor->show();
        // The width is measured only after the window is really on screen, when the resize has
        // taken effect.
        QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
        m_dm->BindEditor(m_editor.get(), TEditorWindowControls{});
        m_dm->SetTargetEditor(m_editor.get());
        // The expected sizes below are worked out from 600. If the width is different, the test
        // stops here instead of failing later with a puzzling picture size.
        QCOMPARE(AvailablePictureWidth(*m_editor), 600);
    }
    void cleanup()
    {
        // The editor goes first, while the module it was bound to still exists.
        m_editor.reset();
        m_dm.reset();
    }

    void picturesComeInNoWiderThanTheEditor_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("shown");
        for (const char *way : {"paste", "drop"}) {
            // The scale is 600 / 2000 = 0.3, which takes the height from 1000 to 300. Both ways of
            // bringing a picture in must give the same result.
            QTest::addRow("%s, too wide", way) << way << QSize(2000, 1000) << QSize(600, 300);
            QTest::addRow("%s, fits", way) << way << QSize(500, 250) << QSize(500, 250);
        }
    }
    void picturesComeInNoWiderThanTheEditor()
    {
        QFETCH(QString, way);
        QFETCH(QSize, picture);
        QFETCH(QSize, shown);
        // The text puts the picture at item 1 and lets the test see that what stood before the
        // caret is left alone.
        m_editor->insertText(QStringLiteral("Before "));
        if (way == QLatin1String("paste")) {
            QApplication::clipboard()->setImage(sampleImage(picture));
            QTest::keyClick(m_editor.get(), Qt::Key_V, Qt::ControlModifier);
        } else {
            QMimeData data;
            // The events only borrow this data, so it can live on the stack, unlike data handed to
            // the clipboard.
            data.setImageData(sampleImage(picture));
            // cursorRect is in viewport coordinates, which is why the events go to the viewport
            // and not to the editor. The point is the caret after "Before ", so the picture lands
            // behind the text.
            const QPoint end = m_editor->cursorRect().center();
            // A drop arrives after the drag has entered and moved.
            QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_editor->viewport(), &enter);
            QDragMoveEvent move(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_editor->viewport(), &move);
            QDropEvent drop(QPointF(end), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_editor->viewport(), &drop);
            // A tag of 1 marks a running paste, as pasteWhileAPasteRunsFallsThrough shows. It must
            // be 0 again after the drop, or the next paste would be left unfitted.
            QCOMPARE(m_editor->tag(), 0);
        }
        const RichDocument document = m_editor->richDocument();
        QCOMPARE(pictureCount(document), 1);
        QCOMPARE(shownPictureSize(*m_editor), shown);
        // The picture itself is kept in full.
        QCOMPARE(document.items().at(1).picture.size(), picture);
        QCOMPARE(document.items().at(0).text, QStringLiteral("Before "));
        if (way == QLatin1String("paste")) {
            // The paste and its fitting undo as one step.
            m_editor->undo();
            QCOMPARE(pictureCount(m_editor->richDocument()), 0);
        }
    }

    // Pasted HTML with pictures among its paragraphs, into the middle of a
    // document: every pasted picture wider than the editor is shown as wide
    // as the editor, narrower ones and a wide picture before the paste stay
    // as they are, and the caret ends after what was pasted.
    void pastedPicturesAreFittedAmongText()
    {
        // The sizes sit around the limit of 600: 1500 by 500 shrinks by 0.4 to 600 by 200, 601 by
        // 601 is one pixel too wide and becomes 600 by 600, and 600 by 50 just fits and stays.
        const QList<QSize> pasted = {{2000, 1000}, {300, 100}, {1500, 500}, {601, 601}, {600, 50}};
        const QList<QSize> shown = {{600, 300}, {300, 100}, {600, 200}, {600, 600}, {600, 50}};
        QString html = QStringLiteral("<html><body>");
        // Data URLs carry the pictures inside the HTML, so the paste needs neither files nor a
        // network.
        for (qsizetype i = 0; i < pasted.size(); ++i)
            html += QStringLiteral("<p>paragraph %1</p><p>picture <img src=\"%2\"> inline</p>")
                        .arg(i)
                        .arg(QStringLiteral("data:image/png;base64,")
                             + QString::fromLatin1(encoded(sampleImage(pasted.at(i)), "PNG").toBase64()));
        html += QStringLiteral("<p>closing words</p></body></html>");
        // insertPicture does no fitting, so this picture stands at 900, wider than the editor. It
        // would shrink if the paste fitted the whole document and not just what it brought in.
        m_editor->insertPicture(Picture::fromImage(sampleImage({900, 90})));
        m_editor->insertText(QStringLiteral("before after"));
        QTextCursor cursor = m_editor->textCursor();
        // Five steps back from the end put the caret between "before " and "after".
        cursor.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, 5);
        m_editor->setTextCursor(cursor);
        // The clipboard takes ownership of the data, so it must be on the heap and is not deleted
        // here.
        auto *data = new QMimeData;
        data->setHtml(html);
        QApplication::clipboard()->setMimeData(data);
        QTest::keyClick(m_editor.get(), Qt::Key_V, Qt::ControlModifier);

        // The same walk as shownPictureSize, but it gathers all the pictures in document order, so
        // the comparison also checks their sequence.
        QList<QSize> sizes;
        for (QTextBlock block = m_editor->document()->begin(); block.isValid(); block = block.next())
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
                if (const QTextCharFormat format = it.fragment().charFormat(); format.isImageFormat())
                    sizes << QSize(qRound(format.toImageFormat().width()), qRound(format.toImageFormat().height()));
        QCOMPARE(sizes, QList<QSize>{QSize(900, 90)} + shown);
        // The pictures themselves are kept in full.
        QList<QSize> kept;
        m_editor->richDocument().visitItems([&kept](const Item &item) {
            if (item.isPicture())
                kept << item.picture.size();
        });
        QCOMPARE(kept, QList<QSize>{QSize(900, 90)} + pasted);
        // Selecting from the caret to the end of its paragraph must give just the old tail
        // "after". A caret left where the paste began would select pasted text instead.
        QTextCursor rest = m_editor->textCursor();
        rest.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QCOMPARE(rest.selectedText(), QStringLiteral("after"));
        m_editor->undo();
        // A single undo must remove the text, the pictures and their fitting together. U+FFFC is
        // the character Qt puts in plain text for an inline object, here the 900 wide picture that
        // was there before the paste.
        QCOMPARE(m_editor->toPlainText(), QStringLiteral("\ufffcbefore after"));
    }

    // A paste near the start of a long document: the view follows the caret
    // to the end of what was pasted.
    void theViewFollowsTheCaretAfterAPaste()
    {
        RichDocument document;
        for (int i = 0; i < 3000; ++i)
            document.addText(QStringLiteral("line %1 of a long entry").arg(i));
        m_editor->setRichDocument(document);
        m_editor->moveCursor(QTextCursor::Start);
        // 200 lines are far taller than the 400 pixel view, so the caret can be visible afterwards
        // only if the view has scrolled.
        QStringList lines;
        for (int i = 0; i < 200; ++i)
            lines << QStringLiteral("pasted line %1").arg(i);
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
        QTest::keyClick(m_editor.get(), Qt::Key_V, Qt::ControlModifier);
        // The pasted text does not end in a line break, so its last line runs straight into the
        // old first line and the caret stands in that joined paragraph.
        QCOMPARE(m_editor->textCursor().block().text(), QStringLiteral("pasted line 199line 0 of a long entry"));
        // Since the caret rectangle is relative to the viewport, it lies outside this rectangle
        // when the view has stayed behind.
        QVERIFY(m_editor->viewport()->rect().contains(m_editor->cursorRect()));
    }

    // A paste raised while the module's own paste runs is the editor's
    // plain paste: nothing is fitted, and the running paste's state stays.
    void pasteWhileAPasteRunsFallsThrough()
    {
        QApplication::clipboard()->setImage(sampleImage({2000, 1000}));
        // Setting the tag by hand puts the editor in the state it has while a paste is running.
        m_editor->setTag(1);
        QTest::keyClick(m_editor.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(shownPictureSize(*m_editor), QSize(2000, 1000));
        // If the inner paste cleared the tag, the outer one would lose its mark before it had
        // finished.
        QCOMPARE(m_editor->tag(), 1);
    }

    // Text offsets count from 1, so the end of "one" is 4 and the end of "three" is 6, while 1 is
    // before the first letter. For the picture, 1 is the position behind it. The value -1 in the
    // last column means that no single item is selected.
    void selectedItemRange_data()
    {
        QTest::addColumn<ItemPosition>("from");
        QTest::addColumn<ItemPosition>("to");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("single");
        // Items: "one" (0), a picture (1), "three" (2); "four" (3) starts the
        // next paragraph.
        QTest::newRow("caret") << ItemPosition{{}, 2, 3} << ItemPosition{{}, 2, 3} << 2 << 2 << 2;
        // An item that the selection only touches at its edge is left out: starting at offset 4,
        // the end of "one", moves the first item on to 1.
        QTest::newRow("from the end of one item into the next")
            << ItemPosition{{}, 0, 4} << ItemPosition{{}, 1, 1} << 1 << 1 << 1;
        QTest::newRow("over two items") << ItemPosition{{}, 0, 4} << ItemPosition{{}, 2, 3} << 1 << 2 << -1;
        // Only the paragraph break is selected, so both edge items drop out: the first moves on to
        // 3 and the last back to 2. A first item greater than the last is how an empty range is
        // reported.
        QTest::newRow("from the end of a paragraph to the start of the next")
            << ItemPosition{{}, 2, 6} << ItemPosition{{}, 3, 1} << 3 << 2 << -1;
        QTest::newRow("across two items") << ItemPosition{{}, 0, 2} << ItemPosition{{}, 1, 1} << 0 << 1 << -1;
    }
    void selectedItemRange()
    {
        QFETCH(ItemPosition, from);
        QFETCH(ItemPosition, to);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, single);
        RichDocument document;
        document.addText(QStringLiteral("one"));
        // The false argument keeps the item in the current paragraph; "four" below goes without it
        // and starts a new one.
        document.addItem(Item::makePicture(Picture::fromImage(sampleImage({8, 8}))), false);
        document.addText(QStringLiteral("three"), 0, 0, false);
        document.addText(QStringLiteral("four"));
        m_editor->setRichDocument(document);
        m_editor->setSelection(from, to);
        // Selecting a picture leaves it a picture.
        QCOMPARE(pictureCount(m_editor->richDocument()), 1);
        // No row expects -1 here, so an output that was left unset makes the test fail.
        int gotFirst = -1;
        int gotLast = -1;
        GetSelectedItemRange(*m_editor, gotFirst, gotLast);
        QCOMPARE(gotFirst, first);
        QCOMPARE(gotLast, last);
        const std::optional<ItemPosition> item = GetSingleSelectedItem(*m_editor);
        QCOMPARE(item ? item->item : -1, single);
    }

    // Insert Picture shows a wide picture as wide as the editor.
    void insertedPictureSize_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("wide") << QSize(2000, 1000) << QSize(600, 300);
        // The scale is 600 / 1200 = 0.5, giving a height of 1200. That is more than the editor's
        // 400, as only the width is limited.
        QTest::newRow("tall and wide") << QSize(1200, 2400) << QSize(600, 1200);
        QTest::newRow("fits") << QSize(500, 250) << QSize(500, 250);
        QTest::newRow("as wide as the editor") << QSize(600, 10) << QSize(600, 10);
    }
    void insertedPictureSize()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, shown);
        // This only works out the size; nothing is put into the document.
        QCOMPARE(InsertedPictureSize(*m_editor, picture), shown);
    }

    // The border buttons act on the cell at the caret; a side button leaves
    // the other sides as they are.
    void cellBorderButtons_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("sides");
        // The expected sides are a set of Qt::Edge bits, where a set bit means that the border is
        // visible.
        const int all = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
        QTest::newRow("no borders") << QStringList{QStringLiteral("NoBorders")} << 0;
        QTest::newRow("all after none") << QStringList{QStringLiteral("NoBorders"), QStringLiteral("AllBorders")}
                                        << all;
        // A new table starts with all borders visible and a side button toggles its side, so one
        // press turns the top off. After NoBorders the same kind of press turns a side on, as in
        // the next row.
        QTest::newRow("top off keeps the rest")
            << QStringList{QStringLiteral("TopBorder")} << int(Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
        QTest::newRow("left alone on") << QStringList{QStringLiteral("NoBorders"), QStringLiteral("LeftBorder")}
                                       << int(Qt::LeftEdge);
    }
    void cellBorderButtons()
    {
        QFETCH(QStringList, buttons);
        QFETCH(int, sides);
        // Inserting the table leaves the caret in its first cell, which is the one the buttons
        // change and the one checked below.
        m_dm->InsertDefaultTable(m_editor.get(), 2, 2, 0, 0);
        QVERIFY(m_editor->isInTable());
        for (const QString &button : buttons) {
            QAction *action = m_dm->Action(QStringLiteral("rvActionTableCell") + button + QStringLiteral("1"));
            // Triggering a disabled action can do nothing at all, which would show up later as a
            // wrong border, so the state is checked first.
            QVERIFY(action->isEnabled());
            action->trigger();
        }
        // The table is read after the last press, and the cell references below point into this
        // local object.
        const Table table = m_editor->currentTable();
        const TableCell &cell = *table.cell(0, 0);
        QCOMPARE(cell.visibleLeft, bool(sides & Qt::LeftEdge));
        QCOMPARE(cell.visibleTop, bool(sides & Qt::TopEdge));
        QCOMPARE(cell.visibleRight, bool(sides & Qt::RightEdge));
        QCOMPARE(cell.visibleBottom, bool(sides & Qt::BottomEdge));
        // Other cells keep theirs, and the side buttons show the cell's sides.
        const TableCell &other = *table.cell(1, 1);
        QVERIFY(other.visibleLeft && other.visibleTop && other.visibleRight && other.visibleBottom);
        // The buttons must follow the cell even when another button changed it: after NoBorders
        // the left button has to be unchecked although it was never pressed.
        QCOMPARE(m_dm->Action(QStringLiteral("rvActionTableCellLeftBorder1"))->isChecked(), bool(sides & Qt::LeftEdge));
        QCOMPARE(m_dm->Action(QStringLiteral("rvActionTableCellTopBorder1"))->isChecked(), bool(sides & Qt::TopEdge));
    }

    void newTablesLookAlike_data()
    {
        QTest::addColumn<int>("tableType");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("bestWidth");
        // Type 0 sizes itself and has width 0, type 1 takes a percentage written as a negative
        // number, and type 2 takes pixels. For type 2 a width of 0 means the editor's own: 600 - 2
        // * (5 + 5) = 580.
        QTest::newRow("automatic") << 0 << 0 << 0;
        QTest::newRow("percent") << 1 << -100 << -100;
        // The editor's client width less twice its page margins of 5.
        QTest::newRow("pixels, editor width") << 2 << 0 << 580;
        QTest::newRow("pixels, given") << 2 << 300 << 300;
    }
    void newTablesLookAlike()
    {
        QFETCH(int, tableType);
        QFETCH(int, width);
        QFETCH(int, bestWidth);
        // The column count comes before the row count, the reverse of the order in Table's
        // constructor.
        m_dm->InsertDefaultTable(m_editor.get(), 3, 2, tableType, width);
        const Table table = m_editor->currentTable();
        QCOMPARE(table.columnCount(), 3);
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.properties().bestWidth, bestWidth);
        QCOMPARE(table.properties().color, QColor(Qt::white));
        QCOMPARE(table.properties().borderColor, QColor(192, 192, 192));
        QCOMPARE(table.properties().cellBorderColor, QColor(192, 192, 192));
        QCOMPARE(table.properties().cellPadding, 2);
    }

    // The report's new table joins the one before it only when its first row
    // has as many cells and every column starts with the same width.
    void reportTablesMerge_data()
    {
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<bool>("firstCellsMerged");
        QTest::addColumn<bool>("merged");
        QTest::newRow("same columns") << QList<int>{20, 0, 0} << false << true;
        QTest::newRow("another second width") << QList<int>{20, 40, 0} << false << false;
        QTest::newRow("fewer columns") << QList<int>{20, 0} << false << false;
        // The widths match here, but merging the first two cells leaves two cells in the first row
        // against three in the table before it.
        QTest::newRow("fewer cells in the first row") << QList<int>{20, 0, 0} << true << false;
    }
    void reportTablesMerge()
    {
        QFETCH(QList<int>, widths);
        QFETCH(bool, firstCellsMerged);
        QFETCH(bool, merged);
        RichDocument report;
        report.addText(QStringLiteral("Report"));
        // The two tables get different colours, and one cell of the second gets its own, so the
        // checks at the end can tell where a joined cell's colour came from.
        Table previous = reportTable({20, 0, 0}, 1, QStringLiteral("a"));
        previous.properties().color = Qt::white;
        report.addItem(Item::makeTable(previous));
        Table next = reportTable(widths, 2, QStringLiteral("b"));
        next.properties().color = Qt::yellow;
        next.cell(1, 0)->color = Qt::red;
        if (firstCellsMerged)
            QVERIFY(next.mergeCells(0, 0, 1, 2));
        report.addItem(Item::makeTable(next));
        report.addText(QStringLiteral("End"));
        m_editor->setRichDocument(report);
        // The reference is read back from the editor and not taken from report, so the comparison
        // shows only what the merge did, not what loading may have changed.
        const RichDocument before = m_editor->richDocument();

        // Item 2 is the second table, after the text at 0 and the first table at 1. The call
        // returns whether the two were joined.
        QCOMPARE(m_dm->MergeWithPreviousTable(m_editor.get(), 2), merged);
        const RichDocument after = m_editor->richDocument();
        if (!merged) {
            // A refused merge must leave the document untouched, not half changed.
            QCOMPARE(after, before);
            return;
        }
        QCOMPARE(after.itemCount(), 3);
        QCOMPARE(after.items().at(0).text, QStringLiteral("Report"));
        QCOMPARE(after.items().at(2).text, QStringLiteral("End"));
        const Table *joined = after.items().at(1).table();
        QVERIFY(joined);
        // One row from the first table and two from the second. Row 2 of the joined table is
        // therefore row 1 of the second, which is why its last cell reads "b12".
        QCOMPARE(joined->rowCount(), 3);
        QCOMPARE(joined->cell(0, 0)->items.first().text, QStringLiteral("a00"));
        QCOMPARE(joined->cell(2, 2)->items.first().text, QStringLiteral("b12"));
        QCOMPARE(joined->cell(2, 0)->bestWidth, 20);
        // The joined rows keep the look their own table gave them.
        QCOMPARE(joined->properties().color, QColor(Qt::white));
        // The joined table can have only one colour and keeps white, so the second table's yellow
        // has to move into its cells. A cell with its own colour, such as the red one, is not
        // overwritten.
        QCOMPARE(joined->cell(1, 1)->color, QColor(Qt::yellow));
        QCOMPARE(joined->cell(2, 0)->color, QColor(Qt::red));
    }

    // Only JPEG, GIF and PNG pictures are stored as they are; the others
    // become JPEG keeping their item's name, tag, alignment and size, also
    // inside table cells. A picture that cannot be drawn is kept.
    void picturesBecomeJpeg_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("inCell");
        QTest::addColumn<QByteArray>("stored");
        // The picture is 24 by 12 but is shown at 30 by 15 below, so a conversion that mixed up
        // the two sizes would be noticed.
        const QImage image = sampleImage({24, 12});
        QTest::newRow("bmp") << encoded(image, "bmp") << false << QByteArray("jpeg");
        QTest::newRow("bmp in a cell") << encoded(image, "bmp") << true << QByteArray("jpeg");
        QTest::newRow("icon") << encoded(image, "ico") << false << QByteArray("jpeg");
        QTest::newRow("png") << encoded(image, "png") << false << QByteArray("png");
        QTest::newRow("gif") << encoded(image, "gif") << false << QByteArray("gif");
        QTest::newRow("jpeg") << encoded(image, "jpeg") << false << QByteArray("jpeg");
        // There is no bitmap to draw from here, so the bytes must stay in their own format.
        QTest::newRow("metafile without a bitmap") << vectorMetafile() << false << QByteArray("wmf");
    }
    void picturesBecomeJpeg()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, inCell);
        QFETCH(QByteArray, stored);
        // Qt has a reader for GIF but no writer of its own, so that row runs only where a plug-in
        // adds one.
        if (bytes.isEmpty())
            QSKIP("no image writer for this format");
        Item picture = Item::makePicture(Picture::fromData(bytes), 30, 15, VAlign::AbsMiddle);
        picture.name = QStringLiteral("sky");
        picture.tag = QStringLiteral("ZedovAR-7");
        RichDocument document;
        if (inCell) {
            Table table(1, 1);
            table.cell(0, 0)->items = {picture};
            document.addItem(Item::makeTable(table));
        } else {
            document.addItem(picture);
        }
        // The document is changed in place, so the checks below walk the same object.
        ConvertPicturesToJpeg(document);
        // A failed QCOMPARE leaves only the lambda, not the test function, so the walk goes on to
        // the next item.
        document.visitItems([&](const Item &item) {
            if (!item.isPicture())
                return;
            QCOMPARE(item.picture.format(), stored);
            // The expected size is decoded from the original bytes, which works for the metafile
            // as well as for the encoded images.
            QCOMPARE(item.picture.size(), Picture::fromData(bytes).size());
            QCOMPARE(item.name, picture.name);
            QCOMPARE(item.tag, picture.tag);
            QCOMPARE(item.vAlign, VAlign::AbsMiddle);
            QCOMPARE(QSize(item.width, item.height), QSize(30, 15));
        });
        // The checks above run only for pictures that are found; without this count, losing the
        // picture would pass unnoticed.
        QCOMPARE(pictureCount(document), 1);
    }

    void documentContent_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("content");
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("empty text and tabs") << "blank" << false;
        // A table counts as content even when its cells are empty, whereas tabs and empty texts do
        // not.
        QTest::newRow("an empty table") << "table" << true;
        QTest::newRow("text only in a cell") << "text in cell" << true;
        QTest::newRow("a line") << "line" << true;
        QTest::newRow("a letter") << "text" << true;
    }
    void documentContent()
    {
        QFETCH(QString, kind);
        QFETCH(bool, content);
        RichDocument document;
        if (kind == QLatin1String("blank")) {
            document.addText(QString());
            // The tab shares a paragraph with the empty text before it, while the second empty
            // text starts a new one, so an empty paragraph is covered as well.
            document.addItem(Item::makeTab(), false);
            document.addText(QString());
        } else if (kind == QLatin1String("table")) {
            document.addItem(Item::makeTable(Table(2, 2)));
        } else if (kind == QLatin1String("text in cell")) {
            Table table(1, 1);
            table.cell(0, 0)->items = {Item::makeText(QStringLiteral("x"))};
            document.addItem(Item::makeTable(table));
        } else if (kind == QLatin1String("line")) {
            document.addItem(Item::makeLine());
        } else if (kind == QLatin1String("text")) {
            document.addText(QStringLiteral("x"));
        }
        // The "nothing" row matches no branch above, so an empty document is loaded.
        m_editor->setRichDocument(document);
        QCOMPARE(DocumentHasContent(*m_editor), content);
    }

    // A new entry with the background colour on and the picture off gets the
    // colour and the options' padding, and is not offered for saving.
    void newEntryDefaults()
    {
        // Options returns a reference to the shared settings, so this has to be a copy; it is what
        // restores them later.
        const settings::ProgramOptions kept = settings::Options();
        const bool held = settings::OptionsHeld();
        settings::SetOptionsHeld(true);
        settings::ProgramOptions &options = settings::Options();
        options.addBackground = true;
        options.addBackgroundColor = true;
        // VCL colours have blue in the high byte and red in the low one, so this is red 255, green
        // 192 and blue 0. The check below converts it the same way.
        options.backgroundColor = 0x00C0FF;
        options.addBackgroundPicture = false;
        options.backgroundPicture = QStringLiteral("/nonexistent/sky.png");
        // 20 differs from the neutral margin of 5, so the two layouts cannot be confused.
        options.paddingTop = options.paddingBottom = options.paddingLeft = options.paddingRight = 20;
        // Typing marks the document as modified, which gives the final isModified check something
        // to catch.
        m_editor->insertText(QStringLiteral("typed"));
        m_editor->setRichDocument(RichDocument());
        ApplyEditorDefaults(*m_editor, false);
        const DocumentLayout entry = m_editor->documentLayout();
        // The options still ask for 20 here, so margins of 5 show that the neutral call ignores
        // them and also replaces what the first call set.
        ApplyEditorDefaults(*m_editor, true);
        const DocumentLayout neutral = m_editor->documentLayout();
        // The settings go back before the first comparison. A failing QCOMPARE returns at once and
        // would otherwise leave the changed options to later tests.
        settings::Options() = kept;
        settings::SetOptionsHeld(held);

        QCOMPARE(entry.color, vcl::ToQColor(0x00C0FF));
        QVERIFY(entry.backgroundPicture.isNull());
        QCOMPARE(QList<int>({entry.leftMargin, entry.topMargin, entry.rightMargin, entry.bottomMargin}),
                 QList<int>({20, 20, 20, 20}));
        QCOMPARE(QList<int>({neutral.leftMargin, neutral.topMargin, neutral.rightMargin, neutral.bottomMargin}),
                 QList<int>({5, 5, 5, 5}));
        QVERIFY(!m_editor->isModified());
    }

private:
    // Members are destroyed in reverse order, so the editor goes before the module here too, as in
    // cleanup.
    std::unique_ptr<TRichTextActionsDM> m_dm;
    std::unique_ptr<RichEditor> m_editor;
};

// Creates the QApplication that the widgets and the clipboard need. The moc file is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestPasteAndTables)
#include "tst_pasteandtables.moc"
