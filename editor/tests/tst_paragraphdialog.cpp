/*
 * Runs the Paragraph dialog on a visible editor and compares the paragraph styles the editor holds
 * afterwards with the expected ones. Styles are written as chains on P, turned into a document by
 * paragraphs, changed through the dialog's own controls and read back with paragraphStyles. The
 * command does not return while the dialog is open, so runDialog queues the answer on a timer
 * before it triggers the command. The cases of dialogCases share one data-driven test; separate
 * tests cover the preview, the reuse of styles, cancelling, undo and table cells. The editor has
 * to be bound and made the module's target before a command is triggered.
 */
#include "editor/EditorDialogs.h"
#include "editor/ParagraphForm.h"
#include "editor/RichTextActions.h"
#include "platform/richtext/DocumentViewer.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/Color.h"
#include "platform/widgets/ColorComboBox.h"
#include "platform/widgets/SpinEdit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace richtext;

namespace {

// A paragraph style built up from the defaults.
struct P
{
    // Fields a chain does not name keep their default and are still compared, so an expected P()
    // means a paragraph with default settings throughout.
    ParaStyle style;

    P &align(Alignment value) { return set(style.alignment, value); }
    P &before(int value) { return set(style.spaceBefore, value); }
    P &after(int value) { return set(style.spaceAfter, value); }
    P &left(int value) { return set(style.leftIndent, value); }
    P &right(int value) { return set(style.rightIndent, value); }
    P &first(int value) { return set(style.firstIndent, value); }
    P &spacing(int value) { return set(style.lineSpacing, value); }
    P &back(const QColor &value) { return set(style.backColor, value); }
    // Has no effect on styles passed to paragraphs, which clears the flag itself; it matters for
    // styles appended to a sheet directly.
    P &standard(bool value) { return set(style.standard, value); }
    // The order is left, top, right, bottom, so (0, 10, 0, 0) sets the top offset alone.
    P &backgroundOffsets(int left, int top, int right, int bottom)
    {
        return set(style.backgroundOffsets, Sides{left, top, right, bottom});
    }
    P &border(BorderStyle value) { return set(style.border.style, value); }
    P &width(int value) { return set(style.border.width, value); }
    P &borderColor(const QColor &value) { return set(style.border.color, value); }
    P &leftSide(bool value) { return set(style.border.visibleLeft, value); }
    P &topSide(bool value) { return set(style.border.visibleTop, value); }
    P &rightSide(bool value) { return set(style.border.visibleRight, value); }
    P &bottomSide(bool value) { return set(style.border.visibleBottom, value); }
    P &offsets(int left, int top, int right, int bottom)
    {
        return set(style.border.offsets, Sides{left, top, right, bottom});
    }
    // Lets a chain stand wherever a ParaStyle is expected, such as in the lists of the cases.
    operator ParaStyle() const { return style; }

private:
    // The reference returned often points into a temporary P. That is fine within one expression,
    // because the conversion to ParaStyle copies the style before the temporary ends.
    template<class T, class V> P &set(T &field, const V &value)
    {
        field = value;
        return *this;
    }
};

// One paragraph of text per style.
RichDocument paragraphs(const QList<ParaStyle> &styles)
{
    RichDocument document(StyleSheet::standard());
    for (qsizetype i = 0; i < styles.size(); ++i) {
        ParaStyle style = styles.at(i);
        style.standard = false;
        // Appends without looking for an equal style, so two paragraphs with the same settings get
        // separate style numbers. equalStylesAreFound depends on this.
        const int number = document.styles().paraStyles.append(style);
        document.addText(QStringLiteral("paragraph %1").arg(i + 1), 0, number);
    }
    return document;
}

// The styles of the document's top-level paragraphs, in order.
QList<ParaStyle> paragraphStyles(const RichDocument &document)
{
    QList<ParaStyle> styles;
    // An item that does not start a paragraph continues the one before it, so skipping it counts
    // each paragraph once.
    for (const Item &item : document.items())
        if (item.newParagraph)
            styles.append(document.styles().paraStyles.at(item.paraStyle));
    return styles;
}

// Serves the failure message only; isEqual decides. Sides and border offsets are printed as top,
// bottom, left, right, unlike the argument order of P. Each arg call fills the lowest marker still
// open, so the calls must keep the order of the numbers.
QString describe(const ParaStyle &s)
{
    return QStringLiteral("align %1 before %2 after %3 left %4 right %5 first %6 spacing %7 back %8 bgoffs %9/%10 "
                          "border %11 width %12 color %13 sides %14%15%16%17 offsets %18/%19/%20/%21")
        .arg(int(s.alignment))
        .arg(s.spaceBefore)
        .arg(s.spaceAfter)
        .arg(s.leftIndent)
        .arg(s.rightIndent)
        .arg(s.firstIndent)
        .arg(s.lineSpacing)
        .arg(s.backColor.isValid() ? s.backColor.name() : QStringLiteral("none"))
        .arg(s.backgroundOffsets.top)
        .arg(s.backgroundOffsets.bottom)
        .arg(int(s.border.style))
        .arg(s.border.width)
        .arg(s.border.color.isValid() ? s.border.color.name() : QStringLiteral("auto"))
        .arg(int(s.border.visibleTop))
        .arg(int(s.border.visibleBottom))
        .arg(int(s.border.visibleLeft))
        .arg(int(s.border.visibleRight))
        .arg(s.border.offsets.top)
        .arg(s.border.offsets.bottom)
        .arg(s.border.offsets.left)
        .arg(s.border.offsets.right);
}

// A failing check returns from this helper only: the test is marked as failed, but its caller runs
// on.
void compareStyles(const QList<ParaStyle> &actual, const QList<ParaStyle> &expected)
{
    // Must come before the loop, which uses the index of one list to read the other.
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i)
        QVERIFY2(actual.at(i).isEqual(expected.at(i)),
                 qPrintable(QStringLiteral("paragraph %1: %2\n   expected: %3")
                                .arg(i + 1)
                                .arg(describe(actual.at(i)), describe(expected.at(i)))));
}

// Replaces the box's text as typing does; empty text empties it.
void typeInto(QAbstractSpinBox *box, const QString &text)
{
    // With everything selected the first key replaces the old text: 30 typed over 3 gives 30. An
    // empty string would send no key at all, so emptying the box takes a Backspace.
    box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Backspace);
    else
        QTest::keyClicks(box, text);
}

// Opens the box's colour menu and picks one of its commands.
void chooseFromMenu(TParagraphFrm &dialog, widgets::ColorComboBox *box, QAction *command)
{
    QTest::mouseClick(box, Qt::LeftButton);
    QWidget *menu = QApplication::activePopupWidget();
    QVERIFY(menu);
    QVERIFY(menu->actions().contains(command));
    // Both colour boxes use the same menus object, and ActiveColorBox tells it which box a command
    // is for. A wrong one here would colour the other box.
    QCOMPARE(dialog.colorMenus->ActiveColorBox.data(), box);
    // Triggering the action directly bypasses the menu, which therefore stays open until it is
    // closed below.
    command->trigger();
    menu->close();
}

const QColor red(0xFF, 0, 0);
const QColor blue(0, 0, 0xFF);

using Answer = std::function<void(TParagraphFrm &)>;

// A case of the dialog: the paragraphs it opens on (all selected), what the
// user checks and does before OK, and the paragraphs after OK.
struct DialogCase
{
    const char *name;
    QList<ParaStyle> before;
    // Leaves OK to settingsOnOk, which clicks it after every answer.
    Answer answer;
    // Needs one entry for each paragraph in before, even where nothing changes, since the number
    // of styles is compared too.
    QList<ParaStyle> after;
};

const QList<DialogCase> &dialogCases()
{
    // Built on the first call and kept until the program ends, so row indexes and references to a
    // case stay valid.
    static const QList<DialogCase> cases = {
        {"before 6/12 kept when empty",
         {P().before(6), P().before(12)},
         [](TParagraphFrm &d) {
             // 6 and 12 have no common value, so the box is blank. A blank box on OK means that
             // each paragraph keeps its own value.
             QVERIFY(d.spaceBeforeSpinEdit->isBlank());
             QCOMPARE(d.spaceBeforeSpinEdit->text(), QString());
         },
         {P().before(6), P().before(12)}},
        {"before 6/12 given 10 when typed",
         {P().before(6), P().before(12)},
         [](TParagraphFrm &d) { typeInto(d.spaceBeforeSpinEdit, QStringLiteral("10")); },
         {P().before(10).backgroundOffsets(0, 10, 0, 0), P().before(10).backgroundOffsets(0, 10, 0, 0)}},
        {"after emptied by the user stays",
         {P().after(4), P().after(9)},
         [](TParagraphFrm &d) {
             QCOMPARE(d.spaceAfterSpinEdit->text(), QString());
             // Typing and then emptying the box must count as no change: neither the 7 nor a 0 may
             // reach the paragraphs, which stay at 4 and 9.
             typeInto(d.spaceAfterSpinEdit, QStringLiteral("7"));
             typeInto(d.spaceAfterSpinEdit, QString());
         },
         {P().after(4), P().after(9)}},
        {"hanging 20 raised gives 0",
         {P().first(-20)},
         [](TParagraphFrm &d) {
             // The sign of the first-line indent is shown by the buttons and its size by the box:
             // -20 appears as Hanging with 20.
             QVERIFY(d.hangingButton->isChecked());
             QVERIFY(!d.indentedButton->isChecked());
             QCOMPARE(d.firstIndentSpinEdit->value(), 20);
             // Clicking the pressed button releases it without pressing the other, and with
             // neither pressed the indent is 0.
             d.hangingButton->click();
             QVERIFY(!d.hangingButton->isChecked());
             QCOMPARE(d.firstIndentSpinEdit->text(), QStringLiteral("0"));
         },
         {P().first(0)}},
        {"hanging 20 kept", {P().first(-20)}, [](TParagraphFrm &) {}, {P().first(-20)}},
        {"typing 5 presses Indented",
         {P()},
         [](TParagraphFrm &d) {
             QVERIFY(!d.indentedButton->isChecked() && !d.hangingButton->isChecked());
             // A positive number typed while neither button is pressed counts as an indent to the
             // right, so the result is 5 and not -5.
             typeInto(d.firstIndentSpinEdit, QStringLiteral("5"));
             QVERIFY(d.indentedButton->isChecked());
         },
         {P().first(5)}},
        {"first line differing stays",
         {P().first(-8), P().first(8)},
         [](TParagraphFrm &d) {
             // Both indents have the size 8, but they differ in sign. That makes them mixed, so
             // the box must not show 8.
             QVERIFY(d.firstIndentSpinEdit->isBlank());
             QVERIFY(!d.indentedButton->isChecked() && !d.hangingButton->isChecked());
         },
         {P().first(-8), P().first(8)}},
        {"150 % shows 1.50 and stays",
         {P().spacing(150)},
         [](TParagraphFrm &d) { QCOMPARE(d.lineSpacingSpinEdit->text(), QStringLiteral("1.50")); },
         {P().spacing(150)}},
        {"2.25 typed gives 225 %",
         {P().spacing(100), P().spacing(200)},
         [](TParagraphFrm &d) {
             // The style stores a percentage while the box shows a factor with two decimals: 150
             // appears as 1.50, and 2.25 typed is stored as 225.
             QVERIFY(d.lineSpacingSpinEdit->isBlank());
             typeInto(d.lineSpacingSpinEdit, QStringLiteral("2.25"));
         },
         {P().spacing(225), P().spacing(225)}},
        {"indents typed",
         {P().left(3).right(4)},
         [](TParagraphFrm &d) {
             QCOMPARE(d.leftIndentSpinEdit->value(), 3);
             typeInto(d.leftIndentSpinEdit, QStringLiteral("30"));
             typeInto(d.rightIndentSpinEdit, QStringLiteral("12"));
         },
         {P().left(30).right(12)}},
        {"mixed alignment stays",
         {P().align(Alignment::Left), P().align(Alignment::Center)},
         [](TParagraphFrm &d) {
             // Left and Center are both in the selection, so pressing either button would claim an
             // alignment that not all paragraphs have.
             for (QToolButton *button :
                  {d.alignLeftButton, d.alignCenterButton, d.alignRightButton, d.alignJustifyButton})
                 QVERIFY2(!button->isChecked(), qPrintable(button->objectName()));
         },
         {P().align(Alignment::Left), P().align(Alignment::Center)}},
        {"mixed alignment picked",
         {P().align(Alignment::Left), P().align(Alignment::Center)},
         [](TParagraphFrm &d) {
             d.alignRightButton->click();
             QVERIFY(d.alignRightButton->isChecked());
         },
         {P().align(Alignment::Right), P().align(Alignment::Right)}},
        {"one alignment shown",
         {P().align(Alignment::Justify)},
         [](TParagraphFrm &d) {
             QVERIFY(d.alignJustifyButton->isChecked());
             QVERIFY(!d.alignLeftButton->isChecked());
         },
         {P().align(Alignment::Justify)}},
        {"mixed background stays",
         {P().back(red), P().back(blue)},
         [](TParagraphFrm &d) {
             // The colour value is clNone both for a mixed box and for a chosen None, so IsMixed
             // is what tells "leave as it is" from "remove".
             QVERIFY(TParagraphFrm::IsMixed(d.backColorBox));
             QCOMPARE(d.backColorBox->colorValue(), vcl::clNone);
         },
         {P().back(red), P().back(blue)}},
        {"None removes the background",
         {P().back(red), P().back(blue)},
         [](TParagraphFrm &d) {
             chooseFromMenu(d, d.backColorBox, d.colorMenus->dxBarButtonColorNone);
             // The value is still clNone as in the case before, but the box no longer counts as
             // mixed, so OK clears both backgrounds.
             QVERIFY(!TParagraphFrm::IsMixed(d.backColorBox));
         },
         {P(), P()}},
        {"border styles differ, the other fields too",
         {P().border(BorderStyle::Single).width(1).borderColor(red).topSide(false),
          P().border(BorderStyle::Double).width(3).borderColor(blue).offsets(2, 5, 2, 5)},
         [](TParagraphFrm &d) {
             // Index -1 stands for differing border types. The other border controls stay enabled,
             // and each is mixed or not on its own account.
             QCOMPARE(d.borderTypeComboBox->currentIndex(), -1);
             QVERIFY(d.borderWidthSpinEdit->isEnabled());
             QVERIFY(d.borderWidthSpinEdit->isBlank());
             QVERIFY(TParagraphFrm::IsMixed(d.borderColorBox));
             QVERIFY(TParagraphFrm::IsMixed(d.topBorderCheckBox));
             QCOMPARE(d.topBorderCheckBox->checkState(), Qt::PartiallyChecked);
             // Neither style touches the bottom side, so both have it visible and the box is
             // plainly ticked, while the top side differs.
             QVERIFY(!TParagraphFrm::IsMixed(d.bottomBorderCheckBox));
             QCOMPARE(d.bottomBorderCheckBox->checkState(), Qt::Checked);
             QVERIFY(d.topOffsetSpinEdit->isBlank());
             QVERIFY(d.leftOffsetSpinEdit->isBlank());
         },
         {P().border(BorderStyle::Single).width(1).borderColor(red).topSide(false),
          P().border(BorderStyle::Double).width(3).borderColor(blue).offsets(2, 5, 2, 5)}},
        {"border styles differ, the same fields shown",
         {P().border(BorderStyle::Single).width(2).borderColor(red).offsets(0, 4, 0, 0),
          P().border(BorderStyle::Triple).width(2).borderColor(red).offsets(0, 4, 0, 0)},
         [](TParagraphFrm &d) {
             QCOMPARE(d.borderTypeComboBox->currentIndex(), -1);
             QCOMPARE(d.borderWidthSpinEdit->text(), QStringLiteral("2"));
             QCOMPARE(d.topOffsetSpinEdit->text(), QStringLiteral("4"));
             QVERIFY(!TParagraphFrm::IsMixed(d.borderColorBox));
             QCOMPARE(d.borderColorBox->colorValue(), vcl::FromQColor(red));
             // The width goes to both paragraphs although the type box is still at -1, so they
             // stay Single and Triple.
             typeInto(d.borderWidthSpinEdit, QStringLiteral("6"));
         },
         {P().border(BorderStyle::Single).width(6).borderColor(red).offsets(0, 4, 0, 0),
          P().border(BorderStyle::Triple).width(6).borderColor(red).offsets(0, 4, 0, 0)}},
        {"a mixed side ticked by the user",
         {P().border(BorderStyle::Single).topSide(false), P().border(BorderStyle::Single).topSide(true)},
         [](TParagraphFrm &d) {
             QCOMPARE(d.borderTypeComboBox->currentIndex(), 1);
             // A click on the partly ticked box has to lead to ticked, not to empty; both
             // paragraphs then get the top side.
             d.topBorderCheckBox->click();
             QVERIFY(!TParagraphFrm::IsMixed(d.topBorderCheckBox));
             QCOMPARE(d.topBorderCheckBox->checkState(), Qt::Checked);
         },
         {P().border(BorderStyle::Single).topSide(true), P().border(BorderStyle::Single).topSide(true)}},
        {"border None keeps the other border fields",
         {P().border(BorderStyle::Double).width(3).borderColor(red)},
         [](TParagraphFrm &d) {
             QCOMPARE(d.borderTypeComboBox->currentIndex(), 2);
             d.borderTypeComboBox->setCurrentIndex(0);
             // The pointers have different types, so the list needs its element type spelled out.
             for (QWidget *control : std::initializer_list<QWidget *>{d.borderWidthSpinEdit, d.borderColorBox,
                                                                      d.topBorderCheckBox, d.rightOffsetSpinEdit})
                 QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
             // Qt passes no key input to a disabled widget, so the 9 is dropped and the width of 3
             // is kept along with the colour.
             typeInto(d.borderWidthSpinEdit, QStringLiteral("9"));
         },
         {P().border(BorderStyle::None).width(3).borderColor(red)}},
        {"a border given to a paragraph without one",
         {P()},
         [](TParagraphFrm &d) {
             QCOMPARE(d.borderTypeComboBox->currentIndex(), 0);
             // For a paragraph without a border the dialog offers grey and width 1. Once a type is
             // chosen the grey is stored in the style, which is why the expected style names it.
             QCOMPARE(d.borderColorBox->colorValue(), vcl::clGray);
             QCOMPARE(d.borderWidthSpinEdit->value(), 1);
             d.borderTypeComboBox->setCurrentIndex(4);
             d.leftBorderCheckBox->click();
             typeInto(d.bottomOffsetSpinEdit, QStringLiteral("3"));
         },
         {P().border(BorderStyle::ThickInside)
              .borderColor(vcl::ToQColor(vcl::clGray))
              .leftSide(false)
              .offsets(0, 0, 0, 3)}},
        {"a paragraph without a border keeps its fields under a mixed type",
         {P().border(BorderStyle::None).width(1), P().border(BorderStyle::Single).width(4)},
         [](TParagraphFrm &d) {
             QCOMPARE(d.borderTypeComboBox->currentIndex(), -1);
             // Widths 1 and 4 differ, yet the box shows 4: the paragraph without a border is left
             // out when the common value is sought. On OK it also keeps its own 1.
             QCOMPARE(d.borderWidthSpinEdit->text(), QStringLiteral("4"));
         },
         {P().border(BorderStyle::None).width(1), P().border(BorderStyle::Single).width(4)}},
        {"Automatic border colour",
         {P().border(BorderStyle::Single).borderColor(red)},
         [](TParagraphFrm &d) {
             chooseFromMenu(d, d.borderColorBox, d.colorMenus->dxBarButtonColorAutomatic);
             // Automatic is displayed as the window text colour but stored as the default border
             // colour, so the expected style sets none.
             QCOMPARE(d.borderColorBox->colorValue(), vcl::clWindowText);
         },
         {P().border(BorderStyle::Single)}},
    };
    return cases;
}

} // namespace

Q_DECLARE_METATYPE(QList<richtext::ParaStyle>)

// The Paragraph dialog opened through the module's Paragraph command on a
// bound editor, as the rich-text windows open it.
class TestParagraphDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dm = std::make_unique<TRichTextActionsDM>();
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        // The window owns the editor, so the pointer is valid only until cleanup destroys the
        // window.
        m_editor = new RichEditor(m_window.get());
        layout->addWidget(m_editor);
        m_window->resize(600, 400);
        m_window->show();
        // The tests send real key and mouse events and open a dialog, so the window has to be on
        // screen first.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_dm->BindEditor(m_editor, TEditorWindowControls{});
        // Binding alone does not choose where commands go; the module's commands act on the target
        // editor.
        m_dm->SetTargetEditor(m_editor);
    }
    void cleanup()
    {
        // The window goes first, taking the bound editor with it while the module still exists.
        m_window.reset();
        m_dm.reset();
        // The global pointer must be null again, so no test can leave a dialog behind for the next
        // one.
        QVERIFY(!ParagraphFrm);
    }

    void settingsOnOk_data()
    {
        QTest::addColumn<int>("index");
        // The row carries only the index; settingsOnOk reads the case from the same static list.
        for (qsizetype i = 0; i < dialogCases().size(); ++i)
            QTest::newRow(dialogCases().at(i).name) << int(i);
    }
    void settingsOnOk()
    {
        QFETCH(int, index);
        const DialogCase &c = dialogCases().at(index);
        m_editor->setRichDocument(paragraphs(c.before));
        m_editor->selectAll();
        QVERIFY(runDialog([&c](TParagraphFrm &d) {
            // A failing check inside the answer returns from the answer alone, so OK is still
            // clicked and the dialog closes.
            c.answer(d);
            d.okButton->click();
        }));
        compareStyles(paragraphStyles(m_editor->richDocument()), c.after);
    }

    // The preview draws the settings at half size, rounding toward zero,
    // but the border width and the line spacing as they are; both pages
    // show the same document.
    void previewHalvesSpacings()
    {
        m_editor->setRichDocument(paragraphs(
            {P().before(15).left(1).first(-15).spacing(150).border(BorderStyle::Single).width(3).offsets(0, 9, 0, 0)}));
        ParaStyle shown;
        ParaStyle onBordersPage;
        QVERIFY(runDialog([&](TParagraphFrm &d) {
            // The styles are copied out because the dialog no longer exists when they are
            // compared.
            shown = d.indentsPreview->styles().paraStyles.at(1);
            onBordersPage = d.bordersPreview->styles().paraStyles.at(1);
            d.cancelButton->click();
        }));
        // 15 / 2 gives 7. The background's top offset is 7 as well, although the source style sets
        // none, because it follows the space before.
        QCOMPARE(shown.spaceBefore, 7);
        QCOMPARE(shown.backgroundOffsets.top, 7);
        QCOMPARE(shown.leftIndent, 0);
        // -15 / 2 gives -7; rounding down would give -8. Likewise 1 becomes 0 above and the offset
        // 9 becomes 4 below.
        QCOMPARE(shown.firstIndent, -7);
        QCOMPARE(shown.lineSpacing, 150);
        QCOMPARE(shown.border.style, BorderStyle::Single);
        QCOMPARE(shown.border.width, 3);
        QCOMPARE(shown.border.offsets.top, 4);
        QVERIFY(onBordersPage.isEqual(shown));
    }

    // A change shows in the preview at once.
    void previewFollowsTheControls()
    {
        m_editor->setRichDocument(paragraphs({P()}));
        QVERIFY(runDialog([](TParagraphFrm &d) {
            typeInto(d.rightIndentSpinEdit, QStringLiteral("21"));
            d.alignCenterButton->click();
            d.borderTypeComboBox->setCurrentIndex(2);
            // This is a copy, so it has to be taken after the changes. It is checked while the
            // dialog is open, because OK plays no part here; 21 / 2 gives 10.
            const ParaStyle shown = d.indentsPreview->styles().paraStyles.at(1);
            QCOMPARE(shown.rightIndent, 10);
            QCOMPARE(shown.alignment, Alignment::Center);
            QCOMPARE(shown.border.style, BorderStyle::Double);
            d.cancelButton->click();
        }));
    }

    // Applying the same settings again finds the style made the first time;
    // each distinct source style gives at most one new style.
    void equalStylesAreFound()
    {
        m_editor->setRichDocument(paragraphs({P().before(1), P().before(1), P().before(2)}));
        // Counted after loading, so the three styles appended by paragraphs are already included.
        const int before = m_editor->styles().paraStyles.count();
        auto apply = [this] {
            m_editor->selectAll();
            return runDialog([](TParagraphFrm &d) {
                typeInto(d.leftIndentSpinEdit, QStringLiteral("40"));
                d.okButton->click();
            });
        };
        QVERIFY(apply());
        // Paragraphs 1 and 2 have equal styles of their own: one style serves both.
        const int afterFirst = m_editor->styles().paraStyles.count();
        // Three source styles but two distinct ones: space before 1 and space before 2, each now
        // with left indent 40.
        QCOMPARE(afterFirst, before + 2);
        QVERIFY(!m_editor->styles().paraStyles.at(afterFirst - 1).standard);
        // The paragraphs already have the indent 40, so the second run asks for styles that exist
        // and the count must not grow.
        QVERIFY(apply());
        QCOMPARE(m_editor->styles().paraStyles.count(), afterFirst);
        // The spaces before differ, so their box was blank and stayed untouched. That leaves the
        // background offsets at their defaults too.
        compareStyles(paragraphStyles(m_editor->richDocument()),
                      {P().before(1).left(40), P().before(1).left(40), P().before(2).left(40)});
    }

    // Cancel, Esc and the close box change nothing, however much was changed
    // in the dialog; the editor's own conversion stays in place.
    void cancelChangesNothing_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("close box") << 2;
    }
    void cancelChangesNothing()
    {
        QFETCH(int, how);
        m_editor->setRichDocument(paragraphs({P().before(6), P().align(Alignment::Right)}));
        m_editor->selectAll();
        const RichDocument before = m_editor->richDocument();
        // Differs from the expected code, so a dialog that never reports its end cannot pass for a
        // cancelled one.
        int result = -1;
        QVERIFY(runDialog(
            [how](TParagraphFrm &d) {
                typeInto(d.spaceBeforeSpinEdit, QStringLiteral("40"));
                d.alignJustifyButton->click();
                d.borderTypeComboBox->setCurrentIndex(3);
                if (how == 0)
                    d.cancelButton->click();
                else if (how == 1)
                    QTest::keyClick(&d, Qt::Key_Escape);
                else
                    d.close();
            },
            &result));
        QCOMPARE(result, int(mrCancel));
        QCOMPARE(m_editor->richDocument(), before);
        QVERIFY(!m_editor->isModified());
        QVERIFY(!m_editor->document()->isUndoAvailable());
        // A further formatting command has to work after the dialog was cancelled; centring the
        // first paragraph shows that it does.
        m_dm->Action(QStringLiteral("rvActionAlignCenter1"))->trigger();
        QCOMPARE(paragraphStyles(m_editor->richDocument()).at(0).alignment, Alignment::Center);
    }

    // OK is one step of the undo history: one undo brings every paragraph
    // back. The editor's own conversion is back in place afterwards.
    void okIsOneUndoStep()
    {
        const QList<ParaStyle> original = {P().before(6), P().align(Alignment::Right), P().left(5)};
        m_editor->setRichDocument(paragraphs(original));
        m_editor->selectAll();
        QVERIFY(runDialog([](TParagraphFrm &d) {
            typeInto(d.spaceAfterSpinEdit, QStringLiteral("11"));
            d.alignCenterButton->click();
            d.okButton->click();
        }));
        QVERIFY(m_editor->isModified());
        const QList<ParaStyle> changed = paragraphStyles(m_editor->richDocument());
        for (const ParaStyle &style : changed) {
            QCOMPARE(style.spaceAfter, 11);
            QCOMPARE(style.alignment, Alignment::Center);
        }
        m_editor->undo();
        compareStyles(paragraphStyles(m_editor->richDocument()), original);
        // Nothing is left to undo after a single undo, which proves that the changes to three
        // paragraphs made one step.
        QVERIFY(!m_editor->document()->isUndoAvailable());
        m_editor->selectAll();
        m_dm->Action(QStringLiteral("rvActionIndentInc1"))->trigger();
        // The command adds 24 to the 5 that undo restored, so this checks both the restored value
        // and the editor's own conversion.
        QCOMPARE(paragraphStyles(m_editor->richDocument()).at(2).leftIndent, 5 + 24);
    }

    // The paragraphs inside table cells count: those of a table inside the
    // selection, or those of the selected cells and of no other cell. The
    // dialog shows their values and OK adds no paragraph.
    void cellsIncluded()
    {
        RichDocument document(StyleSheet::standard());
        // These styles do not pass through paragraphs, so the standard flag is cleared by hand.
        const int four = document.styles().paraStyles.append(P().standard(false).before(4));
        const int nine = document.styles().paraStyles.append(P().standard(false).before(9));
        Table table(2, 2);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                Item text = Item::makeText(QStringLiteral("cell %1%2").arg(r).arg(c));
                // Column 0 gets the space 4 and column 1 gets 9, so a change that reaches the
                // wrong column shows up in the numbers.
                text.paraStyle = c == 0 ? four : nine;
                table.cell(r, c)->items = {text};
            }
        document.addText(QStringLiteral("above"), 0, four);
        document.addItem(Item::makeTable(table));
        document.addText(QStringLiteral("below"), 0, four);
        m_editor->setRichDocument(document);
        const int items = m_editor->richDocument().itemCount();

        // Reads the document afresh on each call, because the style numbers in the cells change
        // with each OK. The copy in now stays alive while its items are walked.
        auto cellSpacing = [this](int row, int column) {
            const RichDocument now = m_editor->richDocument();
            for (const Item &item : now.items())
                if (item.table())
                    return now.styles()
                        .paraStyles.at(item.table()->cell(row, column)->items.at(0).paraStyle)
                        .spaceBefore;
            // Without a table the result is -1, which matches none of the expected values.
            return -1;
        };

        // The first column of cells.
        m_editor->setCaret({{{1, 0, 0}}, 0, 1});
        QVERIFY(m_editor->isInTable());
        // Starts at row 0, column 0 and takes in two rows and one column.
        m_editor->selectCells({0, 0, 2, 1});
        QVERIFY(runDialog([](TParagraphFrm &d) {
            // The box shows 4 because only the first column counts; with the 9 of the second
            // column it would be blank.
            QCOMPARE(d.spaceBeforeSpinEdit->text(), QStringLiteral("4"));
            typeInto(d.spaceBeforeSpinEdit, QStringLiteral("20"));
            d.okButton->click();
        }));
        QCOMPARE(cellSpacing(0, 0), 20);
        QCOMPARE(cellSpacing(1, 0), 20);
        QCOMPARE(cellSpacing(0, 1), 9);
        QCOMPARE(cellSpacing(1, 1), 9);

        // Everything, the table among the paragraphs.
        m_editor->selectAll();
        QVERIFY(runDialog([](TParagraphFrm &d) {
            // The spaces are now 4 outside the table, 20 in column 0 and 9 in column 1, so there
            // is no common value.
            QVERIFY(d.spaceBeforeSpinEdit->isBlank());
            typeInto(d.leftIndentSpinEdit, QStringLiteral("16"));
            d.okButton->click();
        }));
        const RichDocument after = m_editor->richDocument();
        QCOMPARE(after.itemCount(), items);
        QList<int> indents;
        after.visitItems([&](const Item &item) {
            // The table is an item among the paragraphs but not a text paragraph itself, so its
            // own style is left out.
            if (item.newParagraph && !item.table())
                indents.append(after.styles().paraStyles.at(item.paraStyle).leftIndent);
        });
        // Six entries of 16: "above", the four cells and "below".
        QCOMPARE(indents, QList<int>(6, 16));
        QCOMPARE(cellSpacing(0, 1), 9);
        QCOMPARE(cellSpacing(0, 0), 20);
    }

    // The dialog opens only through the module's command and goes when it
    // closes; the next opening starts afresh.
    void eachOpeningStartsAfresh()
    {
        m_editor->setRichDocument(paragraphs({P()}));
        QVERIFY(runDialog([](TParagraphFrm &d) {
            QCOMPARE(d.pageControl->currentIndex(), 0);
            // The page and the button are changed and the dialog then cancelled, so the second run
            // would show either one if it were carried over.
            d.pageControl->setCurrentIndex(1);
            d.hangingButton->click();
            d.cancelButton->click();
        }));
        QVERIFY(runDialog([](TParagraphFrm &d) {
            QCOMPARE(d.pageControl->currentIndex(), 0);
            QVERIFY(!d.hangingButton->isChecked());
            QVERIFY(d.alignLeftButton->isChecked());
            d.cancelButton->click();
        }));
    }

private:
    // Runs the Paragraph command; the answer works on the open dialog and
    // ends it. False when no dialog came up or it stayed open.
    bool runDialog(const Answer &answer, int *result = nullptr)
    {
        bool answered = false;
        QTimer timer;
        timer.setSingleShot(true);
        // The lambda refers to locals of this function. The timer is one of them, so if it has not
        // fired by the return it is destroyed and the lambda never runs.
        connect(&timer, &QTimer::timeout, [&] {
            TParagraphFrm *dialog = ParagraphFrm;
            // When the command brought up no dialog, answered stays false and the caller's check
            // fails.
            if (!dialog || !dialog->isVisible())
                return;
            answered = true;
            // Connected before the answer runs, because the answer itself ends the dialog and the
            // code would otherwise be missed.
            connect(dialog, &QDialog::finished, [result](int code) {
                if (result)
                    *result = code;
            });
            answer(*dialog);
            // An answer that returns early on a failed check may leave the dialog open; rejecting
            // it lets the command return instead of blocking the test run.
            if (dialog->isVisible())
                dialog->reject();
        });
        // Started before the command is triggered: the timer fires in the event loop that runs
        // while the dialog is open.
        timer.start(0);
        m_dm->Action(QStringLiteral("rvActionParagraph1"))->trigger();
        return answered && !ParagraphFrm;
    }

    // Declared before the window, so it is destroyed after the window and its editor, the same
    // order as in cleanup.
    std::unique_ptr<TRichTextActionsDM> m_dm;
    std::unique_ptr<QWidget> m_window;
    RichEditor *m_editor = nullptr;
};

QTEST_MAIN(TestParagraphDialog)
#include "tst_paragraphdialog.moc"
