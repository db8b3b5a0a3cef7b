/*
 * Drives a shown RichEditor, and in one test a DocumentViewer, with calls, key presses, mouse
 * clicks and clipboard data, then reads back the document, caret, signals or painted pixels. init
 * builds a new editor before each test function or data row and cleanup destroys it, so the
 * application clipboard is the state that can outlast a test. A typical test sets a RichDocument,
 * places the caret by item and offset, acts, and compares what richDocument() returns. Undo is
 * checked the same way, by reading the document again after stepping back.
 */
#include "SampleDocument.h"

#include "platform/richtext/NativeStream.h"
#include "platform/richtext/RichEditor.h"
#include "platform/richtext/DocumentViewer.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>

using namespace richtext;
using namespace richtext::testing;

class TestRichEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void editingOffscreenWithScreenshot();
    void caretAsItemAndOffset();
    void insertAtTheCaret_data();
    void insertAtTheCaret();
    void undoGroupsAndModifiedFlag();
    void layoutChangeIsOneUndoStep_data();
    void layoutChangeIsOneUndoStep();
    void currentTextStyleFollowsTheCaret();
    void protectedStyleKeepsOutOfTyping();
    void styleConversionReusesEqualStyles();
    void paraStyleConversion();
    void linksAndHotPictures();
    void checkBoxClickMarksModified();
    void clipboardFormats();
    void pasteHandlerAndBrokenData();
    void pastedPicturesKeepTheirDisplaySize_data();
    void pastedPicturesKeepTheirDisplaySize();
    void largePastedPictures_data();
    void largePastedPictures();
    void tableCommands();
    void searchAndMarks();
    void searchMarksFollowEdits();
    void readOnlyAndSpelling();
    void openingLaysOutOnlyTheFirstScreen();
    void resizingPicturesBetweenPositionsReadsOnlyThatRange();
    void viewerFollowsLinksWithAPlainClick();

private:
    // Gives a viewport point to click for a character position in the text of the given view.
    QPoint pointOf(DocumentView *view, int position) const;
    // Owned by the fixture and replaced for each test; signal spies and handlers in the tests
    // refer to it and must not be used after cleanup.
    std::unique_ptr<RichEditor> m_editor;
};

void TestRichEditor::init()
{
    m_editor = std::make_unique<RichEditor>();
    m_editor->resize(640, 480);
    m_editor->show();
    // Mouse positions and grabs need a window that is on screen and laid out. If this check fails
    // in init, Qt Test skips the test function.
    QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
}

void TestRichEditor::cleanup()
{
    m_editor.reset();
}

namespace {

// Counts pixels that are clearly red. Limits are used instead of one exact colour because painted
// edges are blended: (255, 0, 0) counts, while (255, 102, 51) does not, as its green is not below
// 80.
int redPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    return count;
}

} // namespace

QPoint TestRichEditor::pointOf(DocumentView *view, int position) const
{
    QTextCursor cursor(view->document());
    cursor.setPosition(position);
    // The cursor rectangle sits on the border between two characters; two pixels to the right the
    // point falls on the character behind the position, so a click hits that one.
    return view->cursorRect(cursor).center() + QPoint(2, 0);
}

void TestRichEditor::editingOffscreenWithScreenshot()
{
    m_editor->setRichDocument(sampleDocument());
    // The empty path means the body of the document, not a table cell. Item 1, offset 1 is the
    // place before the first character of that item.
    m_editor->setCaret({{}, 1, 1});
    QTest::keyClicks(m_editor->viewport(), QStringLiteral("Edited: "));
    // With nothing selected, the style applies to what is typed next. The following text therefore
    // becomes an item of its own between "Edited: " and "Plain, ", as the checks on items 1 to 3
    // show.
    m_editor->applyTextStyle(BoldRed);
    QTest::keyClicks(m_editor->viewport(), QStringLiteral("bold "));
    m_editor->markSubstring(QStringLiteral("bullet"), Qt::blue, false, false);
    QVERIFY(m_editor->isModified());

    const RichDocument edited = m_editor->richDocument();
    QCOMPARE(edited.items().at(1).text, QStringLiteral("Edited: "));
    QCOMPARE(edited.items().at(2).text, QStringLiteral("bold "));
    QCOMPARE(edited.items().at(2).textStyle, int(BoldRed));
    QCOMPARE(edited.items().at(3).text, QStringLiteral("Plain, "));

    const QImage shot = m_editor->grab().toImage();
    const QString folder = QStringLiteral(RICHTEXT_SCREENSHOT_DIR);
    // mkpath also succeeds when the folder is already there, so repeated runs pass and replace the
    // picture.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(shot.save(folder + QStringLiteral("/richeditor-editing.png")));
    // The page colour, red text and the border of the centred paragraph are painted.
    int red = 0;
    int navy = 0;
    int page = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Red and navy are counted within ranges, since smoothed text and border edges mix
            // with the page colour. The page colour itself fills flat areas and can be compared
            // exactly.
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            navy += c.red() < 30 && c.green() < 30 && c.blue() > 100 && c.blue() < 160;
            page += c == QColor(250, 250, 240);
        }
    }
    QVERIFY(red > 50);
    QVERIFY(navy > 50);
    // The page has to cover over a quarter of the shot: for a grab of 640 by 480 that is more than
    // 76800 pixels.
    QVERIFY(page > shot.width() * shot.height() / 4);
}

void TestRichEditor::caretAsItemAndOffset()
{
    RichDocument document;
    document.addText(QStringLiteral("abc"));
    // The last argument, false, keeps this item in the paragraph of the one before. The text is
    // then "abcdef", a paragraph separator and "second".
    document.addText(QStringLiteral("def"), 1, 0, false);
    document.addText(QStringLiteral("second"));
    m_editor->setRichDocument(document);
    m_editor->setCaret({{}, 1, 2});
    // Item 1 starts at position 3, behind "abc", and offsets start at 1, so offset 2 is position 3
    // + 1 = 4.
    QCOMPARE(m_editor->textCursor().position(), 4);
    QCOMPARE(m_editor->caret(), (ItemPosition{{}, 1, 2}));
    // Between two items the caret belongs to the one before.
    m_editor->setCaret({{}, 1, 1});
    // Position 3 is both the end of item 0, offset 4, and the start of item 1, offset 1. Reading
    // the caret gives the first of the two, so what was set is not what comes back.
    QCOMPARE(m_editor->caret(), (ItemPosition{{}, 0, 4}));
    m_editor->setSelection({{}, 0, 2}, {{}, 2, 3});
    // QTextCursor reports a paragraph end as U+2029 and not as a newline. The range runs from
    // position 1 to position 9: "second" starts at 7 and offset 3 adds 2.
    QCOMPARE(m_editor->textCursor().selectedText(), QStringLiteral("bcdef\u2029se"));
    const auto [from, to] = m_editor->selectionBounds();
    QCOMPARE(from, (ItemPosition{{}, 0, 2}));
    QCOMPARE(to, (ItemPosition{{}, 2, 3}));
    QCOMPARE(m_editor->item({{}, 1, 0}).text, QStringLiteral("def"));
    QCOMPARE(m_editor->itemCount(), 3);
}

void TestRichEditor::insertAtTheCaret_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("picture") << int(ItemKind::Picture);
    QTest::newRow("hot picture") << int(ItemKind::HotPicture);
    QTest::newRow("check box") << int(ItemKind::CheckBox);
    QTest::newRow("line") << int(ItemKind::Break);
    QTest::newRow("table") << int(ItemKind::Table);
    QTest::newRow("text with tag") << int(ItemKind::Text);
}

void TestRichEditor::insertAtTheCaret()
{
    QFETCH(int, kind);
    RichDocument document;
    document.addText(QStringLiteral("beforeafter"));
    m_editor->setRichDocument(document);
    // Offset 7 lies behind the sixth letter, so the insertion falls between "before" and "after"
    // and has to split the item.
    m_editor->setCaret({{}, 0, 7});
    const Picture picture = samplePicture("png", {10, 10}, Qt::red);
    switch (ItemKind(kind)) {
    case ItemKind::Picture:
        m_editor->insertPicture(picture, 20, 20, VAlign::AbsMiddle);
        break;
    case ItemKind::HotPicture:
        m_editor->insertHotPicture(picture, QStringLiteral("ZedovAR-5"));
        break;
    case ItemKind::CheckBox:
        m_editor->insertCheckBox(true);
        break;
    case ItemKind::Break:
        m_editor->insertLine(Qt::red, 2);
        break;
    case ItemKind::Table:
        m_editor->insertTable(Table(2, 3));
        break;
    // Reached by the text row, the one kind without a case of its own.
    default:
        m_editor->insertTextWithTag(QStringLiteral("Field"), 2, QStringLiteral("Field Name"));
        break;
    }
    const RichDocument result = m_editor->richDocument();
    QCOMPARE(result.items().first().text, QStringLiteral("before"));
    QCOMPARE(int(result.items().at(1).kind), kind);
    QCOMPARE(result.items().last().text, QStringLiteral("after"));
    // A table or a line takes a paragraph of its own, so "after" has to start a new one behind it.
    // Behind the other kinds it goes on in the same paragraph.
    const bool ownParagraph = kind == int(ItemKind::Table) || kind == int(ItemKind::Break);
    QCOMPARE(result.itemCount(), 3);
    QCOMPARE(result.items().last().newParagraph, ownParagraph);
    if (kind == int(ItemKind::Text))
        QCOMPARE(result.items().at(1).tag, QStringLiteral("Field Name"));
    if (kind == int(ItemKind::HotPicture))
        QCOMPARE(result.items().at(1).tag, QStringLiteral("ZedovAR-5"));
    if (kind == int(ItemKind::Picture)) {
        QCOMPARE(result.items().at(1).width, 20);
        QCOMPARE(result.items().at(1).vAlign, VAlign::AbsMiddle);
    }
    // A single undo has to take back everything the insertion did, including the paragraph breaks
    // made around a table or line.
    m_editor->undo();
    QCOMPARE(m_editor->toPlainText(), QStringLiteral("beforeafter"));
}

void TestRichEditor::undoGroupsAndModifiedFlag()
{
    RichDocument document;
    document.addText(QStringLiteral("text"));
    // Created before the document is set, so that a changed signal sent by loading would be
    // counted. Loading is no edit and must send none.
    QSignalSpy changed(m_editor.get(), &RichEditor::changed);
    m_editor->setRichDocument(document);
    QVERIFY(!m_editor->isModified());
    QCOMPARE(changed.count(), 0);
    QSignalSpy modified(m_editor.get(), &RichEditor::modifiedChanged);
    m_editor->moveCursor(QTextCursor::End);
    // The three insertions up to endUndoGroup form one undo step, so the single undo below removes
    // both texts and the check box.
    m_editor->beginUndoGroup();
    m_editor->insertText(QStringLiteral(" one"));
    m_editor->insertCheckBox(false);
    m_editor->insertText(QStringLiteral(" two"));
    m_editor->endUndoGroup();
    QVERIFY(m_editor->isModified());
    // The flag goes from false to true once, at the first insertion; the two that follow find it
    // already set and must not signal again.
    QCOMPARE(modified.count(), 1);
    QVERIFY(changed.count() >= 1);
    m_editor->undo();
    QCOMPARE(m_editor->toPlainText(), QStringLiteral("text"));
    // Undoing back to the loaded state clears the flag as well, because no change is left.
    QVERIFY(!m_editor->isModified());
    m_editor->redo();
    const RichDocument redone = m_editor->richDocument();
    // The redone " one" has joined "text" in one item, followed by the check box and " two".
    QCOMPARE(redone.itemCount(), 3);

    // Offset 3 is behind "te", so the page break splits "text one" and leaves "xt one" to open the
    // new page.
    m_editor->setCaret({{}, 0, 3});
    m_editor->insertPageBreak();
    QCOMPARE(m_editor->richDocument().items().at(1).text, QStringLiteral("xt one"));
    QVERIFY(m_editor->richDocument().items().at(1).pageBreakBefore);
    m_editor->removePageBreak();
    QVERIFY(!m_editor->richDocument().items().at(1).pageBreakBefore);
}

void TestRichEditor::layoutChangeIsOneUndoStep_data()
{
    QTest::addColumn<bool>("margins");
    QTest::newRow("colour and picture") << false;
    QTest::newRow("margins too") << true;
}

// A change of the page background and padding is one step of the editor's
// undo history, between the text edits around it; undo and redo also give
// the page its former look.
void TestRichEditor::layoutChangeIsOneUndoStep()
{
    QFETCH(bool, margins);
    RichDocument document;
    document.addText(QStringLiteral("text"));
    document.layout().color = QColor(250, 250, 240);
    m_editor->setRichDocument(document);
    const DocumentLayout before = m_editor->documentLayout();
    m_editor->moveCursor(QTextCursor::End);
    m_editor->insertText(QStringLiteral(" typed"));
    // Sets the unmodified point behind the typed text. Undoing the layout change alone then
    // returns to an unmodified document, while the typed text is still there.
    m_editor->setModified(false);

    DocumentLayout after = before;
    after.color = QColor(20, 160, 60);
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    after.backgroundPicture = Picture::fromImage(picture, "bmp");
    // With the 8 by 8 picture in the top left corner, one grab can show both parts of the
    // background: blue at (2, 2) and the page colour in the far corner.
    after.backgroundStyle = BackgroundStyle::TopLeft;
    if (margins) {
        after.leftMargin = 40;
        after.topMargin = 30;
    }
    // Reads a pixel 3 in from the right and bottom edges, out of reach of the small background
    // picture and of the short text.
    auto corner = [this] {
        const QImage shot = m_editor->viewport()->grab().toImage();
        return shot.pixelColor(shot.width() - 3, shot.height() - 3);
    };
    // The page padding has to arrive in the root frame of the text document as well, so it is read
    // there and not just from the stored layout.
    auto rootMargins = [this] {
        const QTextFrameFormat format = m_editor->document()->rootFrame()->frameFormat();
        return QPair<qreal, qreal>(format.leftMargin(), format.topMargin());
    };
    QSignalSpy changed(m_editor.get(), &RichEditor::changed);
    // Picture, colour and margins go in with one call and must make one step in the history.
    m_editor->changeDocumentLayout(after);
    QVERIFY(m_editor->isModified());
    QVERIFY(changed.count() >= 1);
    QCOMPARE(m_editor->richDocument().layout(), after);
    QCOMPARE(rootMargins(), (QPair<qreal, qreal>(after.leftMargin, after.topMargin)));
    QCOMPARE(corner(), after.color);
    QCOMPARE(m_editor->viewport()->grab().toImage().pixelColor(2, 2), QColor(Qt::blue));

    m_editor->undo();
    QCOMPARE(m_editor->richDocument().layout(), before);
    QCOMPARE(rootMargins(), (QPair<qreal, qreal>(before.leftMargin, before.topMargin)));
    // The typed text is still there, so the undo took the layout step and nothing of the edit
    // before it.
    QCOMPARE(m_editor->toPlainText(), QStringLiteral("text typed"));
    QVERIFY(!m_editor->isModified());
    QCOMPARE(corner(), before.color);
    m_editor->redo();
    QCOMPARE(m_editor->richDocument().layout(), after);
    QVERIFY(m_editor->isModified());
    // The first of these undos takes the layout back again and the second the typed text, which
    // shows that both kinds of step share one history in the order they were made.
    m_editor->undo();
    m_editor->undo();
    QCOMPARE(m_editor->toPlainText(), QStringLiteral("text"));
    QCOMPARE(m_editor->richDocument().layout(), before);
}

void TestRichEditor::currentTextStyleFollowsTheCaret()
{
    // A document set into the editor tells the style at its start once.
    RichDocument bold(sampleDocument().styles());
    bold.addText(QStringLiteral("bold first"), BoldRed);
    // Connected before the document is set, so that the signal sent by loading itself is counted.
    QSignalSpy loaded(m_editor.get(), &RichEditor::currentTextStyleChanged);
    m_editor->setRichDocument(bold);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(loaded.last().first().toInt(), int(BoldRed));

    RichDocument document(sampleDocument().styles());
    document.addText(QStringLiteral("Arial ten"), 0);
    document.addText(QStringLiteral("Times fourteen"), BoldRed, 0, false);
    document.addItem(Item::makePicture(samplePicture("png", {8, 8}, Qt::red)), false);
    m_editor->setRichDocument(document);
    // A new spy, created after the load, counts just the caret moves below. The move within item 0
    // changes no style and adds nothing; the move into item 1 adds one.
    QSignalSpy spy(m_editor.get(), &RichEditor::currentTextStyleChanged);
    m_editor->setCaret({{}, 0, 4});
    QCOMPARE(m_editor->currentTextStyle(), 0);
    m_editor->setCaret({{}, 1, 4});
    QCOMPARE(m_editor->currentTextStyle(), int(BoldRed));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.last().first().toInt(), int(BoldRed));
    const TextStyle &style = m_editor->styles().textStyles.at(m_editor->currentTextStyle());
    QCOMPARE(style.fontName, QStringLiteral("Times New Roman"));
    QCOMPARE(style.size, 14.0);
    m_editor->setCaret({{}, 2, 1});
    // A picture has no text style, which is told as -1. The signal count stays at 1, so listeners
    // do not get the -1.
    QCOMPARE(m_editor->currentTextStyle(), -1);
    QCOMPARE(spy.count(), 1);

    // Typing over a selection to the end: the document asks for the style in
    // the middle of the removal, while the caret still stands beyond the text.
    m_editor->setFocus();
    m_editor->selectAll();
    // -2 is not a result the check below accepts, so the test also fails if the signal does not
    // come and the lambda does not run.
    int styleDuringEdit = -2;
    // undoAvailable is sent while the document is still being changed, which makes it a way to ask
    // for the style in the middle of the edit.
    const QMetaObject::Connection asked = connect(m_editor.get(), &QTextEdit::undoAvailable, m_editor.get(),
                                                  [&] { styleDuringEdit = m_editor->currentTextStyle(); });
    // Turns a Qt warning with these words, as QTextCursor gives for a position beyond the text,
    // into a test failure.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("out of range")));
    QTest::keyClicks(m_editor.get(), QStringLiteral("x"));
    // The lambda holds a reference to a local variable, while the editor lives on until cleanup,
    // so the connection has to end here.
    disconnect(asked);
    QVERIFY(styleDuringEdit >= -1);
    QCOMPARE(m_editor->toPlainText(), QStringLiteral("x"));
}

// The caret entering text of a style marked to keep out of typing leaves the
// typing style as it was; the mark survives the native stream.
void TestRichEditor::protectedStyleKeepsOutOfTyping()
{
    RichDocument document(sampleDocument().styles());
    // A copy is taken on purpose: changing the style in the table itself would change the text
    // that uses style 0.
    TextStyle symbol = document.styles().textStyles.at(0);
    symbol.fontName = QStringLiteral("Symbol");
    symbol.charset = SymbolCharset;
    symbol.doNotAutoSwitch = true;
    const int kept = document.styles().textStyles.append(symbol);
    // The two styles differ in font, charset and the switch flag, and isEqual has to tell them
    // apart.
    QVERIFY(!document.styles().textStyles.at(0).isEqual(symbol));
    document.addText(QStringLiteral("ab"), 0);
    document.addText(QStringLiteral("\u00B7"), kept, 0, false);
    document.addText(QStringLiteral("cd"), BoldRed, 0, false);
    // Compares the whole style after a save and load, the doNotAutoSwitch mark included.
    QCOMPARE(NativeStream::load(NativeStream::save(document)).styles().textStyles.at(kept), symbol);
    m_editor->setRichDocument(document);
    m_editor->setFocus();
    // Offsets count from 1 at the start of an item: {1, 2} is behind the symbol.
    m_editor->setCaret({{}, 0, 3});
    m_editor->setCaret({{}, 1, 2});
    QCOMPARE(m_editor->textCursor().position(), 3);
    // The caret came from the text of style 0 and stands behind the protected symbol, so typing
    // would go on in style 0.
    QCOMPARE(m_editor->currentTextStyle(), 0);
    m_editor->setCaret({{}, 2, 2});
    QCOMPARE(m_editor->currentTextStyle(), int(BoldRed));
    m_editor->setCaret({{}, 1, 2});
    // The same place now gives another result, because the caret came from the bold red text. The
    // typing style there depends on the way the caret went and not on the position alone.
    QCOMPARE(m_editor->currentTextStyle(), int(BoldRed));
    QTest::keyClicks(m_editor.get(), QStringLiteral("x"));
    const RichDocument typed = m_editor->richDocument();
    QCOMPARE(typed.items().at(1).text, QStringLiteral("\u00B7"));
    QCOMPARE(typed.items().at(1).textStyle, kept);
    // The letter typed behind the symbol takes the style kept from "cd" and joins that item; the
    // symbol's own item keeps its text and style.
    QCOMPARE(typed.items().at(2).text, QStringLiteral("xcd"));
    QCOMPARE(typed.items().at(2).textStyle, int(BoldRed));
}

// The conversion of the editing actions: copy the style, change one property,
// find an equal style or add one.
static int convertToFont(RichEditor *editor, int style, const QString &font)
{
    // Works on a copy, because the entry in the table is shared by all the text that refers to its
    // index.
    TextStyle copy = editor->styles().textStyles.at(style);
    copy.fontName = font;
    return editor->styles().textStyles.findOrAppend(copy, style);
}

void TestRichEditor::styleConversionReusesEqualStyles()
{
    RichDocument document;
    document.addText(QStringLiteral("one "), 0);
    document.addText(QStringLiteral("two "), 1, 0, false);
    document.addText(QStringLiteral("three"), 3, 0, false);
    m_editor->setRichDocument(document);
    QList<int> asked;
    // Returns the index of the style to use instead; returning the one it was given leaves that
    // text as it is. The lambda also notes which styles it was asked for.
    m_editor->setStyleConversionHandler([&](int style, int code) {
        asked.append(style);
        return code == 1 ? convertToFont(m_editor.get(), style, QStringLiteral("Courier New")) : style;
    });
    m_editor->selectAll();
    const int before = m_editor->styles().textStyles.count();
    m_editor->applyStyleConversion(1);
    // The selection holds styles 0, 1 and 3, and the handler is asked once for each, in the order
    // of the text.
    QCOMPARE(asked, (QList<int>{0, 1, 3}));
    // The three sources differ in more than the font, so their copies in Courier New stay
    // different and need three new entries.
    QCOMPARE(m_editor->styles().textStyles.count(), before + 3);
    const RichDocument converted = m_editor->richDocument();
    for (const Item &item : converted.items())
        QCOMPARE(m_editor->styles().textStyles.at(item.textStyle).fontName, QStringLiteral("Courier New"));
    // In this second run the font is already Courier New. The copies equal entries in the table,
    // which are found and used again, so the table does not grow.
    m_editor->applyStyleConversion(1);
    QCOMPARE(m_editor->styles().textStyles.count(), before + 3);
    // Each conversion is a step of its own, so two undos bring back the first style indexes. The
    // table of styles is a separate matter and is cleaned up below.
    m_editor->undo();
    m_editor->undo();
    QCOMPARE(m_editor->richDocument().items().at(1).textStyle, 1);
    // The three styles the conversion added are used by nothing any more.
    m_editor->setModified(true);
    m_editor->deleteUnusedStyles();
    // The count is back to what it was and no lower, so style 2 stays although no item of this
    // document uses it.
    QCOMPARE(m_editor->styles().textStyles.count(), before);
    QVERIFY(m_editor->isModified());
}

void TestRichEditor::paraStyleConversion()
{
    RichDocument document;
    document.addText(QStringLiteral("first"));
    document.addText(QStringLiteral("second"));
    document.addText(QStringLiteral("third"));
    m_editor->setRichDocument(document);
    m_editor->setParaStyleConversionHandler([&](int style, int) {
        ParaStyle copy = m_editor->styles().paraStyles.at(style);
        copy.spaceBefore = 10;
        copy.border.style = BorderStyle::Single;
        return m_editor->styles().paraStyles.findOrAppend(copy, style);
    });
    // The selection covers just a part of the first and of the second paragraph. A paragraph style
    // applies to whole paragraphs, so both are converted, and the third, outside the range, keeps
    // style 0.
    m_editor->setSelection({{}, 0, 2}, {{}, 1, 2});
    m_editor->applyParaStyleConversion(0);
    const RichDocument result = m_editor->richDocument();
    // Both paragraphs had the same style and must end with the same new one, not with two equal
    // entries.
    QCOMPARE(result.items().at(0).paraStyle, result.items().at(1).paraStyle);
    QCOMPARE(result.styles().paraStyles.at(result.items().at(0).paraStyle).spaceBefore, 10);
    QCOMPARE(result.styles().paraStyles.at(result.items().at(0).paraStyle).border.style, BorderStyle::Single);
    QCOMPARE(result.items().at(2).paraStyle, 0);
}

void TestRichEditor::linksAndHotPictures()
{
    RichDocument document(sampleDocument().styles());
    document.addText(QStringLiteral("go to "), 0);
    document.addText(QStringLiteral("the entry"), Link, 0, false, QStringLiteral("ZedovAR-42"));
    document.addItem(Item::makeHotPicture(samplePicture("png", {24, 24}, Qt::green), QStringLiteral("ZedovAR-7")),
                     false);
    m_editor->setRichDocument(document);
    QSignalSpy jumps(m_editor.get(), &DocumentView::jumped);
    // "go to " takes positions 0 to 5, so position 8 is two letters into "the entry", well inside
    // the link.
    const QPoint link = pointOf(m_editor.get(), 8);
    QTest::mouseClick(m_editor->viewport(), Qt::LeftButton, {}, link);
    // In the editor a plain click on a link just places the caret; following it takes the Control
    // key.
    QCOMPARE(jumps.count(), 0);
    QTest::mouseClick(m_editor->viewport(), Qt::LeftButton, Qt::ControlModifier, link);
    QCOMPARE(jumps.count(), 1);
    QCOMPARE(jumps.last().first().toString(), QStringLiteral("ZedovAR-42"));
    // The second argument of the signal tells where the jump came from: item 1, the link text.
    QCOMPARE(qvariant_cast<ItemPosition>(jumps.last().at(1)).item, 1);

    QTextCursor cursor(m_editor->document());
    // The texts before the picture have 6 and 9 characters, so the picture stands at position 15.
    cursor.setPosition(15);
    const QRect pictureRect = m_editor->cursorRect(cursor);
    // Clicks 8 pixels in from the left edge at half height, which is inside the 24 pixel wide
    // picture.
    QTest::mouseClick(m_editor->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      pictureRect.topLeft() + QPoint(8, pictureRect.height() / 2));
    QCOMPARE(jumps.count(), 2);
    QCOMPARE(jumps.last().first().toString(), QStringLiteral("ZedovAR-7"));

    QString hinted;
    // Captures a local variable by reference; the help event sent below is handled before that
    // variable goes out of scope.
    m_editor->setItemHintProvider([&](const ItemPosition &item, const QString &hint) {
        hinted = hint;
        return item.item == 1 ? QStringLiteral("CTRL + Click to follow link") : hint;
    });
    // A help event carries its position in the coordinates of the widget it is sent to, here the
    // editor. The link point is one of the viewport and has to be mapped first.
    QHelpEvent help(QEvent::ToolTip, m_editor->viewport()->mapTo(m_editor.get(), link), m_editor->mapToGlobal(link));
    QApplication::sendEvent(m_editor.get(), &help);
    // Checks the text handed to the provider, which is the tag of the link, and not the tooltip it
    // returns.
    QCOMPARE(hinted, QStringLiteral("ZedovAR-42"));
}

void TestRichEditor::checkBoxClickMarksModified()
{
    RichDocument document;
    document.addItem(Item::makeCheckBox(false));
    document.addText(QStringLiteral(" task"), 0, 0, false);
    m_editor->setRichDocument(document);
    QTextCursor cursor(m_editor->document());
    cursor.setPosition(0);
    const QRect box = m_editor->cursorRect(cursor);
    // Six pixels to the right of the caret place at position 0 and half way down is inside the box
    // drawn there.
    const QPoint inside = box.topLeft() + QPoint(6, box.height() / 2);
    QTest::mouseClick(m_editor->viewport(), Qt::LeftButton, {}, inside);
    QVERIFY(m_editor->richDocument().items().first().checked);
    QVERIFY(m_editor->isModified());
    // A click on the box is an undoable edit like typed text, so undo takes the tick away again.
    m_editor->undo();
    QVERIFY(!m_editor->richDocument().items().first().checked);
    m_editor->setReadOnly(true);
    QTest::mouseClick(m_editor->viewport(), Qt::LeftButton, {}, inside);
    // In a read-only editor the same click at the same point has to leave the box as it is.
    QVERIFY(!m_editor->richDocument().items().first().checked);
}

void TestRichEditor::pastedPicturesKeepTheirDisplaySize_data()
{
    QTest::addColumn<QByteArray>("sizeWords");
    QTest::addColumn<QSize>("shown");
    // 720 twips are half an inch: 48 pixels at 96 per inch.
    QTest::newRow("goal") << QByteArray("\\picwgoal720\\pichgoal720") << QSize(48, 48);
    // The scale is a percentage applied to the goal: 48 pixels at 50 percent are 24, and at 200
    // percent 96.
    QTest::newRow("goal and scale") << QByteArray("\\picwgoal720\\pichgoal720\\picscalex50\\picscaley200")
                                    << QSize(24, 96);
    // Without a goal the scale applies to the natural 100 pixels: 25 percent gives 25 and 50
    // percent gives 50.
    QTest::newRow("scale alone") << QByteArray("\\picscalex25\\picscaley50") << QSize(25, 50);
    QTest::newRow("one goal, the natural height") << QByteArray("\\picwgoal720") << QSize(48, 100);
    QTest::newRow("natural size") << QByteArray() << QSize(100, 100);
}

// A picture pasted or inserted from RTF is shown at the size the RTF gives
// it, not at its natural size.
void TestRichEditor::pastedPicturesKeepTheirDisplaySize()
{
    QFETCH(QByteArray, sizeWords);
    QFETCH(QSize, shown);
    const QByteArray png = samplePicture("png", {100, 100}, Qt::blue).data();
    // RTF carries picture data as hexadecimal text. The space behind the control words ends the
    // last of them, so that the digits are not read as part of it.
    const QByteArray rtf = "{\\rtf1{\\pict\\pngblip\\picw100\\pich100" + sizeWords + " " + png.toHex() + "}}";
    auto *data = new QMimeData;
    data->setData(QStringLiteral("text/rtf"), rtf);
    // The clipboard takes ownership of the object, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
    m_editor->setRichDocument(RichDocument());
    QVERIFY(m_editor->pasteAs(PasteFormat::Rtf));
    // Walks the fragments of the document and returns the size of the last image format found,
    // rounded to whole pixels. With no image it returns an invalid size, which matches none of the
    // rows.
    auto shownSize = [this] {
        QTextImageFormat image;
        for (QTextBlock block = m_editor->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    image = it.fragment().charFormat().toImageFormat();
        return image.isValid() ? QSize(qRound(image.width()), qRound(image.height())) : QSize();
    };
    QCOMPARE(shownSize(), shown);
    // Stored and loaded again, it keeps that size.
    m_editor->setRichDocument(NativeStream::load(NativeStream::save(m_editor->richDocument())));
    QCOMPARE(shownSize(), shown);
}

void TestRichEditor::largePastedPictures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("RTF, 8000 x 8000") << "rtf";
    QTest::newRow("diary format, 8000 x 8000") << "native";
    QTest::newRow("RTF, damaged") << "damaged";
}

// A camera's 8000 x 8000 photo, pasted, is shown with its pixels, not as an
// empty frame; a picture that cannot be read says why.
void TestRichEditor::largePastedPictures()
{
    QFETCH(QString, kind);
    QByteArray png;
    {
        // At four bytes a pixel this image takes 256 million bytes. The inner block frees it
        // before the paste decodes the picture again.
        QImage image(8000, 8000, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // For PNG, Qt takes a low quality value as stronger compression, which keeps the data and
        // its hexadecimal form small.
        QVERIFY(image.save(&buffer, "PNG", 9));
    }
    // The first half still has the PNG header with the picture's size, while the pixel data breaks
    // off.
    if (kind == u"damaged")
        png = png.left(png.size() / 2);
    auto *data = new QMimeData;
    if (kind == u"native") {
        RichDocument document;
        Item item;
        item.kind = ItemKind::Picture;
        item.picture = Picture::fromData(png);
        document.addItem(item);
        data->setData(QString::fromLatin1(DocumentView::NativeMimeType), NativeStream::save(document));
    } else
        data->setData(QStringLiteral("text/rtf"), "{\\rtf1{\\pict\\pngblip\\picw8000\\pich8000 " + png.toHex() + "}}");
    QApplication::clipboard()->setMimeData(data);
    m_editor->setRichDocument(RichDocument());
    QSignalSpy errors(m_editor.get(), &DocumentView::errorOccurred);
    // Pasting succeeds for the damaged picture too: the item is inserted, and the trouble with its
    // data is told by errorOccurred.
    QVERIFY(m_editor->pasteAs(kind == u"native" ? PasteFormat::Native : PasteFormat::Rtf));
    QImage shown;
    int pictures = 0;
    // Counts the pictures and keeps the decoded image of the last one; the count is checked first,
    // so that image is the pasted one.
    m_editor->richDocument().visitItems([&](const Item &item) {
        if (item.isPicture()) {
            ++pictures;
            shown = item.picture.image();
        }
    });
    QCOMPARE(pictures, 1);
    if (kind == u"damaged") {
        // The damaged picture stays in the document as an item, but decoding it gives a null image
        // and one error message.
        QVERIFY(shown.isNull());
        QCOMPARE(errors.count(), 1);
        QVERIFY2(errors.first().first().toString().contains(QStringLiteral("cannot be read")),
                 qPrintable(errors.first().first().toString()));
        return;
    }
    QCOMPARE(errors.count(), 0);
    QCOMPARE(shown.size(), QSize(8000, 8000));
    // The size alone could come from the header. A pixel from the middle shows that the data was
    // decoded as well.
    QCOMPARE(shown.pixelColor(4000, 4000), QColor(Qt::darkCyan));
}

void TestRichEditor::clipboardFormats()
{
    m_editor->setRichDocument(sampleDocument());
    // From the start of item 13 into item 16, so four items are copied; they become items 0 to 3
    // in the target.
    m_editor->setSelection({{}, 13, 1}, {{}, 16, 9});
    QSignalSpy copyErrors(m_editor.get(), &DocumentView::errorOccurred);
    m_editor->copy();
    const QMimeData *data = QApplication::clipboard()->mimeData();
    // Errors in making any of the clipboard formats would be reported here, before the data is
    // looked at.
    QVERIFY(copyErrors.isEmpty());
    QVERIFY(data->hasFormat(QString::fromLatin1(DocumentView::NativeMimeType)));
    QVERIFY(data->hasFormat(QStringLiteral("text/rtf")));
    QCOMPARE(data->text(), QStringLiteral("A link to the page and to an entry"));

    // An editor of its own, without the sample's styles, so the styles of the pasted text have to
    // come from the clipboard.
    RichEditor target;
    // Just the first four entries are compared; further formats may follow. Native comes first,
    // which keeps the most of the document.
    QCOMPARE(target.availablePasteFormats().mid(0, 4),
             (QList<PasteFormat>{PasteFormat::Native, PasteFormat::Rtf, PasteFormat::Text, PasteFormat::UnicodeText}));
    target.paste();
    const RichDocument pasted = target.richDocument();
    QCOMPARE(pasted.itemCount(), 4);
    QCOMPARE(pasted.items().at(3).tag, QStringLiteral("ZedovAR-123"));
    // Looks at the properties of the styles and not at their numbers, since pasted items refer to
    // the style table of the target, where the indexes may differ.
    QVERIFY(pasted.styles().textStyles.at(pasted.items().at(3).textStyle).hyperlink);
    QVERIFY(pasted.styles().paraStyles.at(pasted.items().at(0).paraStyle).border.style == BorderStyle::Double);

    target.selectAll();
    QVERIFY(target.pasteAs(PasteFormat::Text));
    // Plain text has neither links nor styles, so the four items come back as one.
    QCOMPARE(target.richDocument().itemCount(), 1);
    QCOMPARE(target.richDocument().items().first().text, QStringLiteral("A link to the page and to an entry"));
    target.selectAll();
    QVERIFY(target.pasteAs(PasteFormat::Rtf));
    // The link target also survives the way through RTF and not just through the native format.
    QCOMPARE(target.richDocument().items().at(3).tag, QStringLiteral("ZedovAR-123"));
    // The clipboard holds no metafile, and a format that is not there is refused with false.
    QVERIFY(!target.pasteAs(PasteFormat::Metafile));

    const QImage image = samplePicture("png", {12, 6}, Qt::red).image();
    QApplication::clipboard()->setImage(image);
    RichEditor pictures;
    // With just an image on the clipboard, none of the text formats may be offered.
    QCOMPARE(pictures.availablePasteFormats(), QList<PasteFormat>{PasteFormat::Bitmap});
    QVERIFY(pictures.pasteAs(PasteFormat::Bitmap));
    QCOMPARE(pictures.richDocument().items().first().picture.size(), QSize(12, 6));
}

void TestRichEditor::pasteHandlerAndBrokenData()
{
    int calls = 0;
    m_editor->setPasteHandler([&] {
        ++calls;
        // Calling paste from inside the handler has to do the built-in paste. If it called the
        // handler again, this would go on without end; the count of 1 below shows that it does
        // not.
        m_editor->paste();
        m_editor->insertText(QStringLiteral("!"));
        // The true result tells the editor that the handler did the paste, so the text is there
        // once, followed by the "!".
        return true;
    });
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    m_editor->paste();
    QCOMPARE(calls, 1);
    QCOMPARE(m_editor->toPlainText(), QStringLiteral("pasted!"));

    // An empty handler brings the built-in paste back for the broken data below.
    m_editor->setPasteHandler({});
    QSignalSpy errors(m_editor.get(), &DocumentView::errorOccurred);
    auto *broken = new QMimeData;
    // The data contains a zero byte, so its length of 11 is passed; without it the text would end
    // at the zero.
    broken->setData(QString::fromLatin1(DocumentView::NativeMimeType), QByteArray("\x89RVQ\r\n\x1a\n\x00\x01\xff", 11));
    QApplication::clipboard()->setMimeData(broken);
    m_editor->paste();
    QCOMPARE(errors.count(), 1);
    QVERIFY(errors.first().first().toString().contains(QStringLiteral("damaged")));
    // A failed paste has to leave the text as it was.
    QCOMPARE(m_editor->toPlainText(), QStringLiteral("pasted!"));
}

void TestRichEditor::tableCommands()
{
    RichDocument document;
    document.addText(QStringLiteral("above"));
    Table inner(1, 2);
    Table table(2, 2);
    // Two items in one cell, a text and a nested table. The search further down finds the cell by
    // that count of 2.
    table.cell(1, 1)->items = {Item::makeText(QStringLiteral("outer")), Item::makeTable(inner)};
    document.addItem(Item::makeTable(table));
    document.addText(QStringLiteral("below"));
    m_editor->setRichDocument(document);

    // The path names the table as item 1 of the body and then row 0, column 0; the last two
    // numbers are the item and offset inside that cell.
    m_editor->setCaret({{{1, 0, 0}}, 0, 1});
    QVERIFY(m_editor->isInTable());
    m_editor->splitSelectedCells(Qt::Vertical);
    QCOMPARE(m_editor->currentTable().columnCount(), 3);
    // Splitting the cell in row 0 adds a column to the whole table. The cell below is not split
    // and spans both halves instead.
    QCOMPARE(m_editor->currentTable().cell(1, 0)->colSpan, 2);
    m_editor->setCaret({{{1, 0, 0}}, 0, 1});
    m_editor->splitSelectedCells(Qt::Vertical);
    const Table split = m_editor->currentTable();
    QCOMPARE(split.columnCount(), 4);
    int cellsInRow = 0;
    // cell() gives null for a place covered by the span of another cell, so this counts real cells
    // and not columns.
    for (int c = 0; c < split.columnCount(); ++c)
        cellsInRow += split.cell(0, c) != nullptr;
    // Two columns, the first split twice: four cells.
    QCOMPARE(cellsInRow, 4);
    // The splits change the table in place: the body still holds the text above, the table and the
    // text below.
    QCOMPARE(m_editor->richDocument().itemCount(), 3);

    m_editor->setCaret({{{1, 0, 0}}, 0, 1});
    // The numbers are the first row, the first column, the count of rows and the count of columns:
    // the three cells made from the first one, which are merged back.
    m_editor->selectCells({0, 0, 1, 3});
    m_editor->mergeSelectedCells();
    QCOMPARE(m_editor->currentTable().cell(0, 0)->colSpan, 3);
    m_editor->insertRowsBelow();
    QCOMPARE(m_editor->currentTable().rowCount(), 3);

    // Colouring cells of the nested table undoes in one step.
    const Table current = m_editor->currentTable();
    int outerRow = -1;
    int outerColumn = -1;
    // The splits have moved the outer cell to another column, so it is looked up instead of
    // counted out here.
    for (int r = 0; r < current.rowCount(); ++r) {
        for (int c = 0; c < current.columnCount(); ++c) {
            if (current.cell(r, c) && current.cell(r, c)->items.size() == 2) {
                outerRow = r;
                outerColumn = c;
            }
        }
    }
    QVERIFY(outerColumn >= 0);
    // A path of two steps: first the outer cell, then row 0, column 0 of the table that is item 1
    // in that cell.
    m_editor->setCaret({{{1, outerRow, outerColumn}, {1, 0, 0}}, 0, 1});
    m_editor->selectCells({0, 0, 1, 2});
    m_editor->setSelectedCellsColor(QColor(255, 102, 51));
    // Reads the document anew at each call, so that it shows the state after the last edit. The
    // table is returned as a copy, because the document it belongs to ends with the lambda.
    auto nested = [&] {
        const RichDocument result = m_editor->richDocument();
        return *result.items().at(1).table()->cell(outerRow, outerColumn)->items.at(1).table();
    };
    QCOMPARE(nested().cell(0, 0)->color, QColor(255, 102, 51));
    QCOMPARE(nested().cell(0, 1)->color, QColor(255, 102, 51));
    m_editor->undo();
    // An invalid colour means that the cell has none of its own, as before. One undo was enough
    // for both cells.
    QVERIFY(!nested().cell(0, 1)->color.isValid());

    // Starts from the properties the table has now, so that setting them changes the two values
    // below and keeps the rest.
    TableProperties properties = m_editor->currentTable().properties();
    properties.bestWidth = -80;
    properties.cellPadding = 6;
    m_editor->setTableProperties(properties);
    QCOMPARE(m_editor->currentTable().properties().bestWidth, -80);
    QCOMPARE(m_editor->currentTable().properties().cellPadding, 6);
}

void TestRichEditor::searchAndMarks()
{
    m_editor->setRichDocument(sampleDocument());
    // The search starts from the caret, so it is put at the start to have the whole document
    // ahead.
    m_editor->moveCursor(QTextCursor::Start);
    QVERIFY(m_editor->searchText(QStringLiteral("INNER")));
    QCOMPARE(m_editor->textCursor().selectedText(), QStringLiteral("inner"));
    // With these options the upper-case word no longer matches the "inner" that the search above
    // found.
    QVERIFY(!m_editor->searchText(QStringLiteral("INNER"), {true, false, true}));
    // markSubstring returns how many places it outlined, and 0 when no place fits the options.
    QCOMPARE(m_editor->markSubstring(QStringLiteral("inner"), Qt::blue, false, false), 4);
    QVERIFY(m_editor->hasSearchMarks());
    m_editor->clearSearchMarks();
    QCOMPARE(m_editor->markSubstring(QStringLiteral("bullet"), Qt::blue, false, true), 1);
    QCOMPARE(m_editor->markSubstring(QStringLiteral("Mon"), Qt::blue, true, true), 0);
}

// Marks move with the text around them, stay through a change of formats and
// go with the text they outline.
void TestRichEditor::searchMarksFollowEdits()
{
    RichDocument document;
    document.addText(QStringLiteral("rain and rain"));
    m_editor->setRichDocument(document);
    // The marks stand at 0 to 4 and 9 to 13. Inserting "wet " in front moves both by four, to 4 to
    // 8 and 13 to 17.
    QCOMPARE(m_editor->markSubstring(QStringLiteral("rain"), Qt::blue, false, false), 2);
    // The edits go through a cursor on the document and not through the editor's own commands, so
    // the marks have to follow the document itself.
    QTextCursor cursor(m_editor->document());
    cursor.insertText(QStringLiteral("wet "));
    cursor.select(QTextCursor::Document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.mergeCharFormat(bold);
    QVERIFY(m_editor->hasSearchMarks());

    auto removeText = [&](int from, int to) {
        QTextCursor range(m_editor->document());
        range.setPosition(from);
        range.setPosition(to, QTextCursor::KeepAnchor);
        range.removeSelectedText();
    };
    QCOMPARE(m_editor->toPlainText(), QStringLiteral("wet rain and rain"));
    // The word further back goes first, so the positions of the one in front still hold for the
    // next call.
    removeText(13, 17);
    QVERIFY(m_editor->hasSearchMarks());
    removeText(4, 8);
    // Both outlined words are gone now; after the first removal one mark was still left.
    QVERIFY(!m_editor->hasSearchMarks());
}

void TestRichEditor::resizingPicturesBetweenPositionsReadsOnlyThatRange()
{
    // 300 pictures, each in a paragraph of its own, a table with two more in
    // the middle: a range over pictures 150 to 152 and the table asks for
    // the three pictures of the body there and no other.
    RichDocument document;
    for (int i = 0; i < 300; ++i) {
        // One block for each picture up to 151. The two cells of the table are blocks 152 and 153,
        // so picture 152 stands in block 154.
        document.addItem(Item::makePicture(samplePicture("png", {8, 8}, Qt::red)));
        if (i == 151) {
            Table table(1, 2);
            table.cell(0, 0)->items = {Item::makePicture(samplePicture("png", {8, 8}, Qt::blue))};
            table.cell(0, 1)->items = {Item::makePicture(samplePicture("png", {8, 8}, Qt::blue))};
            document.addItem(Item::makeTable(table));
        }
    }
    m_editor->setRichDocument(document);
    QTextDocument *text = m_editor->document();
    const int from = text->findBlockByNumber(150).position();
    // One past the start of block 154, which takes in the picture there, as a picture fills one
    // position.
    const int to = text->findBlockByNumber(154).position() + 1;
    int asked = 0;
    QVERIFY(m_editor->resizePicturesBetween(from, to, [&asked](const Item &) {
        ++asked;
        return std::optional<QSize>(QSize(4, 4));
    }));
    // The two pictures in the table cells lie between the positions too, but a range over the body
    // leaves them out.
    QCOMPARE(asked, 3);
    QList<int> widths;
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                widths << qRound(it.fragment().charFormat().toImageFormat().width());
    QCOMPARE(widths.count(4), 3);
    // The walk over the blocks goes through the table cells as well. Entries 150 and 151 are the
    // pictures before the table, entries 152 and 153 those in the cells, and entry 154 is the
    // third one resized.
    QCOMPARE(widths.mid(150, 2), (QList<int>{4, 4}));
    // Inside a cell only that cell's pictures count.
    QTextTable *table = QTextCursor(text->findBlockByNumber(152)).currentTable();
    QVERIFY(table);
    asked = 0;
    // The range reaches into the second cell, but it starts in the first, and just that cell's
    // picture is asked about.
    m_editor->resizePicturesBetween(table->cellAt(0, 0).firstPosition(), table->cellAt(0, 1).lastPosition(),
                                    [&asked](const Item &) {
                                        ++asked;
                                        return std::nullopt;
                                    });
    QCOMPARE(asked, 1);
}

void TestRichEditor::openingLaysOutOnlyTheFirstScreen()
{
    // A long document: the first screen is laid out when it is set, the rest
    // comes from the layout's timer while the window answers.
    RichDocument document;
    for (int i = 0; i < 20000; ++i)
        document.addText(QStringLiteral("paragraph %1 of a long entry with words enough to fill a line").arg(i));
    m_editor->moveCursor(QTextCursor::End);
    m_editor->setRichDocument(document);
    QTextDocument *text = m_editor->document();
    QVERIFY(text->firstBlock().layout()->lineCount() > 0);
    // A line count of 0 means that the block is not laid out yet. This has to be checked before
    // events are processed, since the layout's timer would go on with the work.
    QCOMPARE(text->lastBlock().layout()->lineCount(), 0);
    // The new document starts with the caret at its beginning, which also keeps the first screen
    // in view.
    QCOMPARE(m_editor->textCursor().position(), 0);
    QCOMPARE(m_editor->lineWrapMode(), QTextEdit::WidgetWidth);
    // The macro runs the event loop while it waits, so the timer can finish the layout; it gives
    // up after 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(text->lastBlock().layout()->lineCount() > 0, 30000);
}

void TestRichEditor::readOnlyAndSpelling()
{
    RichDocument document;
    document.addText(QStringLiteral("a speling mistake"));
    m_editor->setRichDocument(document);
    // The function returns true for a word that is wrong, not for a correct one.
    m_editor->setLiveSpellCheck([](const QString &word) { return word == QStringLiteral("speling"); });
    // "speling" starts at position 2, so position 4 is inside it; position 12 is inside "mistake",
    // which the function does not report.
    QCOMPARE(m_editor->misspelledWordAt(4), QStringLiteral("speling"));
    QCOMPARE(m_editor->misspelledWordAt(12), QString());
    // The wave is painted under the word, and the marks are no change.
    QTRY_VERIFY(redPixels(m_editor->viewport()->grab().toImage()) > 0);
    QVERIFY(!m_editor->isModified());
    m_editor->clearLiveSpelling();
    QCOMPARE(m_editor->misspelledWordAt(4), QString());
    // With the marks cleared no red is left, so the pixels counted before came from the wave and
    // not from the text or the caret.
    QCOMPARE(redPixels(m_editor->viewport()->grab().toImage()), 0);

    m_editor->setReadOnly(true);
    m_editor->moveCursor(QTextCursor::End);
    // Typing is tried after the caret is moved to the end, and a read-only editor has to ignore
    // the keys.
    QTest::keyClicks(m_editor->viewport(), QStringLiteral("typed"));
    QCOMPARE(m_editor->toPlainText(), QStringLiteral("a speling mistake"));
}

void TestRichEditor::viewerFollowsLinksWithAPlainClick()
{
    // A viewer of its own is used, and the waiting that init does for the editor has to be
    // repeated for it.
    DocumentViewer viewer;
    viewer.resize(400, 200);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    RichDocument document(sampleDocument().styles());
    document.addText(QStringLiteral("link"), Link, 0, true, QStringLiteral("https://example.org"));
    document.addItem(Item::makePicture(samplePicture("png", {20, 20}, Qt::red)), false);
    viewer.setRichDocument(document);
    QSignalSpy jumps(&viewer, &DocumentView::jumped);
    // Without the Control key: the viewer follows a link at once, where the editor would just
    // place the caret.
    QTest::mouseClick(viewer.viewport(), Qt::LeftButton, {}, pointOf(&viewer, 1));
    QCOMPARE(jumps.count(), 1);
    QCOMPARE(jumps.first().first().toString(), QStringLiteral("https://example.org"));
    QTextCursor cursor(viewer.document());
    // "link" takes the positions 0 to 3, so the picture stands at position 4; the point below is 6
    // pixels inside its left edge.
    cursor.setPosition(4);
    const QRect rect = viewer.cursorRect(cursor);
    QCOMPARE(viewer.pictureAt(rect.topLeft() + QPoint(6, rect.height() / 2)).size(), QSize(20, 20));
    viewer.selectAll();
    viewer.copy();
    // Just the start is compared, because the copied text may have something behind "link" that
    // stands for the picture.
    QVERIFY(QApplication::clipboard()->text().startsWith(QStringLiteral("link")));
    QVERIFY(viewer.isReadOnly());
}

QTEST_MAIN(TestRichEditor)
#include "tst_richeditor.moc"
