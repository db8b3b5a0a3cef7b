/*
 * Drives the two dialogs from outside: a test triggers an editing action, answers the modal dialog
 * it opens through a callback, then checks the document, the undo steps or the stored settings. Qt
 * Test calls init and cleanup around each data row, so a row begins with a shown editor holding
 * "ab" in style 0, the caret at the end and nothing to undo. The callbacks go through runSymbol
 * and runLine to run, which must queue its callback before the trigger, because the trigger
 * returns only once the dialog has closed. A check that fails inside a callback leaves just that
 * callback, and run then closes the dialog.
 */
#include "editor/EditorDialogs.h"
#include "editor/HorizontalLineForm.h"
#include "editor/RichTextActions.h"
#include "editor/SymbolForm.h"
#include "platform/richtext/RichEditor.h"
#include "platform/widgets/ColorComboBox.h"
#include "platform/widgets/DrawGrid.h"
#include "settings/DialogSettings.h"
#include "settings/Registry_functions.h"
#include "settings/SettingsGroup.h"
#include "shell/PopupMenuControlsForm.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace richtext;

namespace {

// The text items of the document, each as its text and style number.
QList<QPair<QString, int>> textRuns(const RichDocument &document)
{
    QList<QPair<QString, int>> runs;
    // Break items and empty texts are left out, so a symbol inserted behind "ab" gives two runs,
    // "ab" and the symbol.
    for (const Item &item : document.items())
        if (item.isText() && !item.text.isEmpty())
            runs.append({item.text, item.textStyle});
    return runs;
}

// Gathers the Break items in document order. An empty list is how the tests prove that a cancel
// inserted nothing or that an undo took the line away again.
QList<Item> lines(const RichDocument &document)
{
    QList<Item> found;
    for (const Item &item : document.items())
        if (item.kind == ItemKind::Break)
            found.append(item);
    return found;
}

// Picks an entry by its text, as a user would. A text that is not in the list fails the test with
// that text as the message, but QVERIFY2 returns from this helper only, so the caller runs on.
// Choosing the entry that is already current emits no change signal.
void choose(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
}

// Any installed family other than "Default", for a stored name that exists.
QString installedFamily()
{
    // Private families are system-internal ones and are skipped. The result is an empty string
    // when nothing fits, and the caller has to test for that.
    for (const QString &family : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(family) && family != QLatin1String("Default"))
            return family;
    return {};
}

} // namespace

// The Symbol and Horizontal Line dialogs, opened through their editing
// actions on a bound editor.
class TestSymbolAndLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The profile is made before everything else and dropped last in cleanup, so it outlives
        // the module, the window and the dialogs that read settings.
        m_profile = std::make_unique<TestProfile>();
        m_module = std::make_unique<TRichTextActionsDM>();
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        // The window owns the editor as its parent; m_editor is only a plain pointer to it.
        m_editor = new RichEditor(m_window.get());
        layout->addWidget(m_editor);
        m_window->resize(700, 500);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_module->BindEditor(m_editor, TEditorWindowControls{});
        // The document is set after the binding, and the tests rely on this leaving no undo step:
        // the cancel tests expect isUndoAvailable to be false.
        RichDocument document(StyleSheet::standard());
        document.addText(QStringLiteral("ab"), 0);
        m_editor->setRichDocument(document);
        m_editor->moveCursor(QTextCursor::End);
        m_editor->setFocus();
        m_module->SetTargetEditor(m_editor);
    }
    void cleanup()
    {
        // Unbinding has to come before the window goes, since resetting the window deletes the
        // editor. The panels pointer is null in tests that made none, and resetting it then does
        // nothing.
        if (m_editor)
            m_module->UnbindEditor(m_editor);
        m_window.reset();
        m_module.reset();
        m_panels.reset();
        m_profile.reset();
    }

    // Both actions are on once their dialogs are there.
    void actionsEnabled()
    {
        QVERIFY(m_module->Action(QStringLiteral("rvActionSymbol1"))->isEnabled());
        QVERIFY(m_module->Action(QStringLiteral("rvActionHorizontalLine1"))->isEnabled());
        QCOMPARE(m_module->Action(QStringLiteral("rvActionHorizontalLine1"))->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+Shift+L")));
    }

    // Without stored choices the dialog opens on the cell of code 183.
    void symbolDefaults()
    {
        runSymbol([](TSymbolFrm &d) {
            // The grid is 28 columns wide and starts at code 32 in both modes, so code 183 is cell
            // 183 - 32 = 151, which is 5 * 28 + 11: column 11, row 5.
            QCOMPARE(d.dg->Col(), 11);
            QCOMPARE(d.dg->Row(), 5);
            QCOMPARE(d.CellCode(d.dg->Col(), d.dg->Row()), 183);
            QVERIFY(d.okButton->isEnabled());
            // The prefix tells which of the two modes the installed fonts allow.
            const QString prefix = d.Charset == SymbolCharset ? QStringLiteral("Character Code: ")
                                                              : QStringLiteral("Character Unicode Code: ");
            QCOMPARE(d.statusLabel->text(), prefix + QStringLiteral("183"));
            QVERIFY(d.fontComboBox->findText(QStringLiteral("Default")) >= 0);
            // "Unicode" is the last entry, behind the character sets the font offers; charsetMode
            // counts on this when it takes entry 0 as a set other than Unicode.
            QCOMPARE(d.charsetComboBox->itemText(d.charsetComboBox->count() - 1), QStringLiteral("Unicode"));
            // "All" takes place 0, so "Basic Latin" is block index 1, the number that the settings
            // tests below store and expect.
            QCOMPARE(d.blockComboBox->count(), 122);
            QCOMPARE(d.blockComboBox->itemText(0), QStringLiteral("All"));
            QVERIFY(d.ZoomPanel->isVisible());
            QCOMPARE(d.ZoomPanel->CharacterText.size(), 1);
            d.reject();
        });
    }

    // In Unicode mode the grid holds the chosen block; cells past its end
    // hold no character and cannot be inserted.
    void unicodeBlocks_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        // The rows are the size of the block divided by 28, rounded up. "Basic Latin" has 0x7F -
        // 0x20 + 1 = 96 codes, which fill three rows and 12 cells of a fourth. "All" has 65504
        // codes and needs 2340 rows.
        QTest::newRow("All") << "All" << 2340 << 0x20 << 0xFFFF;
        QTest::newRow("Basic Latin") << "Basic Latin" << 4 << 0x20 << 0x7F;
        QTest::newRow("Latin-1 Supplement") << "Latin-1 Supplement" << 5 << 0x80 << 0xFF;
        QTest::newRow("Thaana") << "Thaana" << 3 << 0x780 << 0x7BF;
        QTest::newRow("Devanagari") << "Devanagari" << 5 << 0x900 << 0x97F;
        QTest::newRow("CJK Unified Ideographs") << "CJK Unified Ideographs" << 750 << 0x4E00 << 0x9FFF;
        QTest::newRow("Private Use Area") << "Private Use Area" << 229 << 0xE000 << 0xF8FF;
        QTest::newRow("Specials") << "Specials" << 1 << 0xFFF0 << 0xFFFF;
    }
    void unicodeBlocks()
    {
        QFETCH(QString, block);
        QFETCH(int, rows);
        QFETCH(int, first);
        QFETCH(int, last);
        runSymbol([&](TSymbolFrm &d) {
            unicodeMode(d);
            // Another block first, so that the chosen one is a change.
            choose(d.blockComboBox,
                   block == QLatin1String("Thaana") ? QStringLiteral("Arabic") : QStringLiteral("Thaana"));
            // Moves off the first cell, so that finding column 0, row 0 after the next choice
            // proves a reset and not a selection that never moved.
            d.dg->SelectCell(5, 1);
            choose(d.blockComboBox, block);
            QVERIFY(!d.blockComboBox->isHidden());
            QCOMPARE(d.dg->RowCount(), rows);
            QCOMPARE(d.FirstCode, first);
            QCOMPARE(d.LastCode, last);
            // A change of block goes to its first cell.
            QCOMPARE(d.dg->Col(), 0);
            QCOMPARE(d.dg->Row(), 0);
            QCOMPARE(d.statusLabel->text(), QStringLiteral("Character Unicode Code: %1").arg(first));
            QVERIFY(d.okButton->isEnabled());
            // Cells are numbered row by row from 0. For "Basic Latin" the last one is 0x7F - 0x20
            // = 95, at column 95 % 28 = 11 and row 95 / 28 = 3.
            const int lastCell = last - first;
            d.dg->SelectCell(lastCell % 28, lastCell / 28);
            QCOMPARE(d.statusLabel->text(), QStringLiteral("Character Unicode Code: %1").arg(last));
            QVERIFY(d.okButton->isEnabled());
            // Looks just past the end only if the last row has room left. "Basic Latin" ends at
            // cell 95 of 112, so cell 96 at column 12, row 3 must be empty, and so must the bottom
            // right corner, cell 111. Both edges of the gap are tested.
            if (lastCell + 1 < rows * 28) {
                d.dg->SelectCell((lastCell + 1) % 28, (lastCell + 1) / 28);
                QCOMPARE(d.statusLabel->text(), QStringLiteral("No Character"));
                QVERIFY(!d.okButton->isEnabled());
                QVERIFY(d.ZoomPanel->CharacterText.isEmpty());
                d.dg->SelectCell(27, rows - 1);
                QVERIFY(!d.okButton->isEnabled());
            }
            d.reject();
        });
    }

    // Half a surrogate pair is no character: it would break the text.
    void surrogatesAreNoCharacters()
    {
        runSymbol([](TSymbolFrm &d) {
            unicodeMode(d);
            choose(d.blockComboBox, QStringLiteral("High Surrogates"));
            // No cell is selected by hand here: the change of block already went to the first
            // cell, whose code is a surrogate.
            QCOMPARE(d.statusLabel->text(), QStringLiteral("No Character"));
            QVERIFY(!d.okButton->isEnabled());
            d.reject();
        });
    }

    // A character set of a font shows the codes 32 to 255 in 8 rows and
    // hides the block list; back in Unicode the block chosen last returns.
    void charsetMode()
    {
        runSymbol([](TSymbolFrm &d) {
            unicodeMode(d);
            choose(d.blockComboBox, QStringLiteral("Basic Latin"));
            QCOMPARE(d.dg->RowCount(), 4);
            // A font may offer "Unicode" alone. QSKIP then returns from this callback with the
            // dialog still open, and run rejects it.
            if (d.charsetComboBox->count() < 2)
                QSKIP("the default font offers no character set but Unicode");
            d.charsetComboBox->setCurrentIndex(0);
            QVERIFY(d.Charset != DefaultCharset);
            // The codes 32 to 255 are 224, exactly 8 * 28, so this grid has no empty cells at its
            // end. The corner at column 27, row 7 is cell 223, and 32 + 223 gives the code 255
            // expected below.
            QCOMPARE(d.dg->RowCount(), 8);
            QVERIFY(d.blockComboBox->isHidden());
            QVERIFY(d.blockLabel->isHidden());
            QCOMPARE(d.FirstCode, 32);
            d.dg->SelectCell(27, 7);
            QCOMPARE(d.CellCode(27, 7), 255);
            QVERIFY(d.statusLabel->text().startsWith(QLatin1String("Character Code: ")));
            choose(d.charsetComboBox, QStringLiteral("Unicode"));
            QVERIFY(!d.blockComboBox->isHidden());
            // Hiding the list must not lose its choice: the block and its 4 rows come back without
            // being chosen again.
            QCOMPARE(d.blockComboBox->currentText(), QStringLiteral("Basic Latin"));
            QCOMPARE(d.dg->RowCount(), 4);
            d.reject();
        });
    }

    // A code of a single-byte character set is the character its code page
    // gives it.
    void charsetCodePage()
    {
        const QStringList cyrillic = QFontDatabase::families(QFontDatabase::Cyrillic);
        if (cyrillic.isEmpty())
            QSKIP("no installed font offers Cyrillic");
        runSymbol([&](TSymbolFrm &d) {
            // The font comes first, because the character sets on offer depend on it; "Cyrillic"
            // is looked up only in the list of a family that Qt reports as supporting it.
            choose(d.fontComboBox, cyrillic.first());
            choose(d.charsetComboBox, QStringLiteral("Cyrillic"));
            QCOMPARE(d.Charset, 204);
            // Code 0xC0 is 192, so its cell is 192 - 32 = 160: column 20, row 5. The Cyrillic code
            // page puts U+0410 there, where Latin-1 would have U+00C0, so the check tells a real
            // conversion from a code used as it is.
            d.dg->SelectCell((0xC0 - 32) % 28, (0xC0 - 32) / 28);
            QCOMPARE(d.statusLabel->text(), QStringLiteral("Character Code: 192"));
            QCOMPARE(d.ZoomPanel->CharacterText, QStringLiteral("\u0410"));
            d.okButton->click();
        });
        const QList<QPair<QString, int>> runs = textRuns(m_editor->richDocument());
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs.at(1).first, QStringLiteral("\u0410"));
        // The run holds the Unicode character, while its style keeps the character set it was
        // chosen from.
        QCOMPARE(m_editor->styles().textStyles.at(runs.at(1).second).charset, 204);
    }

    // OK inserts the character in a style of its own, made once and used
    // again; typing goes on in the style before, also after the caret comes
    // back behind the symbol; each OK is one undo step.
    void insertReusesStyle()
    {
        // The count before the insertion is also the index the new style gets, since styles are
        // added at the end.
        const int styles = m_editor->styles().textStyles.count();
        runSymbol([](TSymbolFrm &d) {
            choose(d.fontComboBox, QStringLiteral("Default"));
            unicodeMode(d);
            choose(d.blockComboBox, QStringLiteral("Basic Latin"));
            d.dg->SelectCell(3, 0);
            // Column 3 of row 0 is 32 + 3 = 35, the character "#".
            QCOMPARE(d.statusLabel->text(), QStringLiteral("Character Unicode Code: 35"));
            d.okButton->click();
        });
        QCOMPARE(m_editor->toPlainText(), QStringLiteral("ab#"));
        QCOMPARE(m_editor->styles().textStyles.count(), styles + 1);
        const int symbolStyle = styles;
        const TextStyle &made = m_editor->styles().textStyles.at(symbolStyle);
        // "Default" is only the name shown in the list; the style made from it carries the family
        // the application font resolves to.
        QCOMPARE(made.fontName, QFontInfo(QApplication::font()).family());
        QCOMPARE(made.charset, DefaultCharset);
        QVERIFY(made.doNotAutoSwitch);
        QVERIFY(!made.standard);
        // The insertion must hand back the style used before it, otherwise the "c" typed next
        // would take on the symbol's style.
        QCOMPARE(m_editor->currentTextStyle(), 0);
        QTest::keyClicks(m_editor, QStringLiteral("c"));

        // The dialog comes back on the choices of the last OK.
        runSymbol([](TSymbolFrm &d) {
            QCOMPARE(d.fontComboBox->currentText(), QStringLiteral("Default"));
            QCOMPARE(d.charsetComboBox->currentText(), QStringLiteral("Unicode"));
            QCOMPARE(d.blockComboBox->currentText(), QStringLiteral("Basic Latin"));
            QCOMPARE(d.dg->Col(), 3);
            QCOMPARE(d.dg->Row(), 0);
            d.okButton->click();
        });
        QCOMPARE(m_editor->toPlainText(), QStringLiteral("ab#c#"));
        // The second OK asks for the same font and character set, so the style is found again and
        // the count stays at one more than at the start.
        QCOMPARE(m_editor->styles().textStyles.count(), styles + 1);
        // Left and Right bring the caret back to where it was, directly behind the symbol. This is
        // the case where a caret that simply took the style of the character before it would type
        // "d" in the symbol's style.
        QTest::keyClick(m_editor, Qt::Key_Left);
        QTest::keyClick(m_editor, Qt::Key_Right);
        QTest::keyClicks(m_editor, QStringLiteral("d"));
        QCOMPARE(textRuns(m_editor->richDocument()),
                 (QList<QPair<QString, int>>{{QStringLiteral("ab"), 0},
                                             {QStringLiteral("#"), symbolStyle},
                                             {QStringLiteral("c"), 0},
                                             {QStringLiteral("#"), symbolStyle},
                                             {QStringLiteral("d"), 0}}));
        // The first undo takes back the typed "d", the second the whole insertion of the second
        // "#". The "c" before it stays, so the symbol did not merge with the typing around it.
        m_editor->undo();
        QCOMPARE(m_editor->toPlainText(), QStringLiteral("ab#c#"));
        m_editor->undo();
        QCOMPARE(m_editor->toPlainText(), QStringLiteral("ab#c"));
        const settings::SymbolSettings saved = LoadSymbolSettings(SettingsInRegistry());
        QCOMPARE(saved.FontName, QStringLiteral("Default"));
        QCOMPARE(saved.BlockIndex, 1);
        QCOMPARE(saved.Symbol_C, 3);
        QCOMPARE(saved.Symbol_R, 0);
        QCOMPARE(saved.CharsetName, QStringLiteral("Unicode"));
        // The set is saved by name, and -1 marks the place in the list as not in use.
        QCOMPARE(saved.CharsetIndex, -1);
    }

    // Cancel and Esc leave the document, its styles and the stored choices.
    void symbolCancel_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Esc") << true;
    }
    void symbolCancel()
    {
        QFETCH(bool, escape);
        // The stored cell, column 4, row 2, differs from the one selected before cancelling,
        // column 2, row 1, so a cancel that saved its state would show up in the comparison below.
        const settings::SymbolSettings stored{QStringLiteral("Default"), QStringLiteral("Unicode"), -1, -1, 4, 2};
        SaveSymbolSettings(SettingsInRegistry(), stored);
        // A copy taken before the dialog opens; comparing whole style sheets also catches a symbol
        // style added too early and left behind.
        const StyleSheet styles = m_editor->styles();
        runSymbol([escape](TSymbolFrm &d) {
            unicodeMode(d);
            choose(d.blockComboBox, QStringLiteral("Arrows"));
            d.dg->SelectCell(2, 1);
            if (escape)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.cancelButton->click();
            // Checked inside the callback, so that it is the button or the key that closed the
            // dialog and not the reject in run.
            QVERIFY(!d.isVisible());
        });
        QCOMPARE(m_editor->toPlainText(), QStringLiteral("ab"));
        QVERIFY(m_editor->styles() == styles);
        QVERIFY(!m_editor->document()->isUndoAvailable());
        QCOMPARE(LoadSymbolSettings(SettingsInRegistry()), stored);
        QVERIFY(!SymbolFrm);
    }

    // The font is stored by its name; a stored font that is gone gives way
    // to "Default".
    void storedFont_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // The row is left out when no family qualifies, since an empty stored name would test
        // something else.
        const QString installed = installedFamily();
        if (!installed.isEmpty())
            QTest::newRow("installed") << installed << installed;
        QTest::newRow("Default") << "Default"
                                 << "Default";
        QTest::newRow("gone") << "No Such Font Family 7"
                              << "Default";
    }
    void storedFont()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        // With an empty set name the place 0 decides, which is why the dialog must open on entry 0
        // of its character sets, whatever the font offers.
        SaveSymbolSettings(SettingsInRegistry(), {stored, QString(), 0, -1, 6, 1});
        runSymbol([&](TSymbolFrm &d) {
            QCOMPARE(d.fontComboBox->currentText(), shown);
            QCOMPARE(d.FontName, shown);
            QCOMPARE(d.charsetComboBox->currentIndex(), 0);
            QCOMPARE(d.dg->Col(), 6);
            QCOMPARE(d.dg->Row(), 1);
            d.okButton->click();
        });
        // Reads the raw value and not the loaded settings. For the font that is gone, OK has
        // replaced the missing name by "Default" in the store.
        QCOMPARE(settings::SettingsGroup(SettingsInRegistry(), QStringLiteral("Symbol"))
                     .readString(QStringLiteral("FontName")),
                 shown);
    }

    // The character set is stored by its name, so a font that is gone, or
    // one whose list of sets differs, still opens on the set chosen; a set the
    // font does not offer leaves the one its list chose ("Unicode"). An older
    // store that holds only the set's place in the list is still read.
    void storedCharset_data()
    {
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("charsetName");
        QTest::addColumn<int>("charsetIndex");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("block");
        QTest::newRow("font gone, Unicode") << "No Such Font Family 7"
                                            << "Unicode" << -1 << "Unicode"
                                            << "Basic Latin";
        QTest::newRow("Default, Unicode") << "Default"
                                          << "Unicode" << -1 << "Unicode"
                                          << "Basic Latin";
        QTest::newRow("set not offered") << "Default"
                                         << "No Such Script" << -1 << "Unicode"
                                         << "Basic Latin";
        // An empty "shown" tells the test to compare the place in the list and not a name, because
        // the set found at place 0 depends on the installed fonts.
        QTest::newRow("older store, by place") << "Default" << QString() << 0 << QString() << QString();
    }
    void storedCharset()
    {
        QFETCH(QString, font);
        QFETCH(QString, charsetName);
        QFETCH(int, charsetIndex);
        QFETCH(QString, shown);
        QFETCH(QString, block);
        {
            // The keys are written one by one after a clear, because an older store has no
            // CharsetName at all, which is not the same as an empty one. The block ends the
            // group's life before the dialog opens and reads the values.
            settings::SettingsGroup group(SettingsInRegistry(), QStringLiteral("Symbol"));
            group.clear();
            group.writeString(QStringLiteral("FontName"), font);
            if (!charsetName.isEmpty())
                group.writeString(QStringLiteral("CharsetName"), charsetName);
            if (charsetIndex >= 0)
                group.writeInteger(QStringLiteral("CharsetIndex"), charsetIndex);
            group.writeInteger(QStringLiteral("BlockIndex"), 1);
            group.writeInteger(QStringLiteral("Symbol_C"), 2);
            group.writeInteger(QStringLiteral("Symbol_R"), 0);
        }
        runSymbol([&](TSymbolFrm &d) {
            if (shown.isEmpty()) {
                QCOMPARE(d.charsetComboBox->currentIndex(), charsetIndex);
            } else {
                QCOMPARE(d.charsetComboBox->currentText(), shown);
                QCOMPARE(d.blockComboBox->currentText(), block);
            }
            d.okButton->click();
        });
        const settings::SymbolSettings saved = LoadSymbolSettings(SettingsInRegistry());
        // Whichever form was read, OK writes the name and sets the place to -1, so an older store
        // is converted the first time the dialog is accepted.
        QVERIFY(!saved.CharsetName.isEmpty());
        QCOMPARE(saved.CharsetIndex, -1);
    }

    // OK without a change inserts a one-pixel line in the window text's
    // colour, as one undo step.
    void lineDefaults()
    {
        runLine([](THorizontalLineFrm &d) {
            QCOMPARE(d.colorComboBox->colorValue(), vcl::clWindowText);
            QCOMPARE(d.widthComboBox->currentText(), QStringLiteral("1"));
            QCOMPARE(d.widthComboBox->count(), 5);
            d.okButton->click();
        });
        const QList<Item> found = lines(m_editor->richDocument());
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.at(0).lineWidth, 1);
        // An invalid QColor stands for the window text's colour: the line keeps no fixed colour of
        // its own.
        QVERIFY(!found.at(0).lineColor.isValid());
        QCOMPARE(found.at(0).lineStyle, BreakStyle::Line);
        m_editor->undo();
        QVERIFY(lines(m_editor->richDocument()).isEmpty());
        QCOMPARE(m_editor->toPlainText(), QStringLiteral("ab"));
    }

    // The width chosen is the thickness inserted, and the list draws each
    // width as a bar that thick.
    void lineWidths_data()
    {
        QTest::addColumn<int>("index");
        for (int index = 0; index < 5; ++index)
            QTest::newRow(qPrintable(QString::number(index + 1))) << index;
    }
    void lineWidths()
    {
        QFETCH(int, index);
        runLine([&](THorizontalLineFrm &d) {
            QImage image(60, 18, QImage::Format_RGB32);
            image.fill(Qt::white);
            {
                // The inner scope ends the painter before the pixels are read. The text colour is
                // set to red, so the bar can be told from the white ground.
                QPainter painter(&image);
                QStyleOptionViewItem option;
                option.rect = image.rect();
                option.palette.setColor(QPalette::Text, Qt::red);
                d.widthComboBox->itemDelegate()->paint(&painter, option, d.widthComboBox->model()->index(index, 0));
            }
            // Counts the red pixels down column 30, the middle of the image; each match adds 1.
            // Entry 2, for example, must give 3 rows. A blended edge row is not pure red and would
            // not count.
            int barRows = 0;
            for (int y = 0; y < image.height(); ++y)
                barRows += image.pixelColor(30, y) == QColor(Qt::red);
            QCOMPARE(barRows, index + 1);
            d.widthComboBox->setCurrentIndex(index);
            d.okButton->click();
        });
        const QList<Item> found = lines(m_editor->richDocument());
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.at(0).lineWidth, index + 1);
    }

    // A release on a cell of the shared panel picks that cell's colour and
    // closes the menu; "Automatic" is down for the window text's colour.
    void lineColorGrid_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("color");
        // The colours lie row by row, 8 to a row: column 5, row 2 is 2 * 8 + 5 = 21, and column 0,
        // row 4 is 32. The standard colours form a single row, so there the column is the index.
        QTest::newRow("colors 5,2") << false << 5 << 2 << int(PopupColors[21]);
        QTest::newRow("colors 0,4") << false << 0 << 4 << int(PopupColors[32]);
        QTest::newRow("standard 3") << true << 3 << 0 << int(StandardColors[3]);
        QTest::newRow("standard 7") << true << 7 << 0 << int(StandardColors[7]);
    }
    void lineColorGrid()
    {
        QFETCH(bool, standard);
        QFETCH(int, col);
        QFETCH(int, row);
        QFETCH(int, color);
        // The shared panel is made before the dialog opens and only for this test; cleanup drops
        // it after the window and the module.
        m_panels = std::make_unique<TPopupMenuControlsFrm>();
        runLine([&](THorizontalLineFrm &d) {
            QTest::mouseClick(d.colorComboBox, Qt::LeftButton);
            QMenu *menu = d.ColorMenus->dxBarPopupMenuFontColor;
            // Opening and closing the menu may need turns of the event loop, so both are waited
            // for and not checked at once.
            QTRY_VERIFY(menu->isVisible());
            // The panel shows in this menu, though the dialog's other colour
            // menus hold the same item.
            QCOMPARE(m_panels->ColorsPopupPanel->window(), menu);
            QVERIFY(m_panels->ColorsPopupPanel->isVisible());
            QVERIFY(d.ColorMenus->dxBarButtonColorAutomatic->isChecked());
            widgets::DrawGrid *grid = standard ? m_panels->StandardColorsDrawGrid : m_panels->ColorsDrawGrid;
            // Only a release is sent, without a press, aimed at the middle of the cell so that
            // borders and rounding do not matter.
            QTest::mouseRelease(grid, Qt::LeftButton, {}, grid->CellRect(col, row).center());
            QCOMPARE(d.colorComboBox->colorValue(), color);
            QTRY_VERIFY(!menu->isVisible());
            d.okButton->click();
        });
        const QList<Item> found = lines(m_editor->richDocument());
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.at(0).lineColor, vcl::ToQColor(color));
    }

    // Cancelling "More Colors..." keeps the colour; "Automatic" brings back
    // the window text's colour.
    void lineMoreColorsCancelled()
    {
        runLine([](THorizontalLineFrm &d) {
            // No menu is opened in this test, so the box that receives the picked colour is named
            // directly.
            d.ColorMenus->ActiveColorBox = d.colorComboBox;
            d.ColorMenus->PickColor(PopupColors[21]);
            bool offered = false;
            // Queued before the trigger, which blocks while the colour dialog is open; the timer
            // then fires inside that dialog's event loop. The flag keeps the test from passing
            // when no colour dialog appeared.
            QTimer::singleShot(0, &d, [&offered] {
                if (auto *colors = qobject_cast<QColorDialog *>(QApplication::activeModalWidget())) {
                    offered = true;
                    colors->reject();
                }
            });
            d.ColorMenus->dxBarButtonFontMoreColors->trigger();
            QVERIFY(offered);
            QCOMPARE(d.colorComboBox->colorValue(), PopupColors[21]);
            d.ColorMenus->dxBarButtonColorAutomatic->trigger();
            QCOMPARE(d.colorComboBox->colorValue(), vcl::clWindowText);
            // A last pick after "Automatic" shows that the box still takes colours, and it is this
            // one that OK must insert.
            d.ColorMenus->PickColor(StandardColors[2]);
            d.okButton->click();
        });
        const QList<Item> found = lines(m_editor->richDocument());
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.at(0).lineColor, vcl::ToQColor(StandardColors[2]));
    }

    // Cancel and Esc insert nothing, and every opening starts afresh.
    void lineCancel_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Esc") << true;
    }
    void lineCancel()
    {
        QFETCH(bool, escape);
        runLine([escape](THorizontalLineFrm &d) {
            // Both choices are moved off their defaults, so the second opening below proves that
            // neither the width nor the colour was carried over.
            d.widthComboBox->setCurrentIndex(4);
            d.ColorMenus->ActiveColorBox = d.colorComboBox;
            d.ColorMenus->PickColor(StandardColors[1]);
            if (escape)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.cancelButton->click();
        });
        QVERIFY(lines(m_editor->richDocument()).isEmpty());
        QVERIFY(!m_editor->document()->isUndoAvailable());
        QVERIFY(!HorizontalLineFrm);
        runLine([](THorizontalLineFrm &d) {
            QCOMPARE(d.widthComboBox->currentIndex(), 0);
            QCOMPARE(d.colorComboBox->colorValue(), vcl::clWindowText);
            d.reject();
        });
    }

private:
    // Puts the dialog into Unicode mode whatever set it opened on. The block list is hidden in the
    // other mode, so the tests call this before they choose a block.
    static void unicodeMode(TSymbolFrm &d)
    {
        choose(d.charsetComboBox, QStringLiteral("Unicode"));
        QCOMPARE(d.Charset, DefaultCharset);
    }

    // Triggers the action and hands the dialog it opens to `answer`; the
    // dialog is cancelled when the answer leaves it open.
    template<class Form> void run(const char *action, Form *&pointer, const std::function<void(Form &)> &answer)
    {
        bool answered = false;
        // The timer is started first because trigger blocks in the dialog's own event loop, where
        // the callback then runs. Capturing by reference works because the locals are still alive
        // while trigger waits.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<Form *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            answered = true;
            // The dialog found on screen must be the one the global pointer names, and it must be
            // aimed at this test's editor.
            QCOMPARE(pointer, dialog);
            QCOMPARE(dialog->TargetEditor.data(), m_editor);
            answer(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        m_module->Action(QLatin1String(action))->trigger();
        // Catches an action that opened no dialog of the expected type, in which case the answer
        // and its checks would have been skipped silently. The global pointer must be null again,
        // so that the next opening builds a new dialog.
        QVERIFY(answered);
        QVERIFY(!pointer);
    }
    void runSymbol(const std::function<void(TSymbolFrm &)> &answer) { run("rvActionSymbol1", SymbolFrm, answer); }
    void runLine(const std::function<void(THorizontalLineFrm &)> &answer)
    {
        run("rvActionHorizontalLine1", HorizontalLineFrm, answer);
    }

    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<TRichTextActionsDM> m_module;
    std::unique_ptr<QWidget> m_window;
    // Null except in lineColorGrid, the one test that needs the shared colour panel.
    std::unique_ptr<TPopupMenuControlsFrm> m_panels;
    // Owned by m_window and replaced by init for each test.
    RichEditor *m_editor = nullptr;
};

// Supplies main with a QApplication, which the widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestSymbolAndLine)
#include "tst_symbolandline.moc"
