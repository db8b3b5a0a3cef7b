/*
 * Drives the insert-table, table-properties and text-wrapping dialogs against a live RichEditor
 * and checks what they show, what they write into the document and what one undo takes back. Tests
 * that go through a command first queue an answer with answerDialog() and then trigger the action:
 * the trigger blocks in the dialog's modal loop, and the queued timer fills the boxes and presses
 * a button from inside that loop. Other tests build a dialog on the stack, set TargetEditor and
 * then call show(), because the boxes are read right after it. A fresh profile, action module,
 * window and editor are made around each test row, so document, default table type and undo
 * history do not carry over. Tables are addressed by a path of item, row and column, and the
 * helper documents put their table at item 1.
 */
#include "editor/EditorDialogs.h"
#include "editor/InsertTableForm.h"
#include "editor/RichTextActions.h"
#include "editor/TableCommands.h"
#include "editor/TablePropertiesForm.h"
#include "editor/TextWrappingForm.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/Color.h"
#include "platform/widgets/ColorComboBox.h"
#include "settings/DialogSettings.h"
#include "settings/Registry_functions.h"
#include "shell/PopupMenuControlsForm.h"
#include "platform/widgets/DrawGrid.h"
#include "shell/Localization_functions.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTextTable>
#include <QAbstractTextDocumentLayout>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace richtext;

namespace {

// Data tables carry this as an int column and the tests turn it back with Answer(answer).
enum class Answer { Ok, CancelButton, Escape };

// Answers the next modal dialog of the class once it is up: fill() first,
// then OK, Cancel or Esc. done becomes true once it was answered. The
// waiting ends when the returned flag is cleared, or after two seconds.
template<class Form> std::shared_ptr<bool> answerDialog(std::function<void(Form *)> fill, Answer answer, bool *done)
{
    // These three are shared, not local, because the first look happens after this function has
    // returned. The caller holds waiting too and can end the polling through it.
    auto waiting = std::make_shared<bool>(true);
    auto poll = std::make_shared<std::function<void()>>();
    // 200 looks, 10 ms apart, make up the two seconds.
    auto tries = std::make_shared<int>(200);
    *poll = [fill, answer, done, waiting, poll, tries] {
        // Emptying the function destroys the closure that is running just now, so nothing captured
        // may be touched after it and the return has to follow at once. Without the emptying, the
        // closure would keep itself alive through its own copy of poll.
        if (!*waiting || --*tries < 0) {
            *poll = {};
            return;
        }
        // The cast gives null both when no modal dialog is up and when the modal one is of another
        // class; in both cases the waiting goes on.
        auto *dialog = qobject_cast<Form *>(QApplication::activeModalWidget());
        if (!dialog) {
            // A single-shot timer also fires inside the nested event loop of a modal dialog, which
            // is what lets the poll reach a dialog while the test is blocked in trigger(). The
            // inner check matters because calling an empty std::function throws.
            QTimer::singleShot(10, [poll] {
                if (*poll)
                    (*poll)();
            });
            return;
        }
        *waiting = false;
        // The test function is still blocked in trigger() here, so a fill that captures its locals
        // by reference finds them alive.
        if (fill)
            fill(dialog);
        // Buttons are found by object name, and the text-wrapping dialog numbers its two
        // differently from the other dialogs. The template keyword is needed because the type of
        // dialog depends on Form.
        auto *ok = dialog->template findChild<QPushButton *>(
            QLatin1String(std::is_same_v<Form, TTextWrappingFrm> ? "cxButton4" : "cxButton1"));
        auto *cancel = dialog->template findChild<QPushButton *>(
            QLatin1String(std::is_same_v<Form, TTextWrappingFrm> ? "cxButton5" : "cxButton2"));
        *done = true;
        // done is set before the button is pressed, so it says that the dialog was found and
        // filled, not that it accepted its input. What OK or Cancel did has to be checked on the
        // document.
        switch (answer) {
        case Answer::Ok:
            QTest::mouseClick(ok, Qt::LeftButton);
            break;
        case Answer::CancelButton:
            QTest::mouseClick(cancel, Qt::LeftButton);
            break;
        // The key goes to the dialog itself and not to a button, so this takes the keyboard way
        // out.
        case Answer::Escape:
            QTest::keyClick(dialog, Qt::Key_Escape);
            break;
        }
        // The closure holds itself: let go of it once answered.
        QTimer::singleShot(0, [poll] { *poll = {}; });
    };
    // The first look is put off to the event loop, so the caller can go on and open the dialog. A
    // direct call here would find nothing and only use up a try.
    QTimer::singleShot(0, [poll] {
        if (*poll)
            (*poll)();
    });
    // Callers that expect a dialog can ignore the flag, since answering clears it. A test in which
    // no dialog may open has to clear it, or the poll could go on into the next test and answer a
    // dialog there.
    return waiting;
}

// Builds a table with one column for each width, the same widths and text in each row: {60, 90,
// 120} with rows 2 gives two rows of three cells. The table's own properties stay at their
// defaults, so a test that needs a table width sets it afterwards.
Table pixelTable(const QList<int> &widths, int rows = 1, const QString &text = QStringLiteral("cell"))
{
    Table table(rows, int(widths.size()));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < widths.size(); ++c) {
            // A width of 0 fixes nothing for the cell; its size then comes from the table.
            table.cell(r, c)->bestWidth = widths.at(c);
            table.cell(r, c)->items = {Item::makeText(text)};
        }
    return table;
}

// The text of each paragraph, a picture as "[picture]".
QStringList paragraphTexts(const RichDocument &document)
{
    QStringList paragraphs;
    for (const Item &item : document.items()) {
        // The first item opens a paragraph even when its newParagraph is false, so last() below
        // has an entry to append to.
        if (item.newParagraph || paragraphs.isEmpty())
            paragraphs.append(QString());
        paragraphs.last() += item.isPicture() ? QStringLiteral("[picture]") : item.text;
    }
    return paragraphs;
}

// The item number of the first picture: a floating picture comes after the
// text of its part.
int pictureIndex(const RichDocument &document)
{
    // Only the document's own items are looked at, not those in table cells; a test with a picture
    // in a cell copies the cell's items into a document of their own first. The result counts
    // items, so it can be used directly as the item of a caret position, and it is -1 without a
    // picture.
    for (int i = 0; i < document.itemCount(); ++i)
        if (document.items().at(i).isPicture())
            return i;
    return -1;
}

// A document of a line of text and a table after it.
RichDocument documentWithTable(const Table &table)
{
    RichDocument document;
    // The order fixes the item numbers: 0 is the text, 1 the table, 2 the closing text. Carets
    // written as {{1, row, column}} rely on the table being item 1.
    document.addText(QStringLiteral("Before the table"));
    document.addItem(Item::makeTable(table));
    document.addText(QStringLiteral("After"));
    return document;
}

// The pointer leads into the document passed in, so that document must be kept in a variable for
// as long as the table is used. Tables nested in cells are not searched; null means that no item
// is a table.
const Table *firstTable(const RichDocument &document)
{
    for (const Item &item : document.items())
        if (const Table *table = item.table())
            return table;
    return nullptr;
}

Picture samplePicture()
{
    // Painted in memory, so the tests need no image file. The fill matters because a new QImage
    // has undefined pixels.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(200, 60, 60));
    return Picture::fromImage(image);
}

} // namespace

// The Insert Table, Table Properties and Text Wrapping dialogs, opened
// through their commands on an editor bound to the editing actions.
class TestTableDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and before each row of its data. If the QVERIFY in it fails,
    // Qt Test does not run the test function.
    void init()
    {
        // The profile comes first, so that it is in place when the action module is created and
        // when the tests read or write the settings store.
        m_profile = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        m_dm = std::make_unique<TRichTextActionsDM>();
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The window owns the editor as its child; m_editor only points to it.
        m_editor = new RichEditor(m_window.get());
        // No frame and no scroll bars: the editor's client width is 600.
        m_editor->setFrameShape(QFrame::NoFrame);
        // A scroll bar that appeared would take width from the text and shift the expected
        // numbers. With 600 pixels and 20 for both page margins together, the proposed table width
        // is 580.
        m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        layout->addWidget(m_editor);
        m_window->resize(600, 400);
        m_window->show();
        // The tests read cell widths, visibility and painted pixels, so the window has to be on
        // screen at its final size before they start.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The controls are passed default-constructed: the tests start commands by name through
        // Action() and not through buttons of a window.
        m_dm->BindEditor(m_editor, TEditorWindowControls{});
        m_dm->SetTargetEditor(m_editor);
        m_editor->setFocus();
    }
    void cleanup()
    {
        // The window goes first and takes the editor with it while the action module bound to it
        // still exists; the profile goes last, after what was created under it. m_editor must not
        // be used from here until init() sets it again.
        m_window.reset();
        m_dm.reset();
        m_profile.reset();
    }

    // What OK inserts for each unit: the width box's value negated for
    // percent, as it is for pixels, none for Automatic, whose cells keep
    // their first widths; the unit becomes the default table type, kept in
    // the store; the insertion undoes in one step.
    void insertTableOkInsertsByUnit_data()
    {
        // Type and unit are indexes of the unit box: 0 Automatic, 1 percent, 2 pixels. A width of
        // -1 means that the test does not touch the width box and takes what the dialog proposes.
        QTest::addColumn<int>("defaultType");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("bestWidth");
        QTest::newRow("percent 50") << 1 << 1 << 50 << -50;
        // The proposal for percent is 100, stored negated as -100.
        QTest::newRow("percent as proposed") << 1 << 1 << -1 << -100;
        // The proposal for pixels is the room in the editor: 600 less 20 for the margins, 580.
        QTest::newRow("pixels as proposed") << 2 << 2 << -1 << 580;
        QTest::newRow("pixels 250") << 2 << 2 << 250 << 250;
        QTest::newRow("automatic") << 0 << 0 << -1 << 0;
        // The last two rows leave the unit the dialog opened with, so they show that the default
        // follows the choice made and not the one it started from.
        QTest::newRow("from automatic to pixels") << 0 << 2 << 420 << 420;
        QTest::newRow("from pixels to percent") << 2 << 1 << 30 << -30;
    }
    void insertTableOkInsertsByUnit()
    {
        QFETCH(int, defaultType);
        QFETCH(int, unit);
        QFETCH(int, width);
        QFETCH(int, bestWidth);
        // Has to be set before the command runs, since the dialog takes its first unit from it.
        m_dm->DefaultTableType = defaultType;
        RichDocument text;
        text.addText(QStringLiteral("Text"));
        m_editor->setRichDocument(text);
        m_editor->setCaret({{}, 0, 5});
        // Read back from the editor instead of reusing text, so that both sides of the later
        // comparison have gone through the same conversion.
        const RichDocument before = m_editor->richDocument();
        bool answered = false;
        int shownUnit = -1;
        answerDialog<TInsertTableFrm>(
            [&](TInsertTableFrm *dialog) {
                shownUnit = dialog->unitComboBox->currentIndex();
                dialog->columnsSpinEdit->setValue(4);
                dialog->rowsSpinEdit->setValue(2);
                // The unit goes in before the width, because a change of unit resets the width box
                // and would overwrite a value entered earlier.
                dialog->unitComboBox->setCurrentIndex(unit);
                if (width >= 0)
                    dialog->widthSpinEdit->setValue(width);
            },
            Answer::Ok, &answered);
        // Returns only when the dialog has closed, so answered and the values caught in the lambda
        // can be checked on the next lines.
        m_dm->Action(QStringLiteral("rvActionInsertTable1"))->trigger();
        QVERIFY(answered);
        QCOMPARE(shownUnit, defaultType);
        QCOMPARE(m_dm->DefaultTableType, unit);
        // Reads the value from the settings store, apart from the module's member checked just
        // above.
        QCOMPARE(LoadDefaultTableType(SettingsInRegistry()), unit);
        QVERIFY(m_editor->isInTable());
        const Table table = m_editor->currentTable();
        QCOMPARE(table.columnCount(), 4);
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.properties().bestWidth, bestWidth);
        // With four columns the second row stands for the table: its cells carry a width of their
        // own exactly when the unit is Automatic.
        for (int c = 0; c < 4; ++c)
            QCOMPARE(table.cell(1, c)->bestWidth != 0, unit == 0);
        // A single undo has to bring back the old items; the check that no further undo is
        // available then shows that the insertion was one step and that loading the text left
        // none.
        m_editor->undo();
        // The cells' text style stays in the style table, unused.
        QCOMPARE(m_editor->richDocument().items(), before.items());
        QVERIFY(!m_editor->document()->isUndoAvailable());
    }

    // Each opening starts from 3 by 3 with the default unit; Cancel and Esc
    // leave the document, the default type and the store as they were.
    void insertTableCancelKeepsEverything_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Cancel") << int(Answer::CancelButton);
        QTest::newRow("Esc") << int(Answer::Escape);
    }
    void insertTableCancelKeepsEverything()
    {
        QFETCH(int, answer);
        // Store and module both start at 1 while the dialog is switched to 2, so a value written
        // in spite of Cancel would show in either of them.
        SaveDefaultTableType(SettingsInRegistry(), 1);
        m_dm->DefaultTableType = 1;
        RichDocument text;
        text.addText(QStringLiteral("Text"));
        m_editor->setRichDocument(text);
        const RichDocument before = m_editor->richDocument();
        // Two rounds, because the second shows whether anything of the first is remembered: after
        // 7 columns, 9 rows and pixels were entered and dropped, it must open with 3, 3 and
        // percent again.
        for (int opening = 0; opening < 2; ++opening) {
            bool answered = false;
            QList<int> shown;
            answerDialog<TInsertTableFrm>(
                [&](TInsertTableFrm *dialog) {
                    // Read before the boxes are changed, so these are the values the dialog opened
                    // with.
                    shown = {dialog->columnsSpinEdit->value(), dialog->rowsSpinEdit->value(),
                             dialog->unitComboBox->currentIndex()};
                    dialog->columnsSpinEdit->setValue(7);
                    dialog->rowsSpinEdit->setValue(9);
                    dialog->unitComboBox->setCurrentIndex(2);
                },
                Answer(answer), &answered);
            m_dm->Action(QStringLiteral("rvActionInsertTable1"))->trigger();
            QVERIFY(answered);
            QCOMPARE(shown, (QList<int>{3, 3, 1}));
        }
        // The global pointer to the dialog is null again once the command is done.
        QVERIFY(!InsertTableFrm);
        QCOMPARE(m_dm->DefaultTableType, 1);
        QCOMPARE(LoadDefaultTableType(SettingsInRegistry()), 1);
        QCOMPARE(m_editor->richDocument(), before);
        QVERIFY(!m_editor->document()->isUndoAvailable());
    }

    // A change of unit resets the width whatever was typed: 100 for percent
    // (at most 100), the available width for pixels (at most 10000), and no
    // width box for Automatic; the minimum stays 10.
    void insertTableUnitSwitchResets()
    {
        m_dm->DefaultTableType = 2;
        bool answered = false;
        QList<QList<int>> seen;
        answerDialog<TInsertTableFrm>(
            [&seen](TInsertTableFrm *dialog) {
                // Runs while the dialog is up; isVisible() would be false for the box of a dialog
                // not yet shown.
                QSpinBox *width = dialog->widthSpinEdit;
                auto look = [&] {
                    // One record is the value, the minimum and the maximum; -1 stands for a hidden
                    // box, which cannot be mistaken for a value because the minimum is 10.
                    seen.append({width->isVisible() ? width->value() : -1, width->minimum(), width->maximum()});
                };
                look();
                // 333 and, further down, 42 are entered only to be lost: neither may turn up in
                // the records that follow.
                width->setValue(333);
                dialog->unitComboBox->setCurrentIndex(1);
                look();
                width->setValue(42);
                dialog->unitComboBox->setCurrentIndex(2);
                look();
                dialog->unitComboBox->setCurrentIndex(0);
                look();
                dialog->unitComboBox->setCurrentIndex(1);
                look();
            },
            Answer::CancelButton, &answered);
        m_dm->Action(QStringLiteral("rvActionInsertTable1"))->trigger();
        QVERIFY(answered);
        // Five looks: as opened, percent, pixels, Automatic, percent. In the fourth the box is
        // hidden but its range is still 10 to 10000, left over from pixels, since Automatic does
        // not set a range.
        QCOMPARE(
            seen,
            (QList<QList<int>>{{580, 10, 10000}, {100, 10, 100}, {580, 10, 10000}, {-1, 10, 10000}, {100, 10, 100}}));
    }

    // The proposed pixel width: the editor's client width less twice its
    // page margins; in a table cell, the width of the cell's text; 300 when
    // the cell's text has no width.
    void insertTableProposesTheAvailableWidth_data()
    {
        // A cellWidth of 0 means no table at all, with the caret in the plain editor. For a cell,
        // the padding of 2 on both sides comes off: 150 leaves 146, and 4 leaves 0, for which the
        // dialog falls back to 300.
        QTest::addColumn<int>("cellWidth");
        QTest::addColumn<int>("expected");
        QTest::newRow("editor") << 0 << 580;
        QTest::newRow("cell") << 150 << 146;
        QTest::newRow("cell of width 0") << 4 << 300;
    }
    void insertTableProposesTheAvailableWidth()
    {
        QFETCH(int, cellWidth);
        QFETCH(int, expected);
        if (cellWidth > 0) {
            // The cells are empty so that no text can widen them beyond the width asked for; the
            // caret goes into the second column, the one that has cellWidth.
            m_editor->setRichDocument(documentWithTable(pixelTable({250, cellWidth}, 1, QString())));
            m_editor->setCaret({{{1, 0, 1}}, 0, 1});
            QVERIFY(m_editor->isInTable());
        }
        // 0 is how the function says that there is no usable width. The 300 is put in by the
        // dialog, so it may not appear here.
        const int available = AvailableTableWidth(*m_editor);
        QCOMPARE(available == 0, expected == 300);
        // The cell's text: its width less the padding of 2 and the border.
        if (cellWidth > 0 && available > 0)
            QVERIFY2(qAbs(available - expected) <= 1, qPrintable(QString::number(available)));
        // The default type has to be set before the dialog is built, and TargetEditor before
        // show(), for the width to be proposed from this editor.
        m_dm->DefaultTableType = 2;
        TInsertTableFrm dialog(*m_dm);
        dialog.TargetEditor = m_editor;
        dialog.show();
        QCOMPARE(dialog.AvailableWidth, available);
        // The fallback shows only in the box; AvailableWidth keeps the 0 it was given.
        QCOMPARE(dialog.widthSpinEdit->value(), available > 0 ? available : 300);
        QCOMPARE(dialog.unitComboBox->currentIndex(), 2);
    }

    // Loading a percent table shows "%" and its percentage; Pixels then
    // shows the summed widths of the first row's cells (300 when they give
    // none), and "%" the table's percentage again. A table of best width 0
    // opens with Automatic and no width box; "%" then shows 100.
    void tablePropertiesUnitSwitch_data()
    {
        // The percent column holds what the box shows once the unit is "%": the table's own
        // percentage, or 100 for a table that has none.
        QTest::addColumn<int>("bestWidth");
        QTest::addColumn<bool>("cellsHaveWidth");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("percent");
        QTest::newRow("percent 80") << -80 << true << 1 << 80;
        QTest::newRow("percent 80, cells give no width") << -80 << false << 1 << 80;
        // The stored 5 lies below the box's minimum of 10, so 10 is shown, and the test expects
        // TablePercentWidth to be 10 as well.
        QTest::newRow("percent 5 shows the minimum") << -5 << true << 1 << 10;
        QTest::newRow("automatic") << 0 << true << 0 << 100;
        QTest::newRow("pixels 450") << 450 << true << 2 << 100;
    }
    void tablePropertiesUnitSwitch()
    {
        QFETCH(int, bestWidth);
        QFETCH(bool, cellsHaveWidth);
        QFETCH(int, unit);
        QFETCH(int, percent);
        // Empty cells narrower than their padding leave their text no width.
        Table table = cellsHaveWidth ? pixelTable({60, 90, 120}, 2) : pixelTable({3, 3, 3}, 2, QString());
        table.properties().bestWidth = bestWidth;
        m_editor->setRichDocument(documentWithTable(table));
        // The caret is in the second row on purpose: the pixel sum is taken from the first row
        // wherever the caret stands.
        m_editor->setCaret({{{1, 1, 1}}, 0, 1});
        int pixels = 0;
        // Sums the widths as the editor reports them: 60 + 90 + 120 = 270. Cells of 3 are narrower
        // than their padding of 2 on both sides and report 0.
        const QList<QList<int>> rowWidths = m_editor->currentTableCellWidths();
        for (const int width : rowWidths.constFirst())
            pixels += width;
        QCOMPARE(pixels, cellsHaveWidth ? 270 : 0);
        if (!cellsHaveWidth)
            pixels = 300;

        // Built directly instead of through the command, so the test can go on using the dialog
        // without a modal loop.
        TTablePropertiesFrm dialog;
        dialog.TargetEditor = m_editor;
        dialog.show();
        QCOMPARE(dialog.unitComboBox->currentIndex(), unit);
        QCOMPARE(dialog.widthSpinEdit->isVisible(), unit != 0);
        if (unit == 1)
            QCOMPARE(dialog.widthSpinEdit->value(), percent);
        if (unit == 2)
            QCOMPARE(dialog.widthSpinEdit->value(), bestWidth);
        // The percentage is kept only for a table that has one. The pixel sum is kept as it was
        // measured, 0 included; the 300 comes in when the box is filled.
        QCOMPARE(dialog.TablePercentWidth, unit == 1 ? percent : 0);
        QCOMPARE(dialog.TablePixelWidth, cellsHaveWidth ? pixels : 0);
        // The box already stands at Pixels here, and selecting the current index again sends no
        // change. The detour through Automatic makes the next line a real switch, after which the
        // box shows the sum 270 and no longer the table's 450.
        if (unit == 2)
            dialog.unitComboBox->setCurrentIndex(0);
        dialog.unitComboBox->setCurrentIndex(2);
        QCOMPARE(dialog.widthSpinEdit->value(), pixels);
        QCOMPARE(dialog.widthSpinEdit->maximum(), 10000);
        // Back to "%": the value must come from the table and not from the pixels just shown, and
        // the maximum drops from 10000 to 100.
        dialog.unitComboBox->setCurrentIndex(1);
        QCOMPARE(dialog.widthSpinEdit->value(), percent);
        QCOMPARE(dialog.widthSpinEdit->maximum(), 100);
        dialog.unitComboBox->setCurrentIndex(0);
        QVERIFY(!dialog.widthSpinEdit->isVisible());
    }

    // The boxes show the table at the caret: borders and spacing, an empty
    // table colour for none, "Automatic" for border colours of their own.
    void tablePropertiesShowsTheTable()
    {
        // The six sizes all differ, so two boxes filled from each other's property would be
        // noticed.
        Table table = pixelTable({100, 100});
        TableProperties &p = table.properties();
        // An invalid QColor means that no colour is set. For the table's background the box shows
        // this as clNone, for a border as clWindowText, the Automatic entry.
        p.color = QColor();
        p.borderColor = QColor();
        p.cellBorderColor = QColor(0, 0, 255);
        p.borderWidth = 3;
        p.borderHSpacing = 4;
        p.borderVSpacing = 5;
        p.cellBorderWidth = 2;
        p.cellHSpacing = 6;
        p.cellVSpacing = 7;
        m_editor->setRichDocument(documentWithTable(table));
        m_editor->setCaret({{{1, 0, 0}}, 0, 1});
        TTablePropertiesFrm dialog;
        dialog.TargetEditor = m_editor;
        dialog.show();
        QCOMPARE(dialog.pageControl->currentIndex(), 0);
        QCOMPARE(dialog.tableColorComboBox->colorValue(), vcl::clNone);
        QCOMPARE(dialog.borderColorComboBox->colorValue(), vcl::clWindowText);
        QCOMPARE(dialog.cellBorderColorComboBox->colorValue(), vcl::RGB(0, 0, 255));
        const QList<int> shown = {dialog.borderWidthSpinEdit->value(),    dialog.borderHSpacingSpinEdit->value(),
                                  dialog.borderVSpacingSpinEdit->value(), dialog.cellBorderWidthSpinEdit->value(),
                                  dialog.cellHSpacingSpinEdit->value(),   dialog.cellVSpacingSpinEdit->value()};
        QCOMPARE(shown, (QList<int>{3, 4, 5, 2, 6, 7}));
        // The menus show which of their own items the box holds.
        dialog.colorMenus->PopupFor(dialog.tableColorComboBox);
        // Each menu is hidden again after its check, so it is no longer up when the next one opens
        // or the dialog goes away.
        QVERIFY(dialog.colorMenus->dxBarButtonColorNone->isChecked());
        dialog.colorMenus->dxBarPopupMenuHighlightColor->hide();
        dialog.colorMenus->PopupFor(dialog.borderColorComboBox);
        QVERIFY(dialog.colorMenus->dxBarButtonColorAutomatic->isChecked());
        dialog.colorMenus->dxBarPopupMenuFontColor->hide();
    }

    // A colour box's drop-down pops up its menu with the shared colour panel
    // in it; a pick on the panel goes into the box and closes the menu.
    void tablePropertiesColorMenuLendsThePanel()
    {
        // Declared before the dialog and so destroyed after it: the colour panel that the dialog's
        // menus borrow belongs to this form.
        TPopupMenuControlsFrm panels;
        m_editor->setRichDocument(documentWithTable(pixelTable({100, 100})));
        m_editor->setCaret({{{1, 0, 0}}, 0, 1});
        TTablePropertiesFrm dialog;
        dialog.TargetEditor = m_editor;
        dialog.show();
        QTest::mouseClick(dialog.borderColorComboBox, Qt::LeftButton);
        QMenu *menu = dialog.colorMenus->dxBarPopupMenuFontColor;
        // The menu may come up only after the click has been handled, so its visibility is waited
        // for.
        QTRY_VERIFY(menu->isVisible());
        // While the menu is open the panel sits in it, which is why window() of the panel gives
        // the menu.
        QCOMPARE(panels.OwnerMenu.data(), menu);
        QCOMPARE(panels.ColorsPopupPanel->window(), menu);
        QVERIFY(panels.ColorsPopupPanel->isVisible());
        // Calls the grid's handler directly with the middle of column 2 in row 0. In the first row
        // the column is also the index of the colour, hence StandardColors[2].
        widgets::DrawGrid *grid = panels.StandardColorsDrawGrid;
        grid->OnMouseUp(grid, Qt::LeftButton, grid->CellRect(2, 0).center());
        QCOMPARE(dialog.borderColorComboBox->colorValue(), StandardColors[2]);
        // Once the menu has closed, the panel must have left it, ready to be lent to another menu.
        QTRY_VERIFY(!menu->isVisible());
        QVERIFY(panels.ColorsPopupPanel->window() != menu);
    }

    // OK writes every box into the table in one undo step: Automatic fixes
    // each cell at its present width, a percent or pixel width leaves the
    // cells to the table.
    void tablePropertiesOkWritesByUnit_data()
    {
        // The width is not used for Automatic, where the box is hidden.
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("bestWidth");
        QTest::newRow("automatic") << 0 << 0 << 0;
        QTest::newRow("percent 60") << 1 << 60 << -60;
        QTest::newRow("pixels 400") << 2 << 400 << 400;
    }
    void tablePropertiesOkWritesByUnit()
    {
        QFETCH(int, unit);
        QFETCH(int, width);
        QFETCH(int, bestWidth);
        // The cells start without widths of their own and the table with 100 percent, so a cell
        // width found later was written by OK. The yellow gives the None entry something to clear.
        Table table = pixelTable({0, 0, 0}, 2);
        table.properties().bestWidth = -100;
        table.properties().color = Qt::yellow;
        m_editor->setRichDocument(documentWithTable(table));
        m_editor->setCaret({{{1, 1, 2}}, 0, 1});
        // Taken before the dialog opens: these are the widths that Automatic has to write into the
        // cells.
        const QList<QList<int>> shownWidths = m_editor->currentTableCellWidths();
        const RichDocument before = m_editor->richDocument();
        bool answered = false;
        answerDialog<TTablePropertiesFrm>(
            [&](TTablePropertiesFrm *dialog) {
                // Unit first, since changing it fills the width box anew.
                dialog->unitComboBox->setCurrentIndex(unit);
                if (unit != 0)
                    dialog->widthSpinEdit->setValue(width);
                dialog->borderWidthSpinEdit->setValue(4);
                dialog->borderHSpacingSpinEdit->setValue(2);
                dialog->cellBorderWidthSpinEdit->setValue(3);
                dialog->cellVSpacingSpinEdit->setValue(5);
                // Naming the active box by hand stands in for popping up its menu; the menu
                // entries and PickColor() then act on that box.
                dialog->colorMenus->ActiveColorBox = dialog->tableColorComboBox;
                dialog->colorMenus->dxBarButtonColorNone->trigger();
                dialog->colorMenus->ActiveColorBox = dialog->borderColorComboBox;
                dialog->colorMenus->PickColor(vcl::RGB(255, 0, 0));
                dialog->colorMenus->ActiveColorBox = dialog->cellBorderColorComboBox;
                dialog->colorMenus->dxBarButtonColorAutomatic->trigger();
            },
            Answer::Ok, &answered);
        m_dm->Action(QStringLiteral("rvActionTableProperties1"))->trigger();
        QVERIFY(answered);
        QVERIFY(!TablePropertiesFrm);
        const RichDocument after = m_editor->richDocument();
        // Points into after, which stays in scope to the end of the test.
        const Table *changed = firstTable(after);
        QVERIFY(changed);
        const TableProperties &p = changed->properties();
        QCOMPARE(p.bestWidth, bestWidth);
        QCOMPARE(p.borderWidth, 4);
        QCOMPARE(p.borderHSpacing, 2);
        QCOMPARE(p.cellBorderWidth, 3);
        QCOMPARE(p.cellVSpacing, 5);
        // An invalid colour is expected twice: None clears the table's background, and Automatic
        // leaves the cell borders without a colour of their own.
        QVERIFY(!p.color.isValid());
        QCOMPARE(p.borderColor, QColor(255, 0, 0));
        QVERIFY(!p.cellBorderColor.isValid());
        // With Automatic each cell gets the width it was shown with; with percent or pixels it is
        // 0 and the table decides. The text is checked as well, since only the properties may
        // change.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c) {
                QCOMPARE(changed->cell(r, c)->bestWidth, unit == 0 ? shownWidths.at(r).at(c) : 0);
                QCOMPARE(changed->cell(r, c)->items.first().text, QStringLiteral("cell"));
            }
        // Without this the Automatic case could pass by comparing 0 with 0.
        if (unit == 0)
            QVERIFY(shownWidths.at(0).at(0) > 0);
        QVERIFY(m_editor->isModified());
        // Sizes, colours, table width and cell widths were all written by one OK, so one undo has
        // to bring back the whole document.
        m_editor->undo();
        QCOMPARE(m_editor->richDocument(), before);
    }

    // The table's colour shows behind its cells once OK is pressed, and
    // goes with the undo.
    void tablePropertiesColorShows()
    {
        // Empty cells, so that no letter can lie on the pixel that is sampled.
        m_editor->setRichDocument(documentWithTable(pixelTable({150, 150}, 2, QString())));
        m_editor->setCaret({{{1, 0, 0}}, 0, 1});
        QTextTable *shown = m_editor->textCursor().currentTable();
        // The middle of the text block in the last cell, given in document coordinates. They serve
        // as viewport coordinates because the short document is not scrolled.
        const QPoint inside = m_editor->document()
                                  ->documentLayout()
                                  ->blockBoundingRect(shown->cellAt(1, 1).firstCursorPosition().block())
                                  .center()
                                  .toPoint();
        // Grabs the viewport anew at each call, so it gives the colour as painted at that moment,
        // not as stored.
        auto painted = [this, inside] { return QColor(m_editor->viewport()->grab().toImage().pixel(inside)); };
        QCOMPARE(painted(), QColor(Qt::white));
        bool answered = false;
        answerDialog<TTablePropertiesFrm>(
            [](TTablePropertiesFrm *dialog) {
                dialog->colorMenus->ActiveColorBox = dialog->tableColorComboBox;
                dialog->colorMenus->PickColor(vcl::RGB(255, 255, 0));
            },
            Answer::Ok, &answered);
        m_dm->Action(QStringLiteral("rvActionTableProperties1"))->trigger();
        QVERIFY(answered);
        QCOMPARE(m_editor->currentTable().properties().color, QColor(Qt::yellow));
        // The cell has no colour of its own, so the yellow found next can only come from the
        // table.
        QVERIFY(!m_editor->currentTable().cell(1, 1)->color.isValid());
        QCOMPARE(painted(), QColor(Qt::yellow));
        m_editor->undo();
        QCOMPARE(painted(), QColor(Qt::white));
    }

    // Cancel and Esc leave the table as it was, whatever the boxes say.
    void tablePropertiesCancelKeepsTheTable_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Cancel") << int(Answer::CancelButton);
        QTest::newRow("Esc") << int(Answer::Escape);
    }
    void tablePropertiesCancelKeepsTheTable()
    {
        QFETCH(int, answer);
        m_editor->setRichDocument(documentWithTable(pixelTable({100, 100})));
        m_editor->setCaret({{{1, 0, 0}}, 0, 1});
        const RichDocument before = m_editor->richDocument();
        bool answered = false;
        answerDialog<TTablePropertiesFrm>(
            [](TTablePropertiesFrm *dialog) {
                // Both a unit and a size are changed, so there is something to write if the dialog
                // were accepted.
                dialog->unitComboBox->setCurrentIndex(1);
                dialog->borderWidthSpinEdit->setValue(9);
            },
            Answer(answer), &answered);
        m_dm->Action(QStringLiteral("rvActionTableProperties1"))->trigger();
        QVERIFY(answered);
        QCOMPARE(m_editor->richDocument(), before);
        // Not only is the document the same: no undo step may have been recorded either.
        QVERIFY(!m_editor->document()->isUndoAvailable());
    }

    // With the caret in a table inside another table's cell, the inner table
    // is shown and changed; the outer one stays.
    void tablePropertiesEditsTheInnerTable()
    {
        // The two tables differ in kind as well as size, -40 percent inside and 520 pixels
        // outside, so the values shown tell which one was read.
        Table inner = pixelTable({70, 70});
        inner.properties().bestWidth = -40;
        Table outer = pixelTable({300, 200});
        outer.properties().bestWidth = 520;
        outer.cell(0, 0)->items = {Item::makeText(QStringLiteral("outer")), Item::makeTable(inner)};
        m_editor->setRichDocument(documentWithTable(outer));
        // The path goes down step by step: item 1 of the document is the outer table, cell 0, 0;
        // item 1 in that cell is the inner table, cell 0, 1.
        m_editor->setCaret({{{1, 0, 0}, {1, 0, 1}}, 0, 1});
        QVERIFY(m_editor->isInTable());
        bool answered = false;
        QList<int> shown;
        answerDialog<TTablePropertiesFrm>(
            [&shown](TTablePropertiesFrm *dialog) {
                shown = {dialog->unitComboBox->currentIndex(), dialog->widthSpinEdit->value()};
                dialog->unitComboBox->setCurrentIndex(2);
                dialog->widthSpinEdit->setValue(200);
            },
            Answer::Ok, &answered);
        m_dm->Action(QStringLiteral("rvActionTableProperties1"))->trigger();
        QVERIFY(answered);
        // 1 and 40 are the inner table's percent and its width; the outer one would have given 2
        // and 520.
        QCOMPARE(shown, (QList<int>{1, 40}));
        const RichDocument after = m_editor->richDocument();
        const Table *changedOuter = firstTable(after);
        QVERIFY(changedOuter);
        // Neither the outer table's width nor that of the cell around the inner table may follow
        // the change to 200.
        QCOMPARE(changedOuter->properties().bestWidth, 520);
        QCOMPARE(changedOuter->cell(0, 0)->bestWidth, 300);
        const Table *changedInner = changedOuter->cell(0, 0)->items.at(1).table();
        QVERIFY(changedInner);
        QCOMPARE(changedInner->properties().bestWidth, 200);
    }

    // A read-only editor is neither read nor changed.
    void tablePropertiesLeaveAReadOnlyEditor()
    {
        Table table = pixelTable({100, 100});
        table.properties().bestWidth = 300;
        m_editor->setRichDocument(documentWithTable(table));
        m_editor->setCaret({{{1, 0, 0}}, 0, 1});
        // Set after the document and the caret are in place, so the editor holds a real table of
        // 300 pixels that the dialog could read.
        m_editor->setReadOnly(true);
        const RichDocument before = m_editor->richDocument();
        TTablePropertiesFrm dialog;
        dialog.TargetEditor = m_editor;
        dialog.show();
        // No unit is selected and the width is 100, not the table's 300: the boxes were not filled
        // from the editor.
        QCOMPARE(dialog.unitComboBox->currentIndex(), -1);
        QCOMPARE(dialog.widthSpinEdit->value(), 100);
        // A unit is chosen first, so that the unchanged document below is not merely due to an
        // empty unit box.
        dialog.unitComboBox->setCurrentIndex(0);
        dialog.ApplyTableProperties();
        QCOMPARE(m_editor->richDocument(), before);
    }

    // The picture of the item's code is framed in the highlight colour, the
    // six others in white; a code out of range selects the base line.
    void textWrappingShowsTheCode_data()
    {
        // Codes and pictures are ordered differently: code 2 belongs to the picture at index 4,
        // and code 5 to the one at index 2. Valid codes run from 0 to 6.
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("image");
        QTest::newRow("base line") << 0 << 0;
        QTest::newRow("middle") << 1 << 1;
        QTest::newRow("top") << 2 << 4;
        QTest::newRow("bottom") << 3 << 6;
        QTest::newRow("line middle") << 4 << 5;
        QTest::newRow("left") << 5 << 2;
        QTest::newRow("right") << 6 << 3;
        QTest::newRow("past the codes") << 7 << 0;
        QTest::newRow("negative") << -1 << 0;
    }
    void textWrappingShowsTheCode()
    {
        QFETCH(int, code);
        QFETCH(int, image);
        TTextWrappingFrm dialog;
        dialog.SetPictureVAlign(code);
        // A code outside the range is replaced, not kept: both 7 and -1 read back as 0.
        QCOMPARE(dialog.GetPictureVAlign(), code >= 0 && code <= 6 ? code : 0);
        const QColor highlight = vcl::ToQColor(vcl::clHighlight);
        // Walks all the pictures, so a second one left selected would fail. Object names count
        // from 1, indexes from 0: index 4 is Image5.
        for (int i = 0; i < dialog.pictures.size(); ++i) {
            QLabel *picture = dialog.pictures.at(i);
            QCOMPARE(picture->objectName(), QStringLiteral("Image%1").arg(i + 1));
            QCOMPARE(picture->property("Tag").toInt(), i == image ? 1 : 0);
            const QImage shown = picture->pixmap().toImage();
            // The size is checked first because the sample points depend on it: 3 and 107 lie
            // close to opposite edges of the 110 pixels, and 55 is halfway along a side, away from
            // the corners.
            QCOMPARE(shown.size(), QSize(110, 110));
            // Points on the frame's four sides.
            for (const QPoint point : {QPoint(3, 55), QPoint(55, 3), QPoint(107, 55), QPoint(55, 107)})
                QCOMPARE(QColor(shown.pixel(point)), i == image ? highlight : QColor(Qt::white));
        }
    }

    // A click selects a picture alone; a click on the selected one changes
    // nothing.
    void textWrappingClickMovesTheFrame()
    {
        TTextWrappingFrm dialog;
        dialog.SetPictureVAlign(6);
        dialog.show();
        // Index 4 stands for code 2, so the selection has to leave code 6. The same click again
        // must neither clear it nor move it on.
        QTest::mouseClick(dialog.pictures.at(4), Qt::LeftButton);
        QCOMPARE(dialog.GetPictureVAlign(), 2);
        QTest::mouseClick(dialog.pictures.at(4), Qt::LeftButton);
        QCOMPARE(dialog.GetPictureVAlign(), 2);
        // Tag is 1 on a selected picture and 0 on the others, so the sum is the number selected.
        int selected = 0;
        for (QLabel *picture : std::as_const(dialog.pictures))
            selected += picture->property("Tag").toInt();
        QCOMPARE(selected, 1);
        QTest::mouseClick(dialog.pictures.at(0), Qt::LeftButton);
        QCOMPARE(dialog.GetPictureVAlign(), 0);
    }

    // Through the command on a selected picture: OK writes the chosen code
    // (the item's own without a click) as one undo step; Cancel and Esc
    // leave it.
    void textWrappingWritesTheChoice_data()
    {
        // click is an index into the dialog's pictures, -1 for none, while code and expected are
        // alignment codes: a click on index 2 gives 5, on 3 gives 6, on 6 gives 3. atCaret puts
        // the caret behind the picture instead of selecting it.
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("click");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("atCaret");
        QTest::newRow("OK without a click") << 6 << -1 << int(Answer::Ok) << 6 << false;
        QTest::newRow("to the left side") << 0 << 2 << int(Answer::Ok) << 5 << false;
        QTest::newRow("right side to left side") << 6 << 2 << int(Answer::Ok) << 5 << false;
        QTest::newRow("right side to left side at the caret") << 6 << 2 << int(Answer::Ok) << 5 << true;
        QTest::newRow("left side to right side at the caret") << 5 << 3 << int(Answer::Ok) << 6 << true;
        // Code 6 floats at the right side and code 3 stands in the line, so this row takes the
        // picture back into the text.
        QTest::newRow("from the right side inline") << 6 << 6 << int(Answer::Ok) << 3 << false;
        QTest::newRow("middle to base line") << 2 << 1 << int(Answer::Ok) << 1 << false;
        QTest::newRow("Cancel after a click") << 0 << 3 << int(Answer::CancelButton) << 0 << false;
        QTest::newRow("Esc after a click") << 4 << 0 << int(Answer::Escape) << 4 << false;
    }
    void textWrappingWritesTheChoice()
    {
        QFETCH(int, code);
        QFETCH(int, click);
        QFETCH(int, answer);
        QFETCH(int, expected);
        QFETCH(bool, atCaret);
        RichDocument document;
        document.addText(QStringLiteral("Look "));
        // The false keeps the picture, and then the text after it, in the paragraph begun by the
        // first item.
        document.addItem(Item::makePicture(samplePicture(), 0, 0, VAlign(code)), false);
        document.addText(QStringLiteral(" here"), 0, 0, false);
        m_editor->setRichDocument(document);
        const RichDocument before = m_editor->richDocument();
        // Looked up and not assumed to be 1, because the editor hands back a floating picture
        // after the text of its part.
        const int at = pictureIndex(before);
        // Offset 1 is just behind the picture; the selection from 0 to 1 covers exactly the
        // picture.
        if (atCaret)
            m_editor->setCaret({{}, at, 1});
        else
            m_editor->setSelection({{}, at, 0}, {{}, at, 1});
        bool answered = false;
        int shown = -1;
        answerDialog<TTextWrappingFrm>(
            [&](TTextWrappingFrm *dialog) {
                shown = dialog->GetPictureVAlign();
                if (click >= 0)
                    QTest::mouseClick(dialog->pictures.at(click), Qt::LeftButton);
            },
            Answer(answer), &answered);
        m_dm->Action(QStringLiteral("rvActionVAlign1"))->trigger();
        QVERIFY(answered);
        QCOMPARE(shown, code);
        QVERIFY(!TextWrappingFrm);
        const RichDocument after = m_editor->richDocument();
        // The index is looked up again in the new document, since switching between inline and
        // floating can move the item.
        QCOMPARE(int(after.items().at(pictureIndex(after)).vAlign), expected);
        QCOMPARE(after.items().at(pictureIndex(after)).picture, before.items().at(at).picture);
        // The text stays one paragraph, the picture in it or floating beside it.
        QCOMPARE(paragraphTexts(after).size(), 1);
        // The marker is taken out because its place differs between floating and inline; what
        // stays must be both texts with their two spaces.
        QCOMPARE(QString(paragraphTexts(after).constFirst()).remove(QStringLiteral("[picture]")),
                 QStringLiteral("Look  here"));
        // Nothing to undo when the code stays the same, so the test ends here. The Cancel and Esc
        // rows also check that no undo step was recorded.
        if (expected == code) {
            if (answer != int(Answer::Ok))
                QVERIFY(!m_editor->document()->isUndoAvailable());
            QCOMPARE(m_editor->richDocument(), before);
            return;
        }
        m_editor->undo();
        QCOMPARE(m_editor->richDocument(), before);
    }

    // The item is the one picture the selection covers, or the picture at
    // the caret, in a table cell too; a selection of more than one item or
    // a caret in text opens nothing.
    void textWrappingFindsThePicture_data()
    {
        // From and to are offsets in the picture's item: 0 to 1 selects it, 1 to 1 is a caret
        // behind it. Two values are markers: a selectTo of 2 extends the selection into the text
        // after the picture, and -1 puts the caret into the text before it.
        QTest::addColumn<bool>("inCell");
        QTest::addColumn<int>("selectFrom");
        QTest::addColumn<int>("selectTo");
        QTest::addColumn<bool>("opens");
        QTest::newRow("selected") << false << 0 << 1 << true;
        QTest::newRow("caret after it") << false << 1 << 1 << true;
        QTest::newRow("selected in a cell") << true << 0 << 1 << true;
        QTest::newRow("caret after it in a cell") << true << 1 << 1 << true;
        QTest::newRow("with the text after it") << false << 0 << 2 << false;
        QTest::newRow("caret in text") << false << -1 << -1 << false;
    }
    void textWrappingFindsThePicture()
    {
        QFETCH(bool, inCell);
        QFETCH(int, selectFrom);
        QFETCH(int, selectTo);
        QFETCH(bool, opens);
        // Starts at AbsBottom, which differs from the Right that the click would set, so the
        // alignment at the end tells whether the dialog was used.
        QList<Item> items
            = {Item::makeText(QStringLiteral("Look ")), Item::makePicture(samplePicture(), 0, 0, VAlign::AbsBottom),
               Item::makeText(QStringLiteral(" here"))};
        // Joined to the first text, so that all three items form one paragraph with the picture
        // inside it.
        items[1].newParagraph = items[2].newParagraph = false;
        RichDocument document;
        QList<CellStep> cells;
        if (inCell) {
            Table table(1, 2);
            table.cell(0, 1)->items = items;
            document.addText(QStringLiteral("Table"));
            document.addItem(Item::makeTable(table));
            // The way to the second cell of the table at item 1. At the top level cells stays
            // empty, so the same caret and selection code serves both cases.
            cells = {{1, 0, 1}};
        } else {
            document.items() = items;
        }
        m_editor->setRichDocument(document);
        // The picture is item 1 among its neighbours in both cases. The negative marker has to be
        // tested first; it puts the caret after the second letter of "Look ".
        if (selectFrom < 0)
            m_editor->setCaret({cells, 0, 2});
        else if (selectTo == 2)
            m_editor->setSelection({cells, 1, 0}, {cells, 2, 3});
        else
            m_editor->setSelection({cells, 1, selectFrom}, {cells, 1, selectTo});
        bool answered = false;
        // The flag is kept here because two of the rows expect no dialog, and nothing else would
        // stop the polling then.
        const std::shared_ptr<bool> waiting = answerDialog<TTextWrappingFrm>(
            [](TTextWrappingFrm *dialog) { QTest::mouseClick(dialog->pictures.at(3), Qt::LeftButton); }, Answer::Ok,
            &answered);
        m_dm->Action(QStringLiteral("rvActionVAlign1"))->trigger();
        // Where no dialog opens, trigger() returns at once without running the poll. The short
        // wait lets it look a few times before it is called off.
        QTest::qWait(30);
        *waiting = false;
        QCOMPARE(answered, opens);
        const RichDocument after = m_editor->richDocument();
        RichDocument part;
        // pictureIndex() does not look into cells, so for the table case the cell's items are put
        // into a document of their own.
        part.items() = inCell ? after.items().at(1).table()->cell(0, 1)->items : after.items();
        QVERIFY(pictureIndex(part) >= 0);
        const Item &picture = part.items().at(pictureIndex(part));
        QCOMPARE(picture.vAlign, opens ? VAlign::Right : VAlign::AbsBottom);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // With a language file the texts come from their own sections, a colon
    // or an ellipsis added where the English text has one; "%" stays.
    void dialogsTakeTheLanguageFile()
    {
        const QString path = m_profile->filePath(QStringLiteral("Probe.qlrk"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // "None" is given in two sections with different words, so a text taken from the wrong one
        // shows up as "Falsch". "To left side" and "Table color" are left out on purpose, to see
        // the English text stay.
        file.write("[Text Editor Toolbars]\nInsert Table=Tabelle einfuegen\nTable Properties=Tabelleneigenschaften\n"
                   "Table=Tabelle\nCells=Zellen\nAutomatic=Automatisch\nText Wrapping=Textumbruch\n"
                   "More Colors=Weitere Farben\nNone=Falsch\n"
                   "[Buttons]\nOK=Gut\nCancel=Abbrechen\nNone=Keine\n"
                   "[Text Editor Miscellaneous]\nTable size=Tabellengroesse\nNumber of columns=Spalten\n"
                   "Number of rows=Zeilen\nTo right side=Nach rechts\n"
                   "[Table Properties]\nTable width=Breite\nPixels=Punkte\nBorder color=Rahmenfarbe\n"
                   "Horizontal spacing=Waagerecht\n"
                   "[Paragraph]\nAlignment=Ausrichtung\n");
        // Closing writes out what is still buffered, so that the loader finds the complete file.
        file.close();
        QVERIFY(LoadLanguageFile(path));
        const auto units = [](const QComboBox *box) {
            return QStringList{box->itemText(0), box->itemText(1), box->itemText(2)};
        };
        {
            // Each dialog is built after the file was loaded and checked without being shown, so
            // the texts must be in place after construction.
            TInsertTableFrm dialog(*m_dm);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Tabelle einfuegen"));
            QCOMPARE((QStringList{dialog.okButton->text(), dialog.cancelButton->text(), dialog.tableSizeLabel->text(),
                                  dialog.columnsLabel->text(), dialog.rowsLabel->text(), dialog.widthLabel->text()}),
                     (QStringList{"Gut", "Abbrechen", "Tabellengroesse:", "Spalten:", "Zeilen:", "Breite:"}));
            QCOMPARE(units(dialog.unitComboBox), (QStringList{"Automatisch", "%", "Punkte"}));
        }
        {
            TTablePropertiesFrm dialog;
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Tabelleneigenschaften"));
            // Both pages use the same entry for the border colour and for the horizontal spacing,
            // so one translation has to appear twice. "Table color" has none and keeps its English
            // words, with the colon.
            QCOMPARE((QStringList{dialog.pageControl->tabText(0), dialog.pageControl->tabText(1),
                                  dialog.widthLabel->text(), dialog.borderColorLabel->text(),
                                  dialog.cellBorderColorLabel->text(), dialog.borderHSpacingLabel->text(),
                                  dialog.cellHSpacingLabel->text(), dialog.tableColorLabel->text()}),
                     (QStringList{"Tabelle", "Zellen", "Breite:", "Rahmenfarbe:", "Rahmenfarbe:", "Waagerecht:",
                                  "Waagerecht:", "Table color:"}));
            QCOMPARE(units(dialog.unitComboBox), (QStringList{"Automatisch", "%", "Punkte"}));
            // "Keine" shows that None is taken from the Buttons section, and the last entry gets
            // its ellipsis although the file gives the words without one.
            QCOMPARE((QStringList{dialog.colorMenus->dxBarButtonColorAutomatic->text(),
                                  dialog.colorMenus->dxBarButtonColorNone->text(),
                                  dialog.colorMenus->dxBarButtonFontMoreColors->text()}),
                     (QStringList{"Automatisch", "Keine", "Weitere Farben..."}));
        }
        {
            TTextWrappingFrm dialog;
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Textumbruch"));
            QCOMPARE(dialog.alignmentGroupBox->title(), QStringLiteral("Ausrichtung"));
            QCOMPARE(dialog.okButton->text(), QStringLiteral("Gut"));
            QCOMPARE(dialog.captions.at(3)->text(), QStringLiteral("Nach rechts"));
            // Its neighbour at index 3 is translated while this one is not: a missing entry falls
            // back alone, not the whole section.
            QCOMPARE(dialog.captions.at(2)->text(), QStringLiteral("To left side"));
        }
        // Drops the loaded texts again, so they do not last beyond this test.
        ReleaseLanguageFile();
    }

private:
    // The order of these three matters: members are destroyed in reverse, window, module, profile,
    // which is the same order that cleanup() uses.
    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<TRichTextActionsDM> m_dm;
    std::unique_ptr<QWidget> m_window;
    // Not owned here: it is a child of m_window and valid from init() to cleanup().
    RichEditor *m_editor = nullptr;
};

// Creates the application object that the widgets need and then runs the private slots. The
// include after it is needed because the class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestTableDialogs)
#include "tst_tabledialogs.moc"
