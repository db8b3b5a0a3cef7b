/*
 * Collects a column count, a row count and a width, and passes them to the actions module, which
 * inserts the table. The constructor lays out the controls and registers the form's colour
 * callbacks, which find the dialog through a global pointer. showEvent then measures the target
 * editor and selects the unit kept by the module, so TargetEditor has to be set before the dialog
 * is shown. The width box follows the unit through unitChanged, and on OK insertTable stores the
 * unit and turns the width into one signed number.
 */
#include "editor/InsertTableForm.h"

#include "editor/EditorDialogs.h"
#include "editor/RichTextActions.h"
#include "editor/TableCommands.h"
#include "platform/richtext/RichEditor.h"
#include "settings/DialogSettings.h"
#include "settings/Registry_functions.h"
#include "shell/ColorScheme.h"
#include "shell/Localization_functions.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using richtext::RichEditor;

TInsertTableFrm *InsertTableFrm = nullptr;

namespace {

constexpr int HelpTopicTables = 5;
// The minimum holds for both units, 10 percent as well as 10 pixels; unitChanged swaps only the
// maximum.
constexpr int MinimumWidth = 10;
constexpr int MaximumPercent = 100;
constexpr int MaximumPixels = 10000;
// Proposed for a pixel-wide table when the editor gives no width yet.
constexpr int FallbackPixelWidth = 300;

// The range is set before the value because a new QSpinBox stops at 99: a start value of 100 would
// be cut to 99 if it came first.
QSpinBox *spinEdit(QWidget *parent, const char *name, int minimum, int maximum, int value)
{
    auto *box = Named(new QSpinBox(parent), name);
    box->setRange(minimum, maximum);
    box->setValue(value);
    box->setMinimumWidth(80);
    return box;
}

// The English text is also the key of the lookup, so changing a literal at a call changes which
// entry is asked for.
QString caption(const char *section, const char *english)
{
    return GetLanguageCaption(QLatin1String(section), QLatin1String(english));
}

} // namespace

TInsertTableFrm::TInsertTableFrm(TRichTextActionsDM &module, QWidget *parent)
    : TDialogForm(parent, HelpTopicTables, false)
    , tableSizeLabel(Named(new QLabel(QStringLiteral("Table size:"), this), "Label1"))
    , columnsLabel(Named(new QLabel(QStringLiteral("Number of columns:"), this), "Label2"))
    , columnsSpinEdit(spinEdit(this, "cxSpinEdit1", 1, 100, 3))
    , rowsLabel(Named(new QLabel(QStringLiteral("Number of rows:"), this), "Label3"))
    , rowsSpinEdit(spinEdit(this, "cxSpinEdit2", 1, 100, 3))
    , widthLabel(Named(new QLabel(QStringLiteral("Table width:"), this), "Label4"))
    , widthSpinEdit(spinEdit(this, "cxSpinEdit3", MinimumWidth, MaximumPercent, 100))
    , unitComboBox(Named(new QComboBox(this), "cxComboBox1"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
    , m_module(module)
{
    // The colour callbacks registered below reach the dialog through this pointer, so it is set
    // before they exist.
    InsertTableFrm = this;
    setObjectName(QStringLiteral("InsertTableFrm"));
    setWindowTitle(QStringLiteral("Insert Table"));
    // The item order has to match Unit, because the index is read back as the unit and saved as
    // the table type.
    unitComboBox->addItems({QStringLiteral("Automatic"), QStringLiteral("%"), QStringLiteral("Pixels")});
    okButton->setDefault(true);
    columnsLabel->setBuddy(columnsSpinEdit);
    rowsLabel->setBuddy(rowsSpinEdit);
    widthLabel->setBuddy(widthSpinEdit);
    QFont header = tableSizeLabel->font();
    header.setBold(true);
    tableSizeLabel->setFont(header);

    // One grid, so that the three boxes line up.
    auto *grid = new QGridLayout;
    grid->addWidget(columnsLabel, 0, 0);
    grid->addWidget(columnsSpinEdit, 0, 1);
    grid->addWidget(rowsLabel, 1, 0);
    grid->addWidget(rowsSpinEdit, 1, 1);
    grid->addWidget(DialogBevel(this, "Bevel1"), 2, 0, 1, 3);
    grid->addWidget(widthLabel, 3, 0);
    grid->addWidget(widthSpinEdit, 3, 1);
    grid->addWidget(unitComboBox, 3, 2);
    grid->setColumnMinimumWidth(2, unitComboBox->sizeHint().width());
    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(tableSizeLabel);
    layout->addLayout(grid);
    layout->addWidget(DialogBevel(this, "Bevel2"));
    layout->addLayout(DialogButtonRow({okButton, cancelButton}));

    // Connected after the items are in: the first item added to an empty box moves its index to 0,
    // which would already run unitChanged.
    connect(unitComboBox, &QComboBox::currentIndexChanged, this, &TInsertTableFrm::unitChanged);
    connect(okButton, &QPushButton::clicked, this, &TInsertTableFrm::insertTable);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    RegisterFormColor(
        QStringLiteral("TInsertTableFrm"), [] { return static_cast<QWidget *>(InsertTableFrm); },
        [] { InsertTableFrm->ApplyFormColor(); });
    ApplyFormColor();
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);
    // Translated captions can differ in length, so they are set before the size is computed.
    ApplyLanguage();
    // Its own size from the start, so that it is centred by that size.
    adjustSize();
}

TInsertTableFrm::~TInsertTableFrm()
{
    // If a newer dialog has taken over the pointer, its registration under the same name has to
    // stay.
    if (InsertTableFrm == this) {
        InsertTableFrm = nullptr;
        UnregisterFormColor(QStringLiteral("TInsertTableFrm"));
    }
}

void TInsertTableFrm::ApplyLanguage()
{
    // Without a language file the English texts from the constructor remain.
    if (!LanguageFile())
        return;
    setWindowTitle(caption("Text Editor Toolbars", "Insert Table"));
    okButton->setText(caption("Buttons", "OK"));
    cancelButton->setText(caption("Buttons", "Cancel"));
    tableSizeLabel->setText(AddColon(caption("Text Editor Miscellaneous", "Table size")));
    columnsLabel->setText(AddColon(caption("Text Editor Miscellaneous", "Number of columns")));
    rowsLabel->setText(AddColon(caption("Text Editor Miscellaneous", "Number of rows")));
    widthLabel->setText(AddColon(caption("Table Properties", "Table width")));
    // "%" stays as it is in every language.
    unitComboBox->setItemText(AutomaticUnit, caption("Text Editor Toolbars", "Automatic"));
    unitComboBox->setItemText(PixelsUnit, caption("Table Properties", "Pixels"));
}

int TInsertTableFrm::proposedPixelWidth() const
{
    return AvailableWidth != 0 ? AvailableWidth : FallbackPixelWidth;
}

void TInsertTableFrm::unitChanged()
{
    switch (unitComboBox->currentIndex()) {
    case AutomaticUnit:
        widthSpinEdit->hide();
        break;
    case PercentUnit:
        widthSpinEdit->setMaximum(MaximumPercent);
        widthSpinEdit->show();
        widthSpinEdit->setValue(MaximumPercent);
        break;
    default:
        // The maximum is raised before the value is set: coming from percent, a proposal of 640
        // pixels would otherwise be cut to 100. A proposal below 10 ends up as 10 through the
        // range.
        widthSpinEdit->setMaximum(MaximumPixels);
        widthSpinEdit->show();
        widthSpinEdit->setValue(proposedPixelWidth());
        break;
    }
}

void TInsertTableFrm::showEvent(QShowEvent *event)
{
    // Measured anew at each show, since the target may have changed; without an editor the 0 leads
    // to the fallback width.
    AvailableWidth = TargetEditor ? AvailableTableWidth(*TargetEditor) : 0;
    // A stored type outside the enum is pulled to the nearest unit: 7 becomes pixels, -1 becomes
    // automatic.
    const int unit = qBound(int(AutomaticUnit), int(m_module.DefaultTableType), int(PixelsUnit));
    {
        // The change below runs once, whether the index moves or not.
        const QSignalBlocker blocker(unitComboBox);
        unitComboBox->setCurrentIndex(unit);
    }
    unitChanged();
    if (unit == PercentUnit)
        widthSpinEdit->setValue(MaximumPercent);
    else if (unit == PixelsUnit)
        widthSpinEdit->setValue(proposedPixelWidth());
    TDialogForm::showEvent(event);
}

void TInsertTableFrm::insertTable()
{
    const int unit = unitComboBox->currentIndex();
    // The unit is kept in the module and in the settings before the insertion, so it is remembered
    // even when the editor has gone. Cancel does not come here and leaves both as they were.
    m_module.DefaultTableType = unit;
    SaveDefaultTableType(SettingsInRegistry(), unit);
    // Takes over digits that were typed but not yet turned into the box's value.
    widthSpinEdit->interpretText();
    // The sign carries the unit: 50 percent becomes -50, 300 pixels stay 300, and automatic gives
    // 0 whatever the hidden box holds.
    const int width = unit == PercentUnit ? -widthSpinEdit->value() : unit == PixelsUnit ? widthSpinEdit->value() : 0;
    if (TargetEditor)
        m_module.InsertDefaultTable(TargetEditor, columnsSpinEdit->value(), rowsSpinEdit->value(), unit, width);
    accept();
}

void InstallInsertTableDialog(TRichTextActionsDM &module)
{
    // The opener holds the module by reference, so the module has to live as long as the opener
    // can be called.
    module.SetDialogOpener(QStringLiteral("rvActionInsertTable1"), [&module](RichEditor *target, QAction *action) {
        RunEditorDialog(module, InsertTableFrm, target, action,
                        [&module, action] { return new TInsertTableFrm(module, module.GetActionForm(action)); });
    });
}
