/*
 * Edits the width, colours, borders and spacing of a table in a dialog with two pages. Showing the
 * form copies the properties of the table at the target editor's caret into the controls; OK
 * copies them back and closes, and Cancel closes without writing. Both directions ask
 * editableTable() for the editor, so the table is looked up anew each time. The table stores its
 * width as one number, 0 for automatic, negative for a percentage and positive for pixels, which
 * the form splits into a unit box and a number box. TablePixelWidth and TablePercentWidth hold
 * what unitChanged() proposes after a switch of unit.
 */
#include "editor/TablePropertiesForm.h"

#include "editor/EditorDialogs.h"
#include "editor/RichTextActions.h"
#include "platform/richtext/RichEditor.h"
#include "platform/widgets/ColorComboBox.h"
#include "shell/ColorScheme.h"
#include "shell/Localization_functions.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

using richtext::RichEditor;

// Set by the constructor and reset by the destructor. The colour callbacks reach the form through
// it.
TTablePropertiesFrm *TablePropertiesFrm = nullptr;

namespace {

constexpr int HelpTopicTables = 5;
// The lower limit for percentages and pixels alike: unitChanged() moves only the maximum, so a
// narrower stored width shows as 10.
constexpr int MinimumWidth = 10;
constexpr int MaximumPercent = 100;
constexpr int MaximumPixels = 10000;
// Proposed for a pixel-wide table whose cells give no width.
constexpr int FallbackPixelWidth = 300;

QSpinBox *spinEdit(QWidget *parent, const char *name, int minimum, int maximum)
{
    auto *box = Named(new QSpinBox(parent), name);
    box->setRange(minimum, maximum);
    return box;
}

// The English text is also the key under which the translation is looked up in its section.
QString caption(const char *section, const char *english)
{
    return GetLanguageCaption(QLatin1String(section), QLatin1String(english));
}

// A table colour without a value shows as the box's "none" (the table
// colour) or "Automatic" (the border colours), and goes back as no value.
vcl::TColor boxColor(const QColor &color, vcl::TColor unset)
{
    return color.isValid() ? vcl::FromQColor(color) : unset;
}

// The reverse of boxColor(). It accepts both "unset" markers, so one function serves the table
// colour and the border colours: clNone or clWindowText from any of the boxes becomes an invalid
// QColor.
QColor tableColor(vcl::TColor color)
{
    return color == vcl::clNone || color == vcl::clWindowText ? QColor() : vcl::ToQColor(color);
}

void addRow(QGridLayout *grid, QLabel *label, QWidget *control)
{
    // Read before the widgets are added, so the row goes below the existing ones. A new
    // QGridLayout already counts one row, so on the cells page the first control lands in row 1
    // and row 0 stays empty.
    const int row = grid->rowCount();
    label->setBuddy(control);
    grid->addWidget(label, row, 0);
    grid->addWidget(control, row, 1);
}

} // namespace

// Members are initialised in the order in which the header declares them. The tab widget and its
// pages must therefore stay declared before the controls, which take the pages as their parents.
TTablePropertiesFrm::TTablePropertiesFrm(QWidget *parent)
    : TDialogForm(parent, HelpTopicTables, false)
    , pageControl(Named(new QTabWidget(this), "cxPageControl1"))
    , tablePage(Named(new QWidget(pageControl), "cxTabSheet1"))
    , cellsPage(Named(new QWidget(pageControl), "cxTabSheet2"))
    , widthLabel(Named(new QLabel(QStringLiteral("Table width:"), tablePage), "Label1"))
    , widthSpinEdit(spinEdit(tablePage, "cxSpinEdit1", MinimumWidth, MaximumPercent))
    , unitComboBox(Named(new QComboBox(tablePage), "cxComboBox1"))
    , tableColorLabel(Named(new QLabel(QStringLiteral("Table color:"), tablePage), "Label2"))
    , tableColorComboBox(Named(new widgets::ColorComboBox(tablePage), "cxColorComboBox1"))
    , borderColorLabel(Named(new QLabel(QStringLiteral("Border color:"), tablePage), "Label3"))
    , borderColorComboBox(Named(new widgets::ColorComboBox(tablePage), "cxColorComboBox2"))
    , borderWidthLabel(Named(new QLabel(QStringLiteral("Border width:"), tablePage), "Label4"))
    , borderWidthSpinEdit(spinEdit(tablePage, "cxSpinEdit2", 0, 100))
    , borderHSpacingLabel(Named(new QLabel(QStringLiteral("Horizontal spacing:"), tablePage), "Label5"))
    , borderHSpacingSpinEdit(spinEdit(tablePage, "cxSpinEdit3", 0, 100))
    , borderVSpacingLabel(Named(new QLabel(QStringLiteral("Vertical spacing:"), tablePage), "Label6"))
    , borderVSpacingSpinEdit(spinEdit(tablePage, "cxSpinEdit4", 0, 100))
    , cellBorderColorLabel(Named(new QLabel(QStringLiteral("Border color:"), cellsPage), "Label7"))
    , cellBorderColorComboBox(Named(new widgets::ColorComboBox(cellsPage), "cxColorComboBox3"))
    , cellBorderWidthLabel(Named(new QLabel(QStringLiteral("Border width:"), cellsPage), "Label8"))
    , cellBorderWidthSpinEdit(spinEdit(cellsPage, "cxSpinEdit5", 0, 100))
    , cellHSpacingLabel(Named(new QLabel(QStringLiteral("Horizontal spacing:"), cellsPage), "Label9"))
    , cellHSpacingSpinEdit(spinEdit(cellsPage, "cxSpinEdit6", 0, 100))
    , cellVSpacingLabel(Named(new QLabel(QStringLiteral("Vertical spacing:"), cellsPage), "Label10"))
    , cellVSpacingSpinEdit(spinEdit(cellsPage, "cxSpinEdit7", 0, 100))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
    , colorMenus(new TDialogColorMenus(this))
{
    TablePropertiesFrm = this;
    setObjectName(QStringLiteral("TablePropertiesFrm"));
    setWindowTitle(QStringLiteral("Table Properties"));
    pageControl->addTab(tablePage, QStringLiteral("Table"));
    pageControl->addTab(cellsPage, QStringLiteral("Cells"));
    // The order must match the Unit enum, because the box's index is compared with its values.
    unitComboBox->addItems({QStringLiteral("Automatic"), QStringLiteral("%"), QStringLiteral("Pixels")});
    // No unit until a table is loaded.
    unitComboBox->setCurrentIndex(-1);
    widthSpinEdit->setValue(100);
    okButton->setDefault(true);
    for (widgets::ColorComboBox *box : {tableColorComboBox, borderColorComboBox, cellBorderColorComboBox})
        box->setMinimumWidth(120);
    colorMenus->AttachBox(tableColorComboBox, TDialogColorMenus::HighlightColorMenu);
    colorMenus->AttachBox(borderColorComboBox, TDialogColorMenus::FontColorMenu);
    colorMenus->AttachBox(cellBorderColorComboBox, TDialogColorMenus::FontColorMenu);

    auto *table = new QGridLayout(tablePage);
    // The width row is built by hand because it has a third widget, the unit box. It fills row 0,
    // so addRow() continues with row 1.
    widthLabel->setBuddy(widthSpinEdit);
    table->addWidget(widthLabel, 0, 0);
    table->addWidget(widthSpinEdit, 0, 1);
    table->addWidget(unitComboBox, 0, 2);
    addRow(table, tableColorLabel, tableColorComboBox);
    addRow(table, borderColorLabel, borderColorComboBox);
    addRow(table, borderWidthLabel, borderWidthSpinEdit);
    addRow(table, borderHSpacingLabel, borderHSpacingSpinEdit);
    addRow(table, borderVSpacingLabel, borderVSpacingSpinEdit);
    // rowCount() is the index of the first unused row. Giving that row the stretch keeps the
    // controls together at the top of the page.
    table->setRowStretch(table->rowCount(), 1);
    auto *cells = new QGridLayout(cellsPage);
    addRow(cells, cellBorderColorLabel, cellBorderColorComboBox);
    addRow(cells, cellBorderWidthLabel, cellBorderWidthSpinEdit);
    addRow(cells, cellHSpacingLabel, cellHSpacingSpinEdit);
    addRow(cells, cellVSpacingLabel, cellVSpacingSpinEdit);
    cells->setRowStretch(cells->rowCount(), 1);
    // The empty third column takes the spare width, so the controls do not spread over the page.
    cells->setColumnStretch(2, 1);
    auto *layout = new QVBoxLayout(this);
    // The dialog follows its layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(pageControl);
    layout->addLayout(DialogButtonRow({okButton, cancelButton}));

    // Connected after the index was set to -1 above, so unitChanged() does not run during
    // construction.
    connect(unitComboBox, &QComboBox::currentIndexChanged, this, &TTablePropertiesFrm::unitChanged);
    connect(okButton, &QPushButton::clicked, this, &TTablePropertiesFrm::applyAndClose);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Both callbacks go through the global pointer, not through this, so it has to be set before
    // the registration and stay set until the form is unregistered.
    RegisterFormColor(
        QStringLiteral("TTablePropertiesFrm"), [] { return static_cast<QWidget *>(TablePropertiesFrm); },
        [] { TablePropertiesFrm->ApplyFormColor(); });
    ApplyFormColor();
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);
    // Translated captions change the size the layout needs, so they are set before adjustSize().
    ApplyLanguage();
    // Its own size from the start, so that it is centred by that size.
    adjustSize();
}

TTablePropertiesFrm::~TTablePropertiesFrm()
{
    // Only the form that the global points to clears it and gives up the registration. Destroying
    // another instance leaves both alone.
    if (TablePropertiesFrm == this) {
        TablePropertiesFrm = nullptr;
        UnregisterFormColor(QStringLiteral("TTablePropertiesFrm"));
    }
}

void TTablePropertiesFrm::ApplyLanguage()
{
    // Without a language file the English captions from the constructor stay.
    if (!LanguageFile())
        return;
    setWindowTitle(caption("Text Editor Toolbars", "Table Properties"));
    pageControl->setTabText(0, caption("Text Editor Toolbars", "Table"));
    pageControl->setTabText(1, caption("Text Editor Toolbars", "Cells"));
    okButton->setText(caption("Buttons", "OK"));
    cancelButton->setText(caption("Buttons", "Cancel"));
    widthLabel->setText(AddColon(caption("Table Properties", "Table width")));
    // "%" stays as it is in every language.
    unitComboBox->setItemText(AutomaticUnit, caption("Text Editor Toolbars", "Automatic"));
    unitComboBox->setItemText(PixelsUnit, caption("Table Properties", "Pixels"));
    tableColorLabel->setText(AddColon(caption("Table Properties", "Table color")));
    // The border and spacing captions occur on both pages and share one translation each.
    for (QLabel *label : {borderColorLabel, cellBorderColorLabel})
        label->setText(AddColon(caption("Table Properties", "Border color")));
    for (QLabel *label : {borderWidthLabel, cellBorderWidthLabel})
        label->setText(AddColon(caption("Table Properties", "Border width")));
    for (QLabel *label : {borderHSpacingLabel, cellHSpacingLabel})
        label->setText(AddColon(caption("Table Properties", "Horizontal spacing")));
    for (QLabel *label : {borderVSpacingLabel, cellVSpacingLabel})
        label->setText(AddColon(caption("Table Properties", "Vertical spacing")));
    colorMenus->ApplyLanguage();
}

// A caret outside a table gives null silently, while a table in a read-only editor also beeps.
// TargetEditor is a QPointer, so an editor destroyed in the meantime counts as none.
RichEditor *TTablePropertiesFrm::editableTable() const
{
    if (!TargetEditor || !TargetEditor->isInTable())
        return nullptr;
    if (TargetEditor->isReadOnly()) {
        QApplication::beep();
        return nullptr;
    }
    return TargetEditor;
}

void TTablePropertiesFrm::unitChanged()
{
    switch (unitComboBox->currentIndex()) {
    case AutomaticUnit:
        widthSpinEdit->hide();
        break;
    case PercentUnit:
        // The maximum goes before the value because a spin box clamps to its current range. The
        // percentage loaded from the table is proposed, or 100 when the table had none.
        widthSpinEdit->setMaximum(MaximumPercent);
        widthSpinEdit->show();
        widthSpinEdit->setValue(TablePercentWidth != 0 ? TablePercentWidth : MaximumPercent);
        break;
    // Pixels, and also the index -1 of a box without a choice. With the maximum still at 100, a
    // proposal of 300 would be cut to 100, so the range is widened first.
    default:
        widthSpinEdit->setMaximum(MaximumPixels);
        widthSpinEdit->show();
        widthSpinEdit->setValue(TablePixelWidth != 0 ? TablePixelWidth : FallbackPixelWidth);
        break;
    }
}

void TTablePropertiesFrm::LoadTableProperties()
{
    RichEditor *editor = editableTable();
    if (!editor)
        return;
    // Cleared first, so that unitChanged() below cannot propose the widths of a table loaded
    // earlier.
    TablePixelWidth = 0;
    TablePercentWidth = 0;
    const richtext::Table table = editor->currentTable();
    const richtext::TableProperties &p = table.properties();
    // For example, -60 selects the percentage unit, 250 selects pixels and 0 selects automatic.
    const int unit = p.bestWidth == 0 ? AutomaticUnit : p.bestWidth < 0 ? PercentUnit : PixelsUnit;
    {
        // The change below runs once, whether the index moves or not.
        const QSignalBlocker blocker(unitComboBox);
        unitComboBox->setCurrentIndex(unit);
    }
    // Sets the range and visibility of the width box and fills in a proposal. The table's real
    // width must be written after this call, or the proposal would replace it.
    unitChanged();
    if (unit == PercentUnit) {
        widthSpinEdit->setValue(-p.bestWidth);
        // Read back from the box, so the remembered percentage is the clamped one: a stored -5 is
        // shown and kept as 10.
        TablePercentWidth = widthSpinEdit->value();
    } else if (unit == PixelsUnit) {
        widthSpinEdit->setValue(p.bestWidth);
    }
    // Cells of 80, 80 and 120 pixels in the first row give 280, which is proposed when the user
    // switches to pixels. A sum of 0 leads to FallbackPixelWidth.
    const QList<QList<int>> widths = editor->currentTableCellWidths();
    if (!widths.isEmpty())
        for (const int width : widths.constFirst())
            TablePixelWidth += width;
    borderWidthSpinEdit->setValue(p.borderWidth);
    borderHSpacingSpinEdit->setValue(p.borderHSpacing);
    borderVSpacingSpinEdit->setValue(p.borderVSpacing);
    tableColorComboBox->setColorValue(boxColor(p.color, vcl::clNone));
    borderColorComboBox->setColorValue(boxColor(p.borderColor, vcl::clWindowText));
    cellBorderWidthSpinEdit->setValue(p.cellBorderWidth);
    cellHSpacingSpinEdit->setValue(p.cellHSpacing);
    cellVSpacingSpinEdit->setValue(p.cellVSpacing);
    cellBorderColorComboBox->setColorValue(boxColor(p.cellBorderColor, vcl::clWindowText));
}

void TTablePropertiesFrm::ApplyTableProperties()
{
    RichEditor *editor = editableTable();
    if (!editor)
        return;
    // Takes over text that is typed but not yet committed, so that value() below returns what the
    // user sees.
    for (QSpinBox *box : findChildren<QSpinBox *>())
        box->interpretText();
    const richtext::Table table = editor->currentTable();
    // Starts from the table's present properties, so those without a control here keep their
    // values.
    richtext::TableProperties p = table.properties();
    const int unit = unitComboBox->currentIndex();
    // Percentages go back negative: 60 with "%" gives -60, 60 with pixels gives 60. Automatic or
    // no unit gives 0.
    p.bestWidth = unit == PercentUnit ? -widthSpinEdit->value() : unit == PixelsUnit ? widthSpinEdit->value() : 0;
    // Automatic fixes every cell at the width it has now; a given table
    // width leaves the cells to the table.
    QList<QList<int>> cellWidths = editor->currentTableCellWidths();
    // The rows are filled with zeros rather than emptied, so the list still has one entry for each
    // width it held.
    if (unit == PercentUnit || unit == PixelsUnit)
        for (QList<int> &row : cellWidths)
            row.fill(0);
    p.borderWidth = borderWidthSpinEdit->value();
    p.borderHSpacing = borderHSpacingSpinEdit->value();
    p.borderVSpacing = borderVSpacingSpinEdit->value();
    p.color = tableColor(tableColorComboBox->colorValue());
    p.borderColor = tableColor(borderColorComboBox->colorValue());
    p.cellBorderWidth = cellBorderWidthSpinEdit->value();
    p.cellHSpacing = cellHSpacingSpinEdit->value();
    p.cellVSpacing = cellVSpacingSpinEdit->value();
    p.cellBorderColor = tableColor(cellBorderColorComboBox->colorValue());
    // Properties and cell widths are passed in one call, which keeps them a single change.
    editor->setTableProperties(p, cellWidths);
}

// The dialog closes with "accepted" even when ApplyTableProperties() found no table to write to.
void TTablePropertiesFrm::applyAndClose()
{
    ApplyTableProperties();
    accept();
}

void TTablePropertiesFrm::showEvent(QShowEvent *event)
{
    // Loaded on each showing and before the base class handles the event, so values left over from
    // a cancelled session are replaced.
    LoadTableProperties();
    pageControl->setCurrentIndex(0);
    TDialogForm::showEvent(event);
}

void InstallTablePropertiesDialog(TRichTextActionsDM &module)
{
    // The opener keeps a reference to the module, so the module must outlive it. The inner
    // function creates the form with the action's form as parent.
    module.SetDialogOpener(QStringLiteral("rvActionTableProperties1"), [&module](RichEditor *target, QAction *action) {
        RunEditorDialog(module, TablePropertiesFrm, target, action,
                        [&module, action] { return new TTablePropertiesFrm(module.GetActionForm(action)); });
    });
}
