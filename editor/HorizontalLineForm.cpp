/*
 * Lets the user choose a colour and a width and inserts a horizontal line into the target editor.
 * InstallHorizontalLineDialog connects the form to the module's rvActionHorizontalLine1 command
 * and hands RunEditorDialog a function that creates it. OK runs insertLine, which reads both
 * boxes, inserts the line and accepts; Cancel rejects without touching the document. The width
 * list shows bars instead of numbers: a delegate paints the popup rows and paintEvent the closed
 * box, both through DrawLineWidthItem.
 */
#include "editor/HorizontalLineForm.h"

#include "editor/EditorDialogs.h"
#include "editor/RichTextActions.h"
#include "platform/richtext/RichEditor.h"
#include "platform/widgets/ColorComboBox.h"
#include "shell/ColorScheme.h"
#include "shell/Drawing.h"
#include "shell/Localization_functions.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QVBoxLayout>

using richtext::RichEditor;

THorizontalLineFrm *HorizontalLineFrm = nullptr;

namespace {

constexpr int HelpTopicHorizontalLine = 5;

// The items of the width list, drawn as bars.
class LineWidthDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The base class is not called, so the item's number is not drawn. The bar is chosen by the
    // row, not by the item's text.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        DrawLineWidthItem(*painter, index.row(), option.rect, selected,
                          option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    }

    // Gives the bars room: expandedTo takes the larger value in each direction, so a hint of 20 by
    // 22 becomes 60 by 22.
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(60, 18));
    }
};

QLabel *label(QWidget *parent, const char *name, const char *text)
{
    return Named(new QLabel(QLatin1String(text), parent), name);
}

} // namespace

TLineWidthComboBox::TLineWidthComboBox(QWidget *parent)
    : QComboBox(parent)
{
    // Rows 0 to 4 hold widths 1 to 5. The painting and insertLine both work from the row, so the
    // items must stay in this order without gaps.
    for (int width = 1; width <= 5; ++width)
        addItem(QString::number(width));
    // The box is the delegate's parent and deletes it.
    setItemDelegate(new LineWidthDelegate(this));
    setCurrentIndex(0);
}

// The style draws the frame and the arrow, and the bar goes into the rectangle where the style
// would place the text. With no current item the index is -1 and the field stays empty.
void TLineWidthComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (currentIndex() >= 0)
        DrawLineWidthItem(painter, currentIndex(), field, false, palette().color(QPalette::Text));
}

THorizontalLineFrm::THorizontalLineFrm(QWidget *parent)
    : TDialogForm(parent, HelpTopicHorizontalLine, false)
    , headerLabel(label(this, "Label1", "Horizontal Line properties:"))
    , colorLabel(label(this, "Label2", "Color:"))
    , colorComboBox(Named(new widgets::ColorComboBox(this), "cxColorComboBox1"))
    , widthLabel(label(this, "Label3", "Width:"))
    , widthComboBox(Named(new TLineWidthComboBox(this), "cxComboBox1"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
    , ColorMenus(new TDialogColorMenus(this))
{
    HorizontalLineFrm = this;
    setObjectName(QStringLiteral("HorizontalLineFrm"));
    setWindowTitle(QStringLiteral("Horizontal Line"));
    QFont bold = headerLabel->font();
    bold.setBold(true);
    headerLabel->setFont(bold);
    colorLabel->setBuddy(colorComboBox);
    widthLabel->setBuddy(widthComboBox);
    colorComboBox->setColorValue(vcl::clWindowText);
    colorComboBox->setMinimumWidth(140);
    widthComboBox->setMinimumWidth(140);
    ColorMenus->AttachBox(colorComboBox, TDialogColorMenus::FontColorMenu);
    okButton->setDefault(true);

    auto *fields = new QGridLayout;
    fields->setContentsMargins(16, 4, 0, 4);
    fields->addWidget(colorLabel, 0, 0);
    fields->addWidget(colorComboBox, 0, 1);
    fields->addWidget(widthLabel, 1, 0);
    fields->addWidget(widthComboBox, 1, 1);
    fields->setColumnStretch(2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(headerLabel);
    layout->addLayout(fields);
    layout->addWidget(DialogBevel(this, "Bevel1"));
    layout->addLayout(DialogButtonRow({okButton, cancelButton}));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Not connected to accept directly, because insertLine calls accept itself once the line is
    // in.
    connect(okButton, &QPushButton::clicked, this, &THorizontalLineFrm::insertLine);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // FormCreate
    ApplyFormColor();
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);
    ApplyLanguage();
    // Comes after ApplyLanguage, since translated captions change the size the form needs.
    adjustSize();
}

THorizontalLineFrm::~THorizontalLineFrm()
{
    // The comparison keeps the destructor from clearing the pointer when it already refers to
    // another form.
    if (HorizontalLineFrm == this)
        HorizontalLineFrm = nullptr;
}

void THorizontalLineFrm::ApplyLanguage()
{
    // Without a language file the form keeps the English captions set in the constructor.
    if (!LanguageFile())
        return;
    const QString toolbars = QStringLiteral("Text Editor Toolbars");
    const QString misc = QStringLiteral("Text Editor Miscellaneous");
    setWindowTitle(GetLanguageCaption(toolbars, QStringLiteral("Horizontal Line")));
    okButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("OK")));
    cancelButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
    headerLabel->setText(AddColon(GetLanguageString(misc, QStringLiteral("Horizontal Line properties"),
                                                    QStringLiteral("Horizontal Line properties"))));
    colorLabel->setText(AddColon(GetLanguageCaption(QStringLiteral("Common"), QStringLiteral("Color"))));
    widthLabel->setText(AddColon(GetLanguageCaption(misc, QStringLiteral("Width"))));
    ColorMenus->ApplyLanguage();
}

void THorizontalLineFrm::insertLine()
{
    // With no target editor nothing is inserted, yet the dialog still closes as accepted.
    if (RichEditor *editor = TargetEditor) {
        editor->beginUndoGroup();
        // Adding 1 turns the row into a width: the third row has index 2 and gives a line of width
        // 3.
        editor->insertLine(widgets::ColorComboBox::toQColor(colorComboBox->colorValue()),
                           widthComboBox->currentIndex() + 1, richtext::BreakStyle::Line);
        editor->endUndoGroup();
    }
    accept();
}

void InstallHorizontalLineDialog(TRichTextActionsDM &module)
{
    // Registered once at installation rather than by each form, so the callbacks can run while no
    // form exists. That is why the second one tests the pointer and the first may return null.
    RegisterFormColor(
        QStringLiteral("THorizontalLineFrm"), [] { return static_cast<QWidget *>(HorizontalLineFrm); },
        [] {
            if (HorizontalLineFrm)
                HorizontalLineFrm->ApplyFormColor();
        });
    // The opener holds the module by reference, so the module must outlive it. The form is created
    // on demand, with the window that GetActionForm returns for the action as its parent.
    module.SetDialogOpener(QStringLiteral("rvActionHorizontalLine1"), [&module](RichEditor *target, QAction *action) {
        RunEditorDialog(module, HorizontalLineFrm, target, action,
                        [&module, action] { return new THorizontalLineFrm(module.GetActionForm(action)); });
    });
}
