/*
 * Tests searching inside an open document, from the list of recent texts up to the Find and
 * Replace dialog and the outlines drawn around occurrences. Most tests build an EditorWindow,
 * which binds one editor to the editing module, then open the dialog through its command, fill its
 * boxes and click its buttons. Results are read from the editor's text and selection, from the
 * module's stored request and, for outlines, from the pixels of a grabbed picture. The dialog is
 * not modal and is reached through the global RVFindFrm, so it lives on between steps and is
 * deleted with the EditorWindow.
 */
#include "editor/FindForm.h"
#include "editor/FindReplace.h"
#include "editor/RichTextActions.h"
#include "editor/SearchHistory.h"
#include "platform/richtext/Item.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/MessageBox.h"
#include "settings/PrintSettings.h"
#include "settings/Registry_functions.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QLayout>
#include <QVBoxLayout>

#include <memory>

using richtext::RichDocument;
using richtext::RichEditor;

namespace {

// One paragraph for each string. In cursor positions a paragraph break counts as one: after "the
// first line", 14 characters long, the next paragraph starts at 15.
RichDocument plainDocument(const QStringList &paragraphs)
{
    RichDocument document;
    for (const QString &paragraph : paragraphs)
        document.addText(paragraph);
    return document;
}

// A window with one editor bound to the editing module, as the program's
// rich-text windows have.
struct EditorWindow
{
    // Members are destroyed in reverse order: the window with its editor first, then the module,
    // and the profile last, so settings and files outlast the objects that may use them.
    TestProfile profile;
    std::unique_ptr<TRichTextActionsDM> module;
    QWidget window;
    RichEditor *editor = nullptr;

    explicit EditorWindow(const RichDocument &document)
    {
        module = std::make_unique<TRichTextActionsDM>();
        // Called by hand to run the module's start-up, before an editor is bound to it.
        module->DataModuleCreate(nullptr);
        editor = new RichEditor(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(editor);
        window.resize(640, 480);
        module->BindEditor(editor, {});
        editor->setRichDocument(document);
        window.show();
        window.activateWindow();
        editor->setFocus();
        module->SetTargetEditor(editor);
    }
    ~EditorWindow()
    {
        // The destructor's body runs before the members are destroyed, so the dialog goes while
        // its editor and module still exist. Deleting a null pointer does nothing, which covers
        // tests that closed the dialog or never opened it.
        delete RVFindFrm;
        vcl::MessageBox::clearNextAnswer();
    }

    // Triggers the command and returns the dialog it leaves open, or null if there is none. The
    // pointer is valid until the dialog closes itself or the EditorWindow ends.
    TRVFindFrm *open(const char *action)
    {
        module->Action(QLatin1String(action))->trigger();
        return RVFindFrm;
    }
    [[nodiscard]] QString text() const { return editor->toPlainText(); }
};

// Whether a pixel of the colour lies on the outline of the text between the
// two positions.
bool outlined(RichEditor *editor, int from, int to, const QColor &color)
{
    QTextCursor start = editor->textCursor();
    start.setPosition(from);
    QTextCursor end = start;
    end.setPosition(to);
    // Joins the cursor rectangles at both ends, so the two positions should be on one line. Two
    // extra pixels on each side take in an outline drawn just around the letters.
    const QRect word = editor->cursorRect(start).united(editor->cursorRect(end)).adjusted(-2, -2, 2, 2);
    const QImage image = editor->viewport()->grab().toImage();
    // The loops are cut to the picture's size. Text scrolled out of view leaves no pixels to check
    // and counts as not outlined.
    for (int y = qMax(0, word.top()); y <= qMin(image.height() - 1, word.bottom()); ++y)
        for (int x = qMax(0, word.left()); x <= qMin(image.width() - 1, word.right()); ++x)
            if (image.pixelColor(x, y) == color)
                return true;
    return false;
}

// A strong magenta that black text on a light page does not produce, so one exact match is enough
// as proof.
const QColor OutlineColor(255, 0, 255);

// Changes the palette of the whole application, and it stays changed for later tests. Qt also uses
// Highlight behind selected text, so the tests look at an occurrence that is not the selected one.
void useOutlineColor()
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Highlight, OutlineColor);
    QApplication::setPalette(palette);
}

} // namespace

// Searching inside the open document: the histories, the search with its
// marks, and the Find and Replace dialog.
class TestFindReplace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void historyKeepsTheMostRecentFirst_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("changed");
        const QStringList ten = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
        QTest::newRow("first text") << QStringList() << "rain" << QStringList{"rain"} << true;
        // The list holds ten texts at most: "k" goes to the front and "j" falls off the end.
        QTest::newRow("new text drops the oldest")
            << ten << "k" << QStringList{"k", "a", "b", "c", "d", "e", "f", "g", "h", "i"} << true;
        // A known text is not moved up with the rest shifted down; it trades places with the
        // first. "e" goes to the front and "a" takes its fifth place.
        QTest::newRow("fifth swaps with the first")
            << ten << "e" << QStringList{"e", "b", "c", "d", "a", "f", "g", "h", "i", "j"} << true;
        // Entries are matched without regard to letter case, but the new spelling replaces the old
        // one: "Rain" comes back as "RAIN".
        QTest::newRow("found lower is kept as typed")
            << QStringList{"sun", "Rain"} << "RAIN" << QStringList{"RAIN", "sun"} << true;
        // A match in first place leaves even the old spelling alone, and the function returns
        // false.
        QTest::newRow("first in another case changes nothing")
            << QStringList{"Rain", "sun"} << "rain" << QStringList{"Rain", "sun"} << false;
    }
    void historyKeepsTheMostRecentFirst()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, text);
        QFETCH(QStringList, after);
        QFETCH(bool, changed);
        QStringList list = before;
        QCOMPARE(AddToSearchHistory(list, text), changed);
        QCOMPARE(list, after);
    }

    // The combo shows the history afterwards and keeps the typed text, also
    // when that text matched an entry in another letter case.
    void comboFollowsTheHistory()
    {
        QComboBox combo;
        combo.setEditable(true);
        QStringList history = {"sun", "Rain"};
        combo.addItems(history);
        combo.setEditText(QStringLiteral("rain"));
        // Takes the typed text from the combo box, updates the list and refills the box. "rain"
        // matches "Rain", trades places with "sun" and keeps its typed form, so the count stays at
        // two.
        UpdateHistoryCombo(history, &combo);
        QCOMPARE(history, (QStringList{"rain", "sun"}));
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.itemText(0), QStringLiteral("rain"));
        QCOMPARE(combo.itemText(1), QStringLiteral("sun"));
        QCOMPARE(combo.currentText(), QStringLiteral("rain"));

        combo.setEditText(QStringLiteral("snow"));
        UpdateHistoryCombo(history, &combo);
        QCOMPARE(history, (QStringList{"snow", "rain", "sun"}));
        QCOMPARE(combo.count(), 3);
        QCOMPARE(combo.currentText(), QStringLiteral("snow"));
    }

    // Ctrl+F takes the selection up to its first line break; Ctrl+H opens the
    // same dialog on its other page. Find Next keeps the history, stores the
    // request and selects the next occurrence; Cancel ends the dialog.
    void dialogOpensFromTheCommands()
    {
        EditorWindow w(plainDocument({"the first line", "the second line"}));
        QTextCursor cursor = w.editor->textCursor();
        // The first paragraph has 14 characters and the second starts at 15, so 4 to 20 covers
        // "first line", the break and "the s". The dialog should take just the part before the
        // break.
        cursor.setPosition(4);
        cursor.setPosition(20, QTextCursor::KeepAnchor);
        w.editor->setTextCursor(cursor);

        TRVFindFrm *dialog = w.open("rvActionFind1");
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(dialog->pageControl->currentIndex(), int(TRVFindFrm::FindPage));
        auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("cxComboBox3"));
        QCOMPARE(combo->currentText(), QStringLiteral("first line"));

        // A text of nothing but white space cannot be searched for, so the button is disabled.
        combo->setEditText(QStringLiteral(" \t "));
        QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("cxButton5"))->isEnabled());
        combo->setEditText(QStringLiteral("LINE"));
        QVERIFY(dialog->findNextButton->isEnabled());
        // The search goes on from the cursor, so it is put at the start to make the first "line"
        // the next hit.
        w.editor->moveCursor(QTextCursor::Start);
        // Enter in the text box is the page's Find Next.
        QTest::keyClick(combo, Qt::Key_Return);
        // "the first " is ten characters long, so "line" starts at 10. It is found although "LINE"
        // was typed, since case does not count yet.
        QCOMPARE(w.editor->textCursor().selectionStart(), 10);
        QCOMPARE(w.editor->textCursor().selectedText(), QStringLiteral("line"));
        QCOMPARE(w.module->FindText, QStringLiteral("LINE"));
        // A text enters the history when it is searched for: neither the blank text nor the
        // selection taken over on opening is in it.
        QCOMPARE(w.module->SearchHistory, QStringList{QStringLiteral("LINE")});
        // Read back from the stored settings, which shows that the history is saved at the search
        // and not first when the dialog or the program closes.
        QCOMPARE(LoadSearchSettings(SettingsInRegistry()).SearchHistory, QStringList{QStringLiteral("LINE")});

        // The same dialog, its Replace page taking over the text and choices.
        dialog->findCaseSensitiveCheckBox->setChecked(true);
        QCOMPARE(w.open("rvActionReplace1"), dialog);
        QCOMPARE(dialog->pageControl->currentIndex(), int(TRVFindFrm::ReplacePage));
        QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("cxComboBox1"))->currentText(), QStringLiteral("LINE"));
        QVERIFY(dialog->findChild<QCheckBox *>(QStringLiteral("cxCheckBox2"))->isChecked());

        // Find Next with the remembered text needs no dialog.
        dialog->findChild<QPushButton *>(QStringLiteral("cxButton4"))->click();
        // The dialog may go a little later than the click, so the check repeats until the global
        // pointer is null.
        QTRY_VERIFY(!RVFindFrm);
        // The case box was ticked above. With case counted, "LINE" would not match "line" and the
        // next search would find nothing.
        w.module->CaseSensitive = false;
        w.module->Action(QStringLiteral("rvActionFindNext1"))->trigger();
        QVERIFY(!RVFindFrm);
        // The second paragraph starts at 15 and "the second " is 11 characters long, so its "line"
        // starts at 26.
        QCOMPARE(w.editor->textCursor().selectionStart(), 26);
    }

    // The dialog goes when another window becomes active, not when its own
    // window does.
    void dialogClosesWhenItsWindowIsLeft()
    {
        EditorWindow w(plainDocument({"text"}));
        TRVFindFrm *dialog = w.open("rvActionFind1");
        QVERIFY(dialog);
        // The dialog must really have been active first, or moving to another window would not be
        // seen as leaving it.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        // Gives a delayed close time to happen. Checking at once could pass although the dialog
        // was about to go.
        QTest::qWait(20);
        QCOMPARE(RVFindFrm, dialog);

        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(!RVFindFrm);
    }

    // Another editor of the same window becomes the one searched; an editor
    // of another window does not.
    void dialogFollowsTheEditorsOfItsWindow()
    {
        EditorWindow w(plainDocument({"text"}));
        // A child of the same window, unlike the editor below, which is a window of its own. That
        // difference decides whether the dialog follows.
        auto *second = new RichEditor(&w.window);
        w.window.layout()->addWidget(second);
        w.module->BindEditor(second, {});
        RichEditor elsewhere;
        w.module->BindEditor(&elsewhere, {});
        TRVFindFrm *dialog = w.open("rvActionFind1");
        QCOMPARE(dialog->TargetEditor, w.editor);
        w.module->SetTargetEditor(second);
        QCOMPARE(dialog->TargetEditor, second);
        w.module->SetTargetEditor(&elsewhere);
        // The module's target is now the editor of the other window, but the dialog keeps the last
        // one from its own window.
        QCOMPARE(dialog->TargetEditor, second);
    }

    // Replace changes only a selection that is the text searched for, letter
    // case included; otherwise it selects the next occurrence.
    void replaceTakesOnlyTheExactText()
    {
        EditorWindow w(plainDocument({"Rain and rain."}));
        w.editor->moveCursor(QTextCursor::Start);
        TRVFindFrm *dialog = w.open("rvActionReplace1");
        dialog->replaceFindTextComboBox->setEditText(QStringLiteral("rain"));
        dialog->replaceWithComboBox->setEditText(QStringLiteral("snow"));
        QPushButton *replace = dialog->findChild<QPushButton *>(QStringLiteral("cxButton2"));

        // Nothing is selected yet, so the first click just searches. It finds "Rain" at 0, since
        // the search ignores case.
        replace->click();
        QCOMPARE(w.editor->textCursor().selectedText(), QStringLiteral("Rain"));
        // The selected "Rain" is not exactly "rain", so it stays as it is and the search moves on
        // to position 9.
        replace->click();
        QCOMPARE(w.text(), QStringLiteral("Rain and rain."));
        QCOMPARE(w.editor->textCursor().selectionStart(), 9);
        // Now the selection matches letter for letter and is replaced.
        replace->click();
        QCOMPARE(w.text(), QStringLiteral("Rain and snow."));
        QCOMPARE(w.module->ReplaceHistory, QStringList{QStringLiteral("snow")});
        w.editor->undo();
        QCOMPARE(w.text(), QStringLiteral("Rain and rain."));

        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        // Replace All follows the search's rule instead of the exact one above: "Rain" is replaced
        // too, which makes two.
        dialog->findChild<QPushButton *>(QStringLiteral("cxButton3"))->click();
        QCOMPARE(w.text(), QStringLiteral("snow and snow."));
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Search completed. 2 strings replaced."));
    }

    // The last column is the text after one undo, and it shows that each replacement is an undo
    // step of its own: just the last one in the document is taken back.
    void replaceAllCountsEachReplacement_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("wholeWords");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("afterOneUndo");
        QTest::newRow("replacement holds the text")
            << "cat cat cat"
            << "cat"
            << "cats" << false << false << "cats cats cats" << 3 << "cats cats cat";
        // Replaced text is not searched again, or this would never end. Three letters become six,
        // and one undo gives five.
        QTest::newRow("doubled letters") << "aaa"
                                         << "a"
                                         << "aa" << false << false << "aaaaaa" << 3 << "aaaaa";
        QTest::newRow("text inside the replacement, any case")
            << "Cat cat CAT"
            << "cat"
            << "concat" << false << false << "concat concat concat" << 3 << "concat concat CAT";
        QTest::newRow("case sensitive") << "Cat cat CAT"
                                        << "cat"
                                        << "dog" << true << false << "Cat dog CAT" << 1 << "Cat cat CAT";
        // "catalog" is left alone, and the words brought in by the replacement are not counted:
        // two, not four.
        QTest::newRow("whole words") << "cat catalog cat"
                                     << "cat"
                                     << "cat cat" << false << true << "cat cat catalog cat cat" << 2
                                     << "cat cat catalog cat";
        // An empty replacement deletes the text found.
        QTest::newRow("removed") << "a-b-c"
                                 << "-"
                                 << "" << false << false << "abc" << 2 << "ab-c";
        // With nothing replaced the message still appears, with a count of 0, and undo has nothing
        // to take back.
        QTest::newRow("not there") << "a-b-c"
                                   << "+"
                                   << "x" << false << false << "a-b-c" << 0 << "a-b-c";
    }
    void replaceAllCountsEachReplacement()
    {
        QFETCH(QString, document);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, wholeWords);
        QFETCH(QString, result);
        QFETCH(int, count);
        QFETCH(QString, afterOneUndo);
        EditorWindow w(plainDocument({document}));
        // Puts the occurrences before the cursor, so Replace All has to cover the whole text and
        // not just what follows.
        w.editor->moveCursor(QTextCursor::End);
        TRVFindFrm *dialog = w.open("rvActionReplace1");
        dialog->replaceFindTextComboBox->setEditText(find);
        dialog->replaceWithComboBox->setEditText(replacement);
        dialog->replaceCaseSensitiveCheckBox->setChecked(caseSensitive);
        dialog->replaceWholeWordsCheckBox->setChecked(wholeWords);
        // Has to be set before the click, because the closing message appears while the click is
        // still being handled.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        dialog->replaceAllButton->click();
        QCOMPARE(w.text(), result);
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Search completed. %1 strings replaced.").arg(count));
        QVERIFY(!w.editor->hasSearchMarks());
        w.editor->undo();
        QCOMPARE(w.text(), afterOneUndo);
    }

    // Every occurrence is outlined, those in table cells too, and typing
    // removes the outlines.
    void marksReachTableCellsAndGoWhenTyping()
    {
        RichDocument document = plainDocument({"rain outside"});
        richtext::Table table(1, 2);
        table.cell(0, 0)->items = {richtext::Item::makeText(QStringLiteral("dry"))};
        table.cell(0, 1)->items = {richtext::Item::makeText(QStringLiteral("rain inside"))};
        document.addItem(richtext::Item::makeTable(table));
        document.addText(QStringLiteral("end"));
        EditorWindow w(document);
        useOutlineColor();
        // An index in the plain text is used as a cursor position below, also for text inside a
        // table cell.
        const int inCell = w.text().indexOf(QStringLiteral("rain inside"));
        QVERIFY(inCell > 0);
        // The lambda has the same name as the helper, so :: is needed to reach the function. It
        // looks at the occurrence in the cell, while the search selects the one at 0.
        auto outlined = [&] { return ::outlined(w.editor, inCell, inCell + 4, OutlineColor); };
        // Checked before searching, so that a later match can come from nothing but the marks.
        QVERIFY(!outlined());

        w.editor->moveCursor(QTextCursor::Start);
        TRVFindFrm *dialog = w.open("rvActionFind1");
        dialog->findTextComboBox->setEditText(QStringLiteral("RAIN"));
        dialog->findNextButton->click();
        QCOMPARE(w.editor->textCursor().selectionStart(), 0);
        QCOMPARE(w.editor->tag(), SearchMarksTag);
        QVERIFY(outlined());

        w.editor->setFocus();
        w.editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(w.editor, QStringLiteral("x"));
        QCOMPARE(w.text().right(4), QStringLiteral("endx"));
        QVERIFY(!w.editor->hasSearchMarks());
        // The tag goes back to 0 together with the marks; it held SearchMarksTag while they were
        // shown.
        QCOMPARE(w.editor->tag(), 0);
        QVERIFY(!outlined());
    }

    // A text across two formattings of one word is found, but not outlined.
    void textAcrossTwoFormatsIsFoundNotOutlined()
    {
        RichDocument document;
        richtext::TextStyle bold;
        bold.bold = true;
        const int boldStyle = document.styles().textStyles.append(bold);
        document.addText(QStringLiteral("rain"));
        // The last argument keeps this text in the paragraph before it, so the two pieces read as
        // "rainbow" in two formats.
        document.addText(QStringLiteral("bow"), boldStyle, 0, false);
        EditorWindow w(document);
        w.editor->moveCursor(QTextCursor::Start);
        // "inbo" takes two letters from the plain part and two from the bold part. It is selected
        // as a match, but no marks are set.
        QVERIFY(FindNextInEditor(w.editor, QStringLiteral("inbo"), true));
        QCOMPARE(w.editor->textCursor().selectedText(), QStringLiteral("inbo"));
        QVERIFY(!w.editor->hasSearchMarks());
        w.editor->moveCursor(QTextCursor::Start);
        // "bow" lies within one format, so this time marks are set.
        QVERIFY(FindNextInEditor(w.editor, QStringLiteral("bow"), false));
        QVERIFY(w.editor->hasSearchMarks());
    }

    // Scrolled down a long document, the occurrences in view are outlined.
    void marksFollowTheView()
    {
        QStringList lines;
        // Far more lines than fit in a window 480 pixels high, so the end of the document is out
        // of view when the search starts at the top.
        for (int i = 0; i < 300; ++i)
            lines.append(QStringLiteral("line %1 of the rain").arg(i));
        EditorWindow w(plainDocument(lines));
        useOutlineColor();
        w.editor->moveCursor(QTextCursor::Start);
        QVERIFY(FindNextInEditor(w.editor, QStringLiteral("rain"), false));
        w.editor->moveCursor(QTextCursor::End);
        const int last = w.text().lastIndexOf(QStringLiteral("rain"));
        // The last line was not visible during the search, so its outline shows that the marks are
        // brought up to date on scrolling.
        QVERIFY(outlined(w.editor, last, last + 4, OutlineColor));
        // The same line, a few characters earlier: the stretch around "of" in "of the rain". It
        // shows that the outline is limited to the occurrence and does not run along the line.
        QVERIFY(!outlined(w.editor, last - 8, last - 5, OutlineColor));
    }
};

QTEST_MAIN(TestFindReplace)
#include "tst_findreplace.moc"
