/*
 * Edits the paragraph styles of a selection in which the paragraphs may differ. When the dialog is
 * shown, LoadParagraphControls gathers the selected styles and marks a control as mixed, by a
 * blank box or a tag, where they disagree. Edits run through small handlers into
 * UpdateParagraphPreview, which draws a half-size sample from m_previewStyle and leaves the editor
 * alone. On OK, ApplyParagraphSettings lends the editor a conversion handler, and
 * ApplyParagraphStyle maps a style number to one with the dialog's values; what is still mixed
 * keeps the paragraph's own value. TargetEditor has to be set before the dialog is shown.
 */
#include "editor/ParagraphForm.h"

#include "editor/CommandPictures.h"
#include "editor/EditorDialogs.h"
#include "editor/RichTextActions.h"
#include "platform/richtext/DocumentViewer.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/Color.h"
#include "platform/widgets/ColorComboBox.h"
#include "platform/widgets/SpinEdit.h"
#include "shell/ColorScheme.h"
#include "shell/Localization_functions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using richtext::Alignment;
using richtext::BorderStyle;
using richtext::ParaBorder;
using richtext::ParaStyle;
using richtext::RichEditor;

// Set by the constructor and cleared by the destructor; the colour callbacks find the dialog
// through it.
TParagraphFrm *ParagraphFrm = nullptr;

namespace {

constexpr int HelpTopicParagraph = 5;
// The size of the view alone; the frame around it is 2 pixels larger in both directions.
constexpr int PreviewWidth = 300;
constexpr int PreviewHeight = 110;

// The dynamic property that marks a control as mixed. setMixed writes it and IsMixed reads it, so
// both must use this name.
const char *const MixedTag = "Tag";

const QString &sampleText()
{
    static const QString text = QStringLiteral(
        "Text text text text text. Text text text text text. Text text text text text. Text text text text text. "
        "Text text text text text.");
    return text;
}

// A value gathered over the selected paragraphs: not seen yet, one value, or
// mixed once a different one was seen.
template<class T> struct Gathered
{
    // Keeps the first value seen, even after a different one arrives, so mixed has to be tested
    // before this is used. After 10, 20 and 10 it holds 10 and mixed is true.
    std::optional<T> value;
    bool mixed = false;

    void add(const T &seen)
    {
        if (!value)
            value = seen;
        else if (!(*value == seen))
            mixed = true;
    }
};

// What LoadParagraphControls gathers.
struct ParagraphValues
{
    Gathered<Alignment> alignment;
    // firstIndent is signed, negative for a hanging indent; lineSpacing is a percentage, where 100
    // means single spacing.
    Gathered<int> spaceBefore, spaceAfter, leftIndent, rightIndent, firstIndent, lineSpacing;
    Gathered<vcl::TColor> backColor;
    // Held as a number because it is used directly as the index of the border type box.
    Gathered<int> borderStyle;
    // Only over the paragraphs with a visible border.
    Gathered<int> borderWidth, offsetTop, offsetBottom, offsetLeft, offsetRight;
    Gathered<bool> visibleTop, visibleBottom, visibleLeft, visibleRight;
    Gathered<vcl::TColor> borderColor;

    void add(const ParaStyle &style)
    {
        alignment.add(style.alignment);
        spaceBefore.add(style.spaceBefore);
        spaceAfter.add(style.spaceAfter);
        leftIndent.add(style.leftIndent);
        rightIndent.add(style.rightIndent);
        firstIndent.add(style.firstIndent);
        lineSpacing.add(style.lineSpacing);
        // An unset colour is counted as clNone, so that "no colour" is a value of its own: one
        // paragraph without and one with a back colour are mixed.
        backColor.add(style.backColor.isValid() ? vcl::FromQColor(style.backColor) : vcl::clNone);
        borderStyle.add(int(style.border.style));
        // A borderless paragraph has no say in the border details. With one such paragraph and one
        // with a border of width 2, the type is mixed but the width still shows 2.
        if (style.border.style == BorderStyle::None)
            return;
        const ParaBorder &border = style.border;
        borderWidth.add(border.width);
        offsetTop.add(border.offsets.top);
        offsetBottom.add(border.offsets.bottom);
        offsetLeft.add(border.offsets.left);
        offsetRight.add(border.offsets.right);
        visibleTop.add(border.visibleTop);
        visibleBottom.add(border.visibleBottom);
        visibleLeft.add(border.visibleLeft);
        visibleRight.add(border.visibleRight);
        borderColor.add(border.color.isValid() ? vcl::FromQColor(border.color) : vcl::clWindowText);
    }
};

void setMixed(QWidget *control, bool mixed)
{
    control->setProperty(MixedTag, mixed ? 1 : 0);
}

// Mixed values leave the box blank, which number() later reads as "do not change". The none
// argument is shown when no paragraph gave a value, as for the border width of a selection without
// borders.
void showSpin(widgets::SpinEdit *box, const Gathered<int> &gathered, int none)
{
    if (gathered.mixed)
        box->setBlank();
    else
        box->setNumber(gathered.value.value_or(none));
}

// A mixed colour looks the same as clNone in the box. The tag alone tells "leave the colours as
// they are" from a real choice of no colour, so the two are set together.
void showColor(widgets::ColorComboBox *box, const Gathered<vcl::TColor> &gathered, vcl::TColor none)
{
    box->setColorValue(gathered.mixed ? vcl::clNone : gathered.value.value_or(none));
    setMixed(box, gathered.mixed);
}

// A mixed side shows half ticked until the user ticks or clears it.
void showSide(QCheckBox *box, const Gathered<bool> &gathered)
{
    box->setTristate(gathered.mixed);
    // With no bordered paragraph in the selection there is no value, and the sides start ticked,
    // so that choosing a border type gives a full frame.
    box->setCheckState(gathered.mixed                      ? Qt::PartiallyChecked
                           : gathered.value.value_or(true) ? Qt::Checked
                                                           : Qt::Unchecked);
    setMixed(box, gathered.mixed);
}

// The control's number, or none when its box is empty.
std::optional<int> number(const widgets::SpinEdit *box)
{
    return box->isBlank() ? std::nullopt : std::optional<int>(box->value());
}

QColor modelColor(vcl::TColor color)
{
    return widgets::ColorComboBox::toQColor(color);
}

// Starts at its minimum, which is 1 for the border width and 0 for spacings, indents and offsets.
widgets::SpinEdit *spin(QWidget *parent, const char *name, int minimum)
{
    auto *box = Named(new widgets::SpinEdit(parent), name);
    box->setRange(minimum, 100);
    box->setNumber(minimum);
    return box;
}

// Without a picture the button shows the first letter of its hint, "J" for "Justify".
// ApplyLanguage replaces the hint but not this letter.
QToolButton *glyphButton(QWidget *parent, const char *name, const char *picture, const QString &hint)
{
    auto *button = Named(new QToolButton(parent), name);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setToolTip(hint);
    const QIcon icon = pictures::CommandPicture(QLatin1String(picture));
    if (icon.isNull())
        button->setText(hint.left(1));
    else
        button->setIcon(icon);
    return button;
}

// Returns the view and hands back its frame through shape. The frame is what goes into a page's
// layout; the view is its child, placed by hand one pixel in, so that the outline stays visible
// around it. Without scroll bars and focus it acts as a picture.
richtext::DocumentViewer *previewView(QWidget *parent, const char *name, QFrame *&shape, const char *shapeName)
{
    shape = Named(new QFrame(parent), shapeName);
    shape->setFrameShape(QFrame::Box);
    shape->setFixedSize(PreviewWidth + 2, PreviewHeight + 2);
    auto *view = Named(new richtext::DocumentViewer(shape), name);
    view->setFrameShape(QFrame::NoFrame);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFocusPolicy(Qt::NoFocus);
    view->setGeometry(1, 1, PreviewWidth, PreviewHeight);
    return view;
}

QString caption(const char *section, const char *key)
{
    return GetLanguageCaption(QLatin1String(section), QLatin1String(key));
}

} // namespace

TParagraphFrm::TParagraphFrm(QWidget *parent)
    : TDialogForm(parent, HelpTopicParagraph, false)
    , pageControl(Named(new QTabWidget(this), "cxPageControl1"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
    , colorMenus(new TDialogColorMenus(this))
    , m_alignmentGroup(new QButtonGroup(this))
{
    // Set before the colour callbacks are registered, because they use the pointer without testing
    // it.
    ParagraphFrm = this;
    setObjectName(QStringLiteral("ParagraphFrm"));
    setWindowTitle(QStringLiteral("Paragraph"));
    // The pages create the controls that the colour menus, connectControls, ApplyFormColor and the
    // first preview use, so they are built before those steps.
    indentationsPage = buildIndentationsPage();
    bordersPage = buildBordersPage();
    pageControl->addTab(indentationsPage, QStringLiteral("Indentations"));
    pageControl->addTab(bordersPage, QStringLiteral("Borders"));
    okButton->setDefault(true);
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pageControl);
    layout->addLayout(DialogButtonRow({okButton, cancelButton}));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    colorMenus->AttachBox(backColorBox, TDialogColorMenus::HighlightColorMenu);
    colorMenus->AttachBox(borderColorBox, TDialogColorMenus::FontColorMenu);
    // Connected after the pages have set their start values, so that building the dialog does not
    // run the change handlers.
    connectControls();

    RegisterFormColor(
        QStringLiteral("TParagraphFrm"), [] { return static_cast<QWidget *>(ParagraphFrm); },
        [] { ParagraphFrm->ApplyFormColor(); });
    ApplyFormColor();
    // Called directly, because UpdateParagraphPreview returns at once while the dialog is not
    // visible.
    showPreviewDocument();
    pageControl->setCurrentIndex(0);
    // The captions are translated before the size is fixed, since their length decides it.
    ApplyLanguage();
    // Laid out now, so that the opener centres it by its real size.
    adjustSize();
}

TParagraphFrm::~TParagraphFrm()
{
    // A newer dialog may own the pointer by now; its colour registration uses the same name and
    // must not be removed.
    if (ParagraphFrm == this) {
        ParagraphFrm = nullptr;
        UnregisterFormColor(QStringLiteral("TParagraphFrm"));
    }
}

QWidget *TParagraphFrm::buildIndentationsPage()
{
    auto *page = Named(new QWidget(pageControl), "cxTabSheet1");
    alignmentLabel = Named(new QLabel(QStringLiteral("Alignment:"), page), "Label1");
    alignLeftButton = glyphButton(page, "BtnLeft", "dxBarButtonLeft", QStringLiteral("Align Left"));
    alignCenterButton = glyphButton(page, "BtnCenter", "dxBarButtonCenter", QStringLiteral("Center"));
    alignRightButton = glyphButton(page, "BtnRight", "dxBarButtonRight", QStringLiteral("Align Right"));
    alignJustifyButton = glyphButton(page, "BtnJustify", "dxBarButtonJustify", QStringLiteral("Justify"));
    // The button ids count up from Alignment::Left, and chosenAlignment casts an id straight back.
    // This holds only while the enum lists left, center, right and justify in the order of the
    // buttons.
    int id = int(Alignment::Left);
    for (QToolButton *button : {alignLeftButton, alignCenterButton, alignRightButton, alignJustifyButton})
        m_alignmentGroup->addButton(button, id++);
    alignLeftButton->setChecked(true);
    backColorLabel = Named(new QLabel(QStringLiteral("Color:"), page), "Label2");
    backColorBox = Named(new widgets::ColorComboBox(page), "cxColorComboBox1");
    backColorBox->setColorValue(vcl::clNone);

    spacingGroup = Named(new QGroupBox(QStringLiteral("Spacing"), page), "cxGroupBox1");
    spaceBeforeLabel = Named(new QLabel(QStringLiteral("Before:"), spacingGroup), "Label3");
    spaceBeforeSpinEdit = spin(spacingGroup, "cxSpinEdit1", 0);
    spaceAfterLabel = Named(new QLabel(QStringLiteral("After:"), spacingGroup), "Label4");
    spaceAfterSpinEdit = spin(spacingGroup, "cxSpinEdit2", 0);
    lineSpacingLabel = Named(new QLabel(QStringLiteral("Line Spacing:"), spacingGroup), "Label5");
    lineSpacingSpinEdit = Named(new widgets::FloatSpinEdit(spacingGroup), "cxSpinEdit3");
    lineSpacingSpinEdit->setDecimals(2);
    // Shown as a multiple of single spacing, while the style stores a percentage: 1.5 here is 150
    // there.
    lineSpacingSpinEdit->setRange(1.0, 100.0);
    lineSpacingSpinEdit->setSingleStep(0.5);
    lineSpacingSpinEdit->setNumber(1.0);
    auto *spacing = new QGridLayout(spacingGroup);
    spacing->addWidget(spaceBeforeLabel, 0, 0);
    spacing->addWidget(spaceBeforeSpinEdit, 0, 1);
    spacing->addWidget(spaceAfterLabel, 0, 2);
    spacing->addWidget(spaceAfterSpinEdit, 0, 3);
    spacing->addWidget(lineSpacingLabel, 1, 0);
    spacing->addWidget(lineSpacingSpinEdit, 1, 1);

    indentsGroup = Named(new QGroupBox(QStringLiteral("Indentations"), page), "cxGroupBox2");
    leftIndentLabel = Named(new QLabel(QStringLiteral("Left:"), indentsGroup), "Label6");
    leftIndentSpinEdit = spin(indentsGroup, "cxSpinEdit4", 0);
    rightIndentLabel = Named(new QLabel(QStringLiteral("Right:"), indentsGroup), "Label7");
    rightIndentSpinEdit = spin(indentsGroup, "cxSpinEdit5", 0);
    firstIndentLabel = Named(new QLabel(QStringLiteral("First line:"), indentsGroup), "Label8");
    // The box takes no negative number; the direction of the indent is kept in the two buttons
    // beside it.
    firstIndentSpinEdit = spin(indentsGroup, "cxSpinEdit6", 0);
    // These two are not in a button group, because both may be up when there is no first line
    // indent. connectControls keeps them from being down together.
    indentedButton = glyphButton(indentsGroup, "BtnIndented", "dxBarButtonIncreaseIndent", QStringLiteral("Indented"));
    hangingButton = glyphButton(indentsGroup, "BtnHanging", "dxBarButtonDecreaseIndent", QStringLiteral("Hanging"));
    auto *indents = new QGridLayout(indentsGroup);
    indents->addWidget(leftIndentLabel, 0, 0);
    indents->addWidget(leftIndentSpinEdit, 0, 1);
    indents->addWidget(rightIndentLabel, 0, 2);
    indents->addWidget(rightIndentSpinEdit, 0, 3);
    indents->addWidget(firstIndentLabel, 1, 0);
    indents->addWidget(firstIndentSpinEdit, 1, 1);
    auto *signs = new QHBoxLayout;
    signs->addWidget(indentedButton);
    signs->addWidget(hangingButton);
    signs->addStretch(1);
    indents->addLayout(signs, 1, 2, 1, 2);

    indentsPreviewLabel = Named(new QLabel(QStringLiteral("Preview:"), page), "Label9");
    // The call also sets indentsPreviewShape, which the layout below needs.
    indentsPreview = previewView(page, "RichView1", indentsPreviewShape, "Shape5");

    auto *top = new QHBoxLayout;
    top->addWidget(alignmentLabel);
    for (QToolButton *button : {alignLeftButton, alignCenterButton, alignRightButton, alignJustifyButton})
        top->addWidget(button);
    top->addSpacing(16);
    top->addWidget(backColorLabel);
    top->addWidget(backColorBox);
    top->addStretch(1);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(spacingGroup);
    layout->addWidget(indentsGroup);
    layout->addWidget(indentsPreviewLabel);
    layout->addWidget(indentsPreviewShape);
    return page;
}

QWidget *TParagraphFrm::buildBordersPage()
{
    auto *page = Named(new QWidget(pageControl), "cxTabSheet2");
    borderTypeLabel = Named(new QLabel(QStringLiteral("Type:"), page), "Label10");
    borderTypeComboBox = Named(new QComboBox(page), "cxComboBox1");
    // The index is cast to BorderStyle and back, so the items must stay in the order of that enum,
    // with None at 0.
    borderTypeComboBox->addItems({QStringLiteral("None"), QStringLiteral("Single"), QStringLiteral("Double"),
                                  QStringLiteral("Triple"), QStringLiteral("Thick Inside"),
                                  QStringLiteral("Thick Outside")});
    borderWidthLabel = Named(new QLabel(QStringLiteral("Border width:"), page), "Label11");
    borderWidthSpinEdit = spin(page, "cxSpinEdit7", 1);
    borderColorLabel = Named(new QLabel(QStringLiteral("Color:"), page), "Label12");
    borderColorBox = Named(new widgets::ColorComboBox(page), "cxColorComboBox2");
    borderColorBox->setColorValue(vcl::clGray);

    visibleBordersGroup = Named(new QGroupBox(QStringLiteral("Visible borders"), page), "cxGroupBox3");
    topBorderCheckBox = Named(new QCheckBox(QStringLiteral("Top"), visibleBordersGroup), "cxCheckBox1");
    bottomBorderCheckBox = Named(new QCheckBox(QStringLiteral("Bottom"), visibleBordersGroup), "cxCheckBox2");
    leftBorderCheckBox = Named(new QCheckBox(QStringLiteral("Left"), visibleBordersGroup), "cxCheckBox3");
    rightBorderCheckBox = Named(new QCheckBox(QStringLiteral("Right"), visibleBordersGroup), "cxCheckBox4");
    auto *sides = new QGridLayout(visibleBordersGroup);
    sides->addWidget(topBorderCheckBox, 0, 0);
    sides->addWidget(bottomBorderCheckBox, 0, 1);
    sides->addWidget(leftBorderCheckBox, 1, 0);
    sides->addWidget(rightBorderCheckBox, 1, 1);
    for (QCheckBox *box : {topBorderCheckBox, bottomBorderCheckBox, leftBorderCheckBox, rightBorderCheckBox})
        box->setChecked(true);

    offsetsGroup = Named(new QGroupBox(QStringLiteral("Indentations"), page), "cxGroupBox4");
    topOffsetLabel = Named(new QLabel(QStringLiteral("Top:"), offsetsGroup), "Label13");
    topOffsetSpinEdit = spin(offsetsGroup, "cxSpinEdit8", 0);
    bottomOffsetLabel = Named(new QLabel(QStringLiteral("Bottom:"), offsetsGroup), "Label14");
    bottomOffsetSpinEdit = spin(offsetsGroup, "cxSpinEdit9", 0);
    leftOffsetLabel = Named(new QLabel(QStringLiteral("Left:"), offsetsGroup), "Label15");
    leftOffsetSpinEdit = spin(offsetsGroup, "cxSpinEdit10", 0);
    rightOffsetLabel = Named(new QLabel(QStringLiteral("Right:"), offsetsGroup), "Label16");
    rightOffsetSpinEdit = spin(offsetsGroup, "cxSpinEdit11", 0);
    auto *offsets = new QGridLayout(offsetsGroup);
    offsets->addWidget(topOffsetLabel, 0, 0);
    offsets->addWidget(topOffsetSpinEdit, 0, 1);
    offsets->addWidget(bottomOffsetLabel, 0, 2);
    offsets->addWidget(bottomOffsetSpinEdit, 0, 3);
    offsets->addWidget(leftOffsetLabel, 1, 0);
    offsets->addWidget(leftOffsetSpinEdit, 1, 1);
    offsets->addWidget(rightOffsetLabel, 1, 2);
    offsets->addWidget(rightOffsetSpinEdit, 1, 3);

    bordersPreviewLabel = Named(new QLabel(QStringLiteral("Preview:"), page), "Label17");
    // As on the other page, the frame set by this call is what the layout places.
    bordersPreview = previewView(page, "RichView2", bordersPreviewShape, "Shape2");

    auto *top = new QGridLayout;
    top->addWidget(borderTypeLabel, 0, 0);
    top->addWidget(borderTypeComboBox, 0, 1);
    top->addWidget(borderWidthLabel, 1, 0);
    top->addWidget(borderWidthSpinEdit, 1, 1);
    top->addWidget(borderColorLabel, 1, 2);
    top->addWidget(borderColorBox, 1, 3);
    top->setColumnStretch(4, 1);
    auto *groups = new QHBoxLayout;
    groups->addWidget(visibleBordersGroup);
    groups->addWidget(offsetsGroup);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addLayout(groups);
    layout->addStretch(1);
    layout->addWidget(bordersPreviewLabel);
    layout->addWidget(bordersPreviewShape);
    return page;
}

void TParagraphFrm::connectControls()
{
    // The settings are applied before the dialog closes, while its controls still hold the
    // choices.
    connect(okButton, &QPushButton::clicked, this, [this] {
        ApplyParagraphSettings();
        accept();
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // buttonClicked comes from a user's click and not from setChecked, so loading the alignment
    // does not redraw the preview.
    connect(m_alignmentGroup, &QButtonGroup::buttonClicked, this, [this] { UpdateParagraphPreview(); });
    for (QToolButton *button : {indentedButton, hangingButton})
        connect(button, &QToolButton::clicked, this, [this, button] {
            // Pressing one sign releases the other. Clicking the pressed one releases it and
            // leaves both up, which signButtonClicked takes as no indent.
            if (button->isChecked())
                (button == indentedButton ? hangingButton : indentedButton)->setChecked(false);
            signButtonClicked();
        });
    // These boxes share one handler, which needs the sender only to recognise the first line
    // indent.
    for (widgets::SpinEdit *box :
         {spaceBeforeSpinEdit, spaceAfterSpinEdit, leftIndentSpinEdit, rightIndentSpinEdit, firstIndentSpinEdit,
          borderWidthSpinEdit, topOffsetSpinEdit, bottomOffsetSpinEdit, leftOffsetSpinEdit, rightOffsetSpinEdit})
        connect(box, &widgets::SpinEdit::changed, this, [this, box] { spinEditChanged(box); });
    connect(lineSpacingSpinEdit, &widgets::FloatSpinEdit::changed, this, [this] { UpdateParagraphPreview(); });
    for (QCheckBox *box : {topBorderCheckBox, bottomBorderCheckBox, leftBorderCheckBox, rightBorderCheckBox})
        connect(box, &QCheckBox::stateChanged, this, [this, box] { visibleSideChanged(box); });
    connect(borderTypeComboBox, &QComboBox::currentIndexChanged, this, &TParagraphFrm::borderTypeChanged);
    connect(colorMenus, &TDialogColorMenus::colorChosen, this,
            [this](widgets::ColorComboBox *box, vcl::TColor) { colorChosen(box); });
}

void TParagraphFrm::ApplyFormColor()
{
    // The base class goes first, so that the outline colour set below is the one that remains.
    TDialogForm::ApplyFormColor();
    const QColor pen = vcl::ToQColor(SchemeColors.ShapeColor);
    for (QFrame *shape : {indentsPreviewShape, bordersPreviewShape}) {
        QPalette palette = shape->palette();
        // A plain box frame is painted in the WindowText colour, so changing that role recolours
        // the outline.
        palette.setColor(QPalette::WindowText, pen);
        shape->setPalette(palette);
    }
}

void TParagraphFrm::ApplyLanguage()
{
    if (!LanguageFile())
        return;
    setWindowTitle(caption("Text Editor Toolbars", "Paragraph"));
    alignLeftButton->setToolTip(caption("Text Editor Toolbars", "Align Left"));
    alignCenterButton->setToolTip(caption("Text Editor Toolbars", "Align Center"));
    alignRightButton->setToolTip(caption("Text Editor Toolbars", "Align Right"));
    alignJustifyButton->setToolTip(caption("Text Editor Toolbars", "Justify"));
    lineSpacingLabel->setText(AddColon(caption("Text Editor Toolbars", "Line Spacing")));
    colorMenus->ApplyLanguage();
    // Comes after the menus' own translation, so that this caption is the one left on the button.
    colorMenus->dxBarButtonColorNone->setText(caption("Buttons", "None"));

    // One caption serves the first tab, the indents group and the group of border offsets.
    const QString indentations = caption("Paragraph", "Indentations");
    pageControl->setTabText(0, indentations);
    indentsGroup->setTitle(indentations);
    offsetsGroup->setTitle(indentations);
    pageControl->setTabText(1, caption("Paragraph", "Borders"));
    alignmentLabel->setText(AddColon(caption("Paragraph", "Alignment")));
    spacingGroup->setTitle(caption("Paragraph", "Spacing"));
    spaceBeforeLabel->setText(AddColon(caption("Paragraph", "Before")));
    spaceAfterLabel->setText(AddColon(caption("Paragraph", "After")));
    firstIndentLabel->setText(AddColon(caption("Paragraph", "First line")));
    indentedButton->setToolTip(caption("Paragraph", "Indented"));
    hangingButton->setToolTip(caption("Paragraph", "Hanging"));
    borderTypeLabel->setText(AddColon(caption("Paragraph", "Type")));
    borderTypeComboBox->setItemText(0, caption("Buttons", "None"));
    // Item 0 took its text from another section; the keys below must follow the order in which the
    // box was filled.
    int item = 1;
    for (const char *type : {"Single", "Double", "Triple", "Thick Inside", "Thick Outside"})
        borderTypeComboBox->setItemText(item++, caption("Paragraph", type));
    visibleBordersGroup->setTitle(caption("Paragraph", "Visible borders"));

    leftIndentLabel->setText(AddColon(caption("Options", "Left")));
    rightIndentLabel->setText(AddColon(caption("Options", "Right")));
    const std::pair<QCheckBox *, QLabel *> sides[] = {{topBorderCheckBox, topOffsetLabel},
                                                      {bottomBorderCheckBox, bottomOffsetLabel},
                                                      {leftBorderCheckBox, leftOffsetLabel},
                                                      {rightBorderCheckBox, rightOffsetLabel}};
    // Has to run parallel to sides above: the key at an index names both the check box and the
    // offset label there.
    const char *const sideKeys[] = {"Top", "Bottom", "Left", "Right"};
    for (int i = 0; i < 4; ++i) {
        const QString text = caption("Options", sideKeys[i]);
        sides[i].first->setText(text);
        sides[i].second->setText(AddColon(text));
    }

    okButton->setText(caption("Buttons", "OK"));
    cancelButton->setText(caption("Buttons", "Cancel"));
    for (QLabel *label : {indentsPreviewLabel, bordersPreviewLabel})
        label->setText(AddColon(caption("Buttons", "Preview")));
    for (QLabel *label : {backColorLabel, borderColorLabel})
        label->setText(AddColon(caption("Common", "Color")));
    borderWidthLabel->setText(AddColon(caption("Table Properties", "Border width")));
}

// The base class runs first. The values are loaded at each show, so a dialog shown again reflects
// the current selection. Loading blocks the signal of the border type box, so borderTypeChanged is
// called by hand to enable or disable the border controls and to draw the preview from the
// finished set of values.
void TParagraphFrm::showEvent(QShowEvent *event)
{
    TDialogForm::showEvent(event);
    LoadParagraphControls();
    borderTypeChanged();
}

// A control that was never tagged has no such property, which reads as 0 and so as not mixed; a
// null control is not mixed either.
bool TParagraphFrm::IsMixed(const QWidget *control)
{
    return control && control->property(MixedTag).toInt() == 1;
}

// checkedId gives -1 when no button is down, the state setAlignmentButtons leaves for a mixed
// selection; the caller then keeps the paragraph's alignment.
std::optional<Alignment> TParagraphFrm::chosenAlignment() const
{
    const int id = m_alignmentGroup->checkedId();
    return id < 0 ? std::nullopt : std::optional<Alignment>(Alignment(id));
}

void TParagraphFrm::setAlignmentButtons(std::optional<Alignment> alignment)
{
    if (alignment) {
        m_alignmentGroup->button(int(*alignment))->setChecked(true);
        return;
    }
    // An exclusive group keeps one button pressed; for a moment it is not.
    m_alignmentGroup->setExclusive(false);
    for (QAbstractButton *button : m_alignmentGroup->buttons())
        button->setChecked(false);
    m_alignmentGroup->setExclusive(true);
}

// Reads the selected styles into the controls. Style numbers that the table does not know are
// skipped. Without an editor or a valid style, the alignment buttons stay as they are and the
// other controls take their defaults.
void TParagraphFrm::LoadParagraphControls()
{
    ParagraphValues values;
    if (TargetEditor) {
        const richtext::ParaStyles &styles = TargetEditor->styles().paraStyles;
        for (const int paraNo : TargetEditor->selectedParaStyles())
            if (styles.isValid(paraNo))
                values.add(styles.at(paraNo));
    }
    if (values.alignment.mixed)
        setAlignmentButtons(std::nullopt);
    else if (values.alignment.value)
        setAlignmentButtons(*values.alignment.value);
    showSpin(spaceBeforeSpinEdit, values.spaceBefore, 0);
    showSpin(spaceAfterSpinEdit, values.spaceAfter, 0);
    // Dividing by 100.0 keeps the fraction: a stored 150 shows as 1.5. With no value, 100 gives
    // 1.0.
    if (values.lineSpacing.mixed)
        lineSpacingSpinEdit->setBlank();
    else
        lineSpacingSpinEdit->setNumber(values.lineSpacing.value.value_or(100) / 100.0);
    showSpin(leftIndentSpinEdit, values.leftIndent, 0);
    showSpin(rightIndentSpinEdit, values.rightIndent, 0);

    // In a mixed selection this is merely the first indent seen, which is why each use below tests
    // mixed as well.
    const int first = values.firstIndent.value.value_or(0);
    // The signs are set before the number, because spinEditChanged presses Indented for a positive
    // number without a sign. For an indent of -20, Hanging is already down when 20 is put into the
    // box.
    indentedButton->setChecked(!values.firstIndent.mixed && first > 0);
    hangingButton->setChecked(!values.firstIndent.mixed && first < 0);
    if (values.firstIndent.mixed)
        firstIndentSpinEdit->setBlank();
    else
        firstIndentSpinEdit->setNumber(std::abs(first));
    showColor(backColorBox, values.backColor, vcl::clNone);

    {
        // The border controls follow the type only once they all are set.
        const QSignalBlocker blocker(borderTypeComboBox);
        // An index of -1 leaves the box without a choice for mixed types; borderTypeChanged and
        // ApplyParagraphStyle rely on telling it from 0, which is None.
        borderTypeComboBox->setCurrentIndex(values.borderStyle.mixed ? -1 : values.borderStyle.value.value_or(0));
    }
    showSpin(borderWidthSpinEdit, values.borderWidth, 1);
    showSide(topBorderCheckBox, values.visibleTop);
    showSide(bottomBorderCheckBox, values.visibleBottom);
    showSide(leftBorderCheckBox, values.visibleLeft);
    showSide(rightBorderCheckBox, values.visibleRight);
    showSpin(topOffsetSpinEdit, values.offsetTop, 0);
    showSpin(bottomOffsetSpinEdit, values.offsetBottom, 0);
    showSpin(leftOffsetSpinEdit, values.offsetLeft, 0);
    showSpin(rightOffsetSpinEdit, values.offsetRight, 0);
    showColor(borderColorBox, values.borderColor, vcl::clGray);
}

// Keeps the sign buttons in step with the first line indent. Typing 15 with both up presses
// Indented, and typing 0 releases whichever is down. A positive number leaves a pressed Hanging
// alone, and a blank box changes neither button.
void TParagraphFrm::spinEditChanged(QObject *sender)
{
    if (sender == firstIndentSpinEdit && !firstIndentSpinEdit->isBlank()) {
        const bool hasSign = indentedButton->isChecked() || hangingButton->isChecked();
        if (firstIndentSpinEdit->value() > 0 && !hasSign)
            indentedButton->setChecked(true);
        else if (firstIndentSpinEdit->value() == 0 && hasSign) {
            indentedButton->setChecked(false);
            hangingButton->setChecked(false);
        }
    }
    UpdateParagraphPreview();
}

void TParagraphFrm::visibleSideChanged(QCheckBox *box)
{
    // A choice of the user ends the mixed state.
    if (IsMixed(box) && box->checkState() != Qt::PartiallyChecked) {
        // Once the tag is gone, applyBorderSettings writes this side to the paragraphs instead of
        // skipping it.
        setMixed(box, false);
        // From here on a click moves between ticked and clear and no longer passes through half
        // ticked.
        box->setTristate(false);
    }
    UpdateParagraphPreview();
}

// With both signs up there is no first line indent, so the number is set to 0. A sign pressed
// while the box is blank has no effect on the style yet, because number() gives no value to put it
// on.
void TParagraphFrm::signButtonClicked()
{
    if (indentedButton->isChecked() || hangingButton->isChecked())
        UpdateParagraphPreview();
    else
        firstIndentSpinEdit->setNumber(0);
}

void TParagraphFrm::borderTypeChanged()
{
    // Index 0 is None and disables the border details. A mixed type, -1, keeps them enabled, since
    // some of the selected paragraphs have a border they can apply to.
    const bool enabled = borderTypeComboBox->currentIndex() != 0;
    for (QWidget *control : std::initializer_list<QWidget *>{
             borderWidthSpinEdit, borderColorBox, topBorderCheckBox, bottomBorderCheckBox, leftBorderCheckBox,
             rightBorderCheckBox, topOffsetSpinEdit, bottomOffsetSpinEdit, leftOffsetSpinEdit, rightOffsetSpinEdit})
        control->setEnabled(enabled);
    UpdateParagraphPreview();
}

void TParagraphFrm::colorChosen(widgets::ColorComboBox *box)
{
    // Without the tag the box's value counts as a choice, so for the back colour even clNone is
    // then written to the paragraphs.
    setMixed(box, false);
    UpdateParagraphPreview();
}

// Carries the controls over into m_previewStyle and redraws both previews. It returns while the
// dialog is hidden, so values set before it is shown cost no redraw.
void TParagraphFrm::UpdateParagraphPreview()
{
    if (!isVisible())
        return;
    // Works on the member and not on a fresh style, so a blank box leaves the value that the
    // preview had before.
    ParaStyle &style = m_previewStyle;
    style.alignment = chosenAlignment().value_or(Alignment::Left);
    // The preview shows at half size; the division rounds toward zero.
    if (const auto before = number(spaceBeforeSpinEdit)) {
        // A spacing of 15 shows as 7. The background offset on the same side follows the spacing,
        // as it does in ApplyParagraphStyle.
        style.spaceBefore = *before / 2;
        style.backgroundOffsets.top = style.spaceBefore;
    }
    if (const auto after = number(spaceAfterSpinEdit)) {
        style.spaceAfter = *after / 2;
        style.backgroundOffsets.bottom = style.spaceAfter;
    }
    if (const auto left = number(leftIndentSpinEdit))
        style.leftIndent = *left / 2;
    if (const auto right = number(rightIndentSpinEdit))
        style.rightIndent = *right / 2;
    // The button supplies the sign: 15 with Hanging down becomes -15 and is drawn as -7.
    if (const auto first = number(firstIndentSpinEdit))
        style.firstIndent = (hangingButton->isChecked() ? -*first : *first) / 2;
    // A percentage needs no halving. The rounding matters because the product can fall just short
    // of a whole number: 1.15 times 100 is slightly below 115 in floating point, and a plain cast
    // would give 114.
    if (!lineSpacingSpinEdit->isBlank())
        style.lineSpacing = int(std::lround(lineSpacingSpinEdit->value() * 100));
    // A mixed back colour is held as clNone in the box, so the sample is drawn as if no colour
    // were chosen.
    style.backColor = modelColor(backColorBox->colorValue());

    const int type = borderTypeComboBox->currentIndex();
    ParaBorder &border = style.border;
    // None changes the style alone and keeps the other border values in the sample. For a mixed
    // type, -1, neither branch runs and the sample keeps its last border.
    if (type == 0) {
        border.style = BorderStyle::None;
    } else if (type > 0) {
        border.style = BorderStyle(type);
        // A half ticked side counts as hidden in the sample, although on OK the paragraphs keep
        // their own setting for it.
        border.visibleTop = topBorderCheckBox->checkState() == Qt::Checked;
        border.visibleBottom = bottomBorderCheckBox->checkState() == Qt::Checked;
        border.visibleLeft = leftBorderCheckBox->checkState() == Qt::Checked;
        border.visibleRight = rightBorderCheckBox->checkState() == Qt::Checked;
        if (const auto top = number(topOffsetSpinEdit))
            border.offsets.top = *top / 2;
        if (const auto bottom = number(bottomOffsetSpinEdit))
            border.offsets.bottom = *bottom / 2;
        if (const auto left = number(leftOffsetSpinEdit))
            border.offsets.left = *left / 2;
        if (const auto right = number(rightOffsetSpinEdit))
            border.offsets.right = *right / 2;
        const vcl::TColor color = borderColorBox->colorValue();
        // clNone also stands for a mixed colour here, and the sample then draws the border in
        // white.
        border.color = color == vcl::clNone ? QColor(Qt::white) : vcl::ToQColor(color);
        // The width is not halved: the smallest one, 1, would become 0.
        if (const auto width = number(borderWidthSpinEdit))
            border.width = *width;
    }
    showPreviewDocument();
}

// Three sample paragraphs, the middle one in the dialog's style, in both
// previews.
void TParagraphFrm::showPreviewDocument()
{
    // The sheet is built anew for each drawing. Entry 0 of both tables is the plain surrounding
    // text, entry 1 the highlighted paragraph, and the number pairs given to addText refer to this
    // order of appending.
    richtext::StyleSheet styles;
    richtext::TextStyle grayed;
    grayed.name = QStringLiteral("Grayed text");
    grayed.fontName = QStringLiteral("Small Fonts");
    grayed.size = 6;
    grayed.color = vcl::ToQColor(vcl::clSilver);
    // Copied from the gray style, so that the two differ in name and colour but not in font or
    // size.
    richtext::TextStyle normal = grayed;
    normal.name = QStringLiteral("Normal text");
    normal.color = vcl::ToQColor(vcl::clBlack);
    styles.textStyles.append(grayed);
    styles.textStyles.append(normal);
    styles.paraStyles.append(ParaStyle());
    styles.paraStyles.append(m_previewStyle);
    richtext::RichDocument document(styles);
    document.addText(sampleText(), 0, 0);
    document.addText(sampleText(), 1, 1);
    document.addText(sampleText(), 0, 0);
    // Both pages show the same document, so a change made on one is already visible on the other.
    indentsPreview->setRichDocument(document);
    bordersPreview->setRichDocument(document);
}

// Writes the border details that have a definite value. A mixed side, a blank number and a mixed
// colour are passed over, which leaves what the paragraph had. ApplyParagraphStyle calls it just
// for a style that ends up with a border.
void TParagraphFrm::applyBorderSettings(ParaBorder &border) const
{
    // Pairs a check box with the member it sets, so that one loop can handle the four sides.
    const std::pair<QCheckBox *, bool ParaBorder::*> sides[] = {{topBorderCheckBox, &ParaBorder::visibleTop},
                                                                {bottomBorderCheckBox, &ParaBorder::visibleBottom},
                                                                {leftBorderCheckBox, &ParaBorder::visibleLeft},
                                                                {rightBorderCheckBox, &ParaBorder::visibleRight}};
    for (const auto &[box, side] : sides)
        if (!IsMixed(box))
            border.*side = box->checkState() == Qt::Checked;
    const std::pair<widgets::SpinEdit *, int richtext::Sides::*> offsets[]
        = {{topOffsetSpinEdit, &richtext::Sides::top},
           {bottomOffsetSpinEdit, &richtext::Sides::bottom},
           {leftOffsetSpinEdit, &richtext::Sides::left},
           {rightOffsetSpinEdit, &richtext::Sides::right}};
    for (const auto &[box, side] : offsets)
        if (const auto value = number(box))
            border.offsets.*side = *value;
    // Unlike the back colour, clNone is no choice for a border: the colour stays as it was even
    // when the box is not mixed.
    const vcl::TColor color = borderColorBox->colorValue();
    if (!IsMixed(borderColorBox) && color != vcl::clNone)
        border.color = modelColor(color);
    if (const auto width = number(borderWidthSpinEdit))
        border.width = *width;
}

// Takes a style number and returns the number of the style that has the dialog's values merged in.
// Without an editor, or for a number outside the table, it returns the number unchanged, so that
// paragraph keeps its style.
int TParagraphFrm::ApplyParagraphStyle(int paraNo)
{
    if (!TargetEditor)
        return paraNo;
    richtext::ParaStyles &table = TargetEditor->styles().paraStyles;
    if (!table.isValid(paraNo))
        return paraNo;
    // A copy, because paragraphs outside the selection may use the same entry and must not change
    // with it.
    ParaStyle style = table.at(paraNo);
    if (const auto alignment = chosenAlignment())
        style.alignment = *alignment;
    // Written at full size, unlike in the preview. A blank box skips both members, so the spacing
    // and the background offset of a paragraph keep their own values.
    if (const auto before = number(spaceBeforeSpinEdit)) {
        style.spaceBefore = *before;
        style.backgroundOffsets.top = *before;
    }
    if (const auto after = number(spaceAfterSpinEdit)) {
        style.spaceAfter = *after;
        style.backgroundOffsets.bottom = *after;
    }
    if (const auto left = number(leftIndentSpinEdit))
        style.leftIndent = *left;
    if (const auto right = number(rightIndentSpinEdit))
        style.rightIndent = *right;
    // The box holds the size and Hanging the sign: 20 with Hanging down is stored as -20.
    if (const auto first = number(firstIndentSpinEdit))
        style.firstIndent = hangingButton->isChecked() ? -*first : *first;
    if (!lineSpacingSpinEdit->isBlank())
        style.lineSpacing = int(std::lround(lineSpacingSpinEdit->value() * 100));
    // Here clNone without the tag is a real choice and replaces the paragraph's colour.
    if (!IsMixed(backColorBox))
        style.backColor = modelColor(backColorBox->colorValue());
    // With a mixed type, -1, a paragraph keeps its own border style. Those with a border then
    // still receive the details below, and those without one stay borderless.
    const int type = borderTypeComboBox->currentIndex();
    if (type >= 0)
        style.border.style = BorderStyle(type);
    // A paragraph left without a border keeps its other border values.
    if (style.border.style != BorderStyle::None)
        applyBorderSettings(style.border);
    // The old number goes along with the merged style, and the result is what the editor gets back
    // as the converted number.
    return table.findOrAppend(style, paraNo);
}

// Runs the conversion with ApplyParagraphStyle as the handler, so the editor decides which
// paragraphs are converted while the dialog supplies the new style numbers. Without an editor
// nothing happens.
void TParagraphFrm::ApplyParagraphSettings()
{
    RichEditor *editor = TargetEditor;
    if (!editor)
        return;
    const auto previous = editor->paraStyleConversionHandler();
    // The handler refers to this dialog, so it is in place for one call and the previous one is
    // put back afterwards; left installed, it would point to a dialog that may be gone. Its second
    // argument is ignored, because the dialog has a single conversion.
    editor->setParaStyleConversionHandler([this](int paraNo, int) { return ApplyParagraphStyle(paraNo); });
    editor->applyParaStyleConversion(0);
    editor->setParaStyleConversionHandler(previous);
}

void InstallParagraphDialog(TRichTextActionsDM &module)
{
    // The opener keeps a reference to the module, which has to outlive it. A new dialog gets the
    // target editor's window as its parent, or none when there is no target.
    module.SetDialogOpener(QStringLiteral("rvActionParagraph1"), [&module](RichEditor *target, QAction *action) {
        RunEditorDialog(module, ParagraphFrm, target, action,
                        [target] { return new TParagraphFrm(target ? target->window() : nullptr); });
    });
}
