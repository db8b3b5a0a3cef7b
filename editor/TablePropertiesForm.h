#pragma once

#include "shell/DialogForms.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TDialogColorMenus;
class TRichTextActionsDM;

namespace richtext {
class RichEditor;
}
namespace widgets {
class ColorComboBox;
}

// The "Table Properties" dialog: the width, colours, borders and spacing of
// the innermost table at the caret of the editor it was opened on (the
// "Table" page) and of its cells (the "Cells" page). OK writes them all into
// that table as one change.
class TTablePropertiesFrm final : public TDialogForm
{
    Q_OBJECT

public:
    // The unit box's items, as in the Insert Table dialog.
    enum Unit { AutomaticUnit = 0, PercentUnit = 1, PixelsUnit = 2 };

    explicit TTablePropertiesFrm(QWidget *parent = nullptr);
    ~TTablePropertiesFrm() override;

    void ApplyLanguage();
    // Fills the controls from the table at the caret; nothing when the
    // editor may not be changed or the caret is in no table.
    void LoadTableProperties();
    // Writes the controls into the table at the caret, as one undo step.
    void ApplyTableProperties();
    // A new unit hides the width box (Automatic) or shows it with the
    // unit's range and the table's width in it.
    void unitChanged();
    // OK: the controls go into the table, then the dialog closes.
    void applyAndClose();

    QPointer<richtext::RichEditor> TargetEditor;
    // The sum of the widths of the first row's cells, pixels.
    int TablePixelWidth = 0;
    // The percentage shown when the table's width is a percentage; else 0.
    int TablePercentWidth = 0;

    QTabWidget *pageControl;
    QWidget *tablePage;
    QWidget *cellsPage;
    QLabel *widthLabel;
    QSpinBox *widthSpinEdit;
    QComboBox *unitComboBox;
    QLabel *tableColorLabel;
    widgets::ColorComboBox *tableColorComboBox;
    QLabel *borderColorLabel;
    widgets::ColorComboBox *borderColorComboBox;
    QLabel *borderWidthLabel;
    QSpinBox *borderWidthSpinEdit;
    QLabel *borderHSpacingLabel;
    QSpinBox *borderHSpacingSpinEdit;
    QLabel *borderVSpacingLabel;
    QSpinBox *borderVSpacingSpinEdit;
    QLabel *cellBorderColorLabel;
    widgets::ColorComboBox *cellBorderColorComboBox;
    QLabel *cellBorderWidthLabel;
    QSpinBox *cellBorderWidthSpinEdit;
    QLabel *cellHSpacingLabel;
    QSpinBox *cellHSpacingSpinEdit;
    QLabel *cellVSpacingLabel;
    QSpinBox *cellVSpacingSpinEdit;
    QPushButton *okButton;
    QPushButton *cancelButton;
    // The colour menus of the three colour boxes.
    TDialogColorMenus *colorMenus;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The target editor when it may be changed and its caret is in a table.
    [[nodiscard]] richtext::RichEditor *editableTable() const;
};

// The open dialog, null while there is none.
extern TTablePropertiesFrm *TablePropertiesFrm;

// Gives the module's Table Properties command its dialog.
void InstallTablePropertiesDialog(TRichTextActionsDM &module);
