#pragma once

#include "shell/DialogForms.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TRichTextActionsDM;

namespace richtext {
class RichEditor;
}

// The "Insert Table" dialog: the number of columns and rows of a new table
// and its width in one of three units (Automatic, percent of the available
// width, pixels). OK keeps the unit as the program's default table type and
// inserts the table into the editor the dialog was opened on.
class TInsertTableFrm final : public TDialogForm
{
    Q_OBJECT

public:
    // The unit box's items; the index is the table type.
    enum Unit { AutomaticUnit = 0, PercentUnit = 1, PixelsUnit = 2 };

    explicit TInsertTableFrm(TRichTextActionsDM &module, QWidget *parent = nullptr);
    ~TInsertTableFrm() override;

    void ApplyLanguage();
    // A new unit hides the width box (Automatic) or shows it with the
    // unit's range and first value; the number is never converted.
    void unitChanged();
    // OK: keeps the unit, then inserts the table.
    void insertTable();

    QPointer<richtext::RichEditor> TargetEditor;
    // The width, in pixels, that a table may fill in the target editor.
    int AvailableWidth = 0;

    QLabel *tableSizeLabel;
    QLabel *columnsLabel;
    QSpinBox *columnsSpinEdit;
    QLabel *rowsLabel;
    QSpinBox *rowsSpinEdit;
    QLabel *widthLabel;
    QSpinBox *widthSpinEdit;
    QComboBox *unitComboBox;
    QPushButton *okButton;
    QPushButton *cancelButton;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The value a pixel-wide table is proposed with.
    [[nodiscard]] int proposedPixelWidth() const;

    TRichTextActionsDM &m_module;
};

// The open dialog, null while there is none.
extern TInsertTableFrm *InsertTableFrm;

// Gives the module's Insert Table command its dialog.
void InstallInsertTableDialog(TRichTextActionsDM &module);
