/*
 * Runs interface tests on an entry editor page that is built afresh for each test function and
 * each data row. init() creates the environment, borrows its data module and popup panels, and
 * then creates the page; cleanup() takes them down in reverse. A test loads text into the page's
 * editor, acts on it through key clicks, action triggers or direct calls to mouse handlers, and
 * reads the outcome back from the document, the menus or the shared panels. Popup menus need the
 * event loop, so their state is polled, and a modal dialog needs its answer queued before it is
 * opened.
 */
#include "EditorTestEnv.h"
#include "editor/InsertTableForm.h"
#include "editor/RichTextActions.h"
#include "mainwindow/EntryEditorPage.h"
#include "platform/richtext/RichEditor.h"
#include "platform/spell/SpellChecker.h"
#include "platform/vcl/ProgramDir.h"
#include "platform/widgets/DrawGrid.h"
#include "shell/PopupMenuControlsForm.h"

#include <QApplication>
#include <QComboBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <memory>

using richtext::RichEditor;

// The entry editor page: its boxes, colour drop-downs, keys and spelling,
// bound to the shared editing actions.
class TestEntryEditorPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The environment must exist before the page. The two raw pointers taken from it are
        // borrowed and hold only until cleanup() resets it.
        m_env = std::make_unique<EditorTestEnv>();
        m_dm = m_env->dm.get();
        m_panels = m_env->panels.get();
        m_page = std::make_unique<TEntryEditorPage>();
        m_page->resize(600, 400);
        m_page->show();
        // Key clicks and editing actions are meant for the editor, so it gets the focus once the
        // page is shown.
        editor()->setFocus();
    }
    void cleanup()
    {
        // The page goes first, while the data module and panels it was used with are still alive.
        m_page.reset();
        m_env.reset();
    }

    // Arial 10 and Times New Roman 14: the boxes show the caret's font and
    // size, and setting them adds no style and changes no text.
    void fontBoxesFollowTheCaretWithoutAddingStyles()
    {
        richtext::RichDocument document;
        richtext::TextStyle times;
        times.fontName = QStringLiteral("Times New Roman");
        times.size = 14;
        // append() returns the index of the new style, which is what addText() takes and what the
        // last check expects to find unchanged.
        const int timesNo = document.styles().textStyles.append(times);
        document.addText(QStringLiteral("aaaa "), 0);
        document.addText(QStringLiteral("bbbb"), timesNo, 0, false);
        editor()->setRichDocument(document);
        // Snapshot taken before the caret moves. Filling a box from the caret must not count as
        // the user choosing a font, or merely moving around would add styles to the document.
        const richtext::StyleSheet styles = editor()->styles();

        // The caret is given as an item index and an offset: item 1 is "bbbb" in Times New Roman
        // 14, item 0 is "aaaa " in the default style.
        editor()->setCaret({{}, 1, 3});
        QCOMPARE(m_page->cxBarEditItemFont->currentText(), QStringLiteral("Times New Roman"));
        QCOMPARE(m_page->dxBarComboSize->currentText(), QStringLiteral("14"));
        editor()->setCaret({{}, 0, 2});
        QCOMPARE(m_page->cxBarEditItemFont->currentText(), QStringLiteral("Arial"));
        QCOMPARE(m_page->dxBarComboSize->currentText(), QStringLiteral("10"));
        QVERIFY(editor()->styles() == styles);
        QCOMPARE(editor()->richDocument().items().at(1).textStyle, timesNo);
    }

    // A size that is no number applies 10 points; an empty box applies nothing.
    void sizeBoxAppliesTenForText()
    {
        richtext::RichDocument document;
        richtext::TextStyle big;
        // 20 points differs from the 10 expected at the end, so that result can only come from the
        // size box.
        big.size = 20;
        document.addText(QStringLiteral("word"), document.styles().textStyles.append(big));
        editor()->setRichDocument(document);
        editor()->selectAll();
        const int count = editor()->styles().textStyles.count();

        // Return on an empty box must leave the style count as it was, although the whole word is
        // selected.
        m_page->dxBarComboSize->lineEdit()->clear();
        QTest::keyClick(m_page->dxBarComboSize->lineEdit(), Qt::Key_Return);
        QCOMPARE(editor()->styles().textStyles.count(), count);

        m_page->dxBarComboSize->lineEdit()->setText(QStringLiteral("abc"));
        QTest::keyClick(m_page->dxBarComboSize->lineEdit(), Qt::Key_Return);
        // The style index is read again from the item, since applying a size may move the text to
        // another style.
        const int style = editor()->richDocument().items().at(0).textStyle;
        QCOMPARE(editor()->styles().textStyles.at(style).size, 10.0);
    }

    // A colour from the "Colors" grid of the highlight drop-down, and one
    // from the "Standard Colors" grid of the ribbon's font drop-down.
    void colorPickedFromEitherGridApplies_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<bool>("standardGrid");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        // Column 2 of row 1 in the eight-column grid is index 1 * 8 + 2 = 10 of PopupColors. The
        // second row uses column 3 of StandardColors, where the row plays no part.
        QTest::newRow("highlight, colors") << "dxBarPopupMenuHighlightColor" << false << 2 << 1;
        QTest::newRow("ribbon font, standard") << "dxRibbonPopupMenuFontColor" << true << 3 << 0;
    }
    void colorPickedFromEitherGridApplies()
    {
        QFETCH(QString, menu);
        QFETCH(bool, standardGrid);
        QFETCH(int, column);
        QFETCH(int, row);
        editor()->setPlainText(QStringLiteral("colour me"));
        editor()->selectAll();
        auto *dropDown = m_page->findChild<QMenu *>(menu);
        QVERIFY(dropDown);
        // The menu name decides the rest of the test: which button carries the colour tag, and
        // whether the text's foreground or background is checked.
        const bool font = menu.contains(QLatin1String("Font"));
        QAction *button = font ? m_page->dxBarButtonFontColor : m_page->dxBarButtonHighlight;
        // Starting from clNone makes sure that the colour found in the tag later was put there by
        // the click.
        TEntryEditorPage::SetColorTag(button, vcl::clNone);
        dropDown->popup(QPoint(10, 10));
        // With a clNone tag the "none" button is checked for the highlight menu but not for the
        // font menu, hence the comparison with the font flag.
        QVERIFY(m_page->dxBarButtonColorNone->isChecked() != font);
        QCOMPARE(m_panels->OwnerMenu.data(), dropDown);
        // The panel shows in the open menu, not in another of the six.
        QTRY_VERIFY(dropDown->isVisible());
        QCOMPARE(m_panels->ColorsPopupPanel->window(), dropDown);

        widgets::DrawGrid *grid = standardGrid ? m_panels->StandardColorsDrawGrid : m_panels->ColorsDrawGrid;
        // The handler is called directly with the centre of the cell, so the test does not depend
        // on where the grid lies on screen.
        grid->OnMouseUp(grid, Qt::LeftButton, grid->CellRect(column, row).center());
        const vcl::TColor expected
            = standardGrid ? StandardColors[size_t(column)] : PopupColors[size_t(row * 8 + column)];
        QCOMPARE(TEntryEditorPage::ColorTag(button), expected);
        QTRY_VERIFY(!dropDown->isVisible());
        QTextCursor probe = editor()->textCursor();
        // Moving the copied cursor drops its selection. charFormat() then describes the character
        // before position 2, which lies inside the coloured text.
        probe.setPosition(2);
        const QTextCharFormat format = probe.charFormat();
        QCOMPARE(font ? format.foreground().color() : format.background().color(), vcl::ToQColor(expected));
        // The panel is shared between the drop-downs, so it must have left this menu once the menu
        // is closed.
        QVERIFY(m_panels->ColorsPopupPanel->parentWidget() != dropDown);
    }

    // Enter after a typed address makes it a link and leaves the caret at
    // the start of the new, empty paragraph.
    void enterTurnsATypedAddressIntoALink()
    {
        editor()->clear();
        QTest::keyClicks(editor(), QStringLiteral("see www.example.com"));
        QTest::keyClick(editor(), Qt::Key_Return);
        const richtext::RichDocument document = editor()->richDocument();
        bool linked = false;
        for (const richtext::Item &item : document.items())
            if (item.text == QLatin1String("www.example.com") && item.tag == QLatin1String("http://www.example.com"))
                linked = document.styles().textStyles.at(item.textStyle).hyperlink;
        QVERIFY(linked);
        const QTextCursor caret = editor()->textCursor();
        QCOMPARE(caret.blockNumber(), 1);
        QVERIFY(caret.atBlockStart());
        QVERIFY(caret.block().text().isEmpty());
        QCOMPARE(caret.block().previous().text(), QStringLiteral("see www.example.com"));
    }

    // Turning automatic checking off clears the marks of every bound editor.
    void spellingOffClearsTheMarksEverywhere()
    {
        // A second editor bound to the same data module shows that the switch reaches beyond the
        // page's own editor.
        RichEditor report;
        TEditorWindowControls controls;
        m_dm->BindEditor(&report, controls);
        spell::SpellChecker *checker = m_page->entrySpellChecker;
        checker->CheckAsYouType = true;
        // setChecked() brings the button in line with the checker without emitting triggered();
        // the trigger() below then flips it from on to off.
        m_page->dxBarButtonAutomaticSpellChecking->setChecked(true);
        // Both editors must carry a mark first, otherwise the empty results at the end would prove
        // nothing.
        for (RichEditor *e : {editor(), &report}) {
            e->setPlainText(QStringLiteral("qwxzv"));
            m_dm->StartLiveSpelling(e);
            QCOMPARE(e->misspelledWordAt(1), QStringLiteral("qwxzv"));
        }
        m_page->dxBarButtonAutomaticSpellChecking->trigger();
        QVERIFY(!checker->CheckAsYouType);
        QVERIFY(!m_page->dxBarButtonAutomaticSpellChecking->isChecked());
        QVERIFY(editor()->misspelledWordAt(1).isEmpty());
        QVERIFY(report.misspelledWordAt(1).isEmpty());
        // The report editor is local to this test, so it is unbound before it is destroyed.
        m_dm->UnbindEditor(&report);
    }

    // A right click on a misspelled word offers the suggestions, which
    // replace it; elsewhere the editor's menu of the window style opens.
    void rightClickShowsSuggestionsOrTheEditorMenu()
    {
        spell::SpellChecker *checker = m_page->entrySpellChecker;
        const QString base = qEnvironmentVariable("QUILLORA_BIN_DIR") + QStringLiteral("/Dictionaries/en_US");
        QVERIFY(checker->loadDictionary(
            checker->addHunspellDictionary(base + QStringLiteral(".aff"), base + QStringLiteral(".dic"), 1033, true)));
        editor()->setPlainText(QStringLiteral("a speling mistake"));
        m_dm->StartLiveSpelling(editor());
        // In "a speling mistake" position 4 falls inside "speling" (2 to 8) and position 14 inside
        // "mistake" (10 to 16). The second click therefore also hits a word, but a correct one.
        QTextCursor probe = editor()->textCursor();
        probe.setPosition(4);
        const QPoint onWord = editor()->cursorRect(probe).center();
        probe.setPosition(14);
        const QPoint elsewhere = editor()->cursorRect(probe).center();

        m_page->cxRichViewEdit1PropertiesRVMouseDown(Qt::RightButton, Qt::NoModifier, elsewhere);
        QVERIFY(m_page->dxBarPopupMenuRVF->isVisible());
        QVERIFY(!m_page->SpellingMenu->isVisible());
        // Hidden so that the next click starts with neither menu open.
        m_page->dxBarPopupMenuRVF->hide();

        m_page->cxRichViewEdit1PropertiesRVMouseDown(Qt::RightButton, Qt::NoModifier, onWord);
        QVERIFY(m_page->SpellingMenu->isVisible());
        QAction *suggestion = nullptr;
        // The suggestion is looked up by its text, so its place among the other menu entries does
        // not matter.
        for (QAction *action : m_page->SpellingMenu->actions())
            if (action->text() == QLatin1String("spelling"))
                suggestion = action;
        QVERIFY(suggestion);
        suggestion->trigger();
        QCOMPARE(editor()->toPlainText(), QStringLiteral("a spelling mistake"));
    }

    // A word added from the suggestions is in the user list file at once.
    void addedWordIsWrittenAtOnce()
    {
        const QString list = m_env->dir.path() + QStringLiteral("/User.dic");
        QFile file(list);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The list deliberately ends without a line break. Adding a word has to finish that line
        // first, or the file would hold "firstqwxzv" as one word.
        file.write("first");
        file.close();
        spell::SpellChecker *checker = m_page->entrySpellChecker;
        QVERIFY(checker->loadDictionary(checker->addUserDictionary(list, true)));
        QVERIFY(m_page->RvDxSpellChecker1AddWord(QStringLiteral("qwxzv")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("first\nqwxzv\n"));
        // The new word also counts for the loaded checker, with no reload of the list.
        QVERIFY(checker->isCorrect(QStringLiteral("qwxzv")));
    }

    // A right click up to 5 pixels right of a tab mark opens the tab menu
    // for that tab; further right, or on a ruler without tabs, nothing.
    void rulerTabMenuOpensNearATab_data()
    {
        QTest::addColumn<bool>("withTabs");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("tab");
        // The offset is measured from the second tab, index 1. Offsets 0 to 5 hit it, both ends
        // included, while 6 and -1 miss and leave the tag at -1.
        QTest::newRow("on the mark") << true << 0 << 1;
        QTest::newRow("5 right") << true << 5 << 1;
        QTest::newRow("6 right") << true << 6 << -1;
        QTest::newRow("left of it") << true << -1 << -1;
        QTest::newRow("no tabs") << false << 0 << -1;
    }
    void rulerTabMenuOpensNearATab()
    {
        QFETCH(bool, withTabs);
        QFETCH(int, offset);
        QFETCH(int, tab);
        richtext::RichDocument document;
        richtext::ParaStyle para;
        if (withTabs)
            para.tabs = {{40, richtext::TabAlign::Left, {}}, {120, richtext::TabAlign::Left, {}}};
        document.addText(QStringLiteral("a\tb"), 0, document.styles().paraStyles.append(para));
        editor()->setRichDocument(document);
        editor()->setCaret({{}, 0, 1});
        // Set to -1 beforehand, so a tab index found afterwards comes from this click.
        m_page->entryRuler->Tag = -1;
        // The x position is taken from the ruler, since the tab values in the style need not equal
        // its pixels. Without tabs any x will do.
        const int x = withTabs ? m_page->entryRuler->TabPositions().at(1) + offset : 40;
        m_page->RVRuler1MouseDown(Qt::RightButton, QPoint(x, 5));
        QCOMPARE(m_page->entryRuler->Tag, tab);
        QCOMPARE(m_page->dxBarPopupMenuRuler->isVisible(), tab >= 0);
        if (tab < 0)
            return;
        // The menu item works on the tab that the click stored in Tag: the second tab becomes
        // centred and the first keeps its alignment.
        m_page->BarItem(QStringLiteral("dxBarButtonRulerCenter"))->trigger();
        const richtext::RichDocument changed = editor()->richDocument();
        // The paragraph style is looked up again through the item, as the change may have given it
        // another index. The reference points into the local document, which must outlive it.
        const richtext::ParaStyle &now = changed.styles().paraStyles.at(changed.items().at(0).paraStyle);
        QCOMPARE(now.tabs.at(1).align, richtext::TabAlign::Center);
        QCOMPARE(now.tabs.at(0).align, richtext::TabAlign::Left);
    }

    // The rule replaces the bar prefix, plain or large, with "rvAction" and appends "1":
    // dxBarButtonUndo gives rvActionUndo1. The other rows depart from it: Bold gains "Font", ruler
    // items lack the "rv", and line spacing has a name of its own without the final "1".
    void barItemsFollowTheNamingRule_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("action");
        QTest::newRow("rule") << "dxBarButtonUndo"
                              << "rvActionUndo1";
        QTest::newRow("large twin") << "dxBarLargeButtonFind"
                                    << "rvActionFind1";
        QTest::newRow("exception") << "dxBarButtonBold"
                                   << "rvActionFontBold1";
        QTest::newRow("ruler") << "dxBarButtonRulerDelete"
                               << "ActionRulerDelete1";
        QTest::newRow("line spacing") << "dxBarButton1_5Line"
                                      << "rvActionLineSpacing150";
    }
    void barItemsFollowTheNamingRule()
    {
        QFETCH(QString, item);
        QFETCH(QString, action);
        QCOMPARE(TEntryEditorPage::ActionNameOf(item), action);
        QAction *bar = m_page->BarItem(item);
        QVERIFY(bar);
        QCOMPARE(bar->text(), m_dm->Action(action)->text());
        // Beyond the sample row, each bound name must lead to an existing action. A failure prints
        // the bar item's name.
        for (const QString &name : TEntryEditorPage::BoundBarItemNames())
            QVERIFY2(m_dm->Action(TEntryEditorPage::ActionNameOf(name)), qPrintable(name));
    }

    // The table drop-down inserts the size picked on the grid and offers the
    // Insert Table dialog below it; the table button itself opens the dialog.
    void tableDropDownAndButton()
    {
        QAction *insertTable = m_dm->Action(QStringLiteral("rvActionInsertTable1"));
        for (const char *name : {"dxBarPopupMenuTable", "dxRibbonPopupMenuTable"})
            QVERIFY(m_page->findChild<QMenu *>(QLatin1String(name))->actions().contains(insertTable));
        auto *dropDown = m_page->findChild<QMenu *>(QStringLiteral("dxBarPopupMenuTable"));
        dropDown->popup(QPoint(10, 10));
        widgets::DrawGrid *grid = m_panels->TableDrawGrid;
        // Cells count from zero, so column 2 of row 1 means a table of 3 columns and 2 rows.
        grid->OnMouseUp(grid, Qt::LeftButton, grid->CellRect(2, 1).center());
        QTRY_VERIFY(!dropDown->isVisible());
        QVERIFY(editor()->isInTable());
        QCOMPARE(editor()->currentTable().columnCount(), 3);
        QCOMPARE(editor()->currentTable().rowCount(), 2);

        // A new empty document removes the first table, so the sizes read below belong to the one
        // from the dialog.
        editor()->setRichDocument(richtext::RichDocument());
        editor()->setFocus();
        bool answered = false;
        // Queued before the trigger, because the modal dialog blocks trigger() until it closes;
        // the timer fires inside the dialog's own event loop. If another window or none is active,
        // answered stays false and the test fails.
        QTimer::singleShot(0, this, [&answered] {
            auto *dialog = qobject_cast<TInsertTableFrm *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            answered = true;
            dialog->columnsSpinEdit->setValue(2);
            dialog->rowsSpinEdit->setValue(4);
            dialog->okButton->click();
        });
        QVERIFY(insertTable->isEnabled());
        m_page->dxBarButtonTable->trigger();
        QVERIFY(answered);
        QCOMPARE(editor()->currentTable().columnCount(), 2);
        QCOMPARE(editor()->currentTable().rowCount(), 4);
    }

private:
    // Looked up on each call, because the page and its editor are replaced for every test.
    RichEditor *editor() const { return m_page->entryRichEditor; }

    // Owns the data module and panels that the two raw pointers below refer to. The page is
    // declared last, so it is destroyed before the environment even without cleanup().
    std::unique_ptr<EditorTestEnv> m_env;
    TRichTextActionsDM *m_dm = nullptr;
    TPopupMenuControlsFrm *m_panels = nullptr;
    std::unique_ptr<TEntryEditorPage> m_page;
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestEntryEditorPage)
#include "tst_entryeditorpage.moc"
